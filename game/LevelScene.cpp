/*
 * Adds to the ground what the game shows: the images looked up for each level, each polygon's
 * fill, the camera and the minimap. Build admits the file, makes one null sprite slot per picture,
 * lets the image callback fill them, then calls Rebuild, whose BuildWorld and WorldBuilt overrides
 * add the fills and the minimap. The camera decides which edges count as visible in the 240 by 240
 * view, and UpdateEdgeVisibility writes that into the vertex flags.
 */
#include "game/LevelScene.h"

#include "foundation/Saturate.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace {

const Color MINIMAP_GROUND(107, 142, 35);

} // namespace

// lookUpImages stays null here, so no sprite or texture is looked up.
LevelScene::LevelScene(NoImages) { animationStopwatch.Start(); }

LevelScene::~LevelScene() = default;

bool LevelScene::Build()
{
    if (!Admit())
        return false;
    // Slots are allocated before the lookup so the callback can fill one per picture;
    // value-initialisation leaves each null.
    pictureSprites.Allocate(levelFile.pictures.count);
    if (lookUpImages)
        lookUpImages(*this);
    if (!Rebuild(0))
        return false;
    MoveCamera(0, 0);
    return true;
}

void LevelScene::ReleaseWorld()
{
    LevelGround::ReleaseWorld();
    minimap.reset();
    minimapWidth = 0;
    minimapHeight = 0;
}

bool LevelScene::BuildWorld()
{
    if (!LevelGround::BuildWorld())
        return false;
    for (ScenePolygon& polygon : polygons) {
        // The fill borrows the vertex array; a refused fill fails the build as TooDeep, and
        // Rebuild then empties the ground.
        polygon.fill = std::make_unique<Polygon>(polygon.vertices.items.get(), int32_t(polygon.vertices.count), false);
        if (polygon.fill->Refused()) {
            refusal = Reason::TooDeep;
            return false;
        }
    }
    return true;
}

void LevelScene::WorldBuilt() { BuildMinimap(); }

bool LevelScene::HasPictureSprite(uint32_t index) const
{
    return index < pictureSprites.count && pictureSprites[index] != nullptr;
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

LevelScene* SceneOf(const PhysicsWorld& world) { return dynamic_cast<LevelScene*>(world.level); }

void LevelScene::UpdateEdgeVisibility()
{
    for (uint32_t i = 0; i < polygons.count; i++) {
        ScenePolygon& polygon = polygons[i];
        polygon.edgeVisible = 0;
        for (uint32_t j = 0; j < polygon.vertices.count; j++) {
            const bool visible = IsEdgeVisible(i, j);
            // Overwrites the all-active flags BuildWorld set, so IsVertexActive follows the camera
            // from the first call on.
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
    // A start vertex within 120 units of the camera on both axes lies in the view.
    if (std::fabs(a.x - cameraX) <= 120.0f && std::fabs(a.y - cameraY) <= 120.0f)
        return true;
    // The last vertex's edge wraps to vertex 0.
    const SceneVertex& b = polygon.vertices[vertex + 1 < polygon.vertices.count ? vertex + 1 : 0];
    const float x0 = a.x - cameraX + 120.0f;
    const float y0 = a.y - cameraY + 120.0f;
    const float x1 = b.x - cameraX + 120.0f;
    const float y1 = b.y - cameraY + 120.0f;
    // Both ends beyond the same side means the edge misses the view.
    if ((x0 < 0 && x1 < 0) || (x0 > 240 && x1 > 240) || (y0 < 0 && y1 < 0) || (y0 > 240 && y1 > 240))
        return false;
    // A vertical edge reaching here lies within 0..240 on x with its ends not both past one row,
    // so it touches the view; it would also divide by zero below.
    if (x0 == x1)
        return true;
    const auto inside = [](float v) { return v > 0 && v < 240; };
    // Where the edge's line meets each side of the view. A horizontal line meets no row
    // strictly inside, so the row tests are skipped for it.
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // Example: view ends (-10, 50) and (250, 60) meet x = 0 at y = 50 + 10 * 10 / 260, about 50.4,
    // inside, so the edge counts as visible.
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

void LevelScene::BuildMinimap()
{
    minimap.reset();
    minimapWidth = 0;
    minimapHeight = 0;
    SceneBounds b;
    if (!ComputeBounds(&b))
        return;
    bounds = b;
    // World units to minimap pixels at 0.1 per unit.
    float left = float(b.minX * 0.1);
    float right = float(b.maxX * 0.1);
    float top = float(b.minY * 0.1);
    float bottom = float(b.maxY * 0.1);
    // A narrow extent is widened by the shortfall on each side: a width of 80 becomes 240 - 80 =
    // 160.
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
    // When the surface cannot be made, the scene has no minimap.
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
