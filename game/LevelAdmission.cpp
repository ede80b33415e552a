#include "game/LevelAdmission.h"

#include "foundation/Saturate.h"
#include "game/physics/GridCost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A file coordinate of a place, as the level text gives it.
std::string Coordinate(double worldValue)
{
    const double v = worldValue / double(LevelScaleFor(BIKE_SCALE));
    char text[32];
    std::snprintf(text, sizeof text, "%g", v == 0 ? 0.0 : v); // never "-0"
    return text;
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

// Where the ground is deepest for the scan conversion: the rows (of the game's scale) that meet
// the most edges of all polygons, an edge being met on the rows SpanWorkOf counts it on, and
// how far across those edges lie on the first of them.
std::string DeepestRows(const LevelFile& file)
{
    const float scale = LevelScaleFor(BIKE_SCALE);
    struct Step {
        double row;
        int64_t change;
    };
    std::vector<Step> steps;
    auto edges = [&](auto visit) {
        for (const LevelPolygon& polygon : file.polygons) {
            const uint32_t n = polygon.vertices.count;
            for (uint32_t j = 0; j < n; j++) {
                const SceneVertex a = ScaledVertex(polygon.vertices[j], scale);
                const SceneVertex b = ScaledVertex(polygon.vertices[(j + 1) % n], scale);
                // Met on the rows k with top <= k + 0.5 < bottom.
                const double from = std::ceil(std::min(a.y, b.y) - 0.5), to = std::ceil(std::max(a.y, b.y) - 0.5);
                if (from < to)
                    visit(a, b, from, to);
            }
        }
    };
    edges([&](SceneVertex, SceneVertex, double from, double to) {
        steps.push_back({from, 1});
        steps.push_back({to, -1});
    });
    std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.row < b.row; });
    // The first run of rows with the most edges: [first, last).
    int64_t met = 0, most = 0;
    double first = 0, last = 0;
    bool inMost = false;
    for (size_t k = 0; k < steps.size(); k++) {
        met += steps[k].change;
        if (k + 1 < steps.size() && steps[k + 1].row == steps[k].row)
            continue;
        if (inMost && met != most) {
            last = steps[k].row;
            inMost = false;
        }
        if (met > most && k + 1 < steps.size()) {
            most = met;
            first = steps[k].row;
            inMost = true;
        }
    }
    if (most == 0)
        return std::string();
    double left = 0, right = 0;
    bool any = false;
    const double y = first + 0.5;
    edges([&](SceneVertex a, SceneVertex b, double from, double to) {
        if (first < from || first >= to)
            return;
        const double x = double(a.x) + (y - double(a.y)) * (double(b.x) - double(a.x)) / (double(b.y) - double(a.y));
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, x) : x;
        any = true;
    });
    return "the rows from y " + Coordinate(first) + " to " + Coordinate(last) + " meet " + std::to_string(most)
        + " edges each, between x " + Coordinate(left) + " and " + Coordinate(right)
        + ": use fewer edges across those rows, or less height there";
}

// The window of cells in words, with its entries (at least that many when counting stopped).
std::string CrowdedCells(const GridLayout& layout, const NearbyWindow& window, bool atLeast)
{
    const int64_t n = layout.cellsPerSide;
    auto cells = [&](int64_t centre, int32_t origin) {
        const int64_t from = std::clamp<int64_t>(centre - BROAD_PHASE_REACH, 0, n - 1);
        const int64_t to = std::clamp<int64_t>(centre + BROAD_PHASE_REACH, 0, n - 1);
        return Coordinate(double(origin) + double(from) * layout.cellSize) + " to "
            + Coordinate(double(origin) + double(to + 1) * layout.cellSize);
    };
    return (atLeast ? "at least " : "") + std::to_string(window.entries) + " vertex entries in the cells from x "
        + cells(window.x, layout.minX) + ", y " + cells(window.y, layout.minY) + ", where a step may meet "
        + std::to_string(SCENE_MAX_STEP_ENTRIES) + ": use fewer vertices there, or spread them further apart";
}

bool WalkOver(const GridLayout::EdgeCost& work) { return work.walk > SCENE_MAX_GRID_WORK; }

bool EntriesOver(const GridLayout::EdgeCost& work)
{
    return work.joined * CollisionGrid::EntryBytes() > SCENE_MAX_GRID_BYTES;
}

} // namespace

std::string RefusalWithPlace(Reason refusal, const std::string& place)
{
    return place.empty() ? std::string(ReasonText(refusal)) : ReasonText(refusal) + std::string("; ") + place;
}

GridLayout GameGridOf(const LevelFile& file)
{
    // Over its bounds at the game's scale, one cell at the origin without an extent, as over a
    // new scene's bounds.
    const float scale = LevelScaleFor(BIKE_SCALE);
    SceneBounds b;
    BoundsOver(file.polygons, [scale](const LevelPolygon& p, uint32_t j) { return ScaledVertex(p.vertices[j], scale); }, &b);
    return GridLayout(SaturateToInt32(double(GridCellSizeFor(BIKE_SCALE))), SaturateToInt32(b.minX),
                      SaturateToInt32(b.maxX), SaturateToInt32(b.minY), SaturateToInt32(b.maxY));
}

LevelAdmission AdmitLevel(const LevelFile& file)
{
    if (!SpansFitAtGameScale(file))
        return LevelAdmission{Reason::TooDeep, DeepestRows(file)};
    // The walk and the entries summed edge by edge, up to the edge at which either passes its
    // bound; the floor under the crowding from the long edges among them.
    const GridLayout layout = GameGridOf(file);
    GridLayout::EdgeCost work;
    NearbyFloor floor(layout);
    VisitStaticVertices(file, [&](SceneVertex p0, SceneVertex p1) {
        const GridLayout::EdgeCost edge = layout.EdgeCostOf(p0.x, p0.y, p1.x, p1.y);
        work.walk += edge.walk;
        work.joined += edge.joined;
        floor.AddVertex(p0.x, p0.y, p1.x, p1.y);
        return !WalkOver(work) && !EntriesOver(work);
    });
    if (WalkOver(work))
        return LevelAdmission{Reason::TooLong, {}};
    if (EntriesOver(work))
        return LevelAdmission{Reason::GridTooBig, {}};
    NearbyWindow floorWindow;
    if (floor.Most(&floorWindow) > SCENE_MAX_STEP_ENTRIES)
        return LevelAdmission{Reason::TooCrowded, CrowdedCells(layout, floorWindow, true)};
    GridCost count(layout, SCENE_MAX_GRID_BYTES, SCENE_MAX_STEP_ENTRIES);
    VisitStaticVertices(file, [&](SceneVertex p0, SceneVertex p1) { return count.AddVertex(p0.x, p0.y, p1.x, p1.y); });
    if (count.Bytes() > SCENE_MAX_GRID_BYTES)
        return LevelAdmission{Reason::GridTooBig, {}};
    if (count.Over())
        return LevelAdmission{Reason::TooCrowded, CrowdedCells(layout, count.Crowded(), true)};
    NearbyWindow most;
    if (count.MostNearby(&most) > SCENE_MAX_STEP_ENTRIES)
        return LevelAdmission{Reason::TooCrowded, CrowdedCells(layout, most, false)};
    return LevelAdmission{};
}
