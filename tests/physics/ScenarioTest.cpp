// Whole-bike scenarios on small levels: each is deterministic (the same hash twice, and again
// after a restart) and locked by one golden hash, checked in after its behaviour was looked at; and
// bikes thrown faster than a grid cell a step, which stay inside their room.
#include "tools/Scenario.h"

#include "game/BikeBuilder.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

ScenarioInput Idle(int) { return {}; }

// Driving to the left (the default direction), forward is to the left.
ScenarioInput LeanForward(int)
{
    ScenarioInput in;
    in.leanLeft = true;
    return in;
}

ScenarioInput Throttle(int)
{
    ScenarioInput in;
    in.throttle = true;
    return in;
}

struct ScenarioCase {
    const char* name;
    const char* objects;  // appended to the room: the start and any objects
    ScenarioScript script;
    int steps;
    uint64_t golden;
    void (*check)(const Scenario& s);
};

float HeadY(const BikeBodies& c) { return c.frame->position.y + c.head->position.y; }

// Standing just above the floor: the wheels drop onto it and the bike stays upright.
void CheckResting(const Scenario& s)
{
    const BikeBodies& c = s.bike;
    EXPECT_GE(s.events.firstWheelContactStep, 0);
    EXPECT_LT(s.events.firstWheelContactStep, 20);
    EXPECT_EQ(s.events.firstHeadContactStep, -1);
    EXPECT_LT(std::fabs(c.frame->angle), 0.01f);
    EXPECT_NEAR(c.wheelLeft->position.y, 64 - 12, 0.5f);
    EXPECT_NEAR(c.wheelRight->position.y, 64 - 12, 0.5f);
    EXPECT_LT(std::fabs(c.wheelLeft->velocity.x), 0.01f);
    EXPECT_EQ(s.world.results.wheelOnGround, 1);
}

// Dropped from 200 units: it falls freely, lands on both wheels and comes to rest upright.
void CheckFall(const Scenario& s)
{
    const BikeBodies& c = s.bike;
    EXPECT_GT(s.events.firstWheelContactStep, 60);
    EXPECT_EQ(s.events.firstHeadContactStep, -1);
    EXPECT_NEAR(c.wheelLeft->position.y, 64 - 12, 0.5f);
    EXPECT_NEAR(c.wheelRight->position.y, 64 - 12, 0.5f);
    EXPECT_LT(std::fabs(c.frame->angle), 0.01f);
}

// Leaning forward tips the bike over its front wheel until the head reaches the floor.
void CheckLean(const Scenario& s)
{
    const BikeBodies& c = s.bike;
    EXPECT_GT(s.events.firstHeadContactStep, 20);
    EXPECT_LT(s.events.firstHeadContactStep, 60);
    EXPECT_LT(c.frame->angle, -1.5f);  // turned against the clock by more than a right angle
    EXPECT_GT(HeadY(c), 50.0f);
}

// Full throttle from rest: the bike drives to the left and its front wheel rises off the floor.
void CheckWheelie(const Scenario& s)
{
    const BikeBodies& c = s.bike;
    EXPECT_GT(s.events.frontWheelLiftStep, 10);
    EXPECT_EQ(s.events.firstHeadContactStep, -1);
    EXPECT_LT(c.wheelRight->velocity.x, -1.0f);
    EXPECT_GT(c.frame->angle, 0.3f);  // rearing up: turned with the clock
}

void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << c.name; }

const ScenarioCase CASES[] = {
    {"resting", "start 2 1.6\n", Idle, 200, 0x4bfcd822665c8b4full, CheckResting},
    {"fall", "start 2 -5\n", Idle, 200, 0x8e7fc2b6e1049793ull, CheckFall},
    {"lean", "start 2 1.6\n", LeanForward, 60, 0xc4435827f0fb81d7ull, CheckLean},
    {"wheelie", "start 25 1.6\n", Throttle, 50, 0xbd7e76dc940c4bd4ull, CheckWheelie},
};

struct Scenarios : ::testing::TestWithParam<ScenarioCase> {};

TEST_P(Scenarios, AreDeterministicAndLockedByTheirHash)
{
    const ScenarioCase& c = GetParam();
    const std::string level = RoomLevel(c.objects, 30, "Flat room");
    uint64_t first, second;
    {
        Scenario s(level);
        ASSERT_TRUE(s.loaded);
        first = s.Run(c.script, c.steps);
        c.check(s);

        s.Restart();  // a new bike after resetting the world, as a level restart does
        EXPECT_EQ(s.Run(c.script, c.steps), first) << "after a restart";
        c.check(s);

        s.ResetInPlace();  // the same bike returned to its start
        EXPECT_EQ(s.Run(c.script, c.steps), first) << "after a reset of the world";
    }
    {
        Scenario s(level);
        second = s.Run(c.script, c.steps);
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, c.golden) << c.name << std::hex << ": 0x" << first;
}

INSTANTIATE_TEST_SUITE_P(Bike, Scenarios, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<ScenarioCase>& info) { return std::string(info.param.name); });

// A bike thrown at a wall or the floor faster than a grid cell a step: the broad phase sweeps the
// cells of the whole step, so both wheel centres stay inside the room at every step.
TEST(FastBike, StaysInsideTheRoomAtEveryStep)
{
    // The inside of RoomLevel(..., 30) in world units, 32 to a file unit.
    const float left = -320, right = 960, top = -320, floor = 64;
    struct Case {
        const char* side;
        const char* start;
        float dx, dy;  // the direction of the throw
    } cases[] = {
        {"left wall", "start 2 1.6\n", -1, 0},
        {"right wall", "start 20 1.6\n", 1, 0},
        {"floor", "start 2 -5\n", 0, 1},
    };
    const std::string room = RoomLevel("", 30, "Flat room");
    for (const Case& c : cases) {
        for (float unitsPerStep : {20.0f, 35.0f, 50.0f}) {
            SCOPED_TRACE(std::string(c.side) + " at " + std::to_string(int(unitsPerStep)) + " units a step");
            Scenario s(room + c.start);
            ASSERT_TRUE(s.loaded);
            const float speed = unitsPerStep / PHYSICS_DT;
            for (RigidBody* b : {s.bike.frame, s.bike.wheelLeft, s.bike.wheelRight})
                b->velocity = Vec3{c.dx * speed, c.dy * speed, 0};
            float nearest = right - left;  // a wheel centre's least distance to the side it was thrown at
            for (int step = 0; step < 40; step++) {
                s.Step({});
                for (const RigidBody* w : {s.bike.wheelLeft, s.bike.wheelRight}) {
                    const Vec3& p = w->position;
                    ASSERT_TRUE(p.x > left && p.x < right && p.y > top && p.y < floor)
                        << "step " << step << ": a wheel at " << p.x << ", " << p.y;
                    nearest = std::min(nearest, c.dx < 0 ? p.x - left : c.dx > 0 ? right - p.x : floor - p.y);
                }
            }
            EXPECT_LT(nearest, 2 * WHEEL_RADIUS);  // it hit that side
        }
    }
}

TEST(ScenarioLevels, ALevelThatDoesNotCompileLoadsNothing)
{
    Scenario s("polygon\n  0 0\nend\n");
    EXPECT_FALSE(s.loaded);
}

} // namespace
