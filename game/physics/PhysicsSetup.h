#pragma once
// What the engine is told about the level and the bike, and what its steps report back. The
// owner of a world fills the setup before it adds bodies or steps, and reads the results after.
#include "foundation/Vec3.h"
#include "game/physics/PhysicsConstants.h"

#include <cstdint>

class BodyVertex;
class RigidBody;

struct PhysicsSetup {
    // Acceleration every body gets as a permanent force when it is added.
    Vec3 gravity{0, 0, 0};
    // The bike's bodies: the frame collides only with its head; the wheels roll and are driven.
    RigidBody* frameBody = nullptr;
    RigidBody* wheelBodyLeft = nullptr;
    RigidBody* wheelBodyRight = nullptr;
    BodyVertex* headVertex = nullptr;
    // The head is placed from it every step; wheels are pushed out of the ground away from it.
    BodyVertex* riderAnchor = nullptr;
    // Scale of the bike (the head's distance from the rider anchor).
    float bikeScale = BIKE_SCALE;
    // 1: the right wheel is driven, 0: the left one.
    uint8_t driveDirection = 1;
};

struct PhysicsResults {
    // A wheel had a ground contact in the last step.
    uint8_t wheelOnGround = 0;
    // A spring's offset jumped by more than 4 units since it was last measured; stays set until
    // the owner clears it.
    uint8_t suspensionHit = 0;
};
