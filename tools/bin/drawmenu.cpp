// drawmenu FOLDER OUT.png [--page play|replays|users|records|options|help]
// Renders the menu of a program folder to a PNG as it stands after entering it (for the folder's
// users, with no run just ended), or with one page slid in.
#include "foundation/VirtualFileSystem.h"
#include "frontend/MenuScreen.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/UserList.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"
#include "gui/WidgetEvent.h"
#include "tools/DiskFile.h"
#include "tools/PngImage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exit status 2 means bad arguments; failures at run time return 1.
int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s FOLDER OUT.png [--page play|replays|users|records|options|help]\n", program);
    return 2;
}

// Ties each --page value to the MenuScreen member that slides that page in.
struct PageName {
    const char* name;
    int32_t (MenuScreen::*show)(WidgetEvent*);
};
const PageName PAGE_NAMES[] = {
    {"play", &MenuScreen::ShowPlayPage},       {"replays", &MenuScreen::ShowReplaysPage},
    {"users", &MenuScreen::ShowUsersPage},     {"records", &MenuScreen::ShowRecordsPage},
    {"options", &MenuScreen::ShowOptionsPage}, {"help", &MenuScreen::ShowHelpPage},
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> positional;
    int32_t (MenuScreen::*show)(WidgetEvent*) = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--page") == 0) {
            if (++i >= argc)
                return Usage(argv[0]);
            // A name with no match leaves show as it was, so the usage error comes only when no
            // earlier --page matched.
            for (const PageName& p : PAGE_NAMES)
                if (std::strcmp(argv[i], p.name) == 0)
                    show = p.show;
            if (!show)
                return Usage(argv[0]);
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2)
        return Usage(argv[0]);

    AppContext* ctx = AppContext::Instance();
    *ctx->fileSystem = MountProgramFolder(positional[0]).release();
    // A null file system after the mount means the folder could not be read.
    if (!*ctx->fileSystem) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], positional[0].c_str());
        return 1;
    }
    Surface screen;
    screen.Create(SCREEN_WIDTH, SCREEN_HEIGHT, false);
    ctx->screenSurface = &screen;
    ctx->menuSounds = 0;
    ctx->imageLibrary->Init();
    ctx->session->Init();
    ctx->userList->Load();
    {
        // The menu lives in its own scope, so it is destroyed before the session shuts down.
        MenuScreen menu;
        menu.Enter();
        if (show) {
            WidgetEvent event;
            (menu.*show)(&event);
        }
        // Ten updates run before drawing, so the picture shows the menu after those frames rather
        // than at the moment of entry.
        for (int i = 0; i < 10; i++)
            menu.Update(nullptr);
        menu.Draw();
        menu.Leave();
    }
    // The PNG is encoded while the session is still up; the write to disk waits until the context
    // is torn down.
    const std::vector<uint8_t> png = EncodePng(RgbaFromSurface(screen));
    // screen is a local, so the context must not keep its address past this function.
    ctx->screenSurface = nullptr;
    ctx->session->Shutdown();
    AppContext::Instance(true);
    // One message covers both a failed encoding and a failed write.
    if (png.empty() || !WriteDiskFile(positional[1], png)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], positional[1].c_str());
        return 1;
    }
    return 0;
}
