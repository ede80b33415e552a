#pragma once
// The ground of one loaded level in world units, as the physics meets it: the level file's
// polygons, objects and pictures scaled by the ground's scale, the current kind of every object
// with the food counters, and the level's bounds. World x grows to the right, y downward.
#include "game/LevelFile.h"
#include "platform/Reason.h"
#include "game/LevelWorld.h"
#include "game/physics/PhysicsLevel.h"
#include "graphics/Polygon.h"

#include <cstdint>
#include <memory>
#include <string>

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

class LevelGround : public PhysicsLevel {
public:
    // An empty ground: scale 10, bounds 0.
    LevelGround() = default;
    ~LevelGround() override;
    LevelGround(const LevelGround&) = delete;
    LevelGround& operator=(const LevelGround&) = delete;

    // Reads the bytes of a ".lev" file and builds them at the current scale. False, with the
    // reason in refusal, when the file does not load, its extent does not fit the world or
    // AdmitLevel refuses it (checked before anything is built).
    bool LoadBytes(const uint8_t* bytes, uint32_t size);
    // Adds delta to the scale and rebuilds the world-unit arrays, the bounds and what is made
    // from them. False, with the ground left empty, when the scaled level leaves
    // +-SCENE_MAX_EXTENT or its ground would take too long to build.
    bool Rebuild(float delta);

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

    SceneBounds bounds;
    LevelFile levelFile;
    float scale = 10;
    int32_t foodRemaining = 0;
    int32_t foodTotal = 0;
    // Why the last load or rebuild failed; None after one that built.
    Reason refusal = Reason::None;
    // Where, for its maker, when admission told it (LevelAdmission::place); else empty.
    std::string refusalPlace;

    LevelArray<ScenePolygon> polygons;
    LevelArray<SceneObject> objects;
    LevelArray<ScenePicture> pictures;

protected:
    // Admits the loaded file (setting refusal) and counts its food.
    bool Admit();
    // Admit, then the first build.
    virtual bool Build();
    // Releases the world-unit arrays and whatever is made from them.
    virtual void ReleaseWorld();
    // The world-unit arrays at the current scale.
    virtual bool BuildWorld();
    // Called by Rebuild once the world is built.
    virtual void WorldBuilt() {}
    bool ComputeBounds(SceneBounds* out) const;
};

// The ground of a world; null for a world without a level or whose level is not a ground.
LevelGround* GroundOf(const PhysicsWorld& world);
