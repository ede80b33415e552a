// The engine, the level it reads and the bike builder run without the application context: a
// whole ride never makes it. (The physics-only builds go further and do not link it at all.)
#include "tools/Scenario.h"
#include "PhysicsFixtures.h"

#include "game/AppContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ContextFree, ARideNeverMakesTheApplicationContext)
{
    ASSERT_EQ(AppContext::Find(), nullptr);
    {
        Scenario s(RoomLevel("start 2 1.6\nfood 6 1.5\nexit 20 1.5\n", 30, "Flat room"));
        ASSERT_TRUE(s.loaded);
        ScenarioInput in;
        in.throttle = true;
        for (int step = 0; step < 40; step++)
            s.Step(in);
        s.Restart();
        s.Step(in);
        TestWorld world;
        world.AddBody(MakeCircle(0, 0, 12));
        world.Step();
    }
    EXPECT_EQ(AppContext::Find(), nullptr);
}

} // namespace
