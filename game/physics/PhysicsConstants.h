#pragma once
// Constants shared by the physics engine's bodies, springs, contacts and world.
#include <cstdint>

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
// The level's scale for a bike scale, and the collision grid's cell size over it: half a
// level unit.
constexpr float LevelScaleFor(float bikeScale) { return bikeScale * 24.0f; }
constexpr uint32_t GridCellSizeFor(float bikeScale) { return uint32_t(bikeScale * 12.0f); }
// Strength of the default downward gravity.
constexpr float GRAVITY_STRENGTH = 450.0f;
// polygonIndex of every body that was not built from a level polygon.
constexpr int NO_POLYGON = -1;
