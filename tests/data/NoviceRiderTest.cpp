// The first level of the default folder forgives a new player: most rides of the novice rider
// reach its exit. And the rider itself: its rides repeat by seed, and what it pressed is a
// solution script that rides the same way.
#include "tests/data/GameFolder.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/TempFolder.h"

#include "tools/NoviceRider.h"

#include <regex>

namespace {

namespace fs = std::filesystem;

TEST(NoviceRider, MostRidesOfTheFirstLevelFinish)
{
    const tool_test::RunResult run = tool_test::RunCommand(
        tool_test::Quote(tool_test::Tool("ridenovice")) + " " + tool_test::Quote(GameFolder().string()) +
        " --seeds 10 Beginner/01 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    std::smatch row;
    ASSERT_TRUE(std::regex_search(run.output, row, std::regex(R"(\| Beginner/01 \| (\d+) \| ([0-9.]+) s \|)")))
        << run.output;
    EXPECT_GE(std::stoi(row[1]), 8) << run.output;
}

TEST(NoviceRider, ARideRepeatsAndItsKeysRideTheSameWay)
{
    TempFolder copy;
    fs::copy(GameFolder(), copy.disk, fs::copy_options::recursive);
    NoviceStyle style;
    for (const uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<InputChange> keys;
        const RunResult first = RideLikeANovice(copy.disk, u"Beginner", u"01.lev", style, seed, {}, &keys);
        const RunResult again = RideLikeANovice(copy.disk, u"Beginner", u"01.lev", style, seed);
        ASSERT_TRUE(first.started);
        EXPECT_EQ(first.finished, again.finished);
        EXPECT_EQ(first.raceTimeMs, again.raceTimeMs);
        ASSERT_FALSE(keys.empty());

        std::vector<InputChange> script;
        std::string error;
        ASSERT_TRUE(ParseSolutionScript(FormatSolutionScript(keys), script, error)) << error;
        const RunResult replayed = RunSolution(copy.disk, u"Beginner", u"01.lev", script);
        EXPECT_EQ(replayed.finished, first.finished);
        EXPECT_EQ(replayed.crashed, first.crashed);
        EXPECT_EQ(replayed.raceTimeMs, first.raceTimeMs);
    }
}

TEST(NoviceRider, ToolRefusesWhatItCannotRide)
{
    const std::string tool = tool_test::Quote(tool_test::Tool("ridenovice")) + " " +
                             tool_test::Quote(GameFolder().string()) + " ";
    struct Case {
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},                          // no level
        {"Beginner/01+fly", 2},           // no such skill
        {"01", 2},                        // no pack
        {"Beginner/", 2},                 // no level name
        {"--seeds 0 Beginner/01", 2},     // no rides
        {"--seeds Beginner/01", 2},       // no count
        {"--seeds 1 Beginner/99", 1},     // no such level
        {"--seeds 1 Beginner/01+turn", 0}, // a skill it knows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(tool_test::RunCommand(tool + c.arguments + " >/dev/null 2>&1").status, c.status);
    }
}

} // namespace
