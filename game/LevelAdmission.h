#pragma once
// What a level may cost the game, judged from its file before anything of it is built: the
// scan conversion of its ground, the walk that enters its static vertices into the collision
// grid, and that grid's memory and crowding. A level over any of them is refused.
#include "game/LevelFile.h"
#include "game/LevelRefusal.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsConstants.h"
#include "graphics/Polygon.h"

#include <cstddef>
#include <cstdint>

// Most rows and span pairs the scan conversion of all of a level's polygons together may look
// at (SpanWorkOf): within what one polygon may have, so that no polygon of a built scene goes
// without spans, and small enough that a level within it builds in a fraction of a second. It
// is judged at the game's scale before the first build, which is at the menu's smaller one.
inline constexpr size_t SCENE_MAX_SPAN_WORK = POLYGON_MAX_SPANS / 2;
// Most collision grid cells the build may test while it enters the level's static vertices
// (GridLayout::EdgeCostOf, the cells along each edge): a level over it would take more than a
// second to start.
inline constexpr uint64_t SCENE_MAX_GRID_WORK = uint64_t(1) << 25;
// Most heap bytes the game's collision grid over a level may take (its table, blocks, used
// cells and their slots), so that the game stays within 256 MB with the level loaded.
inline constexpr uint64_t SCENE_MAX_GRID_BYTES = uint64_t(64) << 20;
// Most entries of static vertices in any BROAD_PHASE_WINDOW x BROAD_PHASE_WINDOW cells of that
// grid: what one physics step of a wheel or the head walks over and tests, so that riding
// stays well within real time.
inline constexpr uint32_t SCENE_MAX_STEP_ENTRIES = 2048;

// What judging a level found, in the order it judges: the spans, the walk and the entries it
// makes at least, the floor under the crowding, then the count of the grid. Each stage runs
// only when those before it passed.
struct LevelCost {
    // The first bound passed; None for a level that starts.
    LevelRefusal refusal = LevelRefusal::None;
    // The walk and the entries (GridLayout::EdgeCostOf) summed edge by edge, up to the edge at
    // which either passed its bound.
    GridLayout::EdgeCost work;
    // At most the most entries in any window, told from the long edges alone (NearbyFloor).
    uint32_t nearbyFloor = 0;
    // Whether the grid was counted, and whether that count stopped at a bound.
    bool counted = false;
    bool countStopped = false;
    // What the count found: the grid's heap bytes (up to where it stopped) and, when it did not
    // stop, the most entries in any window.
    uint64_t gridBytes = 0;
    uint32_t mostNearby = 0;
};

// Judges the loaded level at the game's scale, with every static vertex the level's bodies
// would have, against every bound above.
LevelCost CostOfLevel(const LevelFile& file);
// CostOfLevel(file).refusal.
LevelRefusal AdmitLevel(const LevelFile& file);
