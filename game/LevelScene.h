#pragma once
// One loaded level in world units: the level file's polygons, objects and pictures scaled by
// the scene's scale, the current kind of every object with the food counters, the level's
// bounds, the camera of the 240 x 240 game view and the minimap. World x grows to the right,
// y downward; a world point (x, y) is shown at view pixel (x - camera x + 120, y - camera y + 120).
#include "foundation/Stopwatch.h"
#include "game/LevelFile.h"
#include "game/LevelAdmission.h"
#include "game/physics/PhysicsLevel.h"
#include "graphics/Polygon.h"
#include "graphics/Surface.h"

#include <cstdint>
#include <memory>

struct ScenePolygon {
    uint32_t flags = 0;  // the file's flags; exactly POLYGON_OUTER for polygon 0
    LevelArray<SceneVertex> vertices;
    LevelArray<uint8_t> vertexFlags;  // one per vertex: the edge from it touches the view
    uint8_t edgeVisible = 0;                 // any edge of the polygon touches the view
    std::unique_ptr<Polygon> fill;           // scan-converted over vertices, which it borrows
};

struct SceneObject {
    float x = 0;
    float y = 0;
    int32_t kind = 0;  // current kind
    int32_t parameter = 0;
    int32_t spare = 0;
    int32_t initialKind = 0;  // the kind in the file, restored by OBJECT_RESTORE
};

struct ScenePicture {
    float x = 0;  // top-left corner
    float y = 0;
    int32_t firstValue = 0;
};

class PhysicsWorld;

class LevelScene : public PhysicsLevel {
public:
    // Tag of a scene without images, which needs no application context (the physics alone).
    struct NoImages {};

    // An empty scene: scale 10, camera (0, 0), bounds 0. Loads the context's image pack, starts
    // the animation stopwatch and looks up the sprites; every load looks up the level's images.
    LevelScene();
    // The same without any image: every sprite and texture stays null.
    explicit LevelScene(NoImages);
    ~LevelScene() override;
    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;

    // Reads the level at path from the file system's root and builds it at the current scale.
    // False, with the reason in refusal, when the file does not load, its extent does not fit
    // the world or AdmitLevel refuses it (checked before anything is built).
    bool Load(const char16_t* path);
    // The same from the bytes of a ".lev" file.
    bool LoadBytes(const uint8_t* bytes, uint32_t size);
    // Adds delta to the scale and rebuilds the world-unit arrays, the bounds and the minimap.
    // False, with the scene left empty, when the scaled level leaves +-SCENE_MAX_EXTENT or
    // its ground would take too long to build.
    bool Rebuild(float delta);

    // camera = (x, y).
    void SetCamera(float x, float y);
    // camera += (dx, dy).
    void MoveCamera(float dx, float dy);
    // The start object's position in world units; (0, 0) without one.
    void GetStartPosition(float* x, float* y) const;
    // How many objects have that current kind.
    int32_t CountObjectsOfType(int32_t kind) const;
    // Sets an object's current kind, keeping the food counter; OBJECT_RESTORE restores the kind
    // from the file. An index out of range is ignored.
    void SetObjectType(uint32_t index, int32_t kind);
    // The vertex flag of a polygon vertex; false out of range.
    bool IsVertexActive(uint32_t polygon, uint32_t vertex) const override;
    // The bounds of the built level.
    void GetBounds(float* minX, float* maxX, float* minY, float* maxY) const override;
    // SetObjectType(OBJECT_RESTORE) for every object of the file.
    void RestoreObjects() override;
    // Recomputes the edge-visibility bytes and the vertex flags from the camera.
    void UpdateEdgeVisibility();
    // Whether the edge from a vertex to the next one touches the view.
    bool IsEdgeVisible(uint32_t polygon, uint32_t vertex) const;
    // Computes the bounds and renders the minimap (none for a level without a valid extent).
    void BuildMinimap();
    // True when the picture has a sprite.
    bool HasPictureSprite(uint32_t index) const;

    // Drawing (the target is 240 pixels wide with at least 320 rows): the view, the bottom
    // panel and the minimap, with the bike when asked.
    void Draw(Surface* target, bool drawBike);
    // The scrolling sky, or a black view without one.
    void DrawSky(Surface* target);
    // Every picture with a sprite, unculled (the ground covers them).
    void DrawPictures(Surface* target);
    // The ground texture over the polygons' fills.
    void DrawGround(Surface* target);
    // Exit, food and killer sprites in their current animation frame.
    void DrawObjects(Surface* target);
    // Both wheels, the bike body and the crash sprite.
    void DrawBike(Surface* target);
    // The minimap window at (9, 251) with its object and bike marks.
    void DrawMinimap(Surface* target);
    // True when the object is not taken and lies less than 140 units from the camera on both axes.
    bool IsObjectVisible(uint32_t index) const;

    SceneBounds bounds;
    LevelFile levelFile;
    // Why the last load or rebuild failed; None after one that built.
    LevelRefusal refusal = LevelRefusal::None;
    float cameraX = 0;
    float cameraY = 0;
    float scale = 10;
    int32_t foodRemaining = 0;
    int32_t foodTotal = 0;
    uint32_t bikeImage = 0;          // object image index of "Bike640"
    uint32_t reversedBikeImage = 0;  // of "BikeF640"

    LevelArray<ScenePolygon> polygons;
    LevelArray<SceneObject> objects;
    LevelArray<ScenePicture> pictures;

    // Images of the pack (owned by the image library), null where the pack lacks them.
    LevelArray<Surface*> pictureSprites;  // one per picture
    Surface* exitSprite = nullptr;
    Surface* foodSprite = nullptr;
    Surface* killerSprite = nullptr;
    Surface* groundImage = nullptr;
    Surface* groundTexture = nullptr;
    Surface* skyImage = nullptr;
    Surface* wheelSprites[2] = {};  // "wheel640", "wheel1640"
    Surface* crashSprite = nullptr;

    // The minimap: 0.1 pixel per world unit; origin is the world position x 0.1 at pixel (0, 0).
    std::unique_ptr<Surface> minimap;
    uint32_t minimapWidth = 0;
    uint32_t minimapHeight = 0;
    float minimapOriginX = 0;
    float minimapOriginY = 0;

    Stopwatch animationStopwatch;

private:
    // Fills the picture sprites and the ground and sky images for the loaded level; null for a
    // scene without images.
    void (*lookUpImages)(LevelScene& scene) = nullptr;

    bool Build();
    void ReleaseWorld();
    bool BuildWorld();
    bool ComputeBounds(SceneBounds* out) const;
};

// The scene of a world: every world of the game runs over one, made by whoever gives the world
// its level.
LevelScene* SceneOf(const PhysicsWorld& world);
