// Mass properties, drive, velocity, contact resolution, position and rotation.
#include "PhysicsFixtures.h"

#include "game/physics/BodyForce.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/Spring.h"

#include <cmath>

namespace {

using Bodies = PhysicsTest;

// Masses 1 at -2 and 2 at 4 give mass 3, centre (-2 + 8) / 3 = 2 and inertia 1·4² + 2·2² = 24, the
// squared distances taken from that centre; the body's place (5, 5) does not enter the centre.
TEST_F(Bodies, MassPropertiesFromTheVertices)
{
    RigidBody body(5, 5, 0, false, true, true);
    body.AddVertex(new BodyVertex(Vec3{-2, 0, 0}, 0, 1, 0, 1), nullptr);
    EXPECT_EQ(body.centreOfMass.x, -2);  // one vertex: the centre is the vertex, no inertia
    EXPECT_EQ(body.inertia, 0);
    body.AddVertex(new BodyVertex(Vec3{4, 0, 0}, 0, 2, 0, 1), nullptr);
    EXPECT_EQ(body.mass, 3);
    EXPECT_FLOAT_EQ(body.centreOfMass.x, 2);
    EXPECT_FLOAT_EQ(body.inertia, 16 * 1 + 4 * 2);
    body.ClearVertices(true);
    EXPECT_EQ(body.mass, 0);
    EXPECT_EQ(body.vertexCount, 0u);
}

TEST_F(Bodies, ForceSumsAndTorqueTakeTheForceFirst)
{
    RigidBody body(0, 0, 0, false, true, true);
    BodyVertex* v = body.AddVertex(new BodyVertex(Vec3{2, 0, 0}, 0, 1, 0, 1), nullptr);
    body.AddVertex(new BodyVertex(Vec3{-2, 0, 0}, 0, 1, 0, 1), nullptr);
    // The permanent force has no vertex, so SumForcesAt on v counts only the one-step force, while
    // SumForces counts both, 5 + 1.
    body.AddForce(new BodyForce(nullptr, Vec3{0, 5, 0}));
    body.AddStepForce(new BodyForce(v, Vec3{0, 1, 0}));
    Vec3 sum, at, torque;
    body.SumForces(sum);
    body.SumForcesAt(at, v);
    body.SumTorque(torque, body.centreOfMass);
    EXPECT_EQ(sum.y, 6);
    EXPECT_EQ(at.y, 1);
    // force x arm = (0, 1, 0) x (2, 0, 0) = (0, 0, -2): opposite to arm x force.
    EXPECT_EQ(torque.z, -2);
    // The two unit masses at ±2 give inertia 8, so a torque of size 2 adds 2/8 · dt of spin, with
    // the sign opposite to torque.z.
    body.IntegrateVelocity(PHYSICS_DT);
    EXPECT_GT(body.angularVelocity, 0);  // turns from +x towards +y
    EXPECT_FLOAT_EQ(body.angularVelocity, (2.0f / 8.0f) * PHYSICS_DT);
    body.ClearStepForces();
    EXPECT_EQ(body.stepForceCount, 0u);
}

TEST_F(Bodies, GravityOfOneStep)
{
    // AddBody gives the body gravity as force 0, with no vertex and scaled by mass: 450 ·
    // FORCE_SCALE · 8 = 1.8 makes FORCE_SCALE 0.0005.
    TestWorld world;
    RigidBody* body = world.AddBody(MakeCircle(0, 0, 12, true, 8));
    const Vec3& g = body->GetForce(0)->force;
    EXPECT_EQ(g.y, (450.0f * FORCE_SCALE) * 8.0f);
    EXPECT_FLOAT_EQ(g.y, 1.8f);
    EXPECT_EQ(body->GetForce(0)->vertex, nullptr);
    // Velocity grows by force · dt / mass; 1.8 · dt / 8 = 0.12375 makes PHYSICS_DT 0.55.
    body->IntegrateVelocity(PHYSICS_DT);
    EXPECT_EQ(body->velocity.y, (g.y * PHYSICS_DT) * (1.0f / 8.0f));
    EXPECT_FLOAT_EQ(body->velocity.y, 0.12375f);
    body->IntegrateVelocity(0);  // dt 0 changes nothing
    EXPECT_FLOAT_EQ(body->velocity.y, 0.12375f);
}

// The wheel's centre at y = 100 with radius 12 just meets the floor at y = 112; gravity is +y, so
// the normal (0, -1) points up. Only the wheel is joined, so IntegratePosition reports it to
// roles.results.
struct WheelOnFloor : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        floor = MakeGround({{100, 112}, {-100, 112}});
        wheel = MakeCircle(0, 100, 12);
        roles.setup.wheelBodyLeft = Join(wheel);
        contact = wheel->AddContact(new Contact(Vec3{0, -1, 0}, Vec3{-1, 0, 0}, Vec3{0, 112, 0}, 0, wheel->GetVertex(0),
                                                floor->GetVertex(0), 0, 1, CONTACT_EDGE));
    }
    void TearDown() override
    {
        delete wheel;
        delete floor;
        PhysicsTest::TearDown();
    }
    RigidBody* floor = nullptr;
    RigidBody* wheel = nullptr;
    Contact* contact = nullptr;
};

// One step of gravity from rest into a floor contact: the normal component is left at -1e-7.
TEST_F(WheelOnFloor, ResolveLeavesTheEpsilonAndCountsTheContact)
{
    // e = -0.12375 is below -1e-7, so k = e + 1e-7 and v.y + k leaves 1e-7, a normal part of
    // exactly -1e-7 that the strict test of the next pass does not catch, so that pass changes
    // nothing.
    wheel->velocity = Vec3{0, 0.12375f, 0};
    wheel->ResolveContacts();
    EXPECT_EQ(wheel->velocity.x, 0);
    EXPECT_NEAR(wheel->velocity.y, 1e-7f, 1e-8f);
    EXPECT_EQ(wheel->velocity.y, 0.12375f - -1.0f * ((-0.12375f - 0.0f) - -1e-7f));
    EXPECT_EQ(wheel->touched, 1);
    EXPECT_EQ(wheel->contactNormalSum.y, -1);  // one pass changed it, the next none

    // IntegratePosition reads the gathered normal sum to report the wheel on the ground, then
    // clears it.
    wheel->IntegratePosition(PHYSICS_DT);
    EXPECT_EQ(roles.results.wheelOnGround, 1);
    EXPECT_EQ(wheel->contactNormalSum.y, 0);
}

TEST_F(WheelOnFloor, BrakeDampsTheVelocityAndStopsTheWheel)
{
    // Braking scales the resolved velocity by 0.4, 2 to 0.8 and 1e-7 to 0.4e-7, and integrating
    // the position then zeroes the wheel's spin.
    wheel->velocity = Vec3{2, 0.12375f, 0};
    wheel->brake = 1;
    wheel->angularVelocity = 0.3f;
    wheel->ResolveContacts();
    EXPECT_FLOAT_EQ(wheel->velocity.x, 0.8f);
    EXPECT_NEAR(wheel->velocity.y, 0.4e-7f, 1e-8f);
    wheel->IntegratePosition(PHYSICS_DT);
    EXPECT_EQ(wheel->angularVelocity, 0);
}

TEST_F(WheelOnFloor, RollingOnTheFloorTurnsAtVelocityOverRadius)
{
    // Only the normal part goes, so x keeps 3; the spin becomes 3 / 12 = 0.25 for rolling, times a
    // damping of 0.999.
    wheel->velocity = Vec3{3, 0.1f, 0};
    wheel->ResolveContacts();
    wheel->IntegratePosition(PHYSICS_DT);
    EXPECT_FLOAT_EQ(wheel->angularVelocity, (3.0f / 12.0f) * 0.999f);
    EXPECT_FLOAT_EQ(wheel->position.x, 3 * PHYSICS_DT);
}

TEST_F(WheelOnFloor, ContactsWithTheObjectsBodyNeverChangeAVelocity)
{
    // A non-solid body, as the level's objects are built, leaves the contact listed but resolves
    // nothing: no velocity change, touch or jump direction.
    floor->solid = 0;
    wheel->velocity = Vec3{0, 5, 0};
    wheel->jump = 1;
    wheel->ResolveContacts();
    EXPECT_EQ(wheel->velocity.y, 5);
    EXPECT_EQ(wheel->touched, 0);
    EXPECT_EQ(wheel->jumpSum.y, 0);
}

TEST_F(WheelOnFloor, ContactsGatherDriveAndJumpDirections)
{
    // Driving left takes the normal crossed with (0, 0, 1): (0, -1, 0) × (0, 0, 1) = (-1, 0, 0);
    // driving right takes the opposite, and the jump direction is the normal itself.
    wheel->velocity = Vec3{0, 0.12375f, 0};  // one pass
    wheel->driveLeft = 1;
    wheel->jump = 1;
    wheel->ResolveContacts();
    EXPECT_EQ(wheel->driveSum.x, -1);  // normal x (0, 0, 1) on flat ground: -x
    EXPECT_EQ(wheel->jumpSum.y, -1);

    wheel->driveLeft = 0;
    wheel->driveRight = 1;
    // The sum is cleared and the velocity restored by hand so the second call is checked on its
    // own.
    wheel->driveSum = Vec3{0, 0, 0};
    wheel->velocity = Vec3{0, 0.12375f, 0};
    wheel->ResolveContacts();
    EXPECT_EQ(wheel->driveSum.x, 1);
}

// Passes 0 to 2 use no bias, later passes (float)(i * 0.0001), at most 11 passes: a narrow
// wedge keeps pushing the velocity from one side to the other.
TEST_F(WheelOnFloor, BiasOfTheLaterPasses)
{
    wheel->ClearContacts(true);
    // Two walls of a narrow wedge under the wheel, each tangent the normal turned a quarter.
    const Vec3 normals[2] = {{0.95f, -0.3f, 0}, {-0.95f, -0.3f, 0}};
    for (const Vec3& n : normals)
        wheel->AddContact(new Contact(n, Vec3{n.y, -n.x, 0}, Vec3{0, 112, 0}, 0, wheel->GetVertex(0),
                                      floor->GetVertex(0), 0, 1, CONTACT_EDGE));
    wheel->velocity = Vec3{0.2f, 1, 0};
    wheel->ResolveContacts();

    // A plain reference of the passes over the stored (normalised) normals.
    float vx = 0.2f, vy = 1, bias = 0;
    int passes = 0;
    for (int pass = 0;; pass++) {
        // Computed in double then cast, as the check of float(3 * 0.0001) below pins; it is set
        // before the limit test, so pass 11 never runs.
        if (pass > 2)
            bias = float(pass * 0.0001);
        if (pass > 10)
            break;
        passes++;
        bool changed = false;
        for (uint32_t i = 0; i < 2; i++) {
            const Vec3& n = wheel->GetContact(i)->normal;
            // Summed in a fixed order, z then y then x, so the reference's rounding can match with
            // EXPECT_EQ.
            float e = (0.0f * n.z + vy * n.y) + vx * n.x;
            if (e < -1e-7f) {
                float k = (e - bias) - -1e-7f;
                vx = vx - n.x * k;
                vy = vy - n.y * k;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    // More than three passes proves a biased pass ran.
    EXPECT_GT(passes, 3);
    EXPECT_EQ(float(3 * 0.0001), 0.0003f);
    EXPECT_EQ(wheel->velocity.x, vx);
    EXPECT_EQ(wheel->velocity.y, vy);
}

// Two free wheels known to the context, the right one driven.
struct TwoWheels : PhysicsTest {
    // With no contacts ApplyDrive only spins, and driveDirection 1 makes the right wheel the
    // driven one.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        roles.setup.wheelBodyLeft = left = Join(MakeCircle(0, 0, 12));
        roles.setup.wheelBodyRight = right = Join(MakeCircle(50, 0, 12));
        roles.setup.driveDirection = 1;
    }
    void TearDown() override
    {
        delete left;
        delete right;
        PhysicsTest::TearDown();
    }
    RigidBody* left = nullptr;
    RigidBody* right = nullptr;
};

TEST_F(TwoWheels, TheDrivenWheelSpinsUpInTheAir)
{
    // Each ApplyDrive call, on either wheel, lowers the driven wheel's spin by 0.05 while it is
    // above -0.5 as the reference models it, so it stops within one 0.05 past the limit; the
    // undriven wheel is never spun.
    left->driveLeft = right->driveLeft = 1;
    float expected = 0;
    for (int step = 0; step < 8; step++) {
        left->ApplyDrive();
        right->ApplyDrive();
        for (int i = 0; i < 2; i++)
            if (double(expected) > -0.5)
                expected = expected - 0.05f;
        EXPECT_EQ(right->angularVelocity, expected) << step;
    }
    EXPECT_LE(right->angularVelocity, -0.5f);
    EXPECT_EQ(left->angularVelocity, 0);

    // With driveDirection 0 the left wheel is driven and spun up the other way.
    roles.setup.driveDirection = 0;
    right->driveLeft = 0;
    right->driveRight = left->driveRight = 1;
    for (int step = 0; step < 8; step++) {
        left->ApplyDrive();
        right->ApplyDrive();
    }
    EXPECT_GE(left->angularVelocity, 0.5f);
    EXPECT_LT(left->angularVelocity, 0.5f + 0.05f + 1e-6f);
}

TEST_F(TwoWheels, GatheredSumsBecomeOneStepForces)
{
    // With a drive sum the driven wheel gets one-step forces instead of spin, normalised drive ·
    // FORCE_SCALE · 4500 · mass and jump · FORCE_SCALE · 20000 · mass, and its driveSum is
    // cleared; -1 · 0.0005 · 4500 · 8 = -18.
    right->driveLeft = left->driveLeft = 1;
    right->driveSum = Vec3{-3, 0, 0};
    left->driveSum = Vec3{-2, 0, 0};
    right->jumpSum = Vec3{0, -2, 0};
    right->ApplyDrive();
    left->ApplyDrive();
    ASSERT_EQ(right->stepForceCount, 2u);
    Vec3 drive{-3, 0, 0}, up{0, -2, 0};
    Vec3::Normalize(drive);
    Vec3::Normalize(up);
    EXPECT_EQ(right->GetStepForce(0)->force.x, ((drive.x * FORCE_SCALE) * 4500.0f) * 8.0f);
    EXPECT_EQ(right->GetStepForce(1)->force.y, ((up.y * FORCE_SCALE) * 20000.0f) * 8.0f);
    EXPECT_NEAR(right->GetStepForce(0)->force.x, -18.0f, 18 * 0.006f);
    EXPECT_EQ(right->driveSum.x, 0);
    EXPECT_EQ(left->stepForceCount, 0u);  // not the driven wheel: its sum keeps growing
    EXPECT_EQ(left->driveSum.x, -2);
    EXPECT_EQ(right->angularVelocity, 0);  // a wheel with a drive sum is not spun up
}

TEST_F(Bodies, RotateUsesTwoNeighbouringDegreeConstants)
{
    // The angle grows by degrees · 0.0174532942 but vertices turn by the double sine and cosine of
    // degrees · 0.0174532924; each check pins its own factor, and B stays opposite A through the
    // centre at the origin.
    RigidBody body(0, 0, 0, false, true, true);
    BodyVertex* a = body.AddVertex(new BodyVertex(Vec3{10, 0, 0}, 0, 1, 0, 1), nullptr);
    BodyVertex* b = body.AddVertex(new BodyVertex(Vec3{-10, 0, 0}, 0, 1, 0, 1), nullptr);
    for (float degrees : {90.0f, 30.0f, -7.5f}) {
        Vec3 before = a->position;
        float angle = body.angle;
        body.Rotate(degrees);
        EXPECT_EQ(body.angle, angle + degrees * 0.0174532942f);
        float r = degrees * 0.0174532924f;
        float s = float(std::sin(double(r))), c = float(std::cos(double(r)));
        EXPECT_EQ(a->position.x, before.x * c - before.y * s) << degrees;
        EXPECT_EQ(a->position.y, before.y * c + before.x * s) << degrees;
    }
    EXPECT_NE(0.0174532942f, 0.0174532924f);
    EXPECT_FLOAT_EQ(b->position.x, -a->position.x);
}

TEST_F(Bodies, RotateTurnsSpringOffsetsAndTheBodyAtTheOtherEnd)
{
    RigidBody frame(0, 0, 0, false, false, true);
    BodyVertex* axle = frame.AddVertex(new BodyVertex(Vec3{10, 0, 0}, 0, 1, 0, 1), nullptr);
    frame.AddVertex(new BodyVertex(Vec3{-10, 0, 0}, 0, 1, 0, 1), nullptr);
    RigidBody* wheel = MakeCircle(10, 10, 12);
    Spring* spring = frame.AddSpring(new Spring(axle, wheel->GetVertex(0), SPRING_BOTH));
    // The spring's restOffset (0, -10) turns to (10, 0) while initialOffset keeps its first value;
    // the wheel takes the frame's angle but its one vertex, at its own origin, stays.
    frame.Rotate(90);
    EXPECT_FLOAT_EQ(spring->restOffset.x, 10);  // (0, -10) turned by a quarter
    EXPECT_NEAR(spring->restOffset.y, 0, 1e-5);
    EXPECT_EQ(spring->initialOffset.y, -10);
    EXPECT_EQ(wheel->angle, frame.angle);  // the wheel's one vertex does not move
    EXPECT_EQ(wheel->GetVertex(0)->position.x, 0);
    delete wheel;
}

TEST_F(Bodies, HeadIsPlacedFromTheRiderAnchorEveryStep)
{
    // Level wheels at y = 30 give the axis (1, 0) and its perpendicular (0, 1); the head goes 16 ·
    // bikeScale from the anchor towards -y, which is up. With mass 0 the head leaves the centre to
    // the other vertices.
    RigidBody* left = MakeCircle(0, 30, 12);
    RigidBody* right = MakeCircle(40, 30, 12);
    RigidBody frame(20, 0, 0, false, false, true);
    BodyVertex* head = frame.AddVertex(new BodyVertex(Vec3{0, -17, 0}, 4, 0, 0, 1), nullptr);
    BodyVertex* anchor = frame.AddVertex(new BodyVertex(Vec3{0, 1, 0}, 0, 11.2f, 0, 1), nullptr);
    frame.AddVertex(new BodyVertex(Vec3{0, -8, 0}, 0, 11.2f, 0, 1), nullptr);
    roles.setup.wheelBodyLeft = left;
    roles.setup.wheelBodyRight = right;
    roles.setup.frameBody = Join(&frame);
    roles.setup.headVertex = head;
    roles.setup.riderAnchor = anchor;
    frame.angularVelocity = 0.01f;
    frame.IntegratePosition(PHYSICS_DT);
    // Wheels level: p is about (0, 1) * 16 * scale, the head above the anchor.
    Vec3 a{40, 0, 0};
    Vec3::Normalize(a);
    Vec3 p{-a.y, a.x, 0};
    Vec3::Normalize(p);
    Vec3::Scaled(p, p, roles.setup.bikeScale * 16.0f);
    EXPECT_EQ(head->position.x, anchor->position.x - p.x);
    EXPECT_EQ(head->position.y, anchor->position.y - p.y);
    EXPECT_NEAR(head->position.y, anchor->position.y - roles.setup.bikeScale * 16.0f, 0.2f);
    // Integrating damps the spin by 0.99 and gives the head the turning frame's velocity at its
    // place, ω × (head - centre).
    EXPECT_FLOAT_EQ(frame.angularVelocity, 0.01f * 0.99f);
    Vec3 arm, expected;
    Vec3::Sub(head->position, arm, frame.centreOfMass);
    Vec3::Cross(expected, Vec3{0, 0, frame.angularVelocity}, arm);
    EXPECT_EQ(head->ownVelocity.x, expected.x);
    EXPECT_EQ(head->ownVelocity.y, expected.y);
    delete left;
    delete right;
}

TEST_F(Bodies, ResetReturnsToTheStartButKeepsPermanentForces)
{
    // Reset returns the body to where it was built, (5, 6), vertices to their first offsets and
    // the centre recomputed; controls, sums and one-step forces go, but the permanent force stays
    // with its changed value.
    TestWorld world;
    RigidBody* body = world.AddBody(MakeCircle(5, 6, 12));
    body->velocity = Vec3{1, 2, 0};
    body->angularVelocity = 3;
    body->angle = 4;
    body->position = Vec3{50, 60, 0};
    body->jump = body->brake = body->driveLeft = 1;
    body->driveSum = Vec3{1, 0, 0};
    body->GetVertex(0)->position = Vec3{1, 1, 0};
    body->GetForce(0)->force.y = 99;
    body->AddStepForce(new BodyForce(nullptr, Vec3{1, 1, 1}));
    body->Reset();
    EXPECT_EQ(body->position.x, 5);
    EXPECT_EQ(body->position.y, 6);
    EXPECT_EQ(body->velocity.y, 0);
    EXPECT_EQ(body->angle, 0);
    EXPECT_EQ(body->jump + body->brake + body->driveLeft, 0);
    EXPECT_EQ(body->driveSum.x, 0);
    EXPECT_EQ(body->GetVertex(0)->position.x, 0);
    EXPECT_EQ(body->centreOfMass.x, 0);
    EXPECT_EQ(body->stepForceCount, 0u);
    EXPECT_EQ(body->GetForce(0)->force.y, 99);
}

TEST_F(Bodies, ResetMotionKeepsVerticesAndSprings)
{
    // ResetMotion clears motion, touch count and torque but leaves vertex offsets as they are,
    // here 7.
    RigidBody body(1, 2, 0, false, true, true);
    BodyVertex* v = body.AddVertex(new BodyVertex(Vec3{0, 0, 0}, 12, 8, 1, 1), nullptr);
    v->position.x = 7;
    body.velocity.x = 3;
    body.touched = 1;
    body.torque.z = 5;
    body.position.x = 40;
    body.ResetMotion();
    EXPECT_EQ(v->position.x, 7);
    EXPECT_EQ(body.position.x, 1);
    EXPECT_EQ(body.velocity.x, 0);
    EXPECT_EQ(body.touched, 0);
    EXPECT_EQ(body.torque.z, 0);
}

// A one-step force pushing into a contact keeps its normal part at zero in every pass, so it
// is still "changed" after 10 passes and dropped; one pushing away stays.
TEST_F(WheelOnFloor, ConstrainStepForces)
{
    // Against the normal (0, -1), away has a normal part of 2 and is kept; into has -2 and loses x
    // as well, so it is removed whole.
    BodyForce* away = new BodyForce(nullptr, Vec3{1, -2, 0});
    BodyForce* into = new BodyForce(nullptr, Vec3{1, 2, 0});
    wheel->AddStepForce(away);
    wheel->AddStepForce(into);
    wheel->ConstrainStepForces();
    EXPECT_EQ(away->force.x, 1);
    EXPECT_EQ(away->force.y, -2);
    EXPECT_EQ(into->force.x, 0);
    EXPECT_EQ(into->force.y, 0);
}

} // namespace
