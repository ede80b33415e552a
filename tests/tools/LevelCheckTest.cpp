#include "ToolTestSupport.h"
#include "game/GameSession.h"
#include "game/LevelAdmission.h"
#include "tools/LevelText.h"
#include "tools/PlaneGeometry.h"
#include "tools/SolutionRun.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tool_test::Quote;
using tool_test::RunCommand;
using tool_test::Tool;

struct Compiled {
    int status = -1;
    std::string messages; // what mklevel said on stderr
    bool written = false;
};

// Runs mklevel on the text in a folder of its own.
Compiled RunMklevel(const std::string& text)
{
    TempFolder folder;
    folder.Write("level.txt", text);
    const std::string source = folder.Disk("level.txt").string();
    const std::string out = folder.Disk("level.lev").string();
    // Only the messages reach the pipe; each names the source, which is cut off here.
    const tool_test::RunResult run
        = RunCommand(Quote(Tool("mklevel")) + " " + Quote(source) + " " + Quote(out) + " 2>&1");
    Compiled c{run.status, run.output, std::filesystem::exists(out)};
    for (size_t at; (at = c.messages.find(source + ": ")) != std::string::npos;)
        c.messages.erase(at, source.size() + 2);
    return c;
}

// A level with nothing wrong: the air runs clockwise, the bike starts on the floor, the exit is in
// the air.
const char* const GOOD = R"(title "good"
ground ground
sky sky
polygon
  -10 -10
  10 -10
  10 0
  -10 0
end
start 0 -1
exit 5 -1
)";

// The good level with its lines from the fourth on replaced by body.
std::string GoodWith(const std::string& body) { return std::string("title \"good\"\nground ground\nsky sky\n") + body; }

const char* const AIR = "polygon\n  -10 -10\n  10 -10\n  10 0\n  -10 0\nend\n"; // lines 4 to 9

struct Case {
    const char* mistake;
    std::string text;
    std::string messages;
};

// Each case compiles with that status and says exactly its messages; the level is written or not.
void ExpectMklevel(const std::vector<Case>& cases, int status, bool written)
{
    for (const Case& c : cases) {
        const Compiled compiled = RunMklevel(c.text);
        EXPECT_EQ(compiled.status, status) << c.mistake;
        EXPECT_EQ(compiled.written, written) << c.mistake;
        EXPECT_EQ(compiled.messages, c.messages) << c.mistake;
    }
}

TEST(LevelCheck, WarnsOfEachMistakeWithItsLineAndKeepsTheLevel)
{
    ExpectMklevel(
        {
            {"nothing", GOOD, ""},
            {"edges of the air cross",
             GoodWith("polygon\n  -10 -10\n  10 -10\n  -10 0\n  10 0\nend\nstart 0 -1\nexit 5 -1\n"),
             "line 8: warning: the air polygon of line 4 crosses itself: the edge from this vertex crosses the edge "
             "from line 6\n"},
            {"edges of a solid cross",
             GoodWith(std::string(AIR) + "polygon\n  1 -3\n  3 -1\n  3 -3\n  1 -1\nend\nstart 0 -1\nexit 5 -5\n"),
             "line 13: warning: the solid polygon of line 10 crosses itself: the edge from this vertex crosses the "
             "edge from line 11\n"},
            {"an edge folds back onto the one before",
             GoodWith("polygon\n  -10 -10\n  10 -10\n  10 0\n  12 0\n  -10 0\nend\nstart 0 -1\nexit 5 -1\n"),
             "line 8: warning: the air polygon of line 4 crosses itself: the edge from this vertex crosses the edge "
             "from line 7\n"},
            {"the air runs anticlockwise",
             GoodWith("polygon\n  -10 -10\n  -10 0\n  10 0\n  10 -10\nend\nstart 0 -1\nexit 5 -1\n"),
             "line 4: warning: the air polygon runs anticlockwise on the screen: the bike falls through its edges, "
             "which must run clockwise, the air inside on the right of each\n"},
            {"a solid runs clockwise",
             GoodWith(std::string(AIR) + "polygon\n  1 -3\n  3 -3\n  3 -1\n  1 -1\nend\nstart 0 -1\nexit 5 -5\n"),
             "line 10: warning: the solid polygon runs clockwise on the screen: the bike falls through its edges, "
             "which must run anticlockwise, the air outside on the right of each\n"},
            {"an outer polygon runs anticlockwise",
             GoodWith(std::string(AIR) + "polygon outer\n  1 -3\n  1 -1\n  3 -1\n  3 -3\nend\nstart 1.5 -2\nexit 2 -2\n"),
             "line 10: warning: the outer polygon runs anticlockwise on the screen: the bike falls through its edges, "
             "which must run clockwise, the air inside on the right of each\n"},
            {"a grass polygon is no ground: neither its edges nor what it holds count",
             GoodWith(std::string(AIR) + "polygon grass\n  1 -3\n  3 -1\n  3 -3\n  1 -1\nend\nstart 0 -1\nexit 2 -2\n"),
             ""},
            {"the exit inside a solid",
             GoodWith(std::string(AIR) + "polygon\n  1 -3\n  1 -1\n  3 -1\n  3 -3\nend\nstart 0 -1\nexit 2 -2\n"),
             "line 17: warning: the exit lies inside the ground\n"},
            {"food in the ground outside the air, within the level",
             GoodWith("polygon\n  -10 -10\n  10 -10\n  10 0\n  0 0\n  0 -3\n  -10 -3\nend\n"
                      "start 5 -1\nexit 5 -1\nfood -5 -1\n"),
             "line 14: warning: the food lies inside the ground\n"},
            {"food outside the level", GoodWith(std::string(AIR) + "start 0 -1\nexit 5 -1\nfood 0 3 gravity up\n"),
             "line 12: warning: the food lies outside the level (x -10 to 10, y -10 to 0): it cannot be reached\n"},
            {"the exit outside the level", GoodWith(std::string(AIR) + "start 0 -1\nobject 1 -10.5 -1\n"),
             "line 11: warning: the exit lies outside the level (x -10 to 10, y -10 to 0): it cannot be reached\n"},
            {"no start", GoodWith(std::string(AIR) + "exit 5 -1\n"),
             "warning: no \"start\" line: the bike starts at the level's point (0, 0)\n"},
            {"no exit", GoodWith(std::string(AIR) + "start 0 -1\nfood 5 -1\n"),
             "warning: no \"exit\" line: the level cannot be finished\n"},
            {"an exit given by its kind", GoodWith(std::string(AIR) + "start 0 -1\nobject 1 5 -1\n"), ""},
            {"the start inside the ground, within the level",
             GoodWith("polygon\n  -10 -10\n  10 -10\n  10 0\n  0 0\n  0 -3\n  -10 -3\nend\nstart -5 -1\nexit 5 -1\n"),
             "line 12: warning: the start lies inside the ground: the bike cannot move, and every run ends at its time "
             "limit\n"},
            {"the start outside the level", GoodWith(std::string(AIR) + "exit 5 -1\nobject 4 0 3\n"),
             "line 11: warning: the start lies outside the level (x -10 to 10, y -10 to 0): the bike cannot move, and "
             "every run ends at its time limit\n"},
            {"only the first start is where the bike starts", GoodWith(std::string(AIR) + "start 0 -1\nstart 0 3\nexit 5 -1\n"),
             ""},
            {"the start in a grass polygon, which is no ground",
             GoodWith(std::string(AIR) + "polygon grass\n  -1 -2\n  1 -2\n  1 0\n  -1 0\nend\nstart 0 -1\nexit 5 -1\n"), ""},
            {"an unknown ground texture",
             std::string("title \"t\"\nsky sky\nground Ground\n") + AIR + "start 0 -1\nexit 5 -1\n",
             "line 3: warning: ground texture \"Ground\" is not one of the game's images: the ground is not drawn\n"},
            {"no ground texture", std::string("title \"t\"\nsky sky\n") + AIR + "start 0 -1\nexit 5 -1\n",
             "warning: no \"ground\" line: the ground is not drawn\n"},
            {"an unknown sky",
             std::string("title \"t\"\nground ground\nsky clouds\n") + AIR + "start 0 -1\nexit 5 -1\n",
             "line 3: warning: sky texture \"clouds\" is not one of the game's images: the sky is black\n"},
            {"an unknown picture", std::string(GOOD) + "picture tree1 1 -3\npicture tree6 1 -3\n",
             "line 13: warning: picture \"tree6\" is not one of the game's images: it is left out\n"},
            {"several at once, in the order of their lines",
             std::string("title \"t\"\nground grnd\n") + AIR + "food 20 0\npicture palm 1 1\n",
             "line 2: warning: ground texture \"grnd\" is not one of the game's images: the ground is not drawn\n"
             "line 9: warning: the food lies outside the level (x -10 to 10, y -10 to 0): it cannot be reached\n"
             "line 10: warning: picture \"palm\" is not one of the game's images: it is left out\n"
             "warning: no \"start\" line: the bike starts at the level's point (0, 0)\n"
             "warning: no \"exit\" line: the level cannot be finished\n"},
        },
        0, true);
}

// A killer that a run with no input meets in its first half second is warned of with the time it
// crashes; one it meets later, or never, is not. The game itself is the oracle: each level is
// ridden with no input through the game session for a second. With the start at (0, -1) the
// bike's left wheel (0.375 units) stands 1.04 units above it, its head (0.125) at (0.83, -2.58),
// and a killer reaches 0.28 units; in its first step the head rises, then the bike falls to the
// floor, later from a higher start.
TEST(LevelCheck, WarnsOfAKillerARunWithNoInputMeetsAtItsStart)
{
    // Line 10 is the start's, 11 the exit's, 12 the killer's.
    const auto killer = [](const std::string& at) { return "exit 5 -1\nkiller " + at; };
    const struct {
        const char* where;
        const char* start;
        std::string objects; // the lines after the start's
        int crashMs;         // 0: no crash in the first second
        bool warned;
    } cases[] = {
        {"touching the bike's wheel", "0 -1", killer("0 -1.69"), 25, true},
        {"touching the bike's head", "0 -1", killer("0.83 -2.95"), 25, true},
        {"just above the head, met as it rises", "0 -1", killer("0.83 -3.05"), 50, true},
        {"on the floor below the wheel, met as the bike lands", "0 -1", killer("0 -0.3"), 225, true},
        {"the same, from a higher start: met at the half second", "0 -1.35", killer("0 -0.3"), 500, true},
        {"the same, from higher still: met a step after it", "0 -1.4", killer("0 -0.3"), 525, false},
        {"just clear of the head", "0 -1", killer("0.83 -3.1"), 0, false},
        {"just clear of the wheel", "0 -1", killer("0 -1.7"), 0, false},
        {"on the floor beside the bike", "0 -1", killer("3 -0.3"), 0, false},
        // The game's rules take a step's contacts in turn, and the last decides: here the exit,
        // listed after the killer.
        {"touching the wheel with an exit after it", "0 -1", "killer 0 -1.69\nexit 0 -1.69", 0, false},
    };
    TempFolder game;
    std::filesystem::copy(std::filesystem::path(BRAMBLETON_BINARY_DIR) / "game", game.disk,
                          std::filesystem::copy_options::recursive);
    for (const auto& c : cases) {
        const std::string text = GoodWith(std::string(AIR) + "start " + c.start + "\n" + c.objects + "\n");
        const Compiled compiled = RunMklevel(text);
        EXPECT_EQ(compiled.status, 0) << c.where;
        EXPECT_EQ(compiled.messages, c.warned ? "line 12: warning: a run with no input meets the killer at "
                                                    + std::to_string(c.crashMs)
                                                    + " ms and crashes: the bike starts too close to it\n"
                                              : "")
            << c.where;

        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileLevelTextToBytes(text, &bytes, &error)) << error;
        game.Write("Maps/Killer.lev", bytes);
        RunOptions firstSecond;
        firstSecond.maxSteps = 40;
        const RunResult ridden = RunSolution(game.disk, USER_LEVELS_PACK, u"Killer.lev", {}, firstSecond);
        ASSERT_TRUE(ridden.started) << c.where;
        EXPECT_EQ(ridden.crashed, c.crashMs != 0) << c.where;
        if (c.crashMs) {
            EXPECT_EQ(ridden.raceTimeMs, float(c.crashMs)) << c.where;
        }
    }
}

// The air of GOOD, then a polygon of the given vertices, which starts on line 10.
std::string WithPolygon(const std::vector<std::pair<double, double>>& vertices)
{
    std::string text = GoodWith(std::string(AIR) + "polygon\n");
    char line[64];
    for (const auto& [x, y] : vertices) {
        std::snprintf(line, sizeof line, "%.6f %.6f\n", x, y);
        text += line;
    }
    return text + "end\nstart 0 -1\nexit 5 -1\n";
}

TEST(LevelCheck, RefusesWhatTheGameRefusesWithTheGamesReason)
{
    // A comb of 200 upright teeth 2000 units tall, a quarter unit apart: every row of the ground
    // meets their 200 edges, and the rows of the air's sides two more.
    std::vector<std::pair<double, double>> deep;
    for (int k = 0; k < 200; k++) {
        deep.emplace_back(-30 + k * 0.25, k % 2 ? 1000 : -1000);
        deep.emplace_back(-30 + k * 0.25, k % 2 ? -1000 : 1000);
    }
    // 3000 vertices on a circle within one cell of half a unit: the count stops once the cell
    // holds one more than a step may meet.
    std::vector<std::pair<double, double>> crowded;
    for (int k = 0; k < 3000; k++)
        crowded.emplace_back(2.25 + 0.1 * std::cos(k * 0.00209), -2.25 + 0.1 * std::sin(k * 0.00209));
    // Past 2 MB: 138 bytes before polygon 0, 8 + 4 x 16 of it, 8 for the head of this one, 16 a
    // vertex, so its vertex 131058 (counted from 0, on line 11 + 131058) ends beyond 2 MB.
    std::vector<std::pair<double, double>> large;
    for (int k = 0; k < 140000; k++)
        large.emplace_back(k / 1000.0, k % 2 ? 0.5 : 0.0);
    EXPECT_EQ(138 + 72 + 8 + 16 * 131058, 2097152 - 6);

    ExpectMklevel(
        {
            {"ground too deep to build", WithPolygon(deep),
             std::string("the game refuses the level: ") + ReasonText(Reason::TooDeep)
                 + "; the rows from y -10 to 0 meet 202 edges each, between x -30 and 19.75: use fewer edges across "
                   "those rows, or less height there\n"},
            // The grid's cells start at the air's corner (-10, -10): the crowd's is the cell from
            // x 2 and y -2.5.
            {"too crowded for a step", WithPolygon(crowded),
             std::string("the game refuses the level: ") + ReasonText(Reason::TooCrowded)
                 + "; at least 2049 vertex entries in the cells from x 1.5 to 3, y -3 to -1.5, where a step may meet "
                   "2048: use fewer vertices there, or spread them further apart\n"},
            {"over 2 MB", WithPolygon(large),
             "line " + std::to_string(11 + 131058)
                 + ": the game refuses the level: " + ReasonText(Reason::LevelTooLarge) + "\n"},
            {"a coordinate out of range", GoodWith("polygon\n  -2000.0000 0\n"),
             "line 5: coordinate -2000.0000 is out of range (-1023.96875 to 1023.96875)\n"},
        },
        1, false);
}

TEST(LevelCheck, ALevelOfExactlyTwoMegabytesCompiles)
{
    // 130 bytes of head and names, three counts of 8, polygon 0 (8 + 4 x 16), this one (8 + 16 a
    // vertex), four objects of 28 and pictures of 54: 2 MB exactly with 131047 vertices and one
    // picture.
    const int vertices = 131047;
    EXPECT_EQ(130 + 3 * 8 + 72 + 8 + 16 * vertices + 4 * 28 + 54, 2097152);
    // A solid of many teeth under the air, running anticlockwise: right to left along its top.
    std::string text = GoodWith(std::string(AIR) + "polygon\n");
    char line[64];
    for (int k = 0; k < vertices - 2; k++) {
        std::snprintf(line, sizeof line, "%.6f %s\n", 1000 - k * (2000.0 / (vertices - 3)), k % 2 ? "5.5" : "5");
        text += line;
    }
    text += "-1000 20\n1000 20\nend\nstart 0 -1\nexit 5 -1\nkiller 0 10\nkiller 1 10\npicture tree1 0 -5\n";
    const int pictureLine = 10 + vertices + 6;
    ExpectMklevel({{"2 MB", text, ""}}, 0, true);
    // One picture more passes 2 MB on its line.
    ExpectMklevel({{"2 MB and a picture", text + "picture tree2 0 -5\n",
                    "line " + std::to_string(pictureLine + 1) + ": the game refuses the level: " +
                        ReasonText(Reason::LevelTooLarge) + "\n"}},
                  1, false);
}

// Every level the game ships, by pack: each compiles without a word, and no other lies in data/.
TEST(LevelCheck, ShippedLevelsCompileWithoutAWord)
{
    const std::filesystem::path maps = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "data" / "Maps";
    const std::vector<std::string> shipped = {
        "Beginner/01.txt", "Beginner/02.txt", "Beginner/03.txt", "Beginner/04.txt", "Beginner/05.txt",
        "Beginner/06.txt", "Beginner/07.txt", "Beginner/08.txt", "Expert/01.txt",   "Expert/02.txt",
        "Expert/03.txt",   "Expert/04.txt",   "Expert/05.txt",   "Expert/06.txt",   "Expert/07.txt",
        "Expert/08.txt",   "Meadow.txt",      "Quarry.txt",      "Viewer01.txt",
    };
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(maps))
        if (entry.path().extension() == ".txt")
            found.push_back(entry.path().lexically_relative(maps).generic_string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, shipped);
    for (const std::string& level : shipped) {
        const Compiled compiled = RunMklevel(ReadWholeFile<std::string>(maps / level));
        EXPECT_EQ(compiled.status, 0) << level;
        EXPECT_EQ(compiled.messages, "") << level;
    }
}

// What mklevel says and does when it is not given a level it can compile: its usage (on stdout
// with status 0 when asked for, on stderr with status 2 for wrong arguments), and a source it
// cannot read or a level it cannot write (status 1, nothing written).
TEST(LevelCheck, UsageAndFilesThatCannotBeReadOrWritten)
{
    TempFolder folder;
    folder.Write("level.txt", GOOD);
    const std::string source = folder.Disk("level.txt").string();
    const std::string missing = folder.Disk("missing.txt").string();
    const std::string out = folder.Disk("level.lev").string();
    const std::string noFolder = folder.Disk("none/level.lev").string();
    const std::string mklevel = Quote(Tool("mklevel"));
    const std::string usage = "usage: mklevel SOURCE.txt OUT.lev\n";
    const struct {
        const char* call;
        std::string arguments;
        int status;
        std::string out; // what reaches stdout
        std::string err; // how stderr begins
    } cases[] = {
        {"asked for help", "--help", 0, "", ""},
        {"no arguments", "", 2, "", usage},
        {"one argument", Quote(source), 2, "", usage},
        {"three arguments", Quote(source) + " " + Quote(out) + " x", 2, "", usage},
        {"a source that is not there", Quote(missing) + " " + Quote(out), 1, "", "mklevel: cannot read " + missing + "\n"},
        {"a source that is a folder", Quote(folder.Disk("").string()) + " " + Quote(out), 1, "",
         "mklevel: cannot read " + folder.Disk("").string() + "\n"},
        {"a level into a folder that is not there", Quote(source) + " " + Quote(noFolder), 1, "",
         "mklevel: cannot write " + noFolder + "\n"},
    };
    for (const auto& c : cases) {
        const tool_test::RunResult stdoutOnly = RunCommand(mklevel + " " + c.arguments + " 2>/dev/null");
        const tool_test::RunResult stderrOnly = RunCommand(mklevel + " " + c.arguments + " 2>&1 >/dev/null");
        EXPECT_EQ(stdoutOnly.status, c.status) << c.call;
        if (c.status == 0) {
            EXPECT_EQ(stdoutOnly.output.rfind(usage, 0), 0u) << c.call << ": " << stdoutOnly.output;
            EXPECT_EQ(stderrOnly.output, "") << c.call;
        } else {
            EXPECT_EQ(stdoutOnly.output, c.out) << c.call;
            EXPECT_EQ(stderrOnly.output.rfind(c.err, 0), 0u) << c.call << ": " << stderrOnly.output;
        }
        EXPECT_FALSE(std::filesystem::exists(out)) << c.call;
        EXPECT_FALSE(std::filesystem::exists(noFolder)) << c.call;
    }
}

TEST(PlaneGeometry, WindingOnTheScreen)
{
    // y grows downward: right along the top, then down, runs clockwise on the screen.
    const std::vector<PlanePoint> clockwise = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    const std::vector<PlanePoint> anticlockwise = {{0, 0}, {0, 2}, {4, 2}, {4, 0}};
    EXPECT_EQ(TwiceSignedArea(clockwise), 16);
    EXPECT_EQ(TwiceSignedArea(anticlockwise), -16);
    EXPECT_EQ(TwiceSignedArea(std::vector<PlanePoint>{{0, 0}, {1, 1}, {2, 2}}), 0);
}

TEST(PlaneGeometry, InsideByTheEvenOddRule)
{
    // A square with a square hole cut in by a slit: the ring runs round both.
    const std::vector<PlanePoint> ring
        = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 6}, {6, 6}, {6, 4}, {4, 4}, {4, 6}, {0, 6}};
    const struct {
        PlanePoint p;
        bool inside;
    } cases[] = {
        {{1, 1}, true},
        {{5, 5}, false},
        {{9, 9}, true},
        {{-1, 5}, false},
        {{11, 5}, false},
        {{5, -1}, false},
        {{5, 11}, false},
        {{2, 8}, true},
        // On the top edge the point counts in (top y <= y), on the bottom one out.
        {{5, 0}, true},
        {{5, 10}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RingContains(ring, c.p), c.inside) << c.p.x << " " << c.p.y;
}

TEST(PlaneGeometry, FirstCrossingOfARing)
{
    const struct {
        const char* shape;
        std::vector<PlanePoint> ring;
        bool crosses;
        uint32_t first, second;
    } cases[] = {
        {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false, 0, 0},
        {"bow tie", {{0, 0}, {4, 0}, {0, 4}, {4, 4}}, true, 1, 3},
        {"triangle", {{0, 0}, {4, 0}, {0, 4}}, false, 0, 0},
        {"tall bow tie, swept from top to bottom", {{0, 0}, {1, 0}, {0, 10}, {1, 10}}, true, 1, 3},
        {"tall ring", {{0, 0}, {1, 0}, {1, 10}, {0, 10}}, false, 0, 0},
        {"spike folding back", {{0, 0}, {4, 0}, {4, 4}, {6, 4}, {0, 4}}, true, 2, 3},
        {"spike folding back over the start", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 0}}, true, 0, 4},
        {"spike folding back before the start", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, -2}}, true, 3, 4},
        {"a vertex touching an edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0.0}, {0, 4}}, false, 0, 0},
        {"a corner visited twice, the ring pinched", {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}, false, 0, 0},
        {"collinear edges overlapping", {{0, 0}, {6, 0}, {6, 2}, {4, 2}, {4, 0}, {2, 0}, {2, 4}, {0, 4}}, true, 0, 4},
        {"two crossings: the first pair wins",
         {{0, 0}, {4, 4}, {4, 0}, {0, 4}, {8, 4}, {8, 0}, {12, 4}, {12, 0}},
         true,
         0,
         2},
        {"a repeated vertex", {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}, false, 0, 0},
        // Edge 0 is crossed by edges 2 and 4; the sweep meets edge 4 first.
        {"two crossings of one edge: the first pair wins",
         {{0, 0}, {10, 0}, {8, -2}, {8, 2}, {2, 2}, {2, -2}, {-1, -2}},
         true,
         0,
         2},
        {"the same, upright", {{0, 0}, {0, 10}, {-2, 8}, {2, 8}, {2, 2}, {-2, 2}, {-2, -1}}, true, 0, 2},
        // The sweep meets the crossing of edges 6 and 8 after that of 0 and 2, which stays.
        {"two crossings, the later one met last",
         {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 3}, {10, 3}, {10, 2}, {8, 0}, {8, 2}, {10, 0}, {10, -1}, {0, -1}},
         true,
         0,
         2},
    };
    for (const auto& c : cases) {
        const std::optional<EdgePair> crossing = FirstCrossing(c.ring);
        ASSERT_EQ(crossing.has_value(), c.crosses) << c.shape;
        if (crossing) {
            EXPECT_EQ(crossing->first, c.first) << c.shape;
            EXPECT_EQ(crossing->second, c.second) << c.shape;
        }
    }
}

} // namespace
