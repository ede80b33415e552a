#include "ToolTestSupport.h"
#include "game/LevelAdmission.h"
#include "tools/PlaneGeometry.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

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
             GoodWith(std::string(AIR) + "polygon outer\n  1 -3\n  1 -1\n  3 -1\n  3 -3\nend\nstart 0 -1\nexit 2 -2\n"),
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
             "warning: no \"start\" line: the bike starts at the level's point (0, 0)\n"},
        },
        0, true);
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
    // A comb of teeth 2000 units tall: every row of the ground meets some 200 edges.
    std::vector<std::pair<double, double>> deep;
    for (int k = 0; k < 200; k++)
        deep.emplace_back(-30 + k * 0.25, k % 2 ? 1000 : -1000);
    // 3000 vertices within one unit: far more than a step may meet in 3 x 3 cells of half a unit.
    std::vector<std::pair<double, double>> crowded;
    for (int k = 0; k < 3000; k++)
        crowded.emplace_back(k / 3000.0, k % 2 ? 0.5 : 0.0);
    // Past 2 MB: 138 bytes before polygon 0, 8 + 4 x 16 of it, 8 for the head of this one, 16 a
    // vertex, so its vertex 131058 (counted from 0, on line 11 + 131058) ends beyond 2 MB.
    std::vector<std::pair<double, double>> large;
    for (int k = 0; k < 140000; k++)
        large.emplace_back(k / 1000.0, k % 2 ? 0.5 : 0.0);
    EXPECT_EQ(138 + 72 + 8 + 16 * 131058, 2097152 - 6);

    ExpectMklevel(
        {
            {"ground too deep to build", WithPolygon(deep),
             std::string("the game refuses the level: ") + RefusalText(LevelRefusal::TooDeep) + "\n"},
            {"too crowded for a step", WithPolygon(crowded),
             std::string("the game refuses the level: ") + RefusalText(LevelRefusal::TooCrowded) + "\n"},
            {"over 2 MB", WithPolygon(large),
             "line " + std::to_string(11 + 131058)
                 + ": the game refuses the level: " + RefusalText(LevelRefusal::LevelTooLarge) + "\n"},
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
                        RefusalText(LevelRefusal::LevelTooLarge) + "\n"}},
                  1, false);
}

TEST(LevelCheck, ShippedLevelsCompileWithoutAWord)
{
    const std::filesystem::path maps = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "data" / "Maps";
    int levels = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(maps)) {
        if (entry.path().extension() != ".txt")
            continue;
        levels++;
        const Compiled compiled = RunMklevel(ReadWholeFile<std::string>(entry.path()));
        EXPECT_EQ(compiled.status, 0) << entry.path();
        EXPECT_EQ(compiled.messages, "") << entry.path();
    }
    EXPECT_GT(levels, 0);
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
