// The SDL back end in a real window: each test starts its own Xvfb, runs an application in a
// child process on it, looks at the window with xwd and types into it with xdotool.
#include "TestApp.h"
#include "platform/Clock.h"
#include "platform/WindowBackend.h"
#include "tests/support/Xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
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

// Reads a 24- or 32-bit TrueColor ZPixmap dump; an empty picture when it is anything else.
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
    if (format != 2 || bitsPerPixel != 32 || width == 0 || height == 0 || width > 10000 || height > 10000)
        return picture;
    size_t start = size_t(headerSize) + size_t(colors) * 12;
    if (data.size() < start + size_t(bytesPerLine) * height || bytesPerLine < width * 4)
        return picture;
    picture.width = int(width);
    picture.height = int(height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const auto* p = reinterpret_cast<const uint8_t*>(data.data() + start + size_t(y) * bytesPerLine + x * 4);
            uint32_t value = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                            : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
            uint32_t r = (value & redMask) >> MaskShift(redMask);
            uint32_t g = (value & greenMask) >> MaskShift(greenMask);
            uint32_t b = (value & blueMask) >> MaskShift(blueMask);
            picture.pixels.push_back(r << 16 | g << 8 | b);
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

// An application whose log goes down a pipe, one line per entry.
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

private:
    int fd;
};

// Starts the application over the SDL back end in a child process; its log comes from reader.
pid_t StartWindowApp(const std::string& display, const std::string& folder, int& readFd)
{
    int report[2];
    if (pipe(report) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        SetWindowBackend(nullptr);
        SetClockSource(nullptr);
        ReportingApp app(report[1]);
        app.programFolder = folder;
        bool announced = false;
        app.onDraw = [&](TestApp& a) {
            DrawPattern(a);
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
