#pragma once
// What a level may cost the game, judged from its file before anything of it is built: the
// scan conversion of its ground, the walk that enters its static vertices into the collision
// grid, and that grid's memory and crowding. A level over any of them is refused.
#include "game/LevelFile.h"
#include "platform/Reason.h"
#include "game/LevelWorld.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsConstants.h"
#include "graphics/Polygon.h"

#include <cstddef>
#include <cstdint>
#include <string>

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

// What judging a level found: the first bound it passes, in the order it judges (the spans,
// the walk and the entries it makes at least, the floor under the crowding, then the count of
// the grid), and for a level too deep or too crowded where it passes most.
struct LevelAdmission {
    // None for a level that starts.
    Reason refusal = Reason::None;
    // For its maker, in file units: the rows that meet the most edges (too deep), or the window
    // of cells that holds the most entries (too crowded), and what to change there; else empty.
    std::string place;
};

// The refusal's reason (ReasonText) with its place after it, as its maker is told it.
std::string RefusalWithPlace(Reason refusal, const std::string& place);

// The game's collision grid over the loaded level, as a new scene at the game's scale lays it.
GridLayout GameGridOf(const LevelFile& file);
// Calls visit(p0, p1) for every static vertex at the game's scale as the level's bodies link
// them, until it returns false: each object alone; each vertex of a ground polygon with its
// edge to the next, the last one's back to the first from three on.
template <class Visit>
void VisitStaticVertices(const LevelFile& file, Visit visit);

// Judges the loaded level at the game's scale, with every static vertex the level's bodies
// would have, against every bound above.
LevelAdmission AdmitLevel(const LevelFile& file);

template <class Visit>
void VisitStaticVertices(const LevelFile& file, Visit visit)
{
    const float scale = LevelScaleFor(BIKE_SCALE);
    for (const LevelObject& object : file.objects) {
        float x, y;
        if (ScalePoint(scale, object.x, object.y, &x, &y) && !visit(SceneVertex{x, y}, SceneVertex{x, y}))
            return;
    }
    for (uint32_t i = 0; i < file.polygons.count; i++) {
        if (!IsGroundPolygon(file, i))
            continue;
        const LevelPolygon& polygon = file.polygons[i];
        const uint32_t n = polygon.vertices.count;
        for (uint32_t j = 0; j < n; j++) {
            const SceneVertex p0 = ScaledVertex(polygon.vertices[j], scale);
            const SceneVertex p1 = n >= 3 || j + 1 < n ? ScaledVertex(polygon.vertices[(j + 1) % n], scale) : p0;
            if (!visit(p0, p1))
                return;
        }
    }
}
