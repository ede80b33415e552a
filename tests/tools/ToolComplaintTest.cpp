// A tool program that meets a file it cannot use names itself, not the game, at the start of
// the line.
#include "tests/tools/ToolTestSupport.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

TEST(ToolComplaint, RidelevelOnAFolderWithADamagedArchiveNamesItself)
{
    TempFolder folder;
    fs::copy(fs::path(BRAMBLETON_BINARY_DIR) / "game", folder.disk, fs::copy_options::recursive);
    fs::resize_file(folder.disk / "brambleton.qdf", 10);
    const std::string script = std::string(BRAMBLETON_SOURCE_DIR) + "/data/solutions/Beginner/01.txt";
    const tool_test::RunResult run = tool_test::RunCommand(tool_test::Tool("ridelevel") + " " + tool_test::Quote(folder.disk.string())
                                                           + " Beginner 01.lev " + tool_test::Quote(script) + " 2>&1 >/dev/null");
    std::istringstream lines(run.output);
    int told = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("ridelevel: ", 0), 0u) << line;
        told++;
    }
    EXPECT_GT(told, 12);  // the archive, and the sounds and images only it held
    EXPECT_NE(run.output.find("ridelevel: archive brambleton.qdf cannot be read: it is not an archive, or it is damaged\n"),
              std::string::npos)
        << run.output;
}
