// The collision grid counted before it is built, against the grid the level's bodies then get:
// its heap bytes and the most entries in any window of the broad phase; the grid's own account of its bytes
// against the heap; and the walk that enters a level's vertices into it.
#include "game/LevelAdmission.h"
#include "game/LevelWorld.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/GridCost.h"
#include "game/physics/PhysicsConstants.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/LevelCostParts.h"
#include "tests/support/PlainHeap.h"
#include "tools/LevelWriter.h"
#include "tools/Scenario.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t REACH = BROAD_PHASE_REACH;
constexpr uint32_t WINDOW = BROAD_PHASE_WINDOW;

// A file coordinate as a place names it.
std::string Coordinate(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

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

// One ground of that many points spread at random over 2,000 units along a band a quarter
// unit deep: long edges crossing each other everywhere, a few rows high.
std::vector<uint8_t> Crossed(int points)
{
    LevelSourcePolygon ground{POLYGON_OUTER, {}};
    uint32_t seed = 38;
    const double ys[] = {0, 0.25, 0.5, 0.25};
    for (int i = 0; i < points; i++) {
        seed = seed * 1664525u + 1013904223u;
        ground.vertices.push_back({-1000.0 + 2000.0 * (seed >> 8) / double(1 << 24), ys[i % 4]});
    }
    LevelSource level;
    level.title = "Crossed";
    level.polygons.push_back(std::move(ground));
    level.objects.push_back({-1, -30, OBJECT_START, 0, 0});
    return WriteLevel(level);
}

// The outer polygon flagged as grass alone, which still becomes ground, and nothing else.
std::vector<uint8_t> GrassOuter()
{
    LevelSource level;
    level.title = "Grass";
    level.polygons.push_back({POLYGON_GRASS, {{30, 8}, {-30, 8}, {-30, -8}, {0, -2}, {30, -8}}});
    return WriteLevel(level);
}

struct Counted {
    uint64_t entries = 0;
    uint32_t nearby = 0;
};

// Counts read off the built grid cell by cell, the window sums taken plainly.
Counted CountGrid(const CollisionGrid& grid)
{
    Counted c;
    const int64_t n = grid.cellsPerSide;
    for (int64_t x = 0; x < n; x++)
        for (int64_t y = 0; y < n; y++) {
            c.entries += grid.Count(uint32_t(x), uint32_t(y));
            uint32_t sum = 0;
            for (int64_t i = x - REACH; i <= x + REACH; i++)
                for (int64_t j = y - REACH; j <= y + REACH; j++)
                    if (i >= 0 && j >= 0 && i < n && j < n)
                        sum += grid.Count(uint32_t(i), uint32_t(j));
            c.nearby = std::max(c.nearby, sum);
        }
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
        {"long edges crossing each other", Crossed(300)},
        {"an outer polygon flagged as grass", GrassOuter()},
    };
    for (const auto& c : cases) {
        LevelFile file;
        ASSERT_TRUE(file.LoadBytes(c.bytes.data(), uint32_t(c.bytes.size()))) << c.name;
        EXPECT_EQ(AdmitLevel(file).refusal, Reason::None) << c.name;
        const GridCount count = GridCountOf(file);
        EXPECT_FALSE(count.stopped) << c.name;
        EXPECT_LE(CostPartsOf(file).nearbyFloor, count.mostNearby) << c.name;
        Scenario scenario(c.bytes.data(), uint32_t(c.bytes.size()));
        ASSERT_TRUE(scenario.loaded) << c.name;
        ASSERT_NE(scenario.world.grid, nullptr) << c.name;
        const Counted built = CountGrid(*scenario.world.grid);
        EXPECT_GT(built.entries, 0u) << c.name;
        EXPECT_EQ(count.bytes, scenario.world.grid->Bytes()) << c.name;
        EXPECT_EQ(count.mostNearby, built.nearby) << c.name;
    }
}

// The heap a block of that many bytes takes from glibc's allocator: its size and a header word,
// rounded up to 16 bytes, 32 at least.
uint64_t ChunkBytes(uint64_t size) { return std::max<uint64_t>(32, (size + 8 + 15) / 16 * 16); }

// How many slot blocks the grid freed as its cells grew: each cell's slots start at 4 and
// double when full.
uint64_t GrownSlots(const CollisionGrid& grid)
{
    uint64_t grown = 0;
    for (uint32_t x = 0; x < grid.cellsPerSide; x++)
        for (uint32_t y = 0; y < grid.cellsPerSide; y++)
            for (uint32_t capacity = 4; capacity < grid.Count(x, y); capacity *= 2)
                grown++;
    return grown;
}

// Builds the level's grid again and ends the process: 0 when the heap it took is what the grid
// says it holds (besides the grid's own record) and what the count said, 1 otherwise. The
// allocator may hand out a freed block up to 16 bytes larger than asked, when what would be
// left of it is too small to keep: only the slots that grew leave such blocks.
[[noreturn]] void MeasureBuild(const std::vector<uint8_t>& bytes)
{
    LevelFile file;
    const bool read = file.LoadBytes(bytes.data(), uint32_t(bytes.size()));
    const bool admitted = read && AdmitLevel(file).refusal == Reason::None;
    const GridCount count = admitted ? GridCountOf(file) : GridCount();
    Scenario scenario(bytes.data(), uint32_t(bytes.size()));
    if (!admitted || !scenario.loaded)
        _exit(2);
    delete scenario.world.grid;
    scenario.world.grid = nullptr;
    const size_t before = mallinfo2().uordblks;
    scenario.world.BuildGrid(GridCellSizeFor(BIKE_SCALE));
    const size_t after = mallinfo2().uordblks;
    const uint64_t taken = after - before - ChunkBytes(sizeof(CollisionGrid));
    const uint64_t stated = scenario.world.grid->Bytes();
    const uint64_t slack = 16 * GrownSlots(*scenario.world.grid);
    std::fprintf(stderr, "heap taken %llu, grid %llu (slack up to %llu), count %llu\n", (unsigned long long)taken,
                 (unsigned long long)stated, (unsigned long long)slack, (unsigned long long)count.bytes);
    _exit(taken >= stated && taken <= stated + slack && stated == count.bytes ? 0 : 1);
}

TEST(GridCost, BytesAreWhatTheBuildTakesFromTheHeap)
{
    if (!PLAIN_HEAP)
        GTEST_SKIP() << "the sanitizer's heap counts differently";
    // Each build in a new process without the allocator's per-thread cache, whose freed blocks
    // would still count as taken.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* old = getenv("GLIBC_TUNABLES");
    const std::string kept = old ? old : "";
    setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"a hill of 3,000 edges", Hill()}, {"a star of long edges and a crowded cell", StarAndCrowd()}};
    for (const auto& c : cases)
        EXPECT_EXIT(MeasureBuild(c.bytes), testing::ExitedWithCode(0), "") << c.name;
    if (old)
        setenv("GLIBC_TUNABLES", kept.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

// Fills one cell of a grid under a capped address space until its slots cannot grow, then ends
// the process: 0 when the cell still claims only the room it has and takes a vertex more once
// the cap is lifted, 1 when it claims more, 2 when no allocation failed.
[[noreturn]] void FillACellUntilItCannotGrow()
{
    CollisionGrid grid(16, 0, 16, 0, 16);
    BodyVertex* const vertex = reinterpret_cast<BodyVertex*>(uintptr_t(64));
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    rlimit capped = old;
    capped.rlim_cur = AddressSpace() + (uint64_t(96) << 20);
    setrlimit(RLIMIT_AS, &capped);
    uint32_t added = 0;
    bool failed = false;
    try {
        while (added < (1u << 26)) {
            grid.Add(0, 0, vertex);
            added++;
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    setrlimit(RLIMIT_AS, &old);
    if (!failed)
        _exit(2);
    const uint32_t count = grid.Count(0, 0);
    const uint64_t claimed = CollisionGrid::TableBytes(grid.cellsPerSide) + CollisionGrid::BlockBytes() + CollisionGrid::CellBytes(count);
    std::fprintf(stderr, "%u vertices added, %u in the cell: the grid says %llu bytes, it holds %llu\n", added, count,
                 (unsigned long long)grid.Bytes(), (unsigned long long)claimed);
    if (count != added || grid.Bytes() != claimed)
        _exit(1);
    grid.Add(0, 0, vertex);
    _exit(grid.Count(0, 0) == count + 1 && grid.Item(0, 0, count + 1) == vertex ? 0 : 1);
}

TEST(CollisionGrid, ACellWhoseSlotsCannotGrowKeepsTheRoomItHas)
{
    if (!PLAIN_HEAP)
        GTEST_SKIP() << "the sanitizer's allocator ends the process when it runs out";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillACellUntilItCannotGrow(), testing::ExitedWithCode(0), "");
}

} // namespace

// A window's cells over the step bound are found while counting, so a level over it is refused
// part way; a window at the bound is not, whatever order its entries come in.
TEST(GridCost, StopsPartWayOnceNineCellsHoldMoreThanTheStepBound)
{
    static_assert(BROAD_PHASE_WINDOW == 3, "the cases below fill the nine cells of a window of 3 x 3");
    const GridLayout layout(10, 0, 100, 0, 100);
    const uint32_t bound = 2048;
    // The cells of the window about (5, 5), filled one cell after another.
    // Returns how many vertices were counted before the count stopped.
    auto fill = [&](GridCost& cost, const std::vector<uint32_t>& counts) {
        uint32_t counted = 0;
        for (size_t c = 0; c < counts.size(); c++)
            for (uint32_t k = 0; k < counts[c] && !cost.Over(); k++) {
                const float x = float(10 * (5 - REACH) + 10 * (c % WINDOW) + 5);
                const float y = float(10 * (5 - REACH) + 10 * (c / WINDOW) + 5);
                counted += cost.AddVertex(x, y, x, y);
            }
        return counted;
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
        const uint32_t counted = fill(cost, c.counts);
        EXPECT_EQ(cost.Over(), c.over);
        if (c.over) {
            EXPECT_LT(counted, 2700u);
            EXPECT_GT(cost.MostNearby(), bound);
        } else {
            EXPECT_EQ(cost.MostNearby(), bound);
        }
    }
}

// What an edge costs, told without walking it, against the walk itself: no fewer cells tested
// than the walk tests and at most twice as many (the walk's band is cut short by the edge's box
// near its ends), no more cells joined than it joins.
TEST(GridCost, AnEdgesCostBoundsItsWalk)
{
    const GridLayout layout(16, -32000, 32000, -32000, 32000);
    const struct {
        const char* name;
        float x0, y0, x1, y1;
    } cases[] = {
        {"a vertex alone", 5, 5, 5, 5},
        {"flat, within a row", -30000, 8, 30000, 8},
        {"flat, across a row border", -30000, 15.5f, 30000, 16.5f},
        {"a slight rise", -31000, 100, 31000, 260},
        {"a diagonal", -31000, -31000, 31000, 31000},
        {"steep", 100, -30000, 300, 30000},
        {"upright", 40, -30000, 40, 30000},
        {"from right to left", 30000, 20, -30000, -900},
        {"short", 3.5f, 7.25f, 60.75f, 21},
        {"one end off the grid", -40000, 0, 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t tested = 0, joined = 0;
        layout.VisitEdgeColumns(c.x0, c.y0, c.x1, c.y1, [&](uint32_t, uint32_t from, uint32_t to) { tested += to - from + 1; });
        layout.VisitEdgeCells(c.x0, c.y0, c.x1, c.y1, [&](uint32_t, uint32_t) { joined++; });
        const GridLayout::EdgeCost cost = layout.EdgeCostOf(c.x0, c.y0, c.x1, c.y1);
        EXPECT_GT(joined, 0u);
        EXPECT_GE(cost.walk, tested);
        EXPECT_LE(cost.walk, 2 * tested);
        EXPECT_LE(cost.joined, joined);
        EXPECT_GE(cost.joined * 2, joined / 8);
    }
}

// Crowds in the first and last columns and rows of the grid's blocks, and about the grid's far
// corner: the most entries in any window against window sums taken plainly over the cells.
TEST(GridCost, MostNearbyReadsEveryBlockBorder)
{
    const uint32_t side = CollisionGrid::BLOCK_SIDE;
    const GridLayout layout(10, 0, 10 * (3 * side + 4), 0, 10 * (3 * side + 4));
    const uint32_t n = layout.cellsPerSide;
    struct Crowd {
        uint32_t x, y, count;
    };
    const struct {
        const char* name;
        std::vector<Crowd> crowds;
    } cases[] = {
        {"a block's last column", {{side - 1, 5, 40}}},
        // Only windows centred within the block hold both.
        {"a block's last column and one two columns before it", {{side - 3, 5, 20}, {side - 1, 5, 20}}},
        {"a block's last row and one two rows above it", {{5, side - 3, 20}, {5, side - 1, 20}}},
        {"a block's first column and one two columns after it", {{side, 5, 20}, {side + 2, 5, 20}}},
        {"a block's first column", {{side, 5, 40}}},
        {"a block's last row", {{5, 2 * side - 1, 40}}},
        {"a block's first row", {{5, 2 * side, 40}}},
        {"a block's last corner", {{2 * side - 1, side - 1, 40}}},
        {"across a block's border", {{side - 1, 9, 30}, {side, 9, 20}, {side + 1, 10, 10}}},
        {"across four blocks", {{side - 1, side - 1, 5}, {side, side - 1, 6}, {side - 1, side, 7}, {side, side, 8}}},
        // Only the window about the first cell of an empty block holds all three.
        {"about the corner of an empty block", {{side - 1, side - 1, 5}, {side + 1, side - 1, 6}, {side - 1, side + 1, 7}}},
        {"the grid's far corner", {{n - 1, n - 1, 12}, {n - 2, n - 1, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridCost cost(layout, uint64_t(1) << 40, 1u << 30);
        std::vector<uint32_t> counts(size_t(n) * n);
        for (const Crowd& crowd : c.crowds) {
            const float x = float(10 * crowd.x + 5), y = float(10 * crowd.y + 5);
            for (uint32_t k = 0; k < crowd.count; k++)
                ASSERT_TRUE(cost.AddVertex(x, y, x, y));
            counts[crowd.y + size_t(crowd.x) * n] += crowd.count;
        }
        uint32_t most = 0;
        for (int64_t x = 0; x < n; x++)
            for (int64_t y = 0; y < n; y++) {
                uint32_t sum = 0;
                for (int64_t i = x - REACH; i <= x + REACH; i++)
                    for (int64_t j = y - REACH; j <= y + REACH; j++)
                        if (i >= 0 && j >= 0 && i < n && j < n)
                            sum += counts[size_t(j) + size_t(i) * n];
                most = std::max(most, sum);
            }
        EXPECT_EQ(cost.MostNearby(), most);
    }
}

// Long edges crossing each other in a band of a few rows: the floor told from their boxes is
// at most what the count finds, and once it passes the step bound the level is refused without
// a count.
TEST(GridCost, TheFloorUnderLongEdgesRefusesTheirCrowdBeforeTheCount)
{
    for (int points : {300, 1000, 2000, 4000}) {
        SCOPED_TRACE(points);
        const std::vector<uint8_t> bytes = Crossed(points);
        LevelFile file;
        ASSERT_TRUE(file.LoadBytes(bytes.data(), uint32_t(bytes.size())));
        const LevelAdmission admission = AdmitLevel(file);
        const LevelCostParts parts = CostPartsOf(file);
        EXPECT_GT(parts.nearbyFloor, 0u);
        // The count over the game's grid with no bound to stop it.
        const float scale = LevelScaleFor(BIKE_SCALE);
        SceneBounds b;
        ASSERT_TRUE(BoundsOver(file.polygons, [scale](const LevelPolygon& p, uint32_t j) { return ScaledVertex(p.vertices[j], scale); }, &b));
        const GridLayout layout(int32_t(GridCellSizeFor(BIKE_SCALE)), int32_t(b.minX), int32_t(b.maxX), int32_t(b.minY),
                                int32_t(b.maxY));
        GridCost all(layout, uint64_t(1) << 40, 1u << 30);
        NearbyFloor floor(layout);
        const LevelPolygon& ground = file.polygons[0];
        for (uint32_t j = 0; j < ground.vertices.count; j++) {
            const SceneVertex p0 = ScaledVertex(ground.vertices[j], scale);
            const SceneVertex p1 = ScaledVertex(ground.vertices[(j + 1) % ground.vertices.count], scale);
            all.AddVertex(p0.x, p0.y, p1.x, p1.y);
            floor.AddVertex(p0.x, p0.y, p1.x, p1.y);
        }
        EXPECT_EQ(floor.Most(), parts.nearbyFloor);
        EXPECT_LE(parts.nearbyFloor, all.MostNearby());
        if (parts.nearbyFloor > SCENE_MAX_STEP_ENTRIES) {
            // Refused by the floor, before a count: the place is the floor's window, with the
            // entries the floor tells there.
            EXPECT_EQ(admission.refusal, Reason::TooCrowded);
            // The window's cells on the grid, from its first to past its last, in file units.
            auto span = [&](int64_t centre, int32_t origin) {
                const int64_t n = layout.cellsPerSide;
                const int64_t from = std::clamp<int64_t>(centre - REACH, 0, n - 1);
                const int64_t to = std::clamp<int64_t>(centre + REACH, 0, n - 1);
                return Coordinate((origin + from * layout.cellSize) / double(scale)) + " to "
                    + Coordinate((origin + (to + 1) * layout.cellSize) / double(scale));
            };
            const std::string place = "at least " + std::to_string(parts.nearbyFloor) + " vertex entries in the cells from x "
                + span(parts.floorWindow.x, layout.minX) + ", y " + span(parts.floorWindow.y, layout.minY) + ",";
            EXPECT_EQ(admission.place.substr(0, place.size()), place);
        } else {
            EXPECT_EQ(admission.refusal, all.MostNearby() > SCENE_MAX_STEP_ENTRIES ? Reason::TooCrowded : Reason::None);
        }
    }
}

namespace {

// Two shelves of that many long edges laid on each other, each within one row of cells, rows
// apart: a window of the floor's holds both only when they are at most two rows apart.
TEST(GridCost, TheFloorTakesAShelfOnlyIntoTheWindowsThatHoldItsRow)
{
    const int copies = 400; // 3 x 400 entries in a window of one shelf, twice that of two
    for (int apart : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(apart);
        LevelSource level = Room(-200, 200, -50, 50);
        for (double y : {0.25, 0.25 + 0.5 * apart})
            for (int k = 0; k < copies; k++)
                level.polygons.push_back({0, {{-100, y}, {100, y}}});
        const std::vector<uint8_t> bytes = WriteLevel(level);
        LevelFile file;
        ASSERT_TRUE(file.LoadBytes(bytes.data(), uint32_t(bytes.size())));
        const uint32_t floor = CostPartsOf(file).nearbyFloor;
        const GridCount count = GridCountOf(file);
        // A floor under the count: never above it, and here its shelves' entries exactly.
        EXPECT_EQ(floor, uint32_t(3 * copies * (apart <= 2 ? 2 : 1)));
        if (!count.stopped) {
            EXPECT_LE(floor, count.mostNearby);
        }
        EXPECT_EQ(AdmitLevel(file).refusal, apart <= 2 ? Reason::TooCrowded : Reason::None);
    }
}

} // namespace
