// The game executable itself: in a real window on Xvfb (checked by a script that drives it with
// xdotool and reads its pixels with xwd), and without any display.
#include "tests/frontend/FrontendSupport.h"
#include "tests/frontend/MenuFixture.h"

#include "tools/ImageWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

namespace {

const std::string GAME = std::string(BRAMBLETON_BINARY_DIR) + "/game/brambleton";

// A program folder with the room level, the test table, one profile and stand-ins for some
// menu images.
void WriteMenuFolder(const TempFolder& folder)
{
    WriteRoomLevel(folder, "Maps/Pack/01.lev");
    folder.Write("localizations/default.loc", MenuTable());
    for (const auto& [path, colour] : StandInColours()) {
        std::unique_ptr<Surface> image = StandInImage(nullptr, WideString(path.c_str()));
        std::string relative = WideString(path.c_str()).ToUtf8();
        std::replace(relative.begin(), relative.end(), '\\', '/');
        folder.Write(relative, EncodeImage(*image));
    }
    VirtualFileSystem fileSystem;
    fileSystem.Init(folder.Program().c_str());
    UserList users;
    users.Add(UserList::NewUser(u"Player"));
    ASSERT_TRUE(users.Save(fileSystem.GetRoot()));
}

// Whether the menu built over the folder has a play button to start a run with.
bool MenuCanPlay(const TempFolder& folder)
{
    AppContext::Instance(true);
    AppContext* ctx = AppContext::Instance();
    *ctx->fileSystem = new VirtualFileSystem;
    (*ctx->fileSystem)->Init(folder.Program().c_str());
    bool canPlay = false;
    {
        MenuScreen menu;
        menu.Enter();
        canPlay = menu.playButton != nullptr;
        menu.Leave();
    }
    AppContext::Instance(true);
    return canPlay;
}

std::string Point(int32_t x, int32_t y) { return " " + std::to_string(x) + "," + std::to_string(y); }

} // namespace

TEST(GameWindow, OpensPlaysAndQuitsInARealWindow)
{
    TempFolder folder;
    WriteMenuFolder(folder);
    ASSERT_TRUE(MenuCanPlay(folder));
    const std::string taps = Point(MenuLayout::BUTTON_X[BUTTON_PLAY] + 57, MenuLayout::BUTTON_Y[BUTTON_PLAY] + 14) +
               Point(MenuLayout::PLAY_X + 57, MenuLayout::PAGE_Y + MenuLayout::PLAY_Y + 14);
    int status = 0;
    std::string output = Shell("/usr/bin/python3 " + std::string(BRAMBLETON_SOURCE_DIR) +
                                   "/tests/frontend/window_check.py " + GAME + " " + folder.disk.string() + taps,
                               &status);
    EXPECT_EQ(output, "ok\n");
    EXPECT_EQ(status, 0);
}

TEST(GameWindow, WithoutADisplayTheGameSaysSoAndExitsWithOne)
{
    TempFolder folder;
    int status = 0;
    std::string output = Shell("cp " + GAME + " " + folder.disk.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY -u "
                                   "SDL_VIDEODRIVER " + folder.disk.string() + "/brambleton",
                               &status);
    EXPECT_THAT(output, ::testing::HasSubstr("needs a graphical display"));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
