// Every level of the default program folder has a solution in data/solutions: a script of input
// changes that the headless game session rides to the exit, taking all the food, without a
// crash. These runs are the strongest regression tests of the physics: a change that moves the
// bike by a hair somewhere makes some solution miss.
#include "tests/data/GameFolder.h"
#include "tools/TempFolder.h"

#include "game/GameSession.h"
#include "game/physics/RigidBody.h"
#include "tools/SolutionRun.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Level {
    std::string pack; // "" for the loose levels of "Maps"
    std::string file;
};

void PrintTo(const Level& level, std::ostream* os) { *os << level.pack << '/' << level.file; }

// The levels of the built folder, packs first.
std::vector<Level> Levels()
{
    std::vector<Level> levels;
    const fs::path maps = GameFolder() / "Maps";
    std::vector<fs::path> entries;
    std::error_code error;  // no folder yet: no levels, and the checks below fail
    for (const auto& entry : fs::recursive_directory_iterator(maps, error)) {
        // The viewer's level is no level to ride.
        if (entry.is_regular_file() && entry.path().extension() == ".lev" && fs::relative(entry.path(), maps) != "Viewer01.lev")
            entries.push_back(fs::relative(entry.path(), maps));
    }
    std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return std::make_pair(a.has_parent_path() ? 0 : 1, a) < std::make_pair(b.has_parent_path() ? 0 : 1, b);
    });
    for (const fs::path& entry : entries)
        levels.push_back({entry.parent_path().string(), entry.filename().string()});
    return levels;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path SolutionOf(const Level& level)
{
    fs::path source = DataFolder() / "solutions" / level.pack / level.file;
    return source.replace_extension(".txt");
}

TEST(Solutions, EveryLevelOfTheFolderHasOne)
{
    const std::vector<Level> levels = Levels();
    ASSERT_EQ(levels.size(), 8u + 8u + 2u);
    for (const Level& level : levels)
        EXPECT_TRUE(fs::exists(SolutionOf(level))) << SolutionOf(level).string() << ": the level has no solution";
}

// One test per level of the built folder, so that each run is reported on its own.
struct EveryLevel : ::testing::TestWithParam<Level> {};

TEST_P(EveryLevel, IsRiddenToItsExitByItsSolution)
{
    const Level& level = GetParam();
    const fs::path source = SolutionOf(level);
    ASSERT_TRUE(fs::exists(source)) << "the level has no solution";
    std::vector<InputChange> script;
    std::string error;
    ASSERT_TRUE(ParseSolutionScript(ReadFile(source), script, error)) << error;
    ASSERT_FALSE(script.empty()) << "the level's solution is empty";

    // The run writes its recording, so it rides a copy of the folder.
    TempFolder copy;
    fs::copy(GameFolder(), copy.disk, fs::copy_options::recursive);
    const std::u16string pack = level.pack.empty() ? std::u16string(USER_LEVELS_PACK)
                                                   : std::u16string(WideString::FromUtf8(level.pack).View());
    const std::u16string file(WideString::FromUtf8(level.file).View());
    const RunResult result = RunSolution(copy.disk, pack, file, script);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.crashed) << "crashed at " << result.raceTimeMs << " ms";
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.foodLeft, 0) << "of " << result.foodTotal;
    EXPECT_TRUE(result.finished) << "stopped at " << result.raceTimeMs << " ms";
}

// A test name from the pack and the file: letters and digits, the rest as '_'.
std::string LevelName(const ::testing::TestParamInfo<Level>& info)
{
    std::string name = (info.param.pack.empty() ? std::string("Maps") : info.param.pack) + "_" + info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Solutions, EveryLevel, ::testing::ValuesIn(Levels()), LevelName);

TEST(Solutions, ARunIsTheSameEveryTime)
{
    TempFolder copy;
    fs::copy(GameFolder(), copy.disk, fs::copy_options::recursive);
    std::vector<InputChange> script;
    std::string error;
    ASSERT_TRUE(ParseSolutionScript(ReadFile(DataFolder() / "solutions" / "Beginner" / "01.txt"), script, error));
    std::vector<float> first, second;
    for (std::vector<float>* trace : {&first, &second}) {
        RunOptions options;
        options.afterStep = [trace](const AppContext& ctx) {
            trace->push_back(ctx.frameBody->position.x);
            trace->push_back(ctx.frameBody->position.y);
        };
        RunSolution(copy.disk, u"Beginner", u"01.lev", script, options);
    }
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

// The throttle drives the bike the way the drawn rider looks: to the left while driveDirection is
// set (the scene draws "Bike640", which faces left), to the right after a turn-around ("BikeF640").
TEST(Solutions, TheThrottleDrivesTheBikeTheWayItFaces)
{
    TempFolder copy;
    fs::copy(GameFolder(), copy.disk, fs::copy_options::recursive);
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned round" : "as built");
        std::vector<InputChange> script = {{0, INPUT_THROTTLE, 1}};
        if (turned)
            script.insert(script.begin(), InputChange{0, INPUT_TURN, 1});
        float startX = 0, endX = 0;
        uint8_t direction = 2;
        RunOptions options;
        options.maxSteps = 40;
        options.afterStep = [&](const AppContext& ctx) {
            if (ctx.raceTimeMs <= 25)
                startX = ctx.frameBody->position.x;
            endX = ctx.frameBody->position.x;
            direction = ctx.driveDirection;
        };
        const RunResult result = RunSolution(copy.disk, u"Beginner", u"01.lev", script, options);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(direction, turned ? 0 : 1);
        if (turned)
            EXPECT_GT(endX, startX + 10);
        else
            EXPECT_LT(endX, startX - 10);
    }
}

// The script format: a table of lines and what they give.
TEST(SolutionScripts, ParseAndFormat)
{
    struct Case {
        const char* text;
        bool ok;
        size_t changes;
    };
    const Case cases[] = {
        {"", true, 0},
        {"# only a comment\n\n", true, 0},
        {"0 throttle 1\n25 lean_left 1 # lean\n50 lean_left 0\n", true, 3},
        {"0 turn 1\n0 jump 1\n100 brake 1\n100 lean_right 1\n", true, 4},
        {"0 throttle\n", false, 0},
        {"0 throttle 2\n", false, 0},
        {"0 nitro 1\n", false, 0},
        {"x throttle 1\n", false, 0},
        {"-25 throttle 1\n", false, 0},
        {"nan throttle 1\n", false, 0},
        {"100 throttle 1\n50 throttle 0\n", false, 0},
        {"0 throttle 1 extra\n", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<InputChange> script;
        std::string error;
        EXPECT_EQ(ParseSolutionScript(c.text, script, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(script.size(), c.changes) << c.text;
            std::vector<InputChange> again;
            ASSERT_TRUE(ParseSolutionScript(FormatSolutionScript(script), again, error));
            ASSERT_EQ(again.size(), script.size());
            for (size_t i = 0; i < script.size(); i++) {
                EXPECT_EQ(again[i].raceTimeMs, script[i].raceTimeMs);
                EXPECT_EQ(again[i].input, script[i].input);
                EXPECT_EQ(again[i].value, script[i].value);
            }
        } else {
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        }
    }
}

} // namespace
