/*
 * Turns a parsed level file into the ground the physics uses. LoadBytes parses the bytes and calls
 * Build, which admits the file through AdmitLevel and counts its food, then Rebuild makes the
 * world-unit polygons, objects and pictures at the current scale, and the bounds. Rebuild can run
 * alone after a scale change, and each build starts again from the file's records. The virtual
 * ReleaseWorld, BuildWorld and WorldBuilt let a derived class add what it makes from the arrays;
 * refusal and refusalPlace hold why the last load or build stopped.
 */
#include "game/LevelGround.h"

#include "game/LevelAdmission.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"

#include <cmath>
#include <utility>

LevelGround::~LevelGround() = default;

bool LevelGround::LoadBytes(const uint8_t* bytes, uint32_t size)
{
    // Releasing first means a failed parse leaves the ground empty rather than holding the
    // previous level's arrays.
    ReleaseWorld();
    foodRemaining = 0;
    foodTotal = 0;
    refusalPlace.clear();
    if (!levelFile.LoadBytes(bytes, size)) {
        refusal = Reason::LevelDamaged;
        return false;
    }
    return Build();
}

bool LevelGround::Admit()
{
    LevelAdmission admission = AdmitLevel(levelFile);
    refusal = admission.refusal;
    refusalPlace = std::move(admission.place);
    if (refusal != Reason::None)
        return false;
    int32_t food = 0;
    for (const LevelObject& object : levelFile.objects)
        food += object.kind == OBJECT_FOOD;
    foodRemaining = food;
    foodTotal = food;
    return true;
}

bool LevelGround::Build() { return Admit() && Rebuild(0); }

bool LevelGround::Rebuild(float delta)
{
    // The scale changes before building and keeps its new value even when the build fails: 10 with
    // delta 2 stays 12.
    scale = scale + delta;
    ReleaseWorld();
    refusal = Reason::None;
    refusalPlace.clear();
    if (!BuildWorld()) {
        // BuildWorld may stop midway, so the partly filled arrays are released and the bounds
        // zeroed, leaving the ground empty.
        ReleaseWorld();
        bounds = SceneBounds();
        return false;
    }
    // Rebuilding resets every kind to the file's, so the counter follows.
    foodRemaining = CountObjectsOfType(OBJECT_FOOD);
    // A level without an extent keeps the bounds it had.
    SceneBounds b;
    if (ComputeBounds(&b))
        bounds = b;
    WorldBuilt();
    return true;
}

void LevelGround::ReleaseWorld()
{
    polygons.Release();
    objects.Release();
    pictures.Release();
}

bool LevelGround::BuildWorld()
{
    const LevelFile& file = levelFile;
    polygons.Allocate(file.polygons.count);
    size_t spanWork = 0;
    for (uint32_t i = 0; i < polygons.count; i++) {
        const LevelPolygon& source = file.polygons[i];
        ScenePolygon& polygon = polygons[i];
        // Polygon 0 always gets exactly POLYGON_OUTER, whatever flags the file gives it.
        polygon.flags = i == 0 ? uint32_t(POLYGON_OUTER) : uint32_t(source.flags);
        const uint32_t n = source.vertices.count;
        polygon.vertices.Allocate(n);
        polygon.vertexFlags.Allocate(n);
        for (uint32_t j = 0; j < n; j++) {
            const SceneVertex v = ScaledVertex(source.vertices[j], scale);
            if (!WithinWorld(v.x) || !WithinWorld(v.y)) {
                refusal = Reason::OutsideWorld;
                return false;
            }
            polygon.vertices[j] = v;
            // Every vertex starts active; LevelScene::UpdateEdgeVisibility later overwrites these
            // flags from the camera.
            polygon.vertexFlags[j] = 1;
        }
        // Span work sums over polygons and is checked after each one, so an oversized level stops
        // at the first polygon that pushes the total past SCENE_MAX_SPAN_WORK.
        spanWork += SpanWorkOf(polygon.vertices.items.get(), int32_t(n));
        if (spanWork > SCENE_MAX_SPAN_WORK) {
            refusal = Reason::TooDeep;
            return false;
        }
    }
    objects.Allocate(file.objects.count);
    for (uint32_t i = 0; i < objects.count; i++) {
        const LevelObject& source = file.objects[i];
        SceneObject& object = objects[i];
        if (!ScalePoint(scale, source.x, source.y, &object.x, &object.y)) {
            refusal = Reason::OutsideWorld;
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
            refusal = Reason::OutsideWorld;
            return false;
        }
        pictures[i].firstValue = source.firstValue;
    }
    return true;
}

void LevelGround::GetStartPosition(float* x, float* y) const
{
    // The file's start is in file units, so it is scaled here: (3, -2) at scale 10 becomes (30,
    // -20).
    levelFile.GetStartPosition(x, y);
    *x *= scale;
    *y *= scale;
}

int32_t LevelGround::CountObjectsOfType(int32_t kind) const
{
    int32_t n = 0;
    for (const SceneObject& object : objects)
        n += object.kind == kind;
    return n;
}

void LevelGround::SetObjectType(uint32_t index, int32_t kind)
{
    if (index >= objects.count)
        return;
    SceneObject& object = objects[index];
    const int32_t old = object.kind;
    // The counter moves only when food status changes. Restoring an object that is food now drops
    // it here and the restore below adds it back, for no net change; a taken object whose file
    // kind is food gains one.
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

bool LevelGround::IsVertexActive(uint32_t polygon, uint32_t vertex) const
{
    return polygon < polygons.count && vertex < polygons[polygon].vertexFlags.count &&
           polygons[polygon].vertexFlags[vertex] != 0;
}

void LevelGround::GetBounds(float* minX, float* maxX, float* minY, float* maxY) const
{
    *minX = bounds.minX;
    *maxX = bounds.maxX;
    *minY = bounds.minY;
    *maxY = bounds.maxY;
}

void LevelGround::RestoreObjects()
{
    // Loops over the file's count; SetObjectType ignores indexes past the built objects, as after
    // a failed build.
    for (uint32_t i = 0; i < levelFile.objects.count; i++)
        SetObjectType(i, OBJECT_RESTORE);
}

bool LevelGround::ComputeBounds(SceneBounds* out) const
{
    return BoundsOver(polygons, [](const ScenePolygon& polygon, uint32_t j) { return polygon.vertices[j]; }, out);
}

// dynamic_cast yields null when the world's level is some other PhysicsLevel.
LevelGround* GroundOf(const PhysicsWorld& world) { return dynamic_cast<LevelGround*>(world.level); }
