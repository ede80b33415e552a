#include "game/LevelAdmission.h"

#include "foundation/Saturate.h"
#include "game/physics/PhysicsConstants.h"

#include <cmath>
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
// them, until it returns false: each object alone; each vertex of a solid polygon with its edge
// to the next, the last one's back to the first from three on.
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
        const LevelPolygon& polygon = file.polygons[i];
        if (i != 0 && polygon.flags == POLYGON_GRASS)
            continue;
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

// The cost of entering the static vertices into the grid, summed until it passes a bound when
// stop is set.
GridLayout::EdgeCost WorkOn(const GridLayout& layout, const LevelFile& file, bool stop)
{
    GridLayout::EdgeCost work;
    VisitStaticVertices(file, [&](SceneVertex p0, SceneVertex p1) {
        const GridLayout::EdgeCost edge = layout.EdgeCostOf(p0.x, p0.y, p1.x, p1.y);
        work.walk += edge.walk;
        work.joined += edge.joined;
        return !stop || !WorkOver(work);
    });
    return work;
}

// The count of the grid of that layout over the level, its walk already judged.
std::unique_ptr<GridCost> CountGrid(const GridLayout& layout, const LevelFile& file)
{
    auto cost = std::make_unique<GridCost>(layout, SCENE_MAX_GRID_BYTES, SCENE_MAX_STEP_ENTRIES);
    VisitStaticVertices(file, [&](SceneVertex p0, SceneVertex p1) { return cost->AddVertex(p0.x, p0.y, p1.x, p1.y); });
    return cost;
}

} // namespace

const char* RefusalText(LevelRefusal refusal)
{
    switch (refusal) {
    case LevelRefusal::None:
        return "none";
    case LevelRefusal::NotFound:
        return "the file is not there";
    case LevelRefusal::Damaged:
        return "the file is damaged";
    case LevelRefusal::TooLarge:
        return "the file is over 2 MB";
    case LevelRefusal::OutsideWorld:
        return "a point lies outside the world";
    case LevelRefusal::TooDeep:
        return "the ground is too deep to build";
    case LevelRefusal::TooLong:
        return "the ground's edges would take too long to enter into the collision grid";
    case LevelRefusal::GridTooBig:
        return "the collision grid would be over its memory";
    case LevelRefusal::TooCrowded:
        return "too many vertices for one step to meet";
    case LevelRefusal::OutOfMemory:
        return "out of memory";
    }
    return "unknown";
}

bool ScalePoint(float scale, double fileX, double fileY, float* x, float* y)
{
    const double wx = double(scale) * fileX;
    const double wy = double(scale) * fileY;
    if (!WithinWorld(wx) || !WithinWorld(wy))
        return false;
    *x = float(wx);
    *y = float(wy);
    return true;
}

GridLayout::EdgeCost GridWorkOf(const LevelFile& file) { return WorkOn(GameGridOf(file), file, false); }

bool WorkOver(const GridLayout::EdgeCost& work)
{
    return work.walk > SCENE_MAX_GRID_WORK || work.joined * CollisionGrid::EntryBytes() > SCENE_MAX_GRID_BYTES;
}

std::unique_ptr<GridCost> CountLevelGrid(const LevelFile& file)
{
    const GridLayout layout = GameGridOf(file);
    return WorkOver(WorkOn(layout, file, true)) ? nullptr : CountGrid(layout, file);
}

LevelRefusal AdmitLevel(const LevelFile& file)
{
    if (!SpansFitAtGameScale(file))
        return LevelRefusal::TooDeep;
    const GridLayout layout = GameGridOf(file);
    const GridLayout::EdgeCost work = WorkOn(layout, file, true);
    if (work.walk > SCENE_MAX_GRID_WORK)
        return LevelRefusal::TooLong;
    if (WorkOver(work))
        return LevelRefusal::GridTooBig;
    const std::unique_ptr<GridCost> cost = CountGrid(layout, file);
    if (cost->Bytes() > SCENE_MAX_GRID_BYTES)
        return LevelRefusal::GridTooBig;
    if (cost->Over() || cost->MostNearby() > SCENE_MAX_STEP_ENTRIES)
        return LevelRefusal::TooCrowded;
    return LevelRefusal::None;
}
