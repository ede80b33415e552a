/*
 * Turns a loaded level and a bike layout into bodies of a PhysicsWorld, and steers the bike from
 * rider input. PrepareLevelScene sets the ground's scale and rebuilds it. AddLevelBodies then adds
 * one static body for all objects and one per ground polygon, and builds the collision grid after
 * them. AddBike adds the frame and two spring-linked wheels and records them in the world's setup.
 * RemoveBodies takes either set away again, and ApplyRiderControls sets the drive, jump, lean and
 * brake flags on the three bike bodies each step.
 */
#include "game/BikeBuilder.h"

#include "game/LevelGround.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"
#include "game/physics/Spring.h"

#include <memory>

namespace {

constexpr float LEVEL_VERTEX_MASS = 8;
constexpr float AXLE_MASS = 8 * 1.5f;
constexpr float CENTRE_MASS = 8 * 1.4f;
// The head vertex gets zero mass but keeps a radius of HEAD_RADIUS.
constexpr float HEAD_MASS = 8 * 0.0f;
constexpr float HEAD_RADIUS = 4;
constexpr float WHEEL_MASS = 8;

float ObjectRadius(int32_t kind)
{
    // Exits get radius 16, killers 9, and every other kind 13.
    return kind == OBJECT_EXIT ? 16.0f : kind == OBJECT_KILLER ? 9.0f : 13.0f;
}

// One wheel: its body at the axle point plus the wheel offset, its vertex, and the spring from
// the frame's axle point; the frame owns the spring.
void AddWheel(PhysicsWorld& world, RigidBody* frame, const Vec3& start, const Vec3& offset, const Vec3& axle,
              BodyVertex* axleVertex, RigidBody*& body, BodyVertex*& vertex, Spring*& spring)
{
    Vec3 at;
    // The wheel sits at start + offset + axle. At s = 1, start (100, 50), g[0] (-5, 5) and g[3]
    // (-15, 19) give (80, 74).
    Vec3::Add(start, at, offset);
    Vec3::Add(at, at, axle);
    body = new RigidBody(at.x, at.y, 0, false, true, true);
    vertex = new BodyVertex(Vec3{0, 0, 0}, WHEEL_RADIUS, WHEEL_MASS, 1, 1);
    body->AddVertex(vertex, nullptr);
    spring = new Spring(axleVertex, vertex, SPRING_BOTH);
    frame->AddSpring(spring);
    world.AddBody(body);
}

// Hands the body to the world; an allocation that fails on the way deletes it.
void AddOwnedBody(PhysicsWorld& world, std::unique_ptr<RigidBody> body)
{
    // AddBody runs while the unique_ptr still owns the body; only after it returns is ownership
    // given up.
    world.AddBody(body.get());
    body.release();
}

bool HasContact(const RigidBody& body) { return body.contactCount != 0; }

} // namespace

void DefaultBikeGeometry(Vec3 geometry[5], float s)
{
    // AddBike uses entries 0 and 1 as the wheel offsets, 2 as the head offset from the centre, and
    // 3 and 4 as the axle points, all scaled by s.
    geometry[0] = Vec3{s * -5.0f, s * 5.0f, 0};
    geometry[1] = Vec3{s * 5.0f, 0, 0};
    geometry[2] = Vec3{0, s * -7.0f, 0};
    geometry[3] = Vec3{s * -15.0f, s * 19.0f, 0};
    geometry[4] = Vec3{s * 15.0f, s * 24.0f, 0};
}

bool PrepareLevelScene(PhysicsWorld& world, float bikeScale)
{
    LevelGround* scene = GroundOf(world);
    if (!scene)
        return false;
    // The ground's scale must follow the bike scale before Rebuild, or the rebuilt scene would use
    // the old scale.
    scene->scale = LevelScaleFor(bikeScale);
    return scene->Rebuild(0);
}

Vec3 BikeStartPosition(const PhysicsWorld& world, float bikeScale)
{
    float x = 0, y = 0;
    if (const LevelGround* scene = GroundOf(world))
        scene->GetStartPosition(&x, &y);
    // At s = 1, a level start of (10, 100) puts the bike at (30, 75).
    return Vec3{x + bikeScale * 20.0f, y - bikeScale * 25.0f, 0};
}

void AddLevelBodies(PhysicsWorld& world, float bikeScale)
{
    const LevelGround* ground = GroundOf(world);
    if (!ground) {
        world.BuildGrid(GridCellSizeFor(bikeScale));
        return;
    }
    const LevelGround& scene = *ground;
    if (scene.levelFile.objects.count != 0) {
        // Every object vertex shares this one static body; each vertex's objectIndex ties it back
        // to its scene object.
        std::unique_ptr<RigidBody> objects(new RigidBody(0, 0, 0, true, false, true));
        objects->polygonIndex = 0;
        for (uint32_t i = 0; i < scene.objects.count; i++) {
            const SceneObject& object = scene.objects[i];
            BodyVertex* v = new BodyVertex(Vec3{object.x, object.y, 0}, ObjectRadius(object.kind), LEVEL_VERTEX_MASS, 0, 1);
            v->objectIndex = int32_t(i);
            objects->LinkVertex(v, nullptr);
        }
        objects->UpdateMassProperties();
        AddOwnedBody(world, std::move(objects));
    }
    // The loop is bounded by both the file's and the scene's polygon counts, so neither array is
    // read past its end.
    for (uint32_t i = 0; i < scene.levelFile.polygons.count && i < scene.polygons.count; i++) {
        const ScenePolygon& polygon = scene.polygons[i];
        if (!IsGroundPolygon(scene.levelFile, i))
            continue;
        std::unique_ptr<RigidBody> body(new RigidBody(0, 0, 0, true, true, true));
        body->polygonIndex = int32_t(i);
        BodyVertex* first = nullptr;
        for (uint32_t j = 0; j < polygon.vertices.count; j++) {
            const SceneVertex& p = polygon.vertices[j];
            BodyVertex* v = new BodyVertex(Vec3{p.x, p.y, 0}, 0, LEVEL_VERTEX_MASS, 0, 1);
            v->polygonVertexIndex = int32_t(j);
            // Each vertex is linked to the polygon's first vertex; the first one is linked to
            // null.
            body->LinkVertex(v, first);
            if (!first)
                first = v;
        }
        body->UpdateMassProperties();
        AddOwnedBody(world, std::move(body));
    }
    // The grid is built only after every level body is in the world. Without a ground, only the
    // grid is built.
    world.BuildGrid(GridCellSizeFor(bikeScale));
}

BikeBodies AddBike(PhysicsWorld& world, const Vec3 g[5], float s, const Vec3& start)
{
    BikeBodies bike;
    RigidBody* frame = bike.frame = new RigidBody(start.x, start.y, 0, false, false, true);
    bike.axleLeft = new BodyVertex(g[3], 0, AXLE_MASS, 0, 1);
    bike.axleRight = new BodyVertex(g[4], 0, AXLE_MASS, 0, 1);
    Vec3 centre;
    // The centre is half the sum of g[3], g[0], g[1] and g[4], moved -30*s in y. At s = 1 the sum
    // is (0, 48), half is (0, 24), and the centre is (0, -6). That puts the anchor at (0, 1) and
    // the head at (0, -13).
    Vec3::Add(g[3], centre, g[0]);
    Vec3::Add(centre, centre, g[1]);
    Vec3::Add(centre, centre, g[4]);
    Vec3::Scaled(centre, centre, 0.5f);
    Vec3::Add(centre, centre, Vec3{0, -30 * s, 0});
    bike.frameCentre = new BodyVertex(centre, 0, CENTRE_MASS, 0, 1);
    Vec3 anchor, head;
    Vec3::Add(centre, anchor, Vec3{0, 7 * s, 0});
    bike.riderAnchor = new BodyVertex(anchor, 0, CENTRE_MASS, 0, 1);
    Vec3::Add(centre, head, g[2]);
    bike.head = new BodyVertex(head, HEAD_RADIUS, HEAD_MASS, 0, 1);
    frame->AddVertex(bike.head, nullptr);
    frame->AddVertex(bike.riderAnchor, nullptr);
    frame->AddVertex(bike.frameCentre, nullptr);
    // The axles are linked to frameCentre, so frameCentre must already be on the frame.
    frame->AddVertex(bike.axleLeft, bike.frameCentre);
    frame->AddVertex(bike.axleRight, bike.frameCentre);
    // The frame's gravity force becomes its force 0, before the springs add theirs.
    world.AddBody(frame);
    AddWheel(world, frame, start, g[0], g[3], bike.axleLeft, bike.wheelLeft, bike.wheelVertexLeft, bike.springLeft);
    AddWheel(world, frame, start, g[1], g[4], bike.axleRight, bike.wheelRight, bike.wheelVertexRight,
             bike.springRight);

    PhysicsSetup& setup = world.setup;
    setup.frameBody = bike.frame;
    setup.wheelBodyLeft = bike.wheelLeft;
    setup.wheelBodyRight = bike.wheelRight;
    setup.headVertex = bike.head;
    setup.riderAnchor = bike.riderAnchor;
    return bike;
}

void RemoveBodies(PhysicsWorld& world, bool bike)
{
    for (uint32_t i = 0; i < world.bodyCount;) {
        RigidBody* body = world.GetBody(i);
        // With bike true, bodies without a polygon are removed; with false, every level body is
        // removed.
        if ((body->polygonIndex == NO_POLYGON) == bike)
            world.RemoveBody(body, true); // the last body moves into slot i
        else
            i++;
    }
    if (bike) {
        PhysicsSetup& setup = world.setup;
        // The setup pointers would dangle once the bike bodies are removed.
        setup.frameBody = setup.wheelBodyLeft = setup.wheelBodyRight = nullptr;
        setup.headVertex = setup.riderAnchor = nullptr;
    }
}

void ApplyRiderControls(RigidBody& frame, RigidBody& left, RigidBody& right, uint8_t driveDirection,
                        const RiderControls& in, float raceTime, float& lastLeanMs, float& lastJumpMs)
{
    // Throttle: the physics drives only the wheel driveDirection names.
    if (driveDirection) {
        // With a non-zero driveDirection, the throttle sets driveLeft on both wheels and clears
        // every driveRight; the other case is the mirror image.
        left.driveLeft = right.driveLeft = in.throttle;
        frame.driveRight = right.driveRight = left.driveRight = 0;
    } else {
        left.driveRight = right.driveRight = in.throttle;
        frame.driveLeft = right.driveLeft = left.driveLeft = 0;
    }

    // A jump flag lasts one step.
    if (raceTime - lastJumpMs > 0 && (frame.jump || left.jump || right.jump))
        left.jump = right.jump = frame.jump = 0;
    // A jump needs JUMP_INTERVAL_MS since the last one, or no jump yet (-1), and contact on any of
    // the three bodies. Only the wheels that touch get the flag.
    if (in.jump && (raceTime - lastJumpMs >= JUMP_INTERVAL_MS || lastJumpMs == -1) &&
        (HasContact(frame) || HasContact(right) || HasContact(left))) {
        lastJumpMs = raceTime;
        left.jump = HasContact(left);
        right.jump = HasContact(right);
    }

    // Lean: four steps of spin, damped after LEAN_HOLD_MS, again every LEAN_REPEAT_MS while held.
    if (raceTime - lastLeanMs >= LEAN_HOLD_MS && (frame.leanLeft || frame.leanRight)) {
        // Lean flags last LEAN_HOLD_MS; clearing them also damps the spin built up by LEAN_STEP.
        frame.leanLeft = frame.leanRight = 0;
        frame.angularVelocity = float(double(frame.angularVelocity) * LEAN_DAMPING);
    }
    if ((in.leanLeft || in.leanRight) && (raceTime - lastLeanMs >= LEAN_REPEAT_MS || lastLeanMs == -1)) {
        lastLeanMs = raceTime;
        frame.leanLeft = in.leanLeft;
        frame.leanRight = in.leanRight;
    }

    left.brake = right.brake = in.brake;
    // Braking runs after the throttle step, so a held brake cancels drive on all three bodies.
    for (RigidBody* body : {&frame, &right, &left}) {
        body->driveLeft = body->driveLeft && !body->brake;
        body->driveRight = body->driveRight && !body->brake;
    }

    // LEAN_STEP is added on every step while the flag is up, not only on the step that set it.
    if (frame.leanRight)
        frame.angularVelocity = frame.angularVelocity + LEAN_STEP;
    if (frame.leanLeft)
        frame.angularVelocity = frame.angularVelocity - LEAN_STEP;
}
