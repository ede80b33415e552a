// The SDL back end in a real window: each test starts its own Xvfb, runs an application in a
// child process on it, looks at the window with xwd and types into it with xdotool.
#include "TestApp.h"
#include "platform/Clock.h"
#include "platform/WindowBackend.h"
#include "tests/support/ChildCoverage.h"
#include "tests/support/Xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char WINDOW_TITLE[] = "Brambleton window test";

// Runs a shell command with the display set; its standard output, trimmed.
std::string Command(const std::string& display, const std::string& command, int* status = nullptr)
{
    std::string line = "DISPLAY=" + display + " timeout 60 " + command;
    FILE* pipe = popen(line.c_str(), "r");
    std::string output;
    if (!pipe)
        return output;
    char chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, count);
    int result = pclose(pipe);
    if (status)
        *status = result;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// A window dump in X's xwd format, as 0xRRGGBB pixels.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t BigEndian32(const std::string& data, size_t offset)
{
    const auto* p = reinterpret_cast<const uint8_t*>(data.data() + offset);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int MaskShift(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

// Reads a TrueColor ZPixmap dump of 8, 16 or 32 bits a pixel, each channel widened to 8 bits; an
// empty picture when it is anything else.
Picture ParseXwd(const std::string& data)
{
    Picture picture;
    if (data.size() < 100)
        return picture;
    uint32_t header[25];
    for (int i = 0; i < 25; i++)
        header[i] = BigEndian32(data, size_t(i) * 4);
    uint32_t headerSize = header[0], format = header[2], width = header[4], height = header[5];
    uint32_t byteOrder = header[7], bitsPerPixel = header[11], bytesPerLine = header[12];
    uint32_t redMask = header[14], greenMask = header[15], blueMask = header[16], colors = header[19];
    const uint32_t bytes = bitsPerPixel / 8;
    if (format != 2 || (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) || width == 0 ||
        height == 0 || width > 10000 || height > 10000 || !redMask || !greenMask || !blueMask)
        return picture;
    size_t start = size_t(headerSize) + size_t(colors) * 12;
    if (data.size() < start + size_t(bytesPerLine) * height || bytesPerLine < width * bytes)
        return picture;
    auto channel = [](uint32_t value, uint32_t mask) {
        const uint32_t top = mask >> MaskShift(mask);
        return ((value & mask) >> MaskShift(mask)) * 255 / top;
    };
    picture.width = int(width);
    picture.height = int(height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const auto* p = reinterpret_cast<const uint8_t*>(data.data() + start + size_t(y) * bytesPerLine + x * bytes);
            uint32_t value = 0;
            for (uint32_t i = 0; i < bytes; i++)
                value |= uint32_t(p[byteOrder == 0 ? i : bytes - 1 - i]) << (8 * i);
            picture.pixels.push_back(channel(value, redMask) << 16 | channel(value, greenMask) << 8 |
                                     channel(value, blueMask));
        }
    }
    return picture;
}

// The known pattern: four quadrants and one yellow pixel.
constexpr uint16_t RED = 0xF800, GREEN = 0x07E0, BLUE = 0x001F, WHITE = 0xFFFF, YELLOW = 0xFFE0;

void DrawPattern(TestApp& app)
{
    uint16_t* pixels = app.screenSurface.Pixels();
    int width = app.screenSurface.Width();
    int height = app.screenSurface.Height();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[y * width + x] = y < height / 2 ? (x < width / 2 ? RED : GREEN) : (x < width / 2 ? BLUE : WHITE);
    pixels[50 * width + 100] = YELLOW;
}

// An application whose log goes down a pipe, one line per entry; it counts the presses of 'A'.
class ReportingApp : public TestApp {
public:
    explicit ReportingApp(int fd)
        : fd(fd)
    {
        title = u"Brambleton window test";
    }
    void Log(const std::string& entry) override
    {
        std::string line = entry + "\n";
        ssize_t written = write(fd, line.data(), line.size());
        (void)written;
    }
    void OnKeyDown(int key) override
    {
        if (key == 'A')
            marks++;
        TestApp::OnKeyDown(key);
    }

    int marks = 0;

private:
    int fd;
};

// How a window application is started.
struct WindowAppOptions {
    const char* displayPath = nullptr; // BRAMBLETON_DISPLAY, left unset when null
    int errorFd = -1;                  // the child's standard error, when set
    bool drawMarks = false;            // a yellow block a press of 'A' moves, beside the pattern
    const char16_t* title = u"Brambleton window test";
    uint32_t instanceId = 0;
};

// The block of a number of marks: 3 x 2 screen pixels, 20 further right for every press.
constexpr int MARK_Y = 200, MARK_WIDTH = 3, MARK_HEIGHT = 2;
int MarkX(int marks) { return 30 + 20 * marks; }

// Starts the application over the SDL back end in a child process; its log comes from reader.
pid_t StartWindowApp(const std::string& display, const std::string& folder, int& readFd,
                     const WindowAppOptions& options = {})
{
    int report[2];
    if (pipe(report) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        if (options.errorFd >= 0)
            dup2(options.errorFd, 2);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        if (options.displayPath)
            setenv("BRAMBLETON_DISPLAY", options.displayPath, 1);
        else
            unsetenv("BRAMBLETON_DISPLAY");
        SetWindowBackend(nullptr);
        SetClockSource(nullptr);
        ReportingApp app(report[1]);
        app.title = options.title;
        app.instanceId = options.instanceId;
        app.programFolder = folder;
        bool announced = false;
        app.onDraw = [&](TestApp& a) {
            DrawPattern(a);
            if (options.drawMarks)
                a.screenSurface.FillRect(MarkX(app.marks), MARK_Y, MARK_WIDTH, MARK_HEIGHT,
                                         Color::FromRGB565(YELLOW), 255);
            if (!announced) {
                announced = true;
                a.Log("drawn");
            }
        };
        app.onFrame = [&](TestApp& a) {
            if (announced && a.frames == 3)
                a.Log("ready");
        };
        int result = app.Run();
        WriteChildCoverage();
        _exit(result == 1 ? 0 : 3);
    }
    close(report[1]);
    readFd = report[0];
    return child;
}

struct Probe {
    int screenX, screenY;
    uint32_t rgb;
};

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int da = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
        if (da < -8 || da > 8)
            return false;
    }
    return true;
}

std::string Hex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%06X", value);
    return text;
}

} // namespace

TEST(SdlWindow, ShowsThePatternAndTakesKeysAndStylus)
{
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start (package xvfb)";
    char pattern[] = "/tmp/brambleton-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;

    int readFd = -1;
    pid_t child = StartWindowApp(xvfb.display, folder, readFd);
    ASSERT_GT(child, 0);
    LineReader reader(readFd);
    std::vector<std::string> early;
    bool ready = reader.WaitFor("ready", &early);
    if (!ready) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(ready) << "the window application did not start";
    // The pointer may rest over the new window: a hover, not the stylus.
    std::erase_if(early, [](const std::string& entry) { return entry.rfind("hover ", 0) == 0; });
    EXPECT_THAT(early, ::testing::ElementsAre("initialize", "drawn"));

    int status = 0;
    std::string window = Command(xvfb.display, std::string("xdotool search --sync --name '^") + WINDOW_TITLE + "$'", &status);
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << "no window titled " << WINDOW_TITLE << " (package xdotool)";

    // The picture: 480 x 640 at first, each screen pixel a 2 x 2 block.
    Picture picture = ParseXwd(Command(xvfb.display, "xwd -silent -id " + window));
    ASSERT_EQ(picture.width, 480) << "no window dump (package x11-apps)";
    ASSERT_EQ(picture.height, 640);
    const Probe probes[] = {
        {10, 10, 0xFF0000}, {200, 10, 0x00FF00}, {10, 300, 0x0000FF}, {200, 300, 0xFFFFFF},
        {100, 50, 0xFFFF00}, {101, 50, 0xFF0000}, {99, 50, 0xFF0000}, {100, 51, 0xFF0000},
        {119, 159, 0xFF0000}, {120, 159, 0x00FF00}, {119, 160, 0x0000FF}, {239, 319, 0xFFFFFF},
    };
    for (const Probe& p : probes)
        for (int dy = 0; dy < 2; dy++)
            for (int dx = 0; dx < 2; dx++) {
                uint32_t got = picture.At(p.screenX * 2 + dx, p.screenY * 2 + dy);
                EXPECT_TRUE(Near(got, p.rgb)) << "screen (" << p.screenX << ", " << p.screenY << "): " << Hex(got)
                                              << " instead of " << Hex(p.rgb);
            }

    // Keys, once the window has the focus (there is no window manager to give it).
    Command(xvfb.display, "xdotool windowfocus --sync " + window, &status);
    EXPECT_EQ(status, 0);
    Command(xvfb.display, "xdotool key --delay 30 a Left F1 KP_Add Return minus period F5 Escape", &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> keys;
    ASSERT_TRUE(reader.WaitFor("up 27", &keys));
    EXPECT_THAT(keys, ::testing::ElementsAre("down 65", "up 65", "down 37", "up 37", "down 193", "up 193", "down 107",
                                             "up 107", "down 13", "up 13", "down 189", "up 189", "down 190",
                                             "up 190", "down 27"));

    // The stylus, in screen pixels.
    Command(xvfb.display, "xdotool mousemove --window " + window + " 21 41 mousedown 1 mousemove --window " + window +
                              " 61 81 mouseup 1", &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> stylus;
    ASSERT_TRUE(reader.WaitFor("stylus up 30 40", &stylus));
    // The move before the press has no button held: a hover.
    ASSERT_GE(stylus.size(), 2u);
    EXPECT_EQ(stylus.front(), "hover 10 20");
    stylus.erase(stylus.begin());
    EXPECT_EQ(stylus.front(), "stylus down 10 20");
    for (size_t i = 1; i < stylus.size(); i++)
        EXPECT_EQ(stylus[i].rfind("stylus move ", 0), 0u) << stylus[i];

    // SIGTERM is a close: the stop hook runs once and the run ends.
    kill(child, SIGTERM);
    std::vector<std::string> rest;
    std::string line;
    while (reader.Next(line))
        rest.push_back(line);
    EXPECT_THAT(rest, ::testing::ElementsAre("shutdown"));
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    rmdir(folder.c_str());
}

TEST(SdlWindow, WithoutADisplayItSaysSoAndFails)
{
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(errors[0]);
        dup2(errors[1], 2);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        SetWindowBackend(nullptr);
        TestApp app;
        app.programFolder = "/nonexistent/brambleton-no-display-" + std::to_string(getpid());
        app.onFrame = [](TestApp& a) { a.Quit(); }; // should it start after all, it ends at once
        int result = app.Run();
        WriteChildCoverage();
        _exit(result == 0 && app.initializeCalls == 0 ? app.ExitCode() : 9);
    }
    close(errors[1]);
    std::string message;
    char chunk[512];
    ssize_t count;
    while ((count = read(errors[0], chunk, sizeof chunk)) > 0)
        message.append(chunk, size_t(count));
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(message, ::testing::HasSubstr("needs a graphical display"));
}

namespace {

// The window's whole picture as it should be: the pattern with its marks, scaled by the largest
// whole factor that fits and centred, black around it.
std::vector<uint32_t> ExpectedWindow(int width, int height, int marks)
{
    auto rgb = [](uint16_t c) {
        const uint32_t r = c >> 11, g = c >> 5 & 63, b = c & 31;
        return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    };
    const int scale = std::max(1, std::min(width / 240, height / 320));
    const int left = (width - 240 * scale) / 2, top = (height - 320 * scale) / 2;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    for (int y = 0; y < 320 * scale; y++)
        for (int x = 0; x < 240 * scale; x++) {
            const int sx = x / scale, sy = y / scale;
            uint16_t c = sy < 160 ? (sx < 120 ? RED : GREEN) : (sx < 120 ? BLUE : WHITE);
            if ((sx == 100 && sy == 50) || (marks >= 0 && sx >= MarkX(marks) && sx < MarkX(marks) + MARK_WIDTH &&
                                            sy >= MARK_Y && sy < MARK_Y + MARK_HEIGHT))
                c = YELLOW;
            pixels[size_t(top + y) * size_t(width) + size_t(left + x)] = rgb(c);
        }
    return pixels;
}

// The X id of the window with the title, or "".
std::string FindWindow(const std::string& display, const std::string& title)
{
    std::string window = Command(display, "xdotool search --sync --name '^" + title + "$'");
    return window.substr(0, window.find('\n'));
}

// Dumps the window until it shows the picture, for a few seconds; "" then, or what is wrong.
std::string AwaitPicture(const std::string& display, const std::string& window, int width, int height, int marks)
{
    const std::vector<uint32_t> expected = ExpectedWindow(width, height, marks);
    std::string wrong;
    const auto start = std::chrono::steady_clock::now();
    do {
        const Picture picture = ParseXwd(Command(display, "xwd -silent -id " + window));
        if (picture.width != width || picture.height != height) {
            wrong = "a dump of " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
            continue;
        }
        size_t bad = 0, first = 0;
        for (size_t i = 0; i < expected.size(); i++)
            if (!Near(picture.pixels[i], expected[i]) && bad++ == 0)
                first = i;
        if (bad == 0)
            return "";
        wrong = std::to_string(bad) + " wrong pixels, the first at (" + std::to_string(first % size_t(width)) + ", " +
                std::to_string(first / size_t(width)) + "): " + Hex(picture.pixels[first]) + " instead of " +
                Hex(expected[first]);
        usleep(100000);
    } while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    return wrong;
}

std::string ReadAll(int fd)
{
    std::string text;
    char chunk[512];
    ssize_t count;
    while ((count = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, size_t(count));
    return text;
}

} // namespace

// Each way of showing the frame, on screens of 24, 16 and 8 bits: the whole window is right after
// the first frame, after small changes, after resizes to sizes that are and are not a whole
// multiple of the screen (black borders around it), and after it was hidden and shown again.
TEST(SdlWindow, EveryDisplayPathShowsExactlyTheFrameAtEverySizeAndDepth)
{
    struct Case {
        const char* what;
        const char* path; // BRAMBLETON_DISPLAY
        const char* screen;
        std::vector<std::string> more; // Xvfb's further arguments
        const char* said;              // what the program says on its standard error
    } cases[] = {
        {"the window surface", "surface", "1000x1100x24", {}, ""},
        {"the renderer", "renderer", "1000x1100x24", {}, ""},
        {"the window surface in 16 bits", nullptr, "1000x1100x16", {}, ""},
        {"the renderer in 16 bits", "renderer", "1000x1100x16", {}, ""},
        // Pixels of one byte: the window surface cannot take them, the renderer does.
        {"the renderer in place of the surface", "surface", "1000x1100x8", {"-cc", "4"}, ""},
        {"a bad choice", "mirror", "1000x1100x24", {},
         "BRAMBLETON_DISPLAY is \"renderer\" or \"surface\", not \"mirror\"; using the window surface\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Xvfb xvfb(c.screen, c.more);
        ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start (package xvfb)";
        char pattern[] = "/tmp/brambleton-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        int errors[2];
        ASSERT_EQ(pipe(errors), 0);
        WindowAppOptions options;
        options.displayPath = c.path;
        options.errorFd = errors[1];
        options.drawMarks = true;
        int readFd = -1;
        const pid_t child = StartWindowApp(xvfb.display, folder, readFd, options);
        close(errors[1]);
        ASSERT_GT(child, 0);
        LineReader reader(readFd);
        const bool ready = reader.WaitFor("ready");
        const std::string window = ready ? FindWindow(xvfb.display, WINDOW_TITLE) : "";
        EXPECT_TRUE(ready && !window.empty()) << "the window application did not start";
        if (ready && !window.empty()) {
            EXPECT_EQ(AwaitPicture(xvfb.display, window, 480, 640, 0), "") << "at first";
            Command(xvfb.display, "xdotool windowfocus --sync " + window);
            Command(xvfb.display, "xdotool key a");
            EXPECT_EQ(AwaitPicture(xvfb.display, window, 480, 640, 1), "") << "after a change";
            // The whole window on the screen, where a dump sees all of it.
            Command(xvfb.display, "xdotool windowmove --sync " + window + " 0 0");
            const int sizes[][2] = {{601, 777}, {750, 1000}, {959, 1001}};
            int marks = 1;
            for (const auto& size : sizes) {
                const std::string at = std::to_string(size[0]) + " x " + std::to_string(size[1]);
                Command(xvfb.display, "xdotool windowsize " + window + " " + std::to_string(size[0]) + " " +
                                          std::to_string(size[1]));
                EXPECT_EQ(AwaitPicture(xvfb.display, window, size[0], size[1], marks), "") << "resized to " << at;
                Command(xvfb.display, "xdotool key a");
                marks++;
                EXPECT_EQ(AwaitPicture(xvfb.display, window, size[0], size[1], marks), "") << "changed at " << at;
            }
            Command(xvfb.display, "xdotool windowunmap --sync " + window + " windowmap --sync " + window);
            EXPECT_EQ(AwaitPicture(xvfb.display, window, 959, 1001, marks), "") << "shown again";
        }
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        const std::string said = ReadAll(errors[0]);
        close(errors[0]);
        EXPECT_EQ(said, c.said[0] ? std::string(program_invocation_short_name) + ": " + c.said : std::string());
        rmdir(folder.c_str());
    }
}

// A second start of the same program raises the first one's window above the others and ends.
TEST(SdlWindow, ASecondStartRaisesTheFirstWindow)
{
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start (package xvfb)";
    char pattern[] = "/tmp/brambleton-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string otherFolder = folder + "/other";
    ASSERT_EQ(mkdir(otherFolder.c_str(), 0700), 0);

    struct Started {
        pid_t pid = -1;
        int fd = -1;
    };
    auto start = [&](const std::string& where, const char16_t* title) {
        WindowAppOptions options;
        options.title = title;
        Started s;
        s.pid = StartWindowApp(xvfb.display, where, s.fd, options);
        return s;
    };
    // The first window, then another program's window over it.
    Started first = start(folder, u"Brambleton first");
    ASSERT_GT(first.pid, 0);
    LineReader firstLog(first.fd);
    ASSERT_TRUE(firstLog.WaitFor("ready"));
    Started other = start(otherFolder, u"Brambleton other");
    ASSERT_GT(other.pid, 0);
    LineReader otherLog(other.fd);
    ASSERT_TRUE(otherLog.WaitFor("ready"));
    const std::string firstWindow = FindWindow(xvfb.display, "Brambleton first");
    const std::string otherWindow = FindWindow(xvfb.display, "Brambleton other");
    ASSERT_FALSE(firstWindow.empty());
    ASSERT_FALSE(otherWindow.empty());
    // xwininfo lists the top-level windows from the top down.
    auto listed = [](const std::string& window) {
        char id[32];
        snprintf(id, sizeof id, "0x%lx ", std::stoul(window));
        return std::string(id);
    };
    auto firstOnTop = [&] {
        const std::string tree = Command(xvfb.display, "xwininfo -root -children");
        const size_t a = tree.find(listed(firstWindow)), b = tree.find(listed(otherWindow));
        return a != std::string::npos && b != std::string::npos && a < b;
    };
    EXPECT_FALSE(firstOnTop());

    Started second = start(folder, u"Brambleton second");
    ASSERT_GT(second.pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(second.pid, &status, 0), second.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "status " << status; // Run gave 0
    close(second.fd);
    const auto since = std::chrono::steady_clock::now();
    while (!firstOnTop() && std::chrono::steady_clock::now() - since < std::chrono::seconds(5))
        usleep(100000);
    EXPECT_TRUE(firstOnTop()) << Command(xvfb.display, "xwininfo -root -children");
    EXPECT_EQ(Command(xvfb.display, "xdotool search --name '^Brambleton second$'"), "");

    for (pid_t pid : {first.pid, other.pid}) {
        kill(pid, SIGTERM);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    rmdir(otherFolder.c_str());
    rmdir(folder.c_str());
}
