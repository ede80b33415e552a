#pragma once
// A level file in the world's units: how far the world reaches, how a file's points are scaled
// into it, the bounds over the ground, and which polygons become static ground.
#include "game/LevelFile.h"
#include "graphics/Polygon.h"

#include <cmath>
#include <cstdint>

using SceneVertex = PolygonVertex;

// Largest world coordinate magnitude a scene accepts: the collision grid, the minimap and the
// raster's 16-bit spans are all sized from it.
inline constexpr float SCENE_MAX_EXTENT = 32767.0f;
// Whether a world coordinate lies within SCENE_MAX_EXTENT.
inline bool WithinWorld(double v) { return std::fabs(v) <= double(SCENE_MAX_EXTENT); }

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

// Whether polygon number i with these flags is ground the bike meets: all but one flagged exactly
// POLYGON_GRASS, the outer polygon 0 whatever its flags.
inline bool IsGroundKind(uint32_t i, int32_t flags) { return i == 0 || flags != POLYGON_GRASS; }
// Whether the file's polygon becomes a static body of the ground: one of the ground's kind that
// has vertices.
bool IsGroundPolygon(const LevelFile& file, uint32_t polygon);
