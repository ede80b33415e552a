// The debug view draws the broad phase's cells, the ground, the springs and the bike.
#include "PhysicsFixtures.h"

#include "game/LevelGround.h"
#include "game/physics/BodyForce.h"
#include "game/physics/Contact.h"
#include "game/physics/Spring.h"
#include "graphics/Surface.h"

namespace {

using DebugDraw = PhysicsTest;

int CountPixels(const Surface& s, Color color)
{
    // Pixels are 16-bit, so the colour is compared in its RGB565 form.
    const uint16_t want = color.ToRGB565();
    int n = 0;
    // Every pixel of the Width by Height surface is counted.
    for (int32_t i = 0; i < s.Width() * s.Height(); i++)
        n += s.Pixels()[i] == want;
    return n;
}

TEST_F(DebugDraw, DrawsCellsGroundSpringsAndContacts)
{
    TestWorld world;
    world.AddBody(MakeGround({{100, 100}, {-100, 100}, {-100, 140}, {100, 140}}));
    world.level = new LevelGround();
    GroundOf(world)->bounds = SceneBounds{-100, 100, 0, 140};
    // Bounds of -100..100 by 0..140 give a grid of cells of 16 over the floor box.
    world.BuildGrid(16);

    RigidBody* frame = world.AddBody(new RigidBody(0, 60, 0, false, false, true));
    BodyVertex* axle = frame->AddVertex(new BodyVertex(Vec3{-20, 0, 0}, 0, 12, 0, 1), nullptr);
    BodyVertex* head = frame->AddVertex(new BodyVertex(Vec3{0, -20, 0}, 4, 0, 0, 1), nullptr);
    // The wheel's bottom reaches 89 + 12 = 101, 1 into the floor at y 100, so CollideAll gives it
    // a contact to draw.
    RigidBody* wheel = world.AddBody(MakeCircle(-30, 89, 12));
    frame->AddSpring(new Spring(axle, wheel->GetVertex(0), SPRING_BOTH));
    world.setup.frameBody = frame;
    world.setup.headVertex = head;
    world.viewCentre = Vec3{0, 100, 0};
    // A time step of 0.55 is passed for the sweep.
    world.CollideAll(0.55f);
    ASSERT_GT(wheel->contactCount, 0u);

    Surface surface;
    ASSERT_EQ(surface.Create(240, 240, false), 0);
    // The view is drawn around viewCentre onto the 240 by 240 surface.
    world.DebugDraw(surface, 0);
    EXPECT_GT(CountPixels(surface, Color(139, 0, 0)), 0);      // cells
    EXPECT_GT(CountPixels(surface, Color(0, 0, 255)), 0);      // ground and bike vertices
    EXPECT_GT(CountPixels(surface, Color(255, 255, 224)), 0);  // static vertices of contacts
    EXPECT_GT(CountPixels(surface, Color(255, 0, 0)), 0);      // the spring

    // Clearing the surface first makes the next count depend only on the contact's own drawing.
    surface.Clear();
    Contact::DebugDraw(*wheel->GetContact(0), surface, 120, 20);
    EXPECT_GT(CountPixels(surface, Color(255, 255, 0)), 0);
    surface.Clear();
    BodyForce::DebugDraw(*frame->GetForce(0), surface, 120, 20);  // gravity: a short line down
    // A larger downward force makes a line long enough to colour pixels.
    frame->GetForce(0)->force = Vec3{0, 30, 0};
    BodyForce::DebugDraw(*frame->GetForce(0), surface, 120, 20);
    EXPECT_GT(CountPixels(surface, Color(0, 255, 0)), 0);
}

TEST_F(DebugDraw, AVertexWithoutABodyDrawsNothing)
{
    Surface surface;
    ASSERT_EQ(surface.Create(16, 16, false), 0);
    // The vertex belongs to no body.
    BodyVertex loose(Vec3{8, 8, 0}, 4, 1, 0, 1);
    BodyVertex::DebugDraw(loose, surface, 0, 0, 0);
    // Every one of the 256 pixels stays black, so nothing was drawn.
    EXPECT_EQ(CountPixels(surface, Color(0, 0, 0)), 16 * 16);
}

} // namespace
