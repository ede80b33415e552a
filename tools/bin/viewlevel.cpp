// viewlevel [FOLDER]: shows "Maps/Viewer01.lev" of a program folder (the current folder when none
// is given) in a window of its own, through the level viewer. The arrows scroll; keypad + and -
// rescale (the viewer's Insert and Delete, keys the window layer does not deliver); Escape or
// closing the window ends it. A level that is missing or cannot be shown is reported with exit
// code 1 before any window opens.
#include "foundation/VirtualFileSystem.h"
#include "frontend/LevelViewerScreen.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "graphics/AppFrameworkBase.h"
#include "platform/KeyCodes.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Its own single instance, apart from the game's.
constexpr uint32_t VIEWER_INSTANCE_ID = 0x0BF34660;

class ViewerApplication final : public AppFrameworkBase {
public:
    explicit ViewerApplication(LevelViewerScreen& viewer_) : viewer(viewer_)
    {
        title = u"Brambleton level viewer";
        width = SCREEN_WIDTH;
        height = SCREEN_HEIGHT;
        targetFrameRate = 30;
        instanceId = VIEWER_INSTANCE_ID;
    }

    bool OnInitialize() override { return true; }
    void OnShutdown() override {}
    int OnFrame() override
    {
        if (display->BeginFrame()) {
            viewer.Draw(&screenSurface);
            display->EndFrame(DISPLAY_PRESENT_ALL);
        }
        if (viewer.NextScreen() != SCREEN_STAY)
            Quit();
        return 1;
    }
    void OnSuspend() override {}
    void OnResume() override {}
    void OnKeyDown(int key) override
    {
        if (key == KEY_ESCAPE)
            Quit();
        else if (key == KEY_KEYPAD_PLUS)
            viewer.OnKeyDown(KEY_INSERT);
        else if (key == KEY_KEYPAD_MINUS)
            viewer.OnKeyDown(KEY_DELETE);
        else
            viewer.OnKeyDown(key);
    }
    void OnKeyUp(int key) override { viewer.OnKeyUp(key); }
    void OnStylusDown(int, int) override {}
    void OnStylusMove(int, int) override {}
    void OnStylusUp(int, int) override {}

private:
    LevelViewerScreen& viewer;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [FOLDER]\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(argc == 2 ? argv[1] : ".", ec);
    std::unique_ptr<VirtualFileSystem> tree;
    if (!ec && std::filesystem::is_directory(folder, ec))
        tree = MountProgramFolder(folder.string());
    if (!tree) {
        std::fprintf(stderr, "%s: %s is not a folder\n", argv[0], argc == 2 ? argv[1] : ".");
        return 1;
    }

    AppContext* ctx = AppContext::Instance();
    *ctx->fileSystem = tree.release();
    ctx->imageLibrary->Init();

    int exitCode = 1;
    {
        LevelViewerScreen viewer;
        viewer.Enter();
        if (!viewer.HasLevel()) {
            std::fprintf(stderr, "%s: cannot show Maps/Viewer01.lev of %s: it is missing, not a level, or too large\n",
                         argv[0], folder.string().c_str());
        } else {
            ViewerApplication app(viewer);
            app.programFolder = folder.string();
            app.Run();
            exitCode = app.ExitCode();
        }
        viewer.Leave();
    }
    ctx->imageLibrary->Shutdown();
    DestroyVirtualFileSystem(ctx->fileSystem);
    return exitCode;
}
