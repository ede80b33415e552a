#include "game/LevelAdmission.h"

#include "foundation/Saturate.h"
#include "game/LevelWorld.h"
#include "game/physics/GridCost.h"

#include <vector>

namespace {

// The game's grid over the level: over its bounds at the game's scale, one cell at the origin
// without an extent, as over a new scene's bounds.
GridLayout GameGridOf(const LevelFile& file)
{
    const float scale = LevelScaleFor(BIKE_SCALE);
    SceneBounds b;
    BoundsOver(file.polygons, [scale](const LevelPolygon& p, uint32_t j) { return ScaledVertex(p.vertices[j], scale); }, &b);
    return GridLayout(SaturateToInt32(double(GridCellSizeFor(BIKE_SCALE))), SaturateToInt32(b.minX),
                      SaturateToInt32(b.maxX), SaturateToInt32(b.minY), SaturateToInt32(b.maxY));
}

// Calls visit(p0, p1) for every static vertex at the game's scale as the level's bodies link
// them, until it returns false: each object alone; each vertex of a ground polygon with its
// edge to the next, the last one's back to the first from three on.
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

// Whether the level's polygons scan-convert within SCENE_MAX_SPAN_WORK at the game's scale: a
// level the game would refuse is refused before its first build at the menu's smaller scale,
// which may cost far more than the refusal.
bool SpansFitAtGameScale(const LevelFile& file)
{
    const float scale = LevelScaleFor(BIKE_SCALE);
    std::vector<SceneVertex> scaled;
    size_t work = 0;
    for (const LevelPolygon& polygon : file.polygons) {
        const uint32_t n = polygon.vertices.count;
        scaled.resize(n);
        for (uint32_t j = 0; j < n; j++)
            scaled[j] = ScaledVertex(polygon.vertices[j], scale);
        work += SpanWorkOf(scaled.data(), int32_t(n));
        if (work > SCENE_MAX_SPAN_WORK)
            return false;
    }
    return true;
}

bool WalkOver(const GridLayout::EdgeCost& work) { return work.walk > SCENE_MAX_GRID_WORK; }

bool EntriesOver(const GridLayout::EdgeCost& work)
{
    return work.joined * CollisionGrid::EntryBytes() > SCENE_MAX_GRID_BYTES;
}

} // namespace

LevelCost CostOfLevel(const LevelFile& file)
{
    LevelCost cost;
    if (!SpansFitAtGameScale(file)) {
        cost.refusal = LevelRefusal::TooDeep;
        return cost;
    }
    const GridLayout layout = GameGridOf(file);
    NearbyFloor floor(layout);
    VisitStaticVertices(file, [&](SceneVertex p0, SceneVertex p1) {
        const GridLayout::EdgeCost edge = layout.EdgeCostOf(p0.x, p0.y, p1.x, p1.y);
        cost.work.walk += edge.walk;
        cost.work.joined += edge.joined;
        floor.AddVertex(p0.x, p0.y, p1.x, p1.y);
        return !WalkOver(cost.work) && !EntriesOver(cost.work);
    });
    if (WalkOver(cost.work)) {
        cost.refusal = LevelRefusal::TooLong;
        return cost;
    }
    if (EntriesOver(cost.work)) {
        cost.refusal = LevelRefusal::GridTooBig;
        return cost;
    }
    cost.nearbyFloor = floor.Most();
    if (cost.nearbyFloor > SCENE_MAX_STEP_ENTRIES) {
        cost.refusal = LevelRefusal::TooCrowded;
        return cost;
    }
    GridCost count(layout, SCENE_MAX_GRID_BYTES, SCENE_MAX_STEP_ENTRIES);
    VisitStaticVertices(file, [&](SceneVertex p0, SceneVertex p1) { return count.AddVertex(p0.x, p0.y, p1.x, p1.y); });
    cost.counted = true;
    cost.countStopped = count.Over();
    cost.gridBytes = count.Bytes();
    if (!cost.countStopped)
        cost.mostNearby = count.MostNearby();
    if (cost.gridBytes > SCENE_MAX_GRID_BYTES)
        cost.refusal = LevelRefusal::GridTooBig;
    else if (cost.countStopped || cost.mostNearby > SCENE_MAX_STEP_ENTRIES)
        cost.refusal = LevelRefusal::TooCrowded;
    return cost;
}

LevelRefusal AdmitLevel(const LevelFile& file) { return CostOfLevel(file).refusal; }
