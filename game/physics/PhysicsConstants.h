#pragma once
// Constants shared by the physics engine's bodies, springs, contacts and world.

// Factor from accelerations to forces.
constexpr float FORCE_SCALE = 0.0005f;
// Extra factor of the spring force.
constexpr float SPRING_FORCE_FACTOR = 8.0f;
// The fixed time step of one physics step.
constexpr float PHYSICS_DT = 0.55f;
// Radius of the bike's wheels.
constexpr float WHEEL_RADIUS = 12.0f;
// Scale of the bike and of the level around it.
constexpr float BIKE_SCALE = 4.0f / 3.0f;
// Strength of the default downward gravity.
constexpr float GRAVITY_STRENGTH = 450.0f;
// polygonIndex of every body that was not built from a level polygon.
constexpr int NO_POLYGON = -1;
