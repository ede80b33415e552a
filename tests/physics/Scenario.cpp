/*
 * Loads a level into a physics world and drives a bike through it step by step, returning a hash
 * of every moving body after each step. Loading compiles level text or takes bytes, builds the
 * scene, makes static bodies of its objects and polygons, and calls StartRun, which builds a bike
 * whose bodies, vertices and race flags live in the shared AppContext. Step turns the input into
 * drive, lean and brake flags, steps the world, then hashes. A file-level pointer lets the world's
 * plain-function listener reach the last loaded scenario to record first-contact steps.
 */
#include "Scenario.h"

#include "game/AppContext.h"
#include "game/LevelScene.h"
#include "game/physics/BodyForce.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/RigidBody.h"
#include "game/physics/Spring.h"
#include "tools/LevelText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float LEAN_STEP = 0.017453292f / 8.0f * 35.0f;
// At 25 ms a step, a lean is held for four steps (100 ms) and repeated every 24 steps (600 ms)
// while the input stays on.
constexpr float LEAN_HOLD_MS = 100;
constexpr float LEAN_REPEAT_MS = 600;
constexpr double LEAN_DAMPING = 0.3;
constexpr float RACE_MS_PER_STEP = 25;

// Set by Load, cleared by the destructor only if it still points here; Listener ignores any world
// but this scenario's.
Scenario* current = nullptr;

// Folds each byte in by xor then multiply, so the result depends on byte order; floats go in as
// bit patterns copied with memcpy, so 0 and -0 differ, and integers in host byte order.
struct Hasher {
    uint64_t h = 0xcbf29ce484222325ull;
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; i++) {
            h ^= b[i];
            h *= 0x100000001b3ull;
        }
    }
    void F(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Bytes(&bits, 4);
    }
    void V(const Vec3& v)
    {
        F(v.x);
        F(v.y);
        F(v.z);
    }
    void U(uint32_t u) { Bytes(&u, 4); }
};

// Whether a contact touches a ground polygon (not a level object).
bool IsGroundContact(const Contact* c) { return c->staticVertex->objectIndex < 0; }

// Only contacts with ground polygons count; object vertices carry objectIndex i ≥ 0 from
// BuildLevelBodies.
bool TouchesGround(const RigidBody* body)
{
    for (uint32_t i = 0; i < body->contactCount; i++)
        if (IsGroundContact(body->GetContact(i)))
            return true;
    return false;
}

} // namespace

// Text that does not compile skips Load, so loaded is never set and the error is discarded.
Scenario::Scenario(std::string_view levelText)
    : ctx(AppContext::Instance())
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (CompileLevelTextToBytes(levelText, &bytes, &error))
        Load(bytes.data(), uint32_t(bytes.size()));
}

Scenario::Scenario(const uint8_t* levelBytes, uint32_t size)
    : ctx(AppContext::Instance())
{
    Load(levelBytes, size);
}

// Each early return leaves loaded unset and no listener installed; loaded is set only once the
// bytes load, the scene rebuilds and the first run starts.
void Scenario::Load(const uint8_t* bytes, uint32_t size)
{
    ctx->ResetRace();
    world.scene = new LevelScene();
    if (!world.scene->LoadBytes(bytes, size))
        return;
    world.scene->scale = ctx->bikeScale * 24.0f;
    if (!world.scene->Rebuild(0))
        return;
    float x = 0, y = 0;
    world.scene->GetStartPosition(&x, &y);
    // The start point is moved 20 · bikeScale right and 25 · bikeScale towards -y, up, from the
    // level's start.
    ctx->startPosition.y = y - ctx->bikeScale * 25.0f;
    ctx->startPosition.x = x + ctx->bikeScale * 20.0f;
    BuildLevelBodies();
    world.stepListener = Listener;
    current = this;
    StartRun();
    loaded = true;
}

Scenario::~Scenario()
{
    if (current == this)
        current = nullptr;
    ctx->ClearBike();
}

// All objects share one static, non-solid body, each vertex a circle of radius 16 for the exit, 9
// for a killer and 13 otherwise, tagged with its object index. Each polygon but grass and empty
// ones becomes a static solid body, vertices linked to the first. Every level body gets a
// polygonIndex, which RemoveBike uses to keep it.
void Scenario::BuildLevelBodies()
{
    const LevelScene& scene = *world.scene;
    if (scene.objects.count != 0) {
        RigidBody* objects = new RigidBody(0, 0, 0, true, false, true);
        objects->polygonIndex = 0;
        for (uint32_t i = 0; i < scene.objects.count; i++) {
            const SceneObject& o = scene.objects[i];
            float radius = o.kind == OBJECT_EXIT ? 16.0f : o.kind == OBJECT_KILLER ? 9.0f : 13.0f;
            BodyVertex* v = new BodyVertex(Vec3{o.x, o.y, 0}, radius, 8, 0, 1);
            v->objectIndex = int32_t(i);
            objects->AddVertex(v, nullptr);
        }
        world.AddBody(objects);
    }
    for (uint32_t i = 0; i < scene.polygons.count; i++) {
        const ScenePolygon& p = scene.polygons[i];
        if (p.flags == POLYGON_GRASS || p.vertices.count == 0)
            continue;
        RigidBody* body = new RigidBody(0, 0, 0, true, true, true);
        body->polygonIndex = int32_t(i);
        BodyVertex* first = nullptr;
        for (uint32_t j = 0; j < p.vertices.count; j++) {
            BodyVertex* v = new BodyVertex(Vec3{p.vertices[j].x, p.vertices[j].y, 0}, 0, 8, 0, 1);
            v->polygonVertexIndex = int32_t(j);
            body->AddVertex(v, first);
            if (!first)
                first = v;
        }
        world.AddBody(body);
    }
    // The grid cell size is 12 · bikeScale, truncated to an integer.
    world.BuildGrid(uint32_t(ctx->bikeScale * 12.0f));
}

// Frame, left wheel and right wheel are added in that order, and the frame's vertices as head,
// anchor, centre and the two axles, which fixes the order StateHash reads them in.
void Scenario::BuildBike()
{
    const Vec3* g = ctx->bikeGeometry;
    const float s = ctx->bikeScale;
    const Vec3& start = ctx->startPosition;

    RigidBody* frame = new RigidBody(start.x, start.y, 0, false, false, true);
    ctx->frameBody = frame;
    ctx->axleVertexLeft = new BodyVertex(g[3], 0, 8 * 1.5f, 0, 1);
    ctx->axleVertexRight = new BodyVertex(g[4], 0, 8 * 1.5f, 0, 1);
    Vec3 centre;
    // The frame centre is half the sum of g[0], g[1], g[3] and g[4], lifted by 30 · bikeScale; the
    // anchor sits 7 · bikeScale below it and the head at g[2] from it, with mass 0.
    Vec3::Add(g[3], centre, g[0]);
    Vec3::Add(centre, centre, g[1]);
    Vec3::Add(centre, centre, g[4]);
    Vec3::Scaled(centre, centre, 0.5f);
    Vec3::Add(centre, centre, Vec3{0, -30 * s, 0});
    ctx->frameCentre = new BodyVertex(centre, 0, 8 * 1.4f, 0, 1);
    Vec3 anchor, head;
    Vec3::Add(centre, anchor, Vec3{0, 7 * s, 0});
    ctx->riderAnchor = new BodyVertex(anchor, 0, 8 * 1.4f, 0, 1);
    Vec3::Add(centre, head, g[2]);
    ctx->headVertex = new BodyVertex(head, 4, 8 * 0.0f, 0, 1);
    frame->AddVertex(ctx->headVertex, nullptr);
    frame->AddVertex(ctx->riderAnchor, nullptr);
    frame->AddVertex(ctx->frameCentre, nullptr);
    frame->AddVertex(ctx->axleVertexLeft, ctx->frameCentre);
    frame->AddVertex(ctx->axleVertexRight, ctx->frameCentre);
    world.AddBody(frame);

    // References let one loop fill the left and right fields of the context.
    struct Side {
        const Vec3& offset;
        const Vec3& axle;
        RigidBody*& body;
        BodyVertex*& vertex;
        BodyVertex* axleVertex;
        Spring*& spring;
    } sides[2] = {
        {g[0], g[3], ctx->wheelBodyLeft, ctx->wheelVertexLeft, ctx->axleVertexLeft, ctx->springLeft},
        {g[1], g[4], ctx->wheelBodyRight, ctx->wheelVertexRight, ctx->axleVertexRight, ctx->springRight},
    };
    for (Side& side : sides) {
        Vec3 at;
        // Each wheel starts at start + wheel offset + axle and hangs on a spring from its axle
        // vertex, added to the frame.
        Vec3::Add(start, at, side.offset);
        Vec3::Add(at, at, side.axle);
        side.body = new RigidBody(at.x, at.y, 0, false, true, true);
        side.vertex = new BodyVertex(Vec3{0, 0, 0}, WHEEL_RADIUS, 8, 1, 1);
        side.body->AddVertex(side.vertex, nullptr);
        side.spring = new Spring(side.axleVertex, side.vertex, SPRING_BOTH);
        frame->AddSpring(side.spring);
        world.AddBody(side.body);
    }
}

void Scenario::RemoveBike()
{
    // Bike bodies are those whose polygonIndex stays NO_POLYGON.
    for (uint32_t i = 0; i < world.bodyCount;) {
        RigidBody* body = world.GetBody(i);
        if (body->polygonIndex == NO_POLYGON)
            world.RemoveBody(body, true);  // the last body moves into slot i
        else
            i++;
    }
    ctx->ClearBike();
}

// lastLeanMs of -1 lets the first lean press act at once, since 0 - -1 is under 600.
void Scenario::StartRun()
{
    RemoveBike();
    ctx->ResetRaceState();
    world.Reset();
    BuildBike();
    world.SettleWheels();
    raceTimeMs = 0;
    lastLeanMs = -1;
    stepNumber = 0;
    events = ScenarioEvents();
}

void Scenario::Restart() { StartRun(); }

// Keeps the existing bike bodies and relies on world.Reset to put them back at their start.
void Scenario::ResetInPlace()
{
    ctx->ResetRaceState();
    world.Reset();
    world.SettleWheels();
    raceTimeMs = 0;
    lastLeanMs = -1;
    stepNumber = 0;
    events = ScenarioEvents();
}

uint64_t Scenario::Step(const ScenarioInput& in)
{
    RigidBody* frame = ctx->frameBody;
    RigidBody* left = ctx->wheelBodyLeft;
    RigidBody* right = ctx->wheelBodyRight;
    RigidBody* bike[3] = {frame, right, left};

    // Throttle on both wheels; the physics drives only the one driveDirection names.
    if (ctx->driveDirection) {
        left->driveLeft = right->driveLeft = in.throttle;
        frame->driveRight = left->driveRight = right->driveRight = 0;
    } else {
        left->driveRight = right->driveRight = in.throttle;
        frame->driveLeft = left->driveLeft = right->driveLeft = 0;
    }
    // Lean: four steps of spin, damped at 100 ms, again every 600 ms while held.
    if (raceTimeMs - lastLeanMs >= LEAN_HOLD_MS && (frame->leanLeft || frame->leanRight)) {
        // A press at 0 ms spins at 0, 25, 50 and 75 ms; at 100 ms the flags clear and the spin is
        // cut to 30%, and a held input sets them again at 600 ms. This check runs first, so the
        // flags it clears stay clear until the repeat time.
        frame->leanLeft = frame->leanRight = 0;
        frame->angularVelocity = float(frame->angularVelocity * LEAN_DAMPING);
    }
    if ((in.leanLeft || in.leanRight) && (raceTimeMs - lastLeanMs >= LEAN_REPEAT_MS || lastLeanMs == -1)) {
        lastLeanMs = raceTimeMs;
        frame->leanLeft = in.leanLeft;
        frame->leanRight = in.leanRight;
    }
    // Braking cancels the drive flags of each braked body; the frame gets no brake here.
    left->brake = right->brake = in.brake;
    for (RigidBody* b : bike) {
        b->driveLeft = b->driveLeft && !b->brake;
        b->driveRight = b->driveRight && !b->brake;
    }
    if (frame->leanRight)
        frame->angularVelocity = frame->angularVelocity + LEAN_STEP;
    if (frame->leanLeft)
        frame->angularVelocity = frame->angularVelocity - LEAN_STEP;
    // Cleared before the step so the hashed flag reflects only this step.
    ctx->wheelOnGround = 0;

    world.Step();
    raceTimeMs = raceTimeMs + RACE_MS_PER_STEP;
    stepNumber++;
    // The hash is taken after stepNumber moves on, while Listener saw the old number during
    // world.Step.
    return StateHash();
}

// Each step's hash is folded in as 8 bytes, so the result depends on every step in order; zero
// steps return the hasher's start value.
uint64_t Scenario::Run(ScenarioScript script, int steps)
{
    Hasher all;
    for (int i = 0; i < steps; i++) {
        uint64_t h = Step(script(i));
        all.Bytes(&h, sizeof h);
    }
    return all.h;
}

void Scenario::Listener(PhysicsWorld& world, float)
{
    Scenario* s = current;
    if (!s || &s->world != &world)
        return;
    const AppContext* ctx = s->ctx;
    bool leftDown = TouchesGround(ctx->wheelBodyLeft);
    bool rightDown = TouchesGround(ctx->wheelBodyRight);
    // Each event keeps the first step that sets it; the head contact is read from the frame body.
    if (s->events.firstWheelContactStep < 0 && (leftDown || rightDown))
        s->events.firstWheelContactStep = s->stepNumber;
    if (s->events.firstHeadContactStep < 0 && TouchesGround(ctx->frameBody))
        s->events.firstHeadContactStep = s->stepNumber;
    // Driving to the left, the left wheel is in front.
    if (s->events.frontWheelLiftStep < 0 && s->events.firstWheelContactStep >= 0 && rightDown && !leftDown &&
        ctx->wheelBodyLeft->position.y < ctx->wheelBodyRight->position.y - 6.0f)
        s->events.frontWheelLiftStep = s->stepNumber;
    // The view follows the midpoint of the two wheels.
    Vec3::Add(ctx->wheelBodyLeft->position, world.viewCentre, ctx->wheelBodyRight->position);
    Vec3::Divided(world.viewCentre, world.viewCentre, 2.0f);
}

uint64_t Scenario::StateHash() const
{
    Hasher h;
    // Static bodies are skipped; contacts are hashed by the indices of the static vertex and its
    // body, so the hash does not depend on where objects sit in memory.
    for (uint32_t i = 0; i < world.bodyCount; i++) {
        const RigidBody* b = world.GetBody(i);
        if (b->isStatic)
            continue;
        h.V(b->position);
        h.V(b->velocity);
        h.F(b->angularVelocity);
        h.F(b->angle);
        h.V(b->driveSum);
        h.V(b->jumpSum);
        h.U(b->touched);
        for (uint32_t v = 0; v < b->vertexCount; v++) {
            h.V(b->GetVertex(v)->position);
            h.V(b->GetVertex(v)->ownVelocity);
        }
        h.U(b->contactCount);
        for (uint32_t c = 0; c < b->contactCount; c++) {
            const Contact* contact = b->GetContact(c);
            h.U(contact->kind);
            h.V(contact->normal);
            h.V(contact->tangent);
            h.V(contact->point);
            h.F(contact->timeOfImpact);
            h.U(uint32_t(contact->staticVertex->index));
            h.U(uint32_t(contact->staticVertex->body->index));
        }
        for (uint32_t s = 0; s < b->springCount; s++) {
            const Spring* spring = b->GetSpring(s);
            h.V(spring->restOffset);
            h.V(spring->currentOffset);
            h.V(spring->previousOffset);
        }
        for (uint32_t f = 0; f < b->forceCount; f++)
            h.V(b->GetForce(f)->force);
    }
    h.U(ctx->wheelOnGround);
    h.U(ctx->suspensionHit);
    return h.h;
}
