#pragma once
// One loaded level as the game shows it: its ground (LevelGround) with the images of its pack,
// the polygons' fills, the camera of the 240 x 240 game view and the minimap. A world point
// (x, y) is shown at view pixel (x - camera x + 120, y - camera y + 120).
#include "foundation/Stopwatch.h"
#include "game/LevelGround.h"
#include "graphics/Surface.h"

#include <cstdint>
#include <memory>

class LevelScene : public LevelGround {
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

    // Reads the level at path from the file system's root and builds it at the current scale,
    // as LoadBytes does.
    bool Load(const char16_t* path);

    // camera = (x, y).
    void SetCamera(float x, float y);
    // camera += (dx, dy).
    void MoveCamera(float dx, float dy);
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

    float cameraX = 0;
    float cameraY = 0;
    uint32_t bikeImage = 0;          // object image index of "Bike640"
    uint32_t reversedBikeImage = 0;  // of "BikeF640"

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

    // With the images looked up before the first build, and the camera set after it.
    bool Build() override;
    // With the minimap.
    void ReleaseWorld() override;
    // With the polygons' fills.
    bool BuildWorld() override;
    // The minimap.
    void WorldBuilt() override;
};

// The scene of a world; null for a world without a level or whose level is a ground alone (as
// a world that rides without the game's images has).
LevelScene* SceneOf(const PhysicsWorld& world);
