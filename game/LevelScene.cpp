#include "game/LevelScene.h"

#include "foundation/Saturate.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace {

const Color MINIMAP_GROUND(107, 142, 35);

bool WithinWorld(float v) { return std::fabs(v) <= SCENE_MAX_EXTENT; }

} // namespace

LevelScene::LevelScene(NoImages) { animationStopwatch.Start(); }

LevelScene::~LevelScene() = default;

bool LevelScene::LoadBytes(const uint8_t* bytes, uint32_t size)
{
    ReleaseWorld();
    foodRemaining = 0;
    foodTotal = 0;
    if (!levelFile.LoadBytes(bytes, size)) {
        refusal = LevelRefusal::Damaged;
        return false;
    }
    return Build();
}

bool LevelScene::Build()
{
    refusal = AdmitLevel(levelFile);
    if (refusal != LevelRefusal::None)
        return false;
    int32_t food = 0;
    for (const LevelObject& object : levelFile.objects)
        food += object.kind == OBJECT_FOOD;
    foodRemaining = food;
    foodTotal = food;
    pictureSprites.Allocate(levelFile.pictures.count);
    if (lookUpImages)
        lookUpImages(*this);
    if (!Rebuild(0))
        return false;
    MoveCamera(0, 0);
    return true;
}

bool LevelScene::Rebuild(float delta)
{
    scale = scale + delta;
    ReleaseWorld();
    refusal = LevelRefusal::None;
    if (!BuildWorld()) {
        ReleaseWorld();
        bounds = SceneBounds();
        return false;
    }
    // Rebuilding resets every kind to the file's, so the counter follows.
    foodRemaining = CountObjectsOfType(OBJECT_FOOD);
    BuildMinimap();
    return true;
}

bool LevelScene::HasPictureSprite(uint32_t index) const
{
    return index < pictureSprites.count && pictureSprites[index] != nullptr;
}

void LevelScene::ReleaseWorld()
{
    polygons.Release();
    objects.Release();
    pictures.Release();
    minimap.reset();
    minimapWidth = 0;
    minimapHeight = 0;
}

bool LevelScene::BuildWorld()
{
    const LevelFile& file = levelFile;
    polygons.Allocate(file.polygons.count);
    size_t spanWork = 0;
    for (uint32_t i = 0; i < polygons.count; i++) {
        const LevelPolygon& source = file.polygons[i];
        ScenePolygon& polygon = polygons[i];
        polygon.flags = i == 0 ? uint32_t(POLYGON_OUTER) : uint32_t(source.flags);
        const uint32_t n = source.vertices.count;
        polygon.vertices.Allocate(n);
        polygon.vertexFlags.Allocate(n);
        for (uint32_t j = 0; j < n; j++) {
            const SceneVertex v = ScaledVertex(source.vertices[j], scale);
            if (!WithinWorld(v.x) || !WithinWorld(v.y)) {
                refusal = LevelRefusal::OutsideWorld;
                return false;
            }
            polygon.vertices[j] = v;
            polygon.vertexFlags[j] = 1;
        }
        spanWork += SpanWorkOf(polygon.vertices.items.get(), int32_t(n));
        if (spanWork > SCENE_MAX_SPAN_WORK) {
            refusal = LevelRefusal::TooDeep;
            return false;
        }
    }
    for (ScenePolygon& polygon : polygons) {
        polygon.fill = std::make_unique<Polygon>(polygon.vertices.items.get(), int32_t(polygon.vertices.count), false);
        if (polygon.fill->Refused()) {
            refusal = LevelRefusal::TooDeep;
            return false;
        }
    }
    objects.Allocate(file.objects.count);
    for (uint32_t i = 0; i < objects.count; i++) {
        const LevelObject& source = file.objects[i];
        SceneObject& object = objects[i];
        if (!ScalePoint(scale, source.x, source.y, &object.x, &object.y)) {
            refusal = LevelRefusal::OutsideWorld;
            return false;
        }
        object.kind = source.kind;
        object.parameter = source.parameter;
        object.spare = source.spare;
        object.initialKind = source.initialKind;
    }
    pictures.Allocate(file.pictures.count);
    for (uint32_t i = 0; i < pictures.count; i++) {
        const LevelPicture& source = file.pictures[i];
        if (!ScalePoint(scale, source.x, source.y, &pictures[i].x, &pictures[i].y)) {
            refusal = LevelRefusal::OutsideWorld;
            return false;
        }
        pictures[i].firstValue = source.firstValue;
    }
    return true;
}

void LevelScene::SetCamera(float x, float y)
{
    cameraX = x;
    cameraY = y;
}

void LevelScene::MoveCamera(float dx, float dy)
{
    cameraX += dx;
    cameraY += dy;
}

void LevelScene::GetStartPosition(float* x, float* y) const
{
    levelFile.GetStartPosition(x, y);
    *x *= scale;
    *y *= scale;
}

int32_t LevelScene::CountObjectsOfType(int32_t kind) const
{
    int32_t n = 0;
    for (const SceneObject& object : objects)
        n += object.kind == kind;
    return n;
}

void LevelScene::SetObjectType(uint32_t index, int32_t kind)
{
    if (index >= objects.count)
        return;
    SceneObject& object = objects[index];
    const int32_t old = object.kind;
    if (old != OBJECT_FOOD && kind == OBJECT_FOOD)
        foodRemaining++;
    else if (old == OBJECT_FOOD && kind != OBJECT_FOOD)
        foodRemaining--;
    if (kind == OBJECT_RESTORE) {
        object.kind = object.initialKind;
        if (object.kind == OBJECT_FOOD)
            foodRemaining++;
    } else
        object.kind = kind;
}

bool LevelScene::IsVertexActive(uint32_t polygon, uint32_t vertex) const
{
    return polygon < polygons.count && vertex < polygons[polygon].vertexFlags.count &&
           polygons[polygon].vertexFlags[vertex] != 0;
}

void LevelScene::GetBounds(float* minX, float* maxX, float* minY, float* maxY) const
{
    *minX = bounds.minX;
    *maxX = bounds.maxX;
    *minY = bounds.minY;
    *maxY = bounds.maxY;
}

void LevelScene::RestoreObjects()
{
    for (uint32_t i = 0; i < levelFile.objects.count; i++)
        SetObjectType(i, OBJECT_RESTORE);
}

LevelScene* SceneOf(const PhysicsWorld& world) { return static_cast<LevelScene*>(world.level); }

void LevelScene::UpdateEdgeVisibility()
{
    for (uint32_t i = 0; i < polygons.count; i++) {
        ScenePolygon& polygon = polygons[i];
        polygon.edgeVisible = 0;
        for (uint32_t j = 0; j < polygon.vertices.count; j++) {
            const bool visible = IsEdgeVisible(i, j);
            polygon.vertexFlags[j] = visible;
            if (visible)
                polygon.edgeVisible = 1;
        }
    }
}

bool LevelScene::IsEdgeVisible(uint32_t polygonIndex, uint32_t vertex) const
{
    if (polygonIndex >= levelFile.polygons.count || polygonIndex >= polygons.count)
        return false;
    const ScenePolygon& polygon = polygons[polygonIndex];
    if ((polygon.flags & POLYGON_GRASS) || vertex >= polygon.vertices.count)
        return false;
    const SceneVertex& a = polygon.vertices[vertex];
    if (std::fabs(a.x - cameraX) <= 120.0f && std::fabs(a.y - cameraY) <= 120.0f)
        return true;
    const SceneVertex& b = polygon.vertices[vertex + 1 < polygon.vertices.count ? vertex + 1 : 0];
    const float x0 = a.x - cameraX + 120.0f;
    const float y0 = a.y - cameraY + 120.0f;
    const float x1 = b.x - cameraX + 120.0f;
    const float y1 = b.y - cameraY + 120.0f;
    if ((x0 < 0 && x1 < 0) || (x0 > 240 && x1 > 240) || (y0 < 0 && y1 < 0) || (y0 > 240 && y1 > 240))
        return false;
    if (x0 == x1)
        return true;
    const auto inside = [](float v) { return v > 0 && v < 240; };
    // Where the edge's line meets each side of the view. A horizontal line meets no row
    // strictly inside, so the row tests are skipped for it.
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    if (inside(y0 + (0 - x0) * dy / dx))
        return true;
    if (dy != 0 && inside(x0 + (0 - y0) * dx / dy))
        return true;
    if (inside(y0 + (240 - x0) * dy / dx))
        return true;
    if (dy != 0 && inside(x0 + (240 - y0) * dx / dy))
        return true;
    return false;
}

bool LevelScene::ComputeBounds(SceneBounds* out) const
{
    return BoundsOver(polygons, [](const ScenePolygon& polygon, uint32_t j) { return polygon.vertices[j]; }, out);
}

void LevelScene::BuildMinimap()
{
    minimap.reset();
    minimapWidth = 0;
    minimapHeight = 0;
    SceneBounds b;
    if (!ComputeBounds(&b))
        return;
    bounds = b;
    float left = float(b.minX * 0.1);
    float right = float(b.maxX * 0.1);
    float top = float(b.minY * 0.1);
    float bottom = float(b.maxY * 0.1);
    if (right - left < 120) {
        const float e = 120 - (right - left);
        left -= e;
        right += e;
    }
    if (bottom - top < 60) {
        const float e = 60 - (bottom - top);
        top -= e;
        bottom += e;
    }
    minimapWidth = uint32_t(right - left);
    minimapHeight = uint32_t(bottom - top);
    minimapOriginX = left;
    minimapOriginY = top;

    minimap = std::make_unique<Surface>();
    if (minimap->Create(int32_t(minimapWidth), int32_t(minimapHeight), false) != RASTER_OK) {
        minimap.reset();
        return;
    }
    std::vector<PolygonVertex> mapped;
    for (uint32_t i = 0; i < polygons.count; i++) {
        const ScenePolygon& polygon = polygons[i];
        if (polygon.flags & POLYGON_GRASS)
            continue;
        mapped.resize(polygon.vertices.count);
        for (uint32_t j = 0; j < polygon.vertices.count; j++)
            mapped[j] = PolygonVertex{float(polygon.vertices[j].x * 0.1 - left), float(polygon.vertices[j].y * 0.1 - top)};
        // Scaled down, the vertices mostly keep the scene polygon's order of y.
        Polygon shape;
        if (polygon.fill)
            shape.SetVertices(mapped.data(), int32_t(mapped.size()), false, *polygon.fill);
        else
            shape.SetVertices(mapped.data(), int32_t(mapped.size()), false);
        minimap->FillPolygonColor(&shape, MINIMAP_GROUND, nullptr, i != 0, 0, 0);
    }
}
