#pragma once
// What a level may cost the game, judged from its file before anything of it is built: the
// scan conversion of its ground, the walk that enters its static vertices into the collision
// grid, and that grid's memory and crowding. A level over any of them is refused.
#include "game/LevelFile.h"
#include "game/physics/GridCost.h"
#include "graphics/Polygon.h"

#include <cmath>
#include <cstdint>
#include <memory>

using SceneVertex = PolygonVertex;

// Largest world coordinate magnitude a scene accepts: the collision grid, the minimap and the
// raster's 16-bit spans are all sized from it.
inline constexpr float SCENE_MAX_EXTENT = 32767.0f;
// Whether a world coordinate lies within SCENE_MAX_EXTENT.
inline bool WithinWorld(double v) { return std::fabs(v) <= double(SCENE_MAX_EXTENT); }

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
// Most entries of static vertices in any 3 x 3 cells of that grid: what one physics step of a
// wheel or the head walks over and tests, so that riding stays well within real time.
inline constexpr uint32_t SCENE_MAX_STEP_ENTRIES = 2048;

// Why a level cannot start.
enum class LevelRefusal : uint8_t {
    None,
    NotFound,
    Damaged,
    TooLarge,      // over LEVEL_MAX_FILE_BYTES
    OutsideWorld,  // a point beyond the scene's extent
    TooDeep,       // over SCENE_MAX_SPAN_WORK
    TooLong,       // over SCENE_MAX_GRID_WORK
    GridTooBig,    // over SCENE_MAX_GRID_BYTES
    TooCrowded,    // over SCENE_MAX_STEP_ENTRIES
    OutOfMemory,
};

// The reason in a few words, for the log of a level maker.
const char* RefusalText(LevelRefusal refusal);

struct SceneBounds {
    float minX = 0;
    float maxX = 0;
    float minY = 0;
    float maxY = 0;
};

// The bounds over every polygon's vertices, as at(polygon, index) gives them; false for a level
// without an extent.
template <class Polygons, class At>
bool BoundsOver(const Polygons& polygons, At at, SceneBounds* out)
{
    if (polygons.count == 0 || polygons[0].vertices.count == 0)
        return false;
    const SceneVertex first = at(polygons[0], 0);
    SceneBounds b{first.x, first.x, first.y, first.y};
    for (const auto& polygon : polygons)
        for (uint32_t j = 0; j < polygon.vertices.count; j++) {
            const SceneVertex v = at(polygon, j);
            b.minX = std::fmin(b.minX, v.x);
            b.maxX = std::fmax(b.maxX, v.x);
            b.minY = std::fmin(b.minY, v.y);
            b.maxY = std::fmax(b.maxY, v.y);
        }
    if (!(b.minX < b.maxX) || !(b.minY < b.maxY))
        return false;
    *out = b;
    return true;
}

// A file vertex at a scale: rounded to float first, then scaled in float, as every part of the
// game scales the ground.
inline SceneVertex ScaledVertex(const LevelVertex& v, float scale) { return SceneVertex{float(v.x) * scale, float(v.y) * scale}; }

// The world position of a file position scaled in double, as objects and pictures are; false
// beyond SCENE_MAX_EXTENT.
bool ScalePoint(float scale, double fileX, double fileY, float* x, float* y);

// What entering the level's static vertices into the game's grid costs, told edge by edge
// without walking: at most the cells the build tests, at least the entries it makes.
GridLayout::EdgeCost GridWorkOf(const LevelFile& file);
// Whether that walk passes SCENE_MAX_GRID_WORK, or the entries alone SCENE_MAX_GRID_BYTES.
bool WorkOver(const GridLayout::EdgeCost& work);

// The game's collision grid over the level counted before it is built (at the game's scale,
// with every static vertex the level's bodies would have); null, without a count, when
// WorkOver(GridWorkOf(file)). The count stops early (Over()) past the grid's bounds.
std::unique_ptr<GridCost> CountLevelGrid(const LevelFile& file);

// Whether the loaded level is within every bound above, and which one it passes first: the
// spans, the walk, then the grid's bytes and its crowding.
LevelRefusal AdmitLevel(const LevelFile& file);
