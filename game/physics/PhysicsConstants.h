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
// How many cells each way about the cells a moving vertex sweeps in a step the broad phase
// looks: the window one step of a vertex moving less than a cell walks over is
// BROAD_PHASE_WINDOW cells square. Every grid cost bound is stated over that window.
constexpr uint32_t BROAD_PHASE_REACH = 1;
constexpr uint32_t BROAD_PHASE_WINDOW = 2 * BROAD_PHASE_REACH + 1;
// An edge that touches a wheel lies within a wheel's radius of its centre: the broad phase
// finds it only while its reach of cells is wider than that.
static_assert(GridCellSizeFor(BIKE_SCALE) * BROAD_PHASE_REACH > WHEEL_RADIUS,
              "the broad phase looks BROAD_PHASE_REACH cells each way: a grid cell times that reach must be wider "
              "than a wheel's radius, or a step misses the ground its wheels touch");
// Strength of the default downward gravity.
constexpr float GRAVITY_STRENGTH = 450.0f;
// polygonIndex of every body that was not built from a level polygon.
constexpr int NO_POLYGON = -1;
