#pragma once
// The bodies of a loaded level and of the bike, and the rider's controls of one step: the game
// session builds and steps its runs through these, and so does everything else that rides a
// level, so every run is assembled the same way.
#include "foundation/Vec3.h"
#include "game/physics/PhysicsConstants.h"

#include <cstdint>

class BodyVertex;
class PhysicsWorld;
class RigidBody;
class Spring;

// Race time of one physics step.
constexpr float RACE_MS_PER_STEP = 25;
// Rider input.
constexpr float LEAN_HOLD_MS = 100;
constexpr double LEAN_DAMPING = 0.3;
constexpr float LEAN_REPEAT_MS = 600;
constexpr float LEAN_STEP = 0.017453292f / 8.0f * 35.0f;
constexpr float JUMP_INTERVAL_MS = 1000;

// Every body, vertex and spring of a built bike.
struct BikeBodies {
    RigidBody* frame = nullptr;
    RigidBody* wheelLeft = nullptr;
    RigidBody* wheelRight = nullptr;
    BodyVertex* axleLeft = nullptr;
    BodyVertex* axleRight = nullptr;
    BodyVertex* frameCentre = nullptr;
    BodyVertex* riderAnchor = nullptr;
    BodyVertex* head = nullptr;
    BodyVertex* wheelVertexLeft = nullptr;
    BodyVertex* wheelVertexRight = nullptr;
    Spring* springLeft = nullptr;
    Spring* springRight = nullptr;
};

// The rider's controls in one step.
struct RiderControls {
    uint8_t throttle = 0;
    uint8_t jump = 0;
    uint8_t leanLeft = 0;
    uint8_t leanRight = 0;
    uint8_t brake = 0;
};

// The bike's layout at a scale: left and right wheel offsets, the head offset, the left and
// right axle points.
void DefaultBikeGeometry(Vec3 geometry[5], float scale);
// Scales and rebuilds the world's ground for the bike scale; false when it cannot be built.
bool PrepareLevelScene(PhysicsWorld& world, float bikeScale);
// Where the bike starts in the prepared scene.
Vec3 BikeStartPosition(const PhysicsWorld& world, float bikeScale);
// The static bodies of the prepared scene (one body of its objects, then one per solid polygon)
// and the collision grid over them; a world without a ground gets its grid alone.
void AddLevelBodies(PhysicsWorld& world, float bikeScale);
// Builds the bike at start (the frame, then the left and the right wheel with their springs)
// and names its bodies in the world's setup.
BikeBodies AddBike(PhysicsWorld& world, const Vec3 geometry[5], float scale, const Vec3& start);
// Removes every body that is part of the bike (bike) or of the level (!bike); the bike's names
// in the setup are cleared with it.
void RemoveBodies(PhysicsWorld& world, bool bike);
// Throttle, jump, lean and brake of one step at raceTimeMs into the bike's flags and the
// frame's spin; lastLeanMs and lastJumpMs (-1: never) carry the repeat timing between steps.
void ApplyRiderControls(RigidBody& frame, RigidBody& left, RigidBody& right, uint8_t driveDirection,
                        const RiderControls& controls, float raceTimeMs, float& lastLeanMs, float& lastJumpMs);
