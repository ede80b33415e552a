// The game executable itself: in a real window on Xvfb (checked by a script that drives it with
// xdotool and reads its pixels with xwd), and without any display.
#include "tests/frontend/FrontendSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

namespace {

const std::string GAME = std::string(BRAMBLETON_BINARY_DIR) + "/game/brambleton";

} // namespace

TEST(GameWindow, OpensPlaysAndQuitsInARealWindow)
{
    TempFolder folder;
    WriteRoomLevel(folder, "Maps/Pack/01.lev");
    int status = 0;
    std::string output = Shell("/usr/bin/python3 " + std::string(BRAMBLETON_SOURCE_DIR) +
                                   "/tests/frontend/window_check.py " + GAME + " " + folder.disk.string(),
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
