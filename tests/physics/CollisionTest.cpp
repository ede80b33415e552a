// The grid, the segment test, the swept contacts, pruning and settling.
#include "PhysicsFixtures.h"

#include "game/LevelGround.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using Collision = PhysicsTest;

// Each row gives the cell size and bounds passed to the constructor, and the extent and cells per
// side it should produce.
TEST(CollisionGrid, SizesFromTheBounds)
{
    struct Case {
        int32_t cell, minX, maxX, minY, maxY;
        uint32_t extent, n;
    } cases[] = {
        {16, 0, 100, 0, 40, 100, 7},       // 100 / 16 = 6, plus 1
        {16, -50, 50, 10, 50, 100, 7},
        {16, 0, 0, 0, 0, 0, 1},            // no valid bounds: one cell at the origin
        {16, 0, 16, 0, 15, 16, 2},
        {16, 0, 15, 0, 15, 15, 1},
        {16, -32767, 32767, 0, 10, 65534, 4096},
        {1, -32767, 32767, 0, 10, 65534, CollisionGrid::MAX_CELLS_PER_SIDE},  // capped
        {16, 10, 0, 0, 0, 0xFFFFFFF6u, CollisionGrid::MAX_CELLS_PER_SIDE},  // reversed: huge, capped
    };
    // The extent follows the wider span: in the second row x spans 100 and y spans 40, so it is
    // 100. In the reversed row, 0 - 10 wraps as unsigned to 0xFFFFFFF6.
    for (const Case& c : cases) {
        CollisionGrid grid(c.cell, c.minX, c.maxX, c.minY, c.maxY);
        EXPECT_EQ(grid.extent, c.extent) << c.maxX;
        // Cells per side is extent / cell + 1, capped at MAX_CELLS_PER_SIDE. For example, 65534 /
        // 16 = 4095 plus 1 gives 4096, and 15 / 16 = 0 plus 1 gives 1. With a cell of 1 the sum
        // would be 65535, so the cap applies.
        EXPECT_EQ(grid.cellsPerSide, c.n) << c.maxX;
        // The last cell in range starts empty, and column n, one past the side, reads as a count
        // of zero rather than failing.
        EXPECT_EQ(grid.Count(c.n - 1, c.n - 1), 0u);
        EXPECT_EQ(grid.Count(c.n, 0), 0u);
    }
}

TEST(CollisionGrid, CellsBeforeTheMinimumAreFarBeyondTheGrid)
{
    CollisionGrid grid(16, -100, 100, 0, 100);
    // The minimum itself is the first cell: -100 - -100 = 0.
    EXPECT_EQ(grid.CellX(-100), 0u);
    EXPECT_EQ(grid.CellX(-84.5f), 1u);  // (int) truncates towards zero: -84 - -100 = 16
    // -85 - -100 = 15, and 15 / 16 = 0, so the cell boundary falls between -85 and -84.
    EXPECT_EQ(grid.CellX(-85), 0u);
    // 31.9 truncates to 31, and 31 / 16 = 1.
    EXPECT_EQ(grid.CellY(31.9f), 1u);
    // A y one unit before minY gives -1, which as unsigned is 0xFFFFFFFF. That index lies far past
    // cellsPerSide, so the range checks reject it instead of it folding into cell 0.
    EXPECT_EQ(grid.CellY(-1), 0xFFFFFFFFu / 16);
    // -101 - -100 = -1 wraps the same way, giving 2^28 - 1 with a cell of 16.
    EXPECT_GE(grid.CellX(-101), (1ull << 32) / 16 - 1);
    EXPECT_EQ(grid.CellX(std::numeric_limits<float>::quiet_NaN()), 100u / 16);  // NaN counts as 0
    // A huge coordinate saturates to INT32_MAX before the minimum is subtracted. The minimum of
    // -100 adds 100.
    EXPECT_EQ(grid.CellX(1e30f), (uint32_t(INT32_MAX) + 100u) / 16);
}

TEST(CollisionGrid, CellsGrowInOrderAndIgnoreOutOfRange)
{
    // 100 / 16 + 1 gives 7 cells per side, so the valid columns are 0..6.
    CollisionGrid grid(16, 0, 100, 0, 100);
    BodyVertex a(Vec3{0, 0, 0}, 0, 1, 0, 1), b(Vec3{0, 0, 0}, 0, 1, 0, 1);
    grid.Add(2, 3, &a);
    grid.Add(2, 3, &b);
    grid.Add(7, 0, &a);
    EXPECT_EQ(grid.Count(2, 3), 2u);
    // Items are numbered from 1 in the order they were added, so the first Add is item 1.
    EXPECT_EQ(grid.Item(2, 3, 1), &a);
    EXPECT_EQ(grid.Item(2, 3, 2), &b);
    // Asking past Count returns nullptr rather than reading beyond the cell.
    EXPECT_EQ(grid.Item(2, 3, 3), nullptr);
    // Column 7 is one past the last column, so the Add at (7, 0) was ignored.
    EXPECT_EQ(grid.Item(7, 0, 1), nullptr);
    // Cells are keyed by x and y separately: (3, 2) is not (2, 3).
    EXPECT_EQ(grid.Count(3, 2), 0u);
}

// The heap of a cell against the C library's chunks (a word of header, 16-byte steps, 32 at
// least), for counts up to the largest: its record and its slots, doubled from 4 until they hold
// the count. Run apart under an alarm, so that a count no doubling reaches fails instead of hanging.
[[noreturn]] void CheckCellBytesUpToTheLargestCount()
{
    // After 10 seconds SIGALRM kills the child process, so an endless doubling loop shows up as a
    // wrong exit instead of a hang.
    alarm(10);
    // This models a heap chunk: add an 8-byte header, round up to a multiple of 16, with at least
    // 32. Four 8-byte pointers take 32 bytes, which becomes 40 and rounds to 48.
    auto chunk = [](uint64_t n) { return std::max<uint64_t>(32, (n + 8 + 15) & ~uint64_t(15)); };
    // The record size is derived from CellBytes(1) minus the chunk for four slots, so the test
    // need not know the record's layout.
    const uint64_t record = CollisionGrid::CellBytes(1) - chunk(4 * sizeof(BodyVertex*));
    // A cell with no items costs no heap at all.
    bool ok = CollisionGrid::CellBytes(0) == 0;
    // The counts straddle 2^31 and reach UINT32_MAX, where a 32-bit capacity would overflow on its
    // last doubling. The capacity is therefore kept in 64 bits.
    for (uint32_t count : {1u, 4u, 5u, 1u << 20, (1u << 31) - 1, 1u << 31, (1u << 31) + 1, UINT32_MAX}) {
        // For a count of 5, the capacity doubles once from 4 to 8. For UINT32_MAX it doubles up to
        // 2^32.
        uint64_t capacity = CollisionGrid::FIRST_CAPACITY;
        while (capacity < count)
            capacity *= 2;
        const uint64_t bytes = record + chunk(capacity * sizeof(BodyVertex*));
        if (CollisionGrid::CellBytes(count) != bytes) {
            std::fprintf(stderr, "CellBytes(%u) is %llu, not %llu\n", count,
                         (unsigned long long)CollisionGrid::CellBytes(count), (unsigned long long)bytes);
            ok = false;
        }
        // Growth must equal the step from count to count + 1. The check is skipped at UINT32_MAX,
        // where count + 1 would wrap to 0.
        const uint64_t growth = CollisionGrid::GrowthBytes(count);
        if (count < UINT32_MAX && CollisionGrid::CellBytes(count + 1) - CollisionGrid::CellBytes(count) != growth) {
            std::fprintf(stderr, "GrowthBytes(%u) is %llu\n", count, (unsigned long long)growth);
            ok = false;
        }
    }
    // _exit ends the child without gtest teardown; the exit code alone carries the verdict.
    _exit(ok ? 0 : 1);
}

TEST(CollisionGrid, CellBytesHoldUpToTheLargestCount)
{
    // The threadsafe style re-runs the test binary to execute only this death test, rather than
    // forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only an exit code of 0 passes; the empty pattern accepts any stderr text.
    EXPECT_EXIT(CheckCellBytesUpToTheLargestCount(), testing::ExitedWithCode(0), "");
}

// The cell is x 0..16, y 0..16 (minY 0 at the top, maxY 16 at the bottom).
TEST(CollisionGrid, SegmentTouchesCellTable)
{
    // Each row is a segment, whether it touches the 16-by-16 cell, and a label printed on failure.
    struct Case {
        float x0, y0, x1, y1;
        bool touches;
        const char* what;
    } cases[] = {
        {4, 4, 40, 40, true, "start inside"},
        {-10, 20, 8, 8, true, "end inside"},
        {0, 0, -5, -5, true, "start on the corner"},
        {20, 0, 30, 10, false, "both right"},
        {-1, 0, -9, 10, false, "both left"},
        {0, -1, 10, -9, false, "both above the top"},
        {0, 17, 10, 30, false, "both below the bottom"},
        {8, -10, 8, 30, true, "vertical through"},
        {-10, 8, 30, 8, true, "horizontal strictly inside, left to right"},
        {30, 8, -10, 8, true, "horizontal strictly inside, right to left"},
        {-10, 16, 30, 16, false, "horizontal on maxY through the whole width"},
        {-10, 16, 16, 16, true, "horizontal on maxY ending on the border"},
        {-10, 0, 30, 0, true, "horizontal on minY"},
        {-10, 12, 12, -10, true, "cutting the top-left corner"},
        {-10, 2, 2, -10, false, "passing the top-left corner outside"},
        {-10, 10, 10, -10, true, "crossing left side and top"},
        {-8, 0, 8, -20, false, "passing outside the top-left corner"},
        {10, 30, 30, 10, false, "passing outside the bottom-right corner"},
        {8, 20, 20, 8, true, "cutting the bottom-right corner"},
        {-4, 30, 20, -30, true, "steep through bottom and top"},
    };
    // The four numbers after the segment are top, bottom, left and right, in the same order as the
    // reference call further down. The table shows a segment lying along maxY touches the cell
    // only through an endpoint on the border, while one lying along minY touches it.
    for (const Case& c : cases)
        EXPECT_EQ(SegmentTouchesCell(c.x0, c.y0, c.x1, c.y1, 0, 16, 0, 16), c.touches) << c.what;
}

// A world with a ground body, a scene with bounds and the grid built over it.
struct GroundWorld : PhysicsTest {
    // The grid's size comes from the bounds set just before BuildGrid. For example, bounds 0..100
    // by 100..120 give 7 cells per side.
    void Build(std::initializer_list<std::pair<float, float>> points, float minX, float maxX, float minY, float maxY)
    {
        ground = world.AddBody(MakeGround(points));
        world.level = new LevelGround();
        GroundOf(world)->bounds = SceneBounds{minX, maxX, minY, maxY};
        world.BuildGrid(16);
    }
    RigidBody* AddWheel(float x, float y)
    {
        // Each wheel is a circle of radius 12 centred at (x, y), added to the world.
        RigidBody* w = world.AddBody(MakeCircle(x, y, 12));
        return w;
    }
    TestWorld world;
    RigidBody* ground = nullptr;
};

TEST_F(GroundWorld, EveryStaticVertexSitsInTheCellsItsEdgePassesThrough)
{
    // A floor from (100, 100) to (0, 100) and back along y = 120.
    Build({{100, 100}, {0, 100}, {0, 120}, {100, 120}}, 0, 100, 100, 120);
    const CollisionGrid& g = *world.grid;
    // The wider span is 100, so 100 / 16 + 1 = 7.
    EXPECT_EQ(g.cellsPerSide, 7u);
    // Vertex 0 starts the edge from (100, 100) to (0, 100), and the grid files that edge under its
    // start vertex.
    BodyVertex* top = ground->GetVertex(0);
    // Cell row 0 covers y 100..116; the top edge lies in every column of it.
    for (uint32_t x = 0; x < 7; x++) {
        bool found = false;
        // Items are numbered from 1, so k runs 1..Count.
        for (uint32_t k = 1; k <= g.Count(x, 0); k++)
            found = found || g.Item(x, 0, k) == top;
        EXPECT_TRUE(found) << x;
    }
    // ... and in no cell of row 1 (y 116..132).
    for (uint32_t x = 0; x < 7; x++)
        for (uint32_t k = 1; k <= g.Count(x, 1); k++)
            EXPECT_NE(g.Item(x, 1, k), top) << x;
}

TEST_F(GroundWorld, PredictedImpactTimesOfVertexContacts)
{
    Build({{100, 100}, {0, 100}}, 0, 100, 0, 100);
    RigidBody objects(0, 0, 0, true, false, true);
    // The food has radius 13, so with a wheel of radius 12 the two touch when their centres are 25
    // apart.
    BodyVertex* food = objects.AddVertex(new BodyVertex(Vec3{50, 50, 0}, 13, 8, 0, 1), nullptr);
    struct Case {
        float y, vy;
        bool made;
        float t;
    } cases[] = {
        {15, 20, true, 0.5f},      // 35 apart, 25 to go at 20 per unit: exact in floats
        {10, 20, false, 0},        // 40 apart: 0.75 > dt
        {15, -20, false, 0},       // moving away
        {30, 0, true, 0},          // overlapping: at once, whatever the velocity
        {30, -50, true, 0},
    };
    for (const Case& c : cases) {
        RigidBody* wheel = MakeCircle(50, c.y, 12);
        wheel->velocity = Vec3{0, c.vy, 0};
        // MakeVertexContact returns a new Contact or nullptr; the test deletes both the contact
        // and the wheel, since neither was added to the world.
        Contact* contact = world.MakeVertexContact(wheel->GetVertex(0), food, PHYSICS_DT);
        EXPECT_EQ(contact != nullptr, c.made) << c.y << " " << c.vy;
        if (contact) {
            // The time is compared exactly. For example, 35 - 25 = 10 units at 20 per unit of time
            // gives exactly 0.5.
            EXPECT_EQ(contact->timeOfImpact, c.t) << c.y;
            EXPECT_EQ(contact->kind, uint32_t(CONTACT_VERTEX));
            // The wheel is above the food (smaller y), so the normal points up, towards the wheel.
            EXPECT_NEAR(contact->normal.y, -1, 0.01f);
            EXPECT_EQ(contact->surfaceProductA, 0);
            EXPECT_EQ(contact->surfaceProductB, 1);
            delete contact;
        }
        delete wheel;
    }
}

TEST_F(GroundWorld, PredictedImpactTimesOfEdgeContacts)
{
    // Edge from (1, 100) to (-1, 100): normal (0, -2), of exact length.
    Build({{1, 100}, {-1, 100}}, -1, 1, 0, 100);
    // Vertex 0 is the edge's start; the contact is built against the edge it begins.
    BodyVertex* edge = ground->GetVertex(0);
    struct Case {
        float x, y, vy;
        bool made;
        float t, tolerance;
    } cases[] = {
        {0, 83, 20, true, (5.0f / 11.0f) * PHYSICS_DT, 0.01f},  // 5 to go, 11 in the step
        {0, 83, 5, false, 0, 0},     // reaches 2.75 of 5
        {0, 83, -5, false, 0, 0},    // moving away
        {0, 89, 0, true, 0, 0},      // already 1 deep: at once
        {0, 87.9f, 1, true, 0.1f, 0.08f},  // 0.1 to go (up to the approximate length)
        {5, 89, 0, false, 0, 0},     // the point lies past the edge's end
    };
    for (const Case& c : cases) {
        RigidBody* wheel = MakeCircle(c.x, c.y, 12);
        wheel->velocity = Vec3{0, c.vy, 0};
        Contact* contact = world.MakeEdgeContact(wheel->GetVertex(0), edge, PHYSICS_DT);
        EXPECT_EQ(contact != nullptr, c.made) << c.y << " " << c.vy;
        if (contact) {
            // A tolerance is needed because the edge's length is approximated, which shifts times
            // slightly. The 87.9 row needs 0.08 of slack.
            EXPECT_NEAR(contact->timeOfImpact, c.t, c.tolerance) << c.y;
            // The edge normal (0, -2) comes back scaled to unit length.
            EXPECT_EQ(contact->normal.y, -1);
            // The tangent follows the edge's direction, from x = 1 towards x = -1.
            EXPECT_EQ(contact->tangent.x, -1);
            if (c.t > 0) {
                EXPECT_NEAR(contact->point.y, 100, 0.1f);
            }
            delete contact;
        }
        delete wheel;
    }
    // A static vertex without a next vertex has no edge.
    EXPECT_EQ(world.MakeEdgeContact(ground->GetVertex(0), ground->GetVertex(1), PHYSICS_DT), nullptr);
}

TEST_F(GroundWorld, CollideVerticesAddsEachKindOnce)
{
    Build({{40, 100}, {-40, 100}}, -40, 40, 100, 100);
    // The wheel's bottom reaches 89 + 12 = 101, 1 into the edge. Its centre is about 11.05 from
    // the end vertex at (-40, 100), which is within its radius of 12.
    RigidBody* wheel = AddWheel(-39, 89);  // a little into the edge, near its end vertex
    BodyVertex* a = wheel->GetVertex(0);
    BodyVertex* start = ground->GetVertex(0);
    BodyVertex* end = ground->GetVertex(1);
    world.CollideVertices(a, start, PHYSICS_DT);
    world.CollideVertices(a, end, PHYSICS_DT);
    // Repeating the pair adds no second edge contact: each kind is added once per pair.
    world.CollideVertices(a, start, PHYSICS_DT);
    EXPECT_NE(FindContact(a, start, CONTACT_EDGE), nullptr);
    EXPECT_EQ(FindContact(a, start, CONTACT_VERTEX), nullptr);  // 40 away
    EXPECT_NE(FindContact(a, end, CONTACT_VERTEX), nullptr);
    // Two contacts result: the edge contact found through the start vertex and the vertex contact
    // found at the end vertex.
    EXPECT_EQ(wheel->contactCount, 2u);

    // A moving corner (radius 0) never collides.
    RigidBody* corner = world.AddBody(MakeCircle(0, 100, 0));
    world.CollideVertices(corner->GetVertex(0), start, PHYSICS_DT);
    EXPECT_EQ(corner->contactCount, 0u);
}

TEST_F(GroundWorld, CircularStaticVerticesGetOnlyVertexContacts)
{
    Build({{40, 100}, {-40, 100}}, -40, 40, 0, 100);
    RigidBody* objects = world.AddBody(new RigidBody(0, 0, 0, true, false, true));
    // The exit has radius 16 at (0, 50). The wheel at (0, 30) is 20 away, inside 12 + 16 = 28, so
    // the two overlap.
    BodyVertex* exit = objects->AddVertex(new BodyVertex(Vec3{0, 50, 0}, 16, 8, 0, 1), nullptr);
    RigidBody* wheel = AddWheel(0, 30);
    world.CollideVertices(wheel->GetVertex(0), exit, PHYSICS_DT);
    // The second call must not add a duplicate contact.
    world.CollideVertices(wheel->GetVertex(0), exit, PHYSICS_DT);
    ASSERT_EQ(wheel->contactCount, 1u);
    // The contact is a vertex contact; no edge contact is built from this static vertex.
    EXPECT_EQ(wheel->GetContact(0)->kind, uint32_t(CONTACT_VERTEX));
    // Not solid: the contact never changes the velocity.
    wheel->velocity = Vec3{0, 3, 0};
    wheel->ResolveContacts();
    EXPECT_EQ(wheel->velocity.y, 3);
}

TEST_F(GroundWorld, PruningMarginIsOneUnit)
{
    Build({{40, 100}, {-40, 100}}, -40, 40, 0, 100);
    RigidBody* objects = world.AddBody(new RigidBody(0, 0, 0, true, false, true));
    BodyVertex* food = objects->AddVertex(new BodyVertex(Vec3{0, 50, 0}, 13, 8, 0, 1), nullptr);
    struct Case {
        float gap;  // distance beyond the touch
        bool kept;
    } cases[] = {{0, true}, {1, true}, {1.2f, true}, {1.8f, false}, {2.5f, false}, {10, false}};
    for (const Case& c : cases) {
        // Centres 24.5 apart against a touch distance of 25 leave the wheel half a unit into the
        // food.
        RigidBody* wheel = AddWheel(0, 50 - 24.5f);  // half a unit into the food
        Contact* contact = wheel->AddContact(world.MakeVertexContact(wheel->GetVertex(0), food, PHYSICS_DT));
        ASSERT_NE(contact, nullptr);
        // Moving up by gap leaves the pair gap - 0.5 past touching. So 1.2 leaves 0.7 and is kept,
        // while 1.8 leaves 1.3 and is pruned, which puts the margin at one unit.
        wheel->position.y -= c.gap;
        world.PruneContacts();
        EXPECT_EQ(wheel->contactCount, c.kept ? 1u : 0u) << c.gap;
        // Each wheel is removed before the next case, so contacts never carry over between rows.
        world.RemoveBody(wheel, true);
    }
}

TEST_F(GroundWorld, EdgeContactsArePrunedPastTheEdgeOrAboveTheMargin)
{
    Build({{40, 100}, {-40, 100}}, -40, 40, 0, 100);
    BodyVertex* edge = ground->GetVertex(0);
    struct Case {
        float dx, dy;
        bool kept;
    } cases[] = {{0, 0, true}, {0, -1.5f, true}, {0, -2.5f, false}, {38, 0, true}, {45, 0, false}, {-45, 0, false}};
    for (const Case& c : cases) {
        // The wheel's bottom reaches 101, 1 into the edge. Lifting it 1.5 leaves it 0.5 clear and
        // it is kept; lifting it 2.5 leaves it 1.5 clear and it is pruned.
        RigidBody* wheel = AddWheel(0, 89);
        ASSERT_NE(wheel->AddContact(world.MakeEdgeContact(wheel->GetVertex(0), edge, PHYSICS_DT)), nullptr);
        // A shift of 38 keeps the centre within the edge's x range of -40..40. Shifts of 45 either
        // way put it past an end.
        wheel->position.x += c.dx;
        wheel->position.y += c.dy;
        world.PruneContacts();
        EXPECT_EQ(wheel->contactCount, c.kept ? 1u : 0u) << c.dx << " " << c.dy;
        world.RemoveBody(wheel, true);
    }
}

TEST_F(GroundWorld, PruningLooksAtTheMovedContactAgain)
{
    Build({{40, 100}, {-40, 100}}, -40, 40, 0, 100);
    RigidBody* objects = world.AddBody(new RigidBody(0, 0, 0, true, false, true));
    // The near vertex exactly touches the wheel at (0, 25): 25 apart with radii 12 + 13. The far
    // vertex is 200 units off.
    BodyVertex* near = objects->AddVertex(new BodyVertex(Vec3{0, 50, 0}, 13, 8, 0, 1), nullptr);
    BodyVertex* far = objects->AddVertex(new BodyVertex(Vec3{200, 50, 0}, 13, 8, 0, 1), nullptr);
    RigidBody* wheel = AddWheel(0, 25);
    BodyVertex* a = wheel->GetVertex(0);
    Vec3 n{0, 1, 0};
    wheel->AddContact(new Contact(n, n, n, 0, a, far, 0, 1, CONTACT_VERTEX));
    wheel->AddContact(new Contact(n, n, n, 0, a, far, 0, 1, CONTACT_VERTEX));
    // The two far contacts come first. Only the near contact survives, so whichever contact moves
    // into a removed one's slot is tested too, not skipped.
    wheel->AddContact(new Contact(n, n, n, 0, a, near, 0, 1, CONTACT_VERTEX));
    world.PruneContacts();
    ASSERT_EQ(wheel->contactCount, 1u);
    EXPECT_EQ(wheel->GetContact(0)->staticVertex, near);
}

TEST_F(GroundWorld, BroadPhaseFindsTheGroundWithinTheStep)
{
    Build({{300, 100}, {-300, 100}, {-300, 200}, {300, 200}}, -300, 300, 0, 200);
    RigidBody* wheel = AddWheel(0, 80);
    // The wheel's bottom is at 92, 8 above the floor, and 20 per unit over a step of 0.55 covers
    // 11.
    wheel->velocity = Vec3{0, 20, 0};  // 11 units in the step: reaches the floor 8 below
    world.CollideAll(PHYSICS_DT);
    ASSERT_NE(FindContact(wheel->GetVertex(0), ground->GetVertex(0), CONTACT_EDGE), nullptr);
    // The visited marks set during the query are reset, so the next query sees every vertex again.
    for (uint32_t i = 0; i < ground->vertexCount; i++)
        EXPECT_EQ(ground->GetVertex(i)->visited, 0) << i;  // cleared after the query

    // Non-finite and huge velocities give a range bounded by the grid: the loops end.
    RigidBody* wild = AddWheel(0, 0);
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
        wild->velocity = Vec3{v, v, 0};
        // Infinite, NaN or huge velocities make the swept range clamp to the grid, so each call
        // visits a bounded set of cells.
        world.CollideBody(wild, PHYSICS_DT);
    }
    // The contact count stays bounded by the ground's vertices, so the calls neither hang nor pile
    // up contacts without end.
    EXPECT_LE(wild->contactCount, 3 * ground->vertexCount);
}

TEST_F(GroundWorld, OnlyTheHeadOfTheFrameCollides)
{
    Build({{300, 100}, {-300, 100}, {-300, 200}, {300, 200}}, -300, 300, 0, 200);
    RigidBody* frame = world.AddBody(new RigidBody(0, 95, 0, false, false, true));
    // The axle has radius 12 and sits at the frame's origin.
    BodyVertex* axle = frame->AddVertex(new BodyVertex(Vec3{0, 0, 0}, 12, 1, 0, 1), nullptr);
    BodyVertex* head = frame->AddVertex(new BodyVertex(Vec3{0, -10, 0}, 4, 0, 0, 1), nullptr);
    world.setup.frameBody = frame;
    world.setup.headVertex = head;
    world.CollideAll(PHYSICS_DT);
    // The axle gets no contact with the floor: for setup.frameBody, only setup.headVertex is
    // collided.
    EXPECT_EQ(FindContact(axle, ground->GetVertex(0), CONTACT_ANY), nullptr);
    EXPECT_EQ(frame->contactCount, 0u);
    head->position.y = 2;  // 3 into the floor
    world.CollideAll(PHYSICS_DT);
    // Once the head reaches the floor, an edge contact appears.
    EXPECT_NE(FindContact(head, ground->GetVertex(0), CONTACT_EDGE), nullptr);
}

// A wheel 3 units into the floor is pushed 3 units along the edge normal.
TEST_F(GroundWorld, SettleWheelsPushesOutOfTheGround)
{
    Build({{1, 100}, {-1, 100}}, -1, 1, 0, 100);
    // The wheel's bottom is at 91 + 12 = 103, 3 into the floor at y 100, so it is pushed up to 88.
    RigidBody* left = AddWheel(0, 91);
    RigidBody* right = AddWheel(0, 70);  // clear of the ground: stays
    RigidBody* frame = world.AddBody(new RigidBody(0, 40, 0, false, false, true));
    BodyVertex* anchor = frame->AddVertex(new BodyVertex(Vec3{0, 0, 0}, 0, 11.2f, 0, 1), nullptr);
    world.setup.wheelBodyLeft = left;
    world.setup.wheelBodyRight = right;
    world.setup.riderAnchor = anchor;
    // A result of 0 is expected when the push succeeds.
    EXPECT_EQ(world.SettleWheels(), 0);
    EXPECT_EQ(left->position.x, 0);
    // The tolerance allows 0.006 per unit pushed.
    EXPECT_NEAR(left->position.y, 88, 3 * 0.006f + 1e-4f);
    EXPECT_EQ(right->position.y, 70);
    // The rider anchor lies exactly on the edge's line: e is zero and nothing moves.
    anchor->position.y = 60;
    left->position.y = 91;
    world.SettleWheels();
    EXPECT_EQ(left->position.y, 91);
}

TEST_F(GroundWorld, PushOutSkipsVerticesWithoutANextVertex)
{
    // A chain: its last vertex has no edge of its own.
    Build({{1, 100}, {-1, 100}}, -1, 1, 0, 100);
    RigidBody* wheel = AddWheel(-1, 91);
    RigidBody* frame = world.AddBody(new RigidBody(0, 40, 0, false, false, true));
    world.setup.riderAnchor = frame->AddVertex(new BodyVertex(Vec3{0, 0, 0}, 0, 1, 0, 1), nullptr);
    // The wheel sits at x = -1, on the chain's last vertex, which has no edge of its own. Nothing
    // is pushed, and the visited marks are still cleared.
    EXPECT_EQ(world.PushOutOfGround(wheel), 0);
    for (uint32_t i = 0; i < ground->vertexCount; i++)
        EXPECT_EQ(ground->GetVertex(i)->visited, 0);
}

TEST_F(GroundWorld, MinContactTimeOverSolidCollidingBodies)
{
    Build({{40, 100}, {-40, 100}}, -40, 40, 0, 100);
    RigidBody* wheel = AddWheel(0, 80);
    Vec3 n{0, -1, 0};
    BodyVertex* a = wheel->GetVertex(0);
    wheel->AddContact(new Contact(n, n, n, 0.3f, a, ground->GetVertex(0), 0, 1, CONTACT_EDGE));
    wheel->AddContact(new Contact(n, n, n, 0.2f, a, ground->GetVertex(0), 0, 1, CONTACT_VERTEX));
    // The result is the smallest timeOfImpact over the contacts, 0.2 of {0.3, 0.2}, capped by the
    // argument.
    EXPECT_EQ(world.MinContactTime(1.0f), 0.2f);
    // A cap below every contact time is returned as it is.
    EXPECT_EQ(world.MinContactTime(0.1f), 0.1f);
    wheel->solid = 0;
    // Once the wheel is not solid its contacts are ignored, and only the cap remains.
    EXPECT_EQ(world.MinContactTime(1.0f), 1.0f);
}

// A wheel moving faster than a grid cell a step at each side of a closed box: the broad phase
// sweeps the cells of the whole step, so the wheel's centre never leaves the box.
TEST_F(GroundWorld, AFastWheelStaysInsideTheBoxOnEverySide)
{
    const float side = 200;
    // The box spans -200..200 on each axis, and its four edges close the loop.
    Build({{side, side}, {-side, side}, {-side, -side}, {side, -side}}, -side, side, -side, side);
    // With no gravity, only the velocity set for each case moves the wheel.
    world.setup.gravity = Vec3{0, 0, 0};
    struct Case {
        const char* side;
        float dx, dy;
    } cases[] = {{"left", -1, 0}, {"right", 1, 0}, {"top", 0, -1}, {"bottom", 0, 1}};
    for (const Case& c : cases) {
        for (float unitsPerStep : {20.0f, 35.0f, 50.0f}) {
            SCOPED_TRACE(std::string(c.side) + " at " + std::to_string(int(unitsPerStep)) + " units a step");
            RigidBody* wheel = AddWheel(0, 0);
            // Dividing by the step makes each step cover unitsPerStep units. For example, 50 units
            // is more than three 16-unit cells.
            wheel->velocity = Vec3{c.dx * unitsPerStep / PHYSICS_DT, c.dy * unitsPerStep / PHYSICS_DT, 0};
            float nearest = side;  // the centre's least distance to the side it was sent at
            for (int step = 0; step < 20; step++) {
                world.Step();
                const Vec3& p = wheel->position;
                ASSERT_TRUE(std::fabs(p.x) < side && std::fabs(p.y) < side)
                    << "step " << step << ": at " << p.x << ", " << p.y;
                // This is the distance from the centre to the targeted side. For example, sent
                // right and at x = 180, it is 200 - 180 = 20.
                nearest = std::min(nearest, side - (p.x * c.dx + p.y * c.dy));
            }
            // The wheel must come within its radius plus one step of the side, which shows it
            // reached the wall rather than stopping early.
            EXPECT_LT(nearest, wheel->GetVertex(0)->radius + unitsPerStep);  // it came within a step of the side
            world.RemoveBody(wheel, true);
        }
    }
}

} // namespace

TEST(CollisionGrid, CellsOfAWideGridMatchAPlainTable)
{
    // 4,096 cells per side: vertices scattered over far corners, block borders and one crowded
    // cell, checked against a map of what went where.
    CollisionGrid grid(1, 0, 5000, 0, 10);
    // An extent of 5000 with cells of 1 would need 5001 cells per side, so the cap applies.
    ASSERT_EQ(grid.cellsPerSide, CollisionGrid::MAX_CELLS_PER_SIDE);
    const uint32_t last = grid.cellsPerSide - 1;
    // The 64 vertices are reused in turn (n mod 64), so a cell may hold the same pointer more than
    // once.
    std::vector<BodyVertex> vertices(64, BodyVertex(Vec3{0, 0, 0}, 0, 1, 0, 1));
    std::map<std::pair<uint32_t, uint32_t>, std::vector<BodyVertex*>> expected;
    // The list mixes the four corners, cells on either side of 31 and 32 in each axis, and (5, 5),
    // which grows more below.
    const std::pair<uint32_t, uint32_t> cells[] = {{0, 0},    {31, 31}, {32, 31}, {31, 32}, {32, 32}, {last, last},
                                                   {last, 0}, {0, last}, {4000, 17}, {17, 4000}, {5, 5}};
    uint32_t n = 0;
    // Three rounds give each listed cell three items, in the order they were added.
    for (int round = 0; round < 3; round++)
        for (const auto& [x, y] : cells) {
            grid.Add(x, y, &vertices[n % vertices.size()]);
            expected[{x, y}].push_back(&vertices[n % vertices.size()]);
            n++;
        }
    for (int i = 0; i < 40; i++) { // one cell past several doublings
        // Cell (5, 5) ends with 3 + 40 = 43 items, so its capacity passes 4, 8, 16 and 32 before
        // reaching 64.
        grid.Add(5, 5, &vertices[size_t(i) % vertices.size()]);
        expected[{5, 5}].push_back(&vertices[size_t(i) % vertices.size()]);
    }
    grid.Add(last + 1, 0, &vertices[0]); // off the grid: ignored
    grid.Add(0, last + 1, &vertices[0]);
    for (const auto& [x, y] : cells) {
        const std::vector<BodyVertex*>& want = expected[{x, y}];
        // Each cell's count and its items, in order, must match the map exactly.
        ASSERT_EQ(grid.Count(x, y), want.size()) << x << "," << y;
        for (uint32_t k = 0; k < want.size(); k++)
            EXPECT_EQ(grid.Item(x, y, k + 1), want[k]) << x << "," << y << " #" << k + 1;
        // The slot one past the count reads as nullptr.
        EXPECT_EQ(grid.Item(x, y, uint32_t(want.size()) + 1), nullptr);
    }
    // These cells are neighbours of filled cells and cells off the grid, and all must stay empty.
    const std::pair<uint32_t, uint32_t> empty[] = {{1, 0}, {0, 1}, {33, 33}, {last - 1, last}, {4000, 18}, {last + 1, 0}};
    for (const auto& [x, y] : empty) {
        EXPECT_EQ(grid.Count(x, y), 0u) << x << "," << y;
        EXPECT_EQ(grid.Item(x, y, 1), nullptr) << x << "," << y;
    }
}

TEST(CollisionGrid, TheRowsSkippedAlongAnEdgeHoldNoCellItTouches)
{
    // Seeded edges of every slope and length over grids of several cell sizes and origins,
    // against a plain walk over every cell of the edge's box.
    struct Layout {
        int32_t cell, minX, maxX, minY, maxY;
    } layouts[] = {
        {16, -32000, 32000, -32000, 32000}, {16, -1000, 60000, -700, 300}, {1, -2000, 2000, -2000, 2000},
        {5, -10, 20000, 3, 20010},          {16, -1048544, 1048544, -1048544, 1048544},
    };
    // A fixed seed makes every run test the same edges.
    uint64_t seed = 42;
    // Each call advances a 64-bit linear congruential state and scales its top 53 bits into [lo,
    // hi).
    auto next = [&seed](double lo, double hi) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * double(seed >> 11) / double(1ull << 53);
    };
    uint64_t cells = 0;
    for (const Layout& l : layouts) {
        const GridLayout grid(l.cell, l.minX, l.maxX, l.minY, l.maxY);
        const double spanX = double(l.maxX) - double(l.minX), spanY = double(l.maxY) - double(l.minY);
        for (int i = 0; i < 1200; i++) {
            float p[4];
            const int kind = i % 4;
            p[0] = float(next(l.minX, l.maxX));
            p[1] = float(next(l.minY, l.maxY));
            // Reach is measured in 4,000ths of the span. For example, a span of 64000 with a reach
            // of 4 lets the end stray up to 64 units.
            const double reach = kind == 0 ? 4 : kind == 1 ? 40 : 300;  // in 4,000ths of the span
            // The end is clamped to 50 units beyond the bounds, so some edges leave the grid.
            p[2] = float(std::fmin(std::fmax(p[0] + next(-reach, reach) * spanX / 4000, l.minX - 50.0), l.maxX + 50.0));
            p[3] = float(std::fmin(std::fmax(p[1] + next(-reach, reach) * spanY / 4000, l.minY - 50.0), l.maxY + 50.0));
            if (kind == 3)  // steep: a few units across
                p[2] = p[0] + float(next(-3, 3));
            std::vector<std::pair<uint32_t, uint32_t>> walked, plain;
            // The cells are recorded in the order the walk visits them.
            grid.VisitEdgeCells(p[0], p[1], p[2], p[3], [&](uint32_t x, uint32_t y) { walked.push_back({x, y}); });
            uint32_t ax = grid.CellX(p[0]), bx = grid.CellX(p[2]), ay = grid.CellY(p[1]), by = grid.CellY(p[3]);
            uint32_t x0, x1, y0, y1;
            // ClampToGrid gives the in-range span of cells or fails. A box of more than 4,000,000
            // cells is skipped.
            if (ClampToGrid(std::min(ax, bx), std::max(ax, bx), grid.cellsPerSide, x0, x1) &&
                ClampToGrid(std::min(ay, by), std::max(ay, by), grid.cellsPerSide, y0, y1) &&
                uint64_t(x1 - x0 + 1) * (y1 - y0 + 1) <= 4000000) {
                // The reference tests each coordinate after it is saturated to int32 and turned
                // back into a float.
                const float s[4] = {float(SaturateToInt32(p[0])), float(SaturateToInt32(p[1])),
                                    float(SaturateToInt32(p[2])), float(SaturateToInt32(p[3]))};
                // The reference loops x outside and y inside, listing cells column by column with
                // rows rising. The walk must visit in that same order, with no repeats, for the
                // vectors to be equal.
                for (uint32_t x = x0; x <= x1; x++)
                    for (uint32_t y = y0; y <= y1; y++) {
                        // The cell bounds are computed in 64 bits, so the widest layout cannot
                        // overflow before narrowing.
                        const int64_t left = l.minX + int64_t(x) * l.cell, top = l.minY + int64_t(y) * l.cell;
                        // The arguments after the segment are top, bottom, left and right.
                        if (SegmentTouchesCell(s[0], s[1], s[2], s[3], int32_t(top), int32_t(top + l.cell),
                                               int32_t(left), int32_t(left + l.cell)))
                            plain.push_back({x, y});
                    }
            } else {
                continue;  // too large a box to walk plainly
            }
            ASSERT_EQ(walked, plain) << "edge " << p[0] << "," << p[1] << " - " << p[2] << "," << p[3] << " on cells of "
                                     << l.cell;
            cells += plain.size();
        }
    }
    // The total number of cells compared must be large, which shows most edges were actually
    // checked rather than skipped.
    EXPECT_GT(cells, 50000u);
}
