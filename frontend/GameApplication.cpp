/*
 * Runs the game inside the application framework. The constructor fixes the window. The start hook
 * mounts the context's file system, draws a loading picture, starts the managers, and builds one
 * TableKeeper per saved table plus the screen switcher. The frame hook draws, updates and then
 * lets the keepers write. Input, suspend and resume events reach the switcher only while it
 * exists, with stylus and pointer state recorded first. The stop hook undoes the start hook: it
 * destroys the switcher first and clears the context's pointers to objects this application owns.
 */
#include "frontend/GameApplication.h"

#include "foundation/TrigTables.h"
#include "foundation/VirtualFileSystem.h"
#include "frontend/ScreenSwitcher.h"
#include "frontend/TableKeeper.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/SavedTables.h"
#include "game/SoundManager.h"
#include "graphics/ImageFile.h"
#include "graphics/ScreenSize.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/StaleReplacements.h"

namespace {

// Shown while the managers start.
constexpr char16_t LOADING_PICTURE[] = u"images\\loading.pzi";

// Deletes what killed runs left of their replacement files in the folders the game writes: the
// program folder, its replays, and the folders that links named after a saved table's file lead
// to.
void RemoveStaleReplacementFiles(const VirtualFileSystem* fileSystem)
{
    // Nothing is removed without a mounted file system that has a root path, since every folder is
    // that root with a name appended directly.
    if (!fileSystem || fileSystem->rootPath.IsEmpty())
        return;
    const std::u16string root(fileSystem->rootPath.View());
    RemoveStaleReplacements(root);
    RemoveStaleReplacements(root + u"Replays");
    for (const SavedTable& table : SavedTables())
        RemoveStaleReplacementsAtLinkTarget(root + table.fileName);
}

} // namespace

GameApplication::GameApplication()
{
    title = u"Brambleton";
    width = SCREEN_WIDTH;
    height = SCREEN_HEIGHT;
    targetFrameRate = 80;
}

GameApplication::~GameApplication() = default;

std::unique_ptr<ScreenSwitcher> GameApplication::CreateSwitcher() { return std::make_unique<ScreenSwitcher>(this); }

void GameApplication::CreateFileSystem()
{
    // The old file system in the context's cell is destroyed before a new one is mounted, so a
    // repeated call replaces it.
    VirtualFileSystem** cell = AppContext::Instance()->fileSystem;
    DestroyVirtualFileSystem(cell);
    std::unique_ptr<VirtualFileSystem> tree = MountProgramFolder(programFolder);
    if (!tree)
        tree = MountProgramFolder(""); // the running program's own folder
    *cell = tree.release();
}

bool GameApplication::OnInitialize()
{
    AppContext* ctx = AppContext::Instance();
    if (online)
        ctx->online = *online;
    ctx->ResetRace();
    // The context points at this object's surface and display so other code can reach them; the
    // stop hook clears both pointers.
    ctx->screenSurface = &screenSurface;
    ctx->display = display.get();
    CreateFileSystem();
    // Runs once the file system is mounted, since the folders come from its root path.
    RemoveStaleReplacementFiles(*ctx->fileSystem);

    // The loading picture is drawn and presented before the managers start, so it stays on screen
    // while they initialize; when it cannot be loaded, the frame is presented without it.
    display->BeginFrame();
    VirtualFileSystem* fileSystem = *ctx->fileSystem;
    if (std::unique_ptr<Surface> loading =
            LoadImageFromVfs(fileSystem ? fileSystem->GetRoot() : nullptr, WideString(LOADING_PICTURE)))
        screenSurface.BlitRect(0, 0, loading.get(), nullptr, 255, 0);
    display->EndFrame(DISPLAY_PRESENT_ALL);

    ctx->imageLibrary->Init();
    ctx->trigTables->Build();
    ctx->soundManager->Init();
    ctx->session->Init();
    // Every saved table is initialized before any keeper is built over one.
    for (const SavedTable& table : SavedTables())
        table.in(*ctx)->Init();
    // Reserving up front keeps the emplace_back calls in the loop from reallocating the vector.
    keptTables.reserve(SavedTables().size());
    for (const SavedTable& table : SavedTables()) {
        TableKeeper& keeper = keptTables.emplace_back(*table.in(*ctx), &ctx->session->saveNotices);
        keeper.Baseline();
        keeper.KeepDamaged();
    }
    switcher = CreateSwitcher();
    // Entering the menu may already have changed the profiles (the first one chosen).
    KeepTables();
    return true;
}

void GameApplication::OnShutdown()
{
    AppContext* ctx = AppContext::Instance();
    switcher.reset();
    // Keepers are shut down in reverse of their creation order, the same order in which KeepTables
    // checks them.
    for (auto keeper = keptTables.rbegin(); keeper != keptTables.rend(); ++keeper)
        keeper->Shutdown();
    // Follow is given null here, where KeepTables gives the session's save notices; this happens
    // before the keepers are destroyed and the session shuts down.
    ctx->session->passwordNotices.Follow(*ctx->userList, nullptr);
    keptTables.clear();
    ctx->session->Shutdown();
    ctx->imageLibrary->Shutdown();
    ctx->trigTables->Free();
    ctx->soundManager->Shutdown();
    DestroyVirtualFileSystem(ctx->fileSystem);
    // The surface and the display die with this object; the context outlives it.
    ctx->screenSurface = nullptr;
    ctx->display = nullptr;
}

int GameApplication::OnFrame()
{
    // Drawing happens only when the display grants a frame, but the update and the table writes
    // run on every call.
    if (display->BeginFrame()) {
        switcher->Draw();
        display->EndFrame(DISPLAY_PRESENT_ALL);
    }
    switcher->Update();
    KeepTables();
    return 1;
}

void GameApplication::KeepTables()
{
    if (keptTables.empty())
        return;
    // Milliseconds come from the performance counter, and a zero frequency gives 0 instead of a
    // division by zero. With a frequency of 10,000,000 and a counter of 25,000,000, nowMs is 2500.
    const uint64_t frequency = QueryPerformanceFrequency();
    const uint32_t nowMs = frequency ? uint32_t(QueryPerformanceCounter() * 1000 / frequency) : 0;
    // A drag of the stylus is a stream of changes: written at most once a second until it ends.
    for (auto keeper = keptTables.rbegin(); keeper != keptTables.rend(); ++keeper)
        keeper->Check(nowMs, stylusHeld);
    AppContext* ctx = AppContext::Instance();
    // Runs after all keepers have been checked.
    ctx->session->passwordNotices.Follow(*ctx->userList, &ctx->session->saveNotices);
}

void GameApplication::OnSuspend()
{
    // This and the handlers below do nothing while there is no switcher, that is, before the start
    // hook ends or after the stop hook begins.
    if (switcher)
        switcher->OnSuspend();
}

void GameApplication::OnResume()
{
    if (switcher)
        switcher->OnResume();
}

void GameApplication::OnKeyDown(int key)
{
    if (switcher)
        switcher->OnKeyDown(key);
}

void GameApplication::OnKeyUp(int key)
{
    if (switcher)
        switcher->OnKeyUp(key);
}

void GameApplication::SeePointer(int x, int y)
{
    pointerKnown = true;
    pointerX = x;
    pointerY = y;
}

void GameApplication::OnStylusDown(int x, int y)
{
    // A press and a double click both count as holding the stylus until OnStylusUp; moves and
    // hovers only update the pointer position.
    stylusHeld = true;
    SeePointer(x, y);
    if (switcher)
        switcher->OnStylusDown(x, y);
}

void GameApplication::OnStylusDoubleClick(int x, int y)
{
    stylusHeld = true;
    SeePointer(x, y);
    if (switcher)
        switcher->OnStylusDoubleClick(x, y);
}

void GameApplication::OnStylusMove(int x, int y)
{
    SeePointer(x, y);
    if (switcher)
        switcher->OnStylusMove(x, y);
}

void GameApplication::OnStylusUp(int x, int y)
{
    stylusHeld = false;
    SeePointer(x, y);
    if (switcher)
        switcher->OnStylusUp(x, y);
}

void GameApplication::OnPointerHover(int x, int y)
{
    SeePointer(x, y);
    if (switcher)
        switcher->OnPointerHover(x, y);
}

void GameApplication::OnWheel(int x, int y, int notches)
{
    SeePointer(x, y);
    if (switcher)
        switcher->OnWheel(x, y, notches);
}
