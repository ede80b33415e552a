// The viewlevel tool: in a real window on Xvfb (checked by a script that drives it with xdotool
// and reads its pixels with xwd), and its refusals, which come before any window.
#include "tests/frontend/FrontendSupport.h"
#include "tests/game/ProgramFolder.h"

#include "tools/SamplePack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

namespace {

const std::string VIEWLEVEL = std::string(BRAMBLETON_BINARY_DIR) + "/tools/viewlevel";

// A floor with a step, the start in its middle, so the view changes whichever way it scrolls.
constexpr const char* VALLEY = R"(
title "Valley"
ground brick
sky sky
polygon outer
  60 3
  10 3
  8 1
  -60 1
  -60 -30
  60 -30
end
start 0 0
exit 50 2
)";

void WriteSamplePack(ProgramFolder& folder)
{
    for (const SampleFile& file : SamplePackFiles({}))
        folder.Write(file.path, file.bytes);
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

} // namespace

TEST(ViewerWindow, OpensScrollsOnAHeldRightKeyAndEndsOnEscape)
{
    ProgramFolder folder;
    WriteSamplePack(folder);
    std::vector<uint8_t> level;
    std::string error;
    ASSERT_TRUE(CompileLevelTextToBytes(VALLEY, &level, &error)) << error;
    folder.Write("Maps\\Viewer01.lev", level);
    int status = 0;
    const std::string output = Shell("/usr/bin/python3 " + std::string(BRAMBLETON_SOURCE_DIR) +
                                         "/tests/frontend/viewer_check.py " + VIEWLEVEL + " " +
                                         folder.folder.disk.string(),
                                     &status);
    EXPECT_EQ(output, "ok\n");
    EXPECT_EQ(ExitCode(status), 0);
}

TEST(ViewerWindow, AMissingOrBrokenLevelIsReportedWithExitCodeOne)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // empty: no level file
        const char* message;
    };
    const Case cases[] = {
        {"missing", {}, "cannot show Maps/Viewer01.lev"},
        {"not a level", {'L', 'E', 'V', 0, 1, 2}, "cannot show Maps/Viewer01.lev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        WriteSamplePack(folder);
        if (!c.bytes.empty())
            folder.Write("Maps\\Viewer01.lev", c.bytes);
        int status = 0;
        // No display is needed to refuse: the level is checked before the window opens.
        const std::string output = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + VIEWLEVEL + " " +
                                             folder.folder.disk.string(),
                                         &status);
        EXPECT_THAT(output, ::testing::HasSubstr(c.message));
        EXPECT_EQ(ExitCode(status), 1);
    }
    int status = 0;
    const std::string output = Shell(VIEWLEVEL + " /nonexistent/folder", &status);
    EXPECT_THAT(output, ::testing::HasSubstr("is not a folder"));
    EXPECT_EQ(ExitCode(status), 1);
    Shell(VIEWLEVEL + " a b", &status);
    EXPECT_EQ(ExitCode(status), 2);
}
