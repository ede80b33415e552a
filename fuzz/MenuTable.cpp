// Reads arbitrary bytes as a localisation table and a script of stylus input, keys, updates and
// draws against the menu built from that table, in a small program folder made once: two level
// packs, user levels, two image packs, two replays and real fonts. A table with too few entries,
// odd rectangles or texts must never crash the menu, touch freed widgets or leak.
//
//   byte 0     setup: bits 0-1 the players (none, one chosen, two with the first chosen, two with
//              none chosen), bit 2 practice mode, bits 3-4 the run that just ended (none,
//              complete, crashed, aborted)
//   bytes 1-4  table length L, little-endian (cut to what follows)
//   L bytes    the table file, "localizations\default.loc"
//   the rest   the script: taps, stylus presses, moves and releases anywhere, taps at the middle
//              of a shown widget, keys, updates on a 25 ms clock, a draw, and leaving and
//              entering again after a run; Escape or the exit button ends it
#include "foundation/VirtualFileSystem.h"
#include "frontend/MenuScreen.h"
#include "fuzz/ByteScript.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/SoundManager.h"
#include "game/UserList.h"
#include "game/UserProfile.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"
#include "gui/GuiManager.h"
#include "gui/MessageBox.h"
#include "gui/Widget.h"
#include "platform/Clock.h"
#include "platform/KeyCodes.h"
#include "platform/SoundSystem.h"
#include "platform/headless/NullSoundBackend.h"
#include "tests/frontend/FrontendSupport.h"
#include "tools/FontBuilder.h"
#include "tools/FontWriter.h"
#include "tools/LevelText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The replays the folder holds at the start of every run, with their bytes.
const std::map<std::string, std::string> REPLAYS = {
    {"LastReplay.rep", std::string(64, '\1')},
    {"Ride.rep", std::string(64, '\2')},
};

// Sizes of the plain stand-ins for the menu images, by file name; others are 16 x 16.
const std::map<std::u16string_view, std::pair<int32_t, int32_t>>& StandInSizes()
{
    static const std::map<std::u16string_view, std::pair<int32_t, int32_t>> sizes = {
        {u"Background", {240, 320}},     {u"Background2bottom", {240, 93}}, {u"Background2top", {240, 27}},
        {u"BlueButtonOFF", {115, 28}},   {u"BlueButtonON", {115, 28}},      {u"Bottomlayer", {240, 80}},
        {u"CheckBox", {19, 19}},         {u"CheckBoxItem", {15, 15}},       {u"ExitButtonOFF", {37, 24}},
        {u"ExitButtonON", {37, 24}},     {u"GoButtonOFF", {115, 28}},       {u"GoButtonON", {115, 28}},
        {u"HelpOFF", {32, 24}},          {u"HelpON", {32, 24}},             {u"Key1", {19, 17}},
        {u"Key2", {38, 17}},             {u"Key3", {57, 34}},               {u"Key4", {76, 17}},
        {u"KeyboardButtons", {228, 68}}, {u"KeyboardButtonsON", {228, 68}}, {u"KeyboardKeys", {228, 68}},
        {u"KeyboardLayout", {240, 90}},  {u"LOrangeButtonOFF", {54, 25}},   {u"LOrangeButtonON", {54, 25}},
        {u"Layout", {240, 200}},         {u"List", {13, 13}},               {u"Listhead", {15, 10}},
        {u"OrangeButtonOFF", {115, 28}}, {u"OrangeButtonON", {115, 28}},    {u"ScrollArrows", {15, 60}},
        {u"ScrollBar", {21, 13}},        {u"Scroller", {15, 20}},           {u"Selection", {4, 18}},
        {u"adv", {240, 320}},            {u"barOFF", {90, 21}},             {u"barON", {90, 21}},
        {u"layoutloose", {240, 200}},    {u"layoutwin", {240, 200}},        {u"messagebox", {13, 13}},
        {u"loading", {240, 320}},        {u"loading2", {180, 72}},
    };
    return sizes;
}

std::unique_ptr<Surface> StandIn(VfsFolder*, const WideString& path, Reason* why)
{
    *why = Reason();
    std::u16string_view name = path.View();
    name = name.substr(name.rfind(u'\\') + 1);
    name = name.substr(0, name.find(u'.'));
    auto it = StandInSizes().find(name);
    const auto [w, h] = it != StandInSizes().end() ? it->second : std::pair<int32_t, int32_t>{16, 16};
    auto image = std::make_unique<Surface>();
    if (image->Create(w, h, false) != RASTER_OK) {
        *why = Reason::OutOfMemory;
        return nullptr;
    }
    image->Fill(nullptr, Color(uint8_t(name.size() * 40), uint8_t(w), uint8_t(h)), 255);
    return image;
}

void WriteFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteFont(const fs::path& base, int32_t pixels)
{
    FontBuildOptions options;
    options.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    options.pixelSize = pixels;
    BuiltFont font;
    std::string error;
    if (!BuildFont(options, font, error))
        return; // no fonts: texts are measured and drawn as missing, which is worth running too
    fs::create_directories(base.parent_path());
    WriteFontFiles(base.string(), font.metrics, *font.strip);
}

// The program folder, made once and removed at exit; the images and fonts are loaded once.
struct Folder {
    Folder()
    {
        // In memory where the machine has it: every run writes the table and scans the folder.
        std::error_code failure;
        const fs::path base = fs::is_directory("/dev/shm", failure) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "brambleton-menufuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        disk = pattern;
        std::vector<uint8_t> level;
        std::string error;
        if (!CompileLevelTextToBytes(ROOM_LEVEL, &level, &error))
            abort();
        const std::string_view bytes(reinterpret_cast<const char*>(level.data()), level.size());
        for (const char* name : {"Maps/Beginner/01.lev", "Maps/Beginner/02.lev", "Maps/Expert/a.lev", "Maps/own.lev"})
            WriteFile(disk / name, bytes);
        WriteFile(disk / "Maps/Beginner/need.index", "");
        WriteFile(disk / "images/packs/default/ground.pzi", "");
        WriteFile(disk / "images/packs/Night/ground.pzi", "");
        WriteFont(disk / "images/font2", 12);
        WriteFont(disk / "images/fontbold", 12);
        WriteFont(disk / "images/fontsmall", 9);
        WriteFont(disk / "images/font20", 20);
    }
    ~Folder()
    {
        DestroyVirtualFileSystem(&fileSystem);
        std::error_code ignored;
        fs::remove_all(disk, ignored);
    }

    // The replays as they were made: a deleted one back, a saved one gone. The folder times tell
    // whether a run changed anything; the file system is scanned again after a change.
    VirtualFileSystem* FileSystem()
    {
        const fs::path replays = disk / "Replays";
        std::error_code ignored;
        if (fileSystem && fs::last_write_time(replays, ignored) == replaysTime
            && fs::last_write_time(disk, ignored) == rootTime)
            return fileSystem;
        if (fs::exists(replays))
            for (const auto& e : fs::directory_iterator(replays))
                if (!REPLAYS.count(e.path().filename().string()))
                    fs::remove_all(e.path(), ignored);
        for (const auto& [name, bytes] : REPLAYS)
            if (!fs::exists(replays / name))
                WriteFile(replays / name, bytes);
        replaysTime = fs::last_write_time(replays, ignored);
        rootTime = fs::last_write_time(disk, ignored);
        DestroyVirtualFileSystem(&fileSystem);
        fileSystem = MountProgramFolder(disk.string()).release();
        if (!fileSystem)
            abort();
        return fileSystem;
    }

    fs::path disk;
    fs::file_time_type replaysTime;
    fs::file_time_type rootTime;
    VirtualFileSystem* fileSystem = nullptr;
    std::unique_ptr<ImageLibrary> images;
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

struct Script : ByteScript {
    // A little past the screen's edges on both sides.
    int32_t X() { return int32_t(Byte()) * 250 / 255 - 5; }
    int32_t Y() { return int32_t(Byte()) * 330 / 255 - 5; }
};

void Collect(Widget* w, std::vector<Widget*>& out)
{
    if (!w || !w->visible)
        return;
    out.push_back(w);
    for (uint32_t i = 1; i <= w->ChildCount(); i++)
        Collect(w->ChildAt(i), out);
}

// The centre of the n-th visible widget of the menu's tree (the popup first, when one shows).
bool WidgetCentre(uint8_t n, int32_t& x, int32_t& y)
{
    GuiManager* gui = GuiManager::GetInstance();
    if (!gui)
        return false;
    std::vector<Widget*> all;
    if (MessageBox* box = gui->Popup())
        Collect(box, all);
    Collect(gui->Root(), all);
    if (all.empty())
        return false;
    const Widget* w = all[n % all.size()];
    x = int32_t(std::clamp<int64_t>(int64_t(w->GetX()) + w->GetWidth() / 2, INT32_MIN, INT32_MAX));
    y = int32_t(std::clamp<int64_t>(int64_t(w->GetY()) + w->GetHeight() / 2, INT32_MIN, INT32_MAX));
    return true;
}

constexpr int KEYS[] = {KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_BACKSPACE, KEY_SPACE, KEY_ESCAPE, 'A', 'N', 'Z', '0', '7', KEY_BUTTON_1, KEY_BUTTON_4, KEY_MINUS, KEY_PERIOD};

// A fresh context over the folder, in the state the setup byte gives.
AppContext* StartContext(Folder& folder, uint8_t setup)
{
    AppContext::Instance(true);
    AppContext* ctx = AppContext::Instance();
    *ctx->fileSystem = folder.FileSystem();
    delete ctx->soundManager;
    ctx->soundManager = new SoundManager(std::make_unique<SoundSystem>(std::make_unique<NullSoundBackend>()));
    delete ctx->imageLibrary;
    if (!folder.images) {
        ctx->imageLibrary = new ImageLibrary;
        ctx->imageLibrary->loadImage = &StandIn;
        ctx->imageLibrary->Init();
        folder.images.reset(ctx->imageLibrary);
    }
    ctx->imageLibrary = folder.images.get();
    ctx->online.port = 1; // closed: a login or an upload fails at once
    ctx->online.timeoutMs = 50;
    ctx->session->Init();

    const uint8_t players = setup & 3;
    if (players != 0) {
        UserProfile* ann = ctx->userList->Add(UserList::NewUser(u"Ann"));
        if (players >= 2)
            ctx->userList->Add(UserList::NewUser(u"Bob"));
        if (players != 3)
            ctx->userList->SetCurrent(ann);
    }
    ctx->practiceMode = (setup >> 2) & 1;
    return ctx;
}

// The context state of a run that just ended: none, complete, crashed or aborted.
void SetRunResult(AppContext* ctx, uint8_t result)
{
    ctx->finalTimeMs = result % 4 == 0 ? 0.0f : 12345.0f;
    ctx->stopFlag = result % 4 != 0;
    ctx->crashed = result % 4 == 2;
    ctx->aborted = result % 4 == 3;
}

void StopContext(Folder& folder)
{
    AppContext* ctx = AppContext::Instance();
    ctx->session->Shutdown();
    if (ctx->imageLibrary == folder.images.get())
        ctx->imageLibrary = nullptr;
    *ctx->fileSystem = nullptr; // the folder's, kept for the next run
    AppContext::Instance(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Folder& folder = TheFolder();
    ManualClock clock;
    ClockSource* previousClock = SetClockSource(&clock);

    Script s{{data, size}};
    const uint8_t setup = s.Byte();
    uint32_t tableSize = 0;
    for (int i = 0; i < 4; i++)
        tableSize |= uint32_t(s.Byte()) << (8 * i);
    if (tableSize > s.size - s.at)
        tableSize = uint32_t(s.size - s.at);
    WriteFile(folder.disk / "localizations/default.loc",
              std::string_view(reinterpret_cast<const char*>(data + s.at), tableSize));
    s.at += tableSize;

    AppContext* ctx = StartContext(folder, setup);
    SetRunResult(ctx, setup >> 3);
    static Surface screen;
    if (!screen.Pixels() && screen.Create(SCREEN_WIDTH, SCREEN_HEIGHT, false) != RASTER_OK)
        abort();
    ctx->screenSurface = &screen;

    auto menu = std::make_unique<MenuScreen>();
    menu->Enter();
    // Bounds that keep a run short whatever the script: every run builds the whole menu.
    int draws = 0;
    int entries = 1;
    int updates = 0;
    for (int steps = 0; s.More() && steps < 48; steps++) {
        const uint8_t op = s.Byte();
        switch (op % 12) {
        case 0: {
            const int32_t x = s.X(), y = s.Y();
            menu->OnStylusDown(x, y);
            menu->OnStylusUp(x, y);
            break;
        }
        case 1: {
            const int32_t x = s.X(), y = s.Y();
            menu->OnStylusDown(x, y);
            break;
        }
        case 2: {
            const int32_t x = s.X(), y = s.Y();
            menu->OnStylusMove(x, y);
            break;
        }
        case 3: {
            const int32_t x = s.X(), y = s.Y();
            menu->OnStylusUp(x, y);
            break;
        }
        case 4:
        case 5: {
            int32_t x = 0, y = 0;
            if (WidgetCentre(s.Byte(), x, y)) {
                menu->OnStylusDown(x, y);
                menu->OnStylusUp(x, y);
            }
            break;
        }
        case 6: {
            const uint8_t k = s.Byte();
            const int key = KEYS[k % std::size(KEYS)];
            menu->OnKeyDown(key);
            if (k & 0x80)
                menu->OnKeyUp(key);
            break;
        }
        case 7:
            menu->OnKeyUp(KEYS[s.Byte() % std::size(KEYS)]);
            break;
        case 8:
        case 9: {
            // Enough updates for most slides to arrive.
            const int n = 1 + s.Byte() % 8;
            for (int i = 0; i < n && updates++ < 32; i++) {
                clock.Advance(25000);
                menu->Update(nullptr);
            }
            break;
        }
        case 10:
            if (draws++ < 1)
                menu->Draw();
            break;
        default: {
            // Half of these leave and enter again: a rebuild costs as much as the rest of a run.
            const uint8_t result = s.Byte();
            if ((result & 4) && entries++ < 2) {
                menu->Leave();
                SetRunResult(ctx, result);
                menu->Enter();
            }
            break;
        }
        }
        // The menu hands over to the game or quits: the game comes back to a new menu.
        const int next = menu->NextScreen();
        if (next == SCREEN_QUIT)
            break;
        if (next != SCREEN_STAY) {
            if (entries++ >= 2)
                break;
            menu->Leave();
            SetRunResult(ctx, s.Byte());
            menu->Enter();
        }
    }
    if (draws == 0)
        menu->Draw();
    menu->Leave();
    menu.reset();
    ctx->screenSurface = nullptr;
    StopContext(folder);
    SetClockSource(previousClock);
    return 0;
}
