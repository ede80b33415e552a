/*
 * Builds a bike run on a level without the application, so that physics behaviour can be checked
 * and fingerprinted. Load compiles nothing itself: it takes level bytes, prepares the level scene,
 * adds the level bodies, records the bike's start and installs SeeStep as the world's step
 * listener, which records ScenarioEvents and keeps the view centred. Restart and ResetInPlace
 * share ResetRun and differ only in whether the bike bodies are rebuilt. Step feeds one input set
 * through the game's rider controls, advances the world once and returns StateHash, and Run folds
 * those per-step hashes into one value with the same byte hash.
 */
#include "tools/Scenario.h"

#include "game/LevelGround.h"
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

// A 64-bit FNV-1a style hash: each byte is xored in, then multiplied; floats are hashed by their
// bit pattern, so 0.0 and -0.0 hash differently and the result depends on host byte order.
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

// True as soon as any of the body's contacts is with a ground polygon; a body with no contacts
// gives false.
bool TouchesGround(const RigidBody* body)
{
    for (uint32_t i = 0; i < body->contactCount; i++)
        if (IsGroundContact(body->GetContact(i)))
            return true;
    return false;
}

} // namespace

Scenario::Scenario(std::string_view levelText)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // On a compile error the message is dropped and Load is skipped, so loaded stays false and no
    // bike is built.
    if (CompileLevelTextToBytes(levelText, &bytes, &error))
        Load(bytes.data(), uint32_t(bytes.size()));
}

Scenario::Scenario(const uint8_t* levelBytes, uint32_t size) { Load(levelBytes, size); }

void Scenario::Load(const uint8_t* bytes, uint32_t size)
{
    DefaultBikeGeometry(geometry, BIKE_SCALE);
    world.setup.gravity = Vec3{0, GRAVITY_STRENGTH, 0};
    world.level = new LevelGround();
    // Geometry and gravity are set before this check, but on failure no bodies, listener or bike
    // exist and loaded stays false.
    if (!GroundOf(world)->LoadBytes(bytes, size) || !PrepareLevelScene(world, BIKE_SCALE))
        return;
    // The start is taken before the level bodies are added.
    start = BikeStartPosition(world, BIKE_SCALE);
    AddLevelBodies(world, BIKE_SCALE);
    // The listener captures this, which is why Scenario cannot be copied.
    world.stepListener = [this](PhysicsWorld&, float) { SeeStep(); };
    Restart();
    loaded = true;
}

// As a new run clears the race state: the drive direction, gravity and the physics results.
void Scenario::ResetRun()
{
    world.setup.driveDirection = 1;
    world.setup.gravity = Vec3{0, GRAVITY_STRENGTH, 0};
    world.results = PhysicsResults();
    // The setup and results are cleared first, then the world itself is reset.
    world.Reset();
}

void Scenario::Restart()
{
    RemoveBodies(world, true);
    ResetRun();
    bike = AddBike(world, geometry, BIKE_SCALE, start);
    world.SettleWheels();
    raceTimeMs = 0;
    // Back to the header's initial values, so the first lean and jump of the new run are treated
    // like those of a fresh Scenario.
    lastLeanMs = lastJumpMs = -1;
    stepNumber = 0;
    events = ScenarioEvents();
}

void Scenario::ResetInPlace()
{
    // Unlike Restart the bike bodies are not removed, so the bike's pointers stay valid across
    // this reset.
    ResetRun();
    world.SettleWheels();
    raceTimeMs = 0;
    lastLeanMs = lastJumpMs = -1;
    stepNumber = 0;
    events = ScenarioEvents();
}

uint64_t Scenario::Step(const ScenarioInput& in)
{
    RiderControls controls;
    controls.throttle = in.throttle;
    controls.leanLeft = in.leanLeft;
    controls.leanRight = in.leanRight;
    controls.brake = in.brake;
    // The race time passed is the time before this step; the controls act on the step about to
    // run.
    ApplyRiderControls(*bike.frame, *bike.wheelLeft, *bike.wheelRight, world.setup.driveDirection, controls, raceTimeMs,
                       lastLeanMs, lastJumpMs);
    world.Step();
    raceTimeMs = raceTimeMs + RACE_MS_PER_STEP;
    // Counted only after world.Step, so a listener call during the step records the step's
    // zero-based index: the first step is step 0.
    stepNumber++;
    return StateHash();
}

uint64_t Scenario::Run(ScenarioScript script, int steps)
{
    Hasher all;
    for (int i = 0; i < steps; i++) {
        uint64_t h = Step(script(i));
        // Each step hash goes in as its 8 bytes, so the total depends on their order; with steps
        // of 0 or less the hash's starting value is returned.
        all.Bytes(&h, sizeof h);
    }
    return all.h;
}

void Scenario::SeeStep()
{
    bool leftDown = TouchesGround(bike.wheelLeft);
    bool rightDown = TouchesGround(bike.wheelRight);
    if (events.firstWheelContactStep < 0 && (leftDown || rightDown))
        events.firstWheelContactStep = stepNumber;
    if (events.firstHeadContactStep < 0 && TouchesGround(bike.frame))
        events.firstHeadContactStep = stepNumber;
    // Driving to the left, the left wheel is in front.
    if (events.frontWheelLiftStep < 0 && events.firstWheelContactStep >= 0 && rightDown && !leftDown &&
        bike.wheelLeft->position.y < bike.wheelRight->position.y - 6.0f)
        events.frontWheelLiftStep = stepNumber;
    // viewCentre becomes the sum of the wheel positions, then is halved to their midpoint.
    Vec3::Add(bike.wheelLeft->position, world.viewCentre, bike.wheelRight->position);
    Vec3::Divided(world.viewCentre, world.viewCentre, 2.0f);
}

uint64_t Scenario::StateHash() const
{
    Hasher h;
    // Bodies are taken in world order and static ones skipped, so only the moving state enters the
    // hash.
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
        // The count goes in before the contacts, so runs with different contact counts cannot
        // collide by concatenation.
        h.U(b->contactCount);
        for (uint32_t c = 0; c < b->contactCount; c++) {
            const Contact* contact = b->GetContact(c);
            h.U(contact->kind);
            h.V(contact->normal);
            h.V(contact->tangent);
            h.V(contact->point);
            h.F(contact->timeOfImpact);
            // Contacts are identified by vertex and body indices, not pointers, so the hash is
            // stable between processes.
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
    h.U(world.results.wheelOnGround);
    h.U(world.results.suspensionHit);
    return h.h;
}
