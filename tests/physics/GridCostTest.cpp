// The collision grid counted before it is built, against the grid the level's bodies then get:
// its used cells, entries, blocks and the most entries in any 3 x 3 cells, and its heap bytes.
#include "game/LevelScene.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/GridCost.h"
#include "game/physics/PhysicsConstants.h"
#include "tests/support/PlainHeap.h"
#include "tools/LevelWriter.h"
#include "tools/Scenario.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

LevelSource Room(double left, double right, double top, double bottom)
{
    LevelSource level;
    level.title = "Cost";
    level.polygons.push_back({POLYGON_OUTER, {{right, bottom}, {left, bottom}, {left, top}, {right, top}}});
    level.objects.push_back({left + 1, bottom - 1, OBJECT_START, 0, 0});
    return level;
}

std::vector<uint8_t> BlocksAndObjects()
{
    LevelSource level = Room(-10, 40, -10, 8);
    level.polygons.push_back({0, {{0, 7}, {1, 7}, {1, 6}}});
    level.polygons.push_back({POLYGON_GRASS, {{2, 7}, {3, 7}, {3, 6}}});  // no body
    level.polygons.push_back({3, {{4, 7}, {5, 7}, {5, 6}}});              // grass and more: a body
    level.polygons.push_back({0, {{6.25, 6.25}}});                        // one vertex: its own cell
    level.polygons.push_back({0, {{7, 7}, {9.5, 5.25}}});                 // two: one edge
    level.polygons.push_back({0, {}});
    level.objects.push_back({10, 5, OBJECT_FOOD, 0, 0});
    level.objects.push_back({20, 5, OBJECT_EXIT, 0, 0});
    level.objects.push_back({30, 7.5, OBJECT_KILLER, 0, 0});
    return WriteLevel(level);
}

// A floor of small bumps from right to left, on and off the cell borders.
std::vector<uint8_t> Hill()
{
    LevelSource level = Room(-60, 60, -30, 10);
    LevelSourcePolygon floor{0, {}};
    for (int i = 0; i <= 3000; i++) {
        const double x = 55 - 0.036 * i;
        floor.vertices.push_back({x, 5 + 1.5 * std::sin(x * 0.3) + (i % 3) * 0.25});
    }
    floor.vertices.push_back({-55, 9});
    floor.vertices.push_back({55, 9});
    level.polygons.push_back(floor);
    return WriteLevel(level);
}

// Long edges across the room in every direction, and 600 vertices crowded into one cell.
std::vector<uint8_t> StarAndCrowd()
{
    LevelSource level = Room(-80, 80, -80, 80);
    LevelSourcePolygon star{0, {}};
    for (int i = 0; i < 40; i++) {
        const double a = i * 2.399963;
        const double r = i % 2 ? 75 : 3;
        star.vertices.push_back({r * std::cos(a), r * std::sin(a)});
    }
    level.polygons.push_back(star);
    LevelSourcePolygon crowd{0, {}};
    for (int i = 0; i < 600; i++) {
        const double a = i * 0.0104719;
        crowd.vertices.push_back({50.25 + 0.2 * std::cos(a), 50.25 + 0.2 * std::sin(a)});
    }
    level.polygons.push_back(crowd);
    return WriteLevel(level);
}

// Every vertex on one line: no extent, so the grid is one cell at the origin.
std::vector<uint8_t> Flat()
{
    LevelSource level;
    level.title = "Flat";
    level.polygons.push_back({POLYGON_OUTER, {{-3, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}, {3, 0}}});
    level.objects.push_back({0.2, 0.1, OBJECT_START, 0, 0});
    return WriteLevel(level);
}

struct Counted {
    uint64_t cells = 0, entries = 0, blocks = 0;
    uint32_t nearby = 0;
};

// Counts read off the built grid cell by cell, the window sums taken plainly.
Counted CountGrid(const CollisionGrid& grid)
{
    Counted c;
    const int64_t n = grid.cellsPerSide;
    std::set<std::pair<uint32_t, uint32_t>> blocks;
    for (int64_t x = 0; x < n; x++)
        for (int64_t y = 0; y < n; y++) {
            const uint32_t count = grid.Count(uint32_t(x), uint32_t(y));
            if (count) {
                c.cells++;
                c.entries += count;
                blocks.insert({uint32_t(x) >> CollisionGrid::BLOCK_SHIFT, uint32_t(y) >> CollisionGrid::BLOCK_SHIFT});
            }
            uint32_t sum = 0;
            for (int64_t i = x - 1; i <= x + 1; i++)
                for (int64_t j = y - 1; j <= y + 1; j++)
                    if (i >= 0 && j >= 0 && i < n && j < n)
                        sum += grid.Count(uint32_t(i), uint32_t(j));
            c.nearby = std::max(c.nearby, sum);
        }
    c.blocks = blocks.size();
    return c;
}

TEST(GridCost, CountsWhatTheBuiltGridHolds)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"blocks, grass and objects", BlocksAndObjects()},
        {"a hill of 3,000 edges", Hill()},
        {"a star of long edges and a crowded cell", StarAndCrowd()},
        {"a level without an extent", Flat()},
    };
    for (const auto& c : cases) {
        LevelFile file;
        ASSERT_TRUE(file.LoadBytes(c.bytes.data(), uint32_t(c.bytes.size()))) << c.name;
        const std::unique_ptr<GridCost> cost = CountLevelGrid(file);
        ASSERT_NE(cost, nullptr) << c.name;
        EXPECT_FALSE(cost->Over()) << c.name;
        Scenario scenario(c.bytes.data(), uint32_t(c.bytes.size()));
        ASSERT_TRUE(scenario.loaded) << c.name;
        ASSERT_NE(scenario.world.grid, nullptr) << c.name;
        const Counted built = CountGrid(*scenario.world.grid);
        EXPECT_GT(built.entries, 0u) << c.name;
        EXPECT_EQ(cost->usedCells, built.cells) << c.name;
        EXPECT_EQ(cost->entries, built.entries) << c.name;
        EXPECT_EQ(cost->usedBlocks, built.blocks) << c.name;
        EXPECT_EQ(cost->MostNearby(), built.nearby) << c.name;
    }
}

TEST(GridCost, BytesAreWhatTheBuildTakesFromTheHeap)
{
    if (!PLAIN_HEAP)
        GTEST_SKIP() << "the sanitizer's heap counts differently";
    const std::vector<uint8_t> cases[] = {Hill(), StarAndCrowd()};
    for (const std::vector<uint8_t>& bytes : cases) {
        LevelFile file;
        ASSERT_TRUE(file.LoadBytes(bytes.data(), uint32_t(bytes.size())));
        const std::unique_ptr<GridCost> cost = CountLevelGrid(file);
        ASSERT_NE(cost, nullptr);
        Scenario scenario(bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(scenario.loaded);
        delete scenario.world.grid;
        scenario.world.grid = nullptr;
        const size_t before = mallinfo2().uordblks;
        scenario.world.BuildGrid(GridCellSizeFor(BIKE_SCALE));
        const size_t after = mallinfo2().uordblks;
        // The count charges the list of used cells at its peak while it grows.
        const double taken = double(after - before);
        EXPECT_GE(double(cost->Bytes()), taken);
        EXPECT_LE(double(cost->Bytes()), taken * 1.2);
    }
}

} // namespace

// Nine cells over the step bound are found while counting, so a level over it is refused part
// way; nine cells at the bound are not, whatever order their entries come in.
TEST(GridCost, StopsPartWayOnceNineCellsHoldMoreThanTheStepBound)
{
    const GridLayout layout(10, 0, 100, 0, 100);
    const uint32_t bound = 2048;
    // Cell (x, y) of the nine about (5, 5), filled one cell after another.
    auto fill = [&](GridCost& cost, const std::vector<uint32_t>& counts) {
        for (size_t c = 0; c < counts.size(); c++)
            for (uint32_t k = 0; k < counts[c] && !cost.Over(); k++) {
                const float x = float(40 + 10 * (c % 3) + 5), y = float(40 + 10 * (c / 3) + 5);
                cost.AddVertex(x, y, x, y);
            }
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> counts;
        bool over;
    } cases[] = {
        // The last cell ends where it is checked, the nine then holding the bound exactly.
        {"at the bound", {100, 100, 100, 100, 100, 100, 100, 97, 1251}, false},
        {"spread at the bound", {228, 228, 228, 228, 228, 227, 227, 227, 227}, false},
        {"over it, spread", {300, 300, 300, 300, 300, 300, 300, 300, 300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCost cost(layout, uint64_t(1) << 40, bound);
        fill(cost, c.counts);
        EXPECT_EQ(cost.Over(), c.over);
        if (c.over) {
            EXPECT_LT(cost.entries, 2700u);
            EXPECT_GT(cost.MostNearby(), bound);
        } else {
            EXPECT_EQ(cost.MostNearby(), bound);
        }
    }
}
