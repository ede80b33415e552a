// The world's body list and the fixed step.
#include "PhysicsFixtures.h"

#include "game/physics/BodyForce.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsConstants.h"
#include "game/LevelGround.h"
#include "tools/LevelText.h"

#include <string>
#include <vector>

namespace {

using World = PhysicsTest;

// Written by CountingListener and read after a step; contactsSeen is recounted from zero on each
// call, so it holds only the last step's total.
int listenerCalls = 0;
uint32_t contactsSeen = 0;

// Checks that the step hands the listener the fixed PHYSICS_DT, then sums contactCount over the
// bodies in slots 0 to bodyCount-1.
void CountingListener(PhysicsWorld& world, float dt)
{
    listenerCalls++;
    EXPECT_EQ(dt, PHYSICS_DT);
    contactsSeen = 0;
    for (uint32_t i = 0; i < world.bodyCount; i++)
        contactsSeen += world.GetBody(i)->contactCount;
}

// Removal moves the last body into the freed slot: removing a from slot 0 of three leaves c at
// index 0 and b at 1, with a count of 2, and GetBody past the count gives null.
TEST_F(World, BodiesKeepTheirSlotsAndTheLastFillsAHole)
{
    TestWorld world;
    RigidBody* a = world.AddBody(MakeCircle(0, 0, 12));
    RigidBody* b = world.AddBody(MakeCircle(0, 0, 12));
    RigidBody* c = world.AddBody(MakeCircle(0, 0, 12));
    EXPECT_EQ(a->world, &world);
    EXPECT_EQ(world.GetBody(3), nullptr);
    EXPECT_EQ(world.GetBody(1), b);
    world.RemoveBody(a, true);
    EXPECT_EQ(world.bodyCount, 2u);
    EXPECT_EQ(world.GetBody(0), c);
    EXPECT_EQ(c->index, 0);

    // A body whose slot holds another only loses its world.
    RigidBody stray(0, 0, 0, false, true, true);
    // stray claims slot 1, which holds b, so RemoveBody only clears stray's world and leaves the
    // list and the count as they were.
    stray.index = 1;
    stray.world = &world;
    world.RemoveBody(&stray, true);
    EXPECT_EQ(stray.world, nullptr);
    EXPECT_EQ(world.bodyCount, 2u);
    EXPECT_EQ(world.GetBody(1), b);
}

TEST_F(World, AStepReturnsTheFixedTimeStep)
{
    TestWorld world;
    // Compared exactly, so the returned step must be the float 0.55f itself.
    EXPECT_EQ(world.Step(), 0.55f);
}

TEST_F(World, OnlyStaticBodiesStayPutButTheListenerRuns)
{
    TestWorld world;
    // The ground body made from three vertices is static: two steps leave its position and
    // velocity at zero, yet the listener runs once per step and the gravity force given when it
    // was added stays on it.
    RigidBody* ground = world.AddBody(MakeGround({{10, 0}, {-10, 0}, {0, 10}}));
    world.stepListener = CountingListener;
    listenerCalls = 0;
    world.Step();
    world.Step();
    EXPECT_EQ(listenerCalls, 2);
    EXPECT_EQ(ground->position.y, 0);
    EXPECT_EQ(ground->velocity.y, 0);
    EXPECT_EQ(ground->forceCount, 1u);  // its gravity force stays, unused
}

TEST_F(World, TwoFreeStepsUnderDefaultGravity)
{
    TestWorld world;
    RigidBody* body = world.AddBody(MakeCircle(10, 20, 12));
    world.Step();
    // v1 is one step of gravity's force divided by a mass of 8, and the position then moves by the
    // new velocity times the step.
    float v1 = (body->GetForce(0)->force.y * PHYSICS_DT) * (1.0f / 8.0f);
    EXPECT_EQ(body->velocity.y, v1);
    EXPECT_EQ(body->position.y, 20 + v1 * PHYSICS_DT);
    world.Step();
    // Under a constant force the second step adds the same increment, so v2 is 2 × 0.12375 =
    // 0.2475, and x stays 10 because gravity acts only along y.
    float v2 = v1 + v1;
    EXPECT_FLOAT_EQ(body->velocity.y, 2 * 0.12375f);
    EXPECT_EQ(body->velocity.y, v2);
    EXPECT_EQ(body->position.y, (20 + v1 * PHYSICS_DT) + v2 * PHYSICS_DT);
    EXPECT_EQ(body->position.x, 10);
}

TEST_F(World, GravityFollowsTheContextAndTheMassAtTheTimeOfAdding)
{
    TestWorld world;
    // Gravity is read from setup when the body is added and scaled then by FORCE_SCALE and the
    // mass: mass 20 gives -450 × FORCE_SCALE × 20 in x.
    world.setup.gravity = Vec3{-450, 0, 0};
    RigidBody* heavy = world.AddBody(MakeCircle(0, 0, 12, true, 20));
    EXPECT_EQ(heavy->GetForce(0)->force.x, (-450.0f * FORCE_SCALE) * 20.0f);
    EXPECT_EQ(heavy->GetForce(0)->force.y, 0);
    RigidBody* empty = world.AddBody(new RigidBody(0, 0, 0, false, true, true));
    EXPECT_EQ(empty->GetForce(0)->force.x, 0);
    world.Step();
    EXPECT_EQ(empty->velocity.x, 0);  // no mass: forces never move it
}

TEST_F(World, OneStepForcesAreFreedAtTheEndOfTheStep)
{
    TestWorld world;
    RigidBody* body = world.AddBody(MakeCircle(0, 0, 12));
    // Making the body both wheels lets the step turn jumpSum into a one-step force, which has
    // acted on the velocity by the time the count is back to 0.
    world.setup.wheelBodyLeft = world.setup.wheelBodyRight = body;
    body->jumpSum = Vec3{0, -1, 0};
    world.Step();
    EXPECT_EQ(body->stepForceCount, 0u);
    EXPECT_LT(body->velocity.y, 0);  // the jump force acted in this step
}

// The listener sees the contacts that the pruning at the end of the step removes.
TEST_F(World, TheListenerRunsBeforePruning)
{
    TestWorld world;
    // The objects body holds one vertex 500 units from the wheel, so the contact made by hand
    // between them does not survive the step's pruning, yet the listener still counts it.
    RigidBody* objects = world.AddBody(new RigidBody(0, 0, 0, true, false, true));
    BodyVertex* far = objects->AddVertex(new BodyVertex(Vec3{500, 0, 0}, 13, 8, 0, 1), nullptr);
    RigidBody* wheel = world.AddBody(MakeCircle(0, 0, 12));
    Vec3 n{0, -1, 0};
    wheel->AddContact(new Contact(n, n, n, 0, wheel->GetVertex(0), far, 0, 1, CONTACT_VERTEX));
    world.stepListener = CountingListener;
    world.Step();
    EXPECT_EQ(contactsSeen, 1u);
    EXPECT_EQ(wheel->contactCount, 0u);
}

// A world owning a scene loaded from level text, with one static body per polygon.
PhysicsWorld* WorldWithLevel(const char* text)
{
    // A failed compile or load fails the test but a world is still returned; the caller owns it
    // along with the LevelGround attached to it.
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CompileLevelTextToBytes(text, &bytes, &error)) << error;
    PhysicsWorld* world = new PhysicsWorld();
    world->setup.gravity = Vec3{0, GRAVITY_STRENGTH, 0};  // as a new run starts, so that a step moves bodies
    world->level = new LevelGround();
    EXPECT_TRUE(GroundOf(*world)->LoadBytes(bytes.data(), uint32_t(bytes.size())));
    return world;
}

// Objects 0 and 1 are food, the second with its own gravity, and object 2 is the exit, so two food
// are counted at load.
constexpr const char* FOOD_LEVEL = R"(
polygon outer
  10 2
  -10 2
  -10 -10
end
food 1 1
food 2 1 gravity up
exit 3 1
)";

TEST_F(World, ResetRestoresTakenObjectsAndTheBodies)
{
    PhysicsWorld* world = WorldWithLevel(FOOD_LEVEL);
    RigidBody* body = world->AddBody(MakeCircle(5, 6, 12));
    LevelGround& scene = *GroundOf(*world);
    ASSERT_EQ(scene.foodRemaining, 2);
    // Taking object 1 lowers the food count to 1; Reset after a step restores the object's kind
    // and the count, and puts the body back at its start with no velocity.
    scene.SetObjectType(1, OBJECT_TAKEN);
    EXPECT_EQ(scene.foodRemaining, 1);
    world->Step();
    world->Reset();
    EXPECT_EQ(scene.objects[1].kind, OBJECT_FOOD);
    EXPECT_EQ(scene.objects[2].kind, OBJECT_EXIT);
    EXPECT_EQ(scene.foodRemaining, 2);
    EXPECT_EQ(body->position.y, 6);
    EXPECT_EQ(body->velocity.y, 0);
    PhysicsWorld::Delete(world, true);  // the scene goes with the world
}

TEST_F(World, PolygonVertexActivity)
{
    PhysicsWorld* world = WorldWithLevel(FOOD_LEVEL);
    // Tagging the body as polygon 0 ties its vertices to the level's outer polygon; a vertex on a
    // body with no polygon counts as active.
    RigidBody* ground = world->AddBody(MakeGround({{10, 2}, {-10, 2}, {-10, -10}}));
    ground->polygonIndex = 0;
    RigidBody* wheel = world->AddBody(MakeCircle(0, 0, 12));
    EXPECT_TRUE(world->IsPolygonVertexActive(wheel->index, 0));  // not a polygon vertex
    EXPECT_TRUE(world->IsPolygonVertexActive(ground->index, 2));  // flags are set by the rebuild
    EXPECT_FALSE(world->IsPolygonVertexActive(ground->index, 3));  // no such vertex
    EXPECT_FALSE(world->IsPolygonVertexActive(7, 0));  // no such body
    // 9 lies past the polygon's three vertices, so the check reports that vertex inactive.
    ground->GetVertex(1)->polygonVertexIndex = 9;  // past the polygon's vertices
    EXPECT_FALSE(world->IsPolygonVertexActive(ground->index, 1));
    delete world;
}

} // namespace
