// Level loading, the bike and the turn-around.
#include "game/GameSession.h"

#include "game/AppContext.h"
#include "game/ContactRules.h"
#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "game/SoundManager.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"
#include "game/physics/Spring.h"

#include <utility>

namespace {

constexpr float LEVEL_VERTEX_MASS = 8;
constexpr float AXLE_MASS = 8 * 1.5f;
constexpr float CENTRE_MASS = 8 * 1.4f;
constexpr float HEAD_MASS = 8 * 0.0f;
constexpr float HEAD_RADIUS = 4;
constexpr float WHEEL_MASS = 8;

float ObjectRadius(int32_t kind)
{
    return kind == OBJECT_EXIT ? 16.0f : kind == OBJECT_KILLER ? 9.0f : 13.0f;
}

// One wheel: its body at the axle point plus the wheel offset, its vertex, and the spring from
// the frame's axle point; the frame owns the spring.
void BuildWheel(PhysicsWorld& world, RigidBody* frame, const Vec3& offset, const Vec3& axle, BodyVertex* axleVertex,
                RigidBody*& body, BodyVertex*& vertex, Spring*& spring)
{
    const Vec3& start = AppContext::Instance()->startPosition;
    Vec3 at;
    Vec3::Add(start, at, offset);
    Vec3::Add(at, at, axle);
    body = new RigidBody(at.x, at.y, 0, false, true, true);
    vertex = new BodyVertex(Vec3{0, 0, 0}, WHEEL_RADIUS, WHEEL_MASS, 1, 1);
    body->AddVertex(vertex, nullptr);
    spring = new Spring(axleVertex, vertex, SPRING_BOTH);
    frame->AddSpring(spring);
    world.AddBody(body);
}

} // namespace

PhysicsWorld& GameSession::EnsureWorld()
{
    if (!world) {
        world = std::make_unique<PhysicsWorld>();
        world->stepListener = UpdateViewAndRules;
    }
    return *world;
}

bool GameSession::LoadLevel(const char16_t* file, const char16_t* pack)
{
    AppContext* ctx = AppContext::Instance();
    std::u16string path = u"Maps\\";
    if (pack && *pack && std::u16string_view(pack) != USER_LEVELS_PACK) {
        path += pack;
        path += u'\\';
    }
    if (file && *file)
        path += file;
    if (!FitsName(path)) {
        if (levelLoaded)
            UnloadLevel();
        return false;
    }
    if (levelLoaded) {
        if (path == loadedLevelPath && ctx->imageLibrary && ctx->imageLibrary->PackName() == ctx->imagePackName)
            return true;
        UnloadLevel();
    }
    PhysicsWorld& physics = EnsureWorld();
    if (!physics.scene)
        physics.scene = new LevelScene();
    LevelScene& scene = *physics.scene;
    if (!scene.Load(path.c_str())) {
        levelLoaded = 0;
        return false;
    }
    levelIndex = CurrentLevelIndex();
    loadedLevelPath = path;
    scene.scale = ctx->bikeScale * 24.0f;
    if (!scene.Rebuild(0)) {
        levelLoaded = 0;
        return false;
    }
    float x = 0, y = 0;
    scene.GetStartPosition(&x, &y);
    ctx->startPosition.y = y - ctx->bikeScale * 25.0f;
    ctx->startPosition.x = x + ctx->bikeScale * 20.0f;

    if (scene.levelFile.objects.count != 0) {
        RigidBody* objects = new RigidBody(0, 0, 0, true, false, true);
        objects->polygonIndex = 0;
        for (uint32_t i = 0; i < scene.objects.count; i++) {
            const SceneObject& object = scene.objects[i];
            BodyVertex* v = new BodyVertex(Vec3{object.x, object.y, 0}, ObjectRadius(object.kind), LEVEL_VERTEX_MASS, 0, 1);
            v->objectIndex = int32_t(i);
            objects->LinkVertex(v, nullptr);
        }
        objects->UpdateMassProperties();
        physics.AddBody(objects);
    }
    for (uint32_t i = 0; i < scene.levelFile.polygons.count && i < scene.polygons.count; i++) {
        const ScenePolygon& polygon = scene.polygons[i];
        if (polygon.flags == uint32_t(POLYGON_GRASS) || polygon.vertices.count == 0)
            continue;
        RigidBody* body = new RigidBody(0, 0, 0, true, true, true);
        body->polygonIndex = int32_t(i);
        BodyVertex* first = nullptr;
        for (uint32_t j = 0; j < polygon.vertices.count; j++) {
            const SceneVertex& p = polygon.vertices[j];
            BodyVertex* v = new BodyVertex(Vec3{p.x, p.y, 0}, 0, LEVEL_VERTEX_MASS, 0, 1);
            v->polygonVertexIndex = int32_t(j);
            body->LinkVertex(v, first);
            if (!first)
                first = v;
        }
        body->UpdateMassProperties();
        physics.AddBody(body);
    }
    physics.BuildGrid(uint32_t(ctx->bikeScale * 12.0f));
    levelLoaded = 1;
    return true;
}

void GameSession::RemoveBodies(bool bike)
{
    if (!world)
        return;
    for (uint32_t i = 0; i < world->bodyCount;) {
        RigidBody* body = world->GetBody(i);
        if ((body->polygonIndex == NO_POLYGON) == bike)
            world->RemoveBody(body, true); // the last body moves into slot i
        else
            i++;
    }
}

void GameSession::UnloadLevel()
{
    RemoveBodies(false);
    if (world) {
        delete world->grid;
        world->grid = nullptr;
        delete world->scene;
        world->scene = nullptr;
    }
    levelLoaded = 0;
    levelIndex = -1;
}

void GameSession::RemoveBike()
{
    RemoveBodies(true);
    AppContext::Instance()->ClearBike();
    bikeBuilt = 0;
}

void GameSession::BuildBike()
{
    if (bikeBuilt)
        return;
    AppContext* ctx = AppContext::Instance();
    PhysicsWorld& physics = EnsureWorld();
    const Vec3* g = ctx->bikeGeometry;
    const float s = ctx->bikeScale;
    const Vec3& start = ctx->startPosition;

    RigidBody* frame = new RigidBody(start.x, start.y, 0, false, false, true);
    ctx->frameBody = frame;
    ctx->axleVertexLeft = new BodyVertex(g[3], 0, AXLE_MASS, 0, 1);
    ctx->axleVertexRight = new BodyVertex(g[4], 0, AXLE_MASS, 0, 1);
    Vec3 centre;
    Vec3::Add(g[3], centre, g[0]);
    Vec3::Add(centre, centre, g[1]);
    Vec3::Add(centre, centre, g[4]);
    Vec3::Scaled(centre, centre, 0.5f);
    Vec3::Add(centre, centre, Vec3{0, -30 * s, 0});
    ctx->frameCentre = new BodyVertex(centre, 0, CENTRE_MASS, 0, 1);
    Vec3 anchor, head;
    Vec3::Add(centre, anchor, Vec3{0, 7 * s, 0});
    ctx->riderAnchor = new BodyVertex(anchor, 0, CENTRE_MASS, 0, 1);
    Vec3::Add(centre, head, g[2]);
    ctx->headVertex = new BodyVertex(head, HEAD_RADIUS, HEAD_MASS, 0, 1);
    frame->AddVertex(ctx->headVertex, nullptr);
    frame->AddVertex(ctx->riderAnchor, nullptr);
    frame->AddVertex(ctx->frameCentre, nullptr);
    frame->AddVertex(ctx->axleVertexLeft, ctx->frameCentre);
    frame->AddVertex(ctx->axleVertexRight, ctx->frameCentre);
    // The frame's gravity force becomes its force 0, before the springs add theirs.
    physics.AddBody(frame);

    BuildWheel(physics, frame, g[0], g[3], ctx->axleVertexLeft, ctx->wheelBodyLeft, ctx->wheelVertexLeft,
               ctx->springLeft);
    BuildWheel(physics, frame, g[1], g[4], ctx->axleVertexRight, ctx->wheelBodyRight, ctx->wheelVertexRight,
               ctx->springRight);
    bikeBuilt = 1;
}

void GameSession::TurnAround()
{
    AppContext* ctx = AppContext::Instance();
    ctx->driveDirection = !ctx->driveDirection;
    turnAnimationStartMs = ctx->raceTimeMs;
    if (ctx->gameSound)
        PlayGameSound(SOUND_MENU_SLIDE, true);
    if (playback)
        return;
    RigidBody* left = ctx->wheelBodyLeft;
    RigidBody* right = ctx->wheelBodyRight;
    RigidBody* frame = ctx->frameBody;
    Spring* springLeft = ctx->springLeft;
    Spring* springRight = ctx->springRight;
    if (!left || !right || !frame || !springLeft || !springRight)
        return;

    Vec3 d;
    Vec3::Sub(right->position, d, left->position);
    const Vec3 n{d.y, -d.x, 0};
    Vec3 m;
    Vec3::Add(right->position, m, left->position);
    Vec3::Scaled(m, m, 0.5f);
    Vec3::Sub(m, m, frame->position);

    std::swap(left->mass, right->mass);
    const float leftSpin = left->angularVelocity;
    left->angularVelocity = -right->angularVelocity;
    right->angularVelocity = -leftSpin;
    std::swap(left->velocity, right->velocity);

    std::swap(springLeft->secondForce, springRight->secondForce);
    std::swap(springLeft->firstForce, springRight->firstForce);

    for (BodyVertex* v : {ctx->axleVertexLeft, ctx->axleVertexRight, ctx->frameCentre, ctx->riderAnchor})
        if (v)
            Vec3::MirrorAboutLine(v->position, n, m);
    Vec3::MirrorAboutAxis(springLeft->restOffset, n);
    Vec3::MirrorAboutAxis(springRight->restOffset, n);
    Vec3::MirrorAboutAxis(springLeft->previousOffset, n);
    Vec3::MirrorAboutAxis(springRight->previousOffset, n);
    Vec3::MirrorAboutAxis(springLeft->currentOffset, n);
    Vec3::MirrorAboutAxis(springRight->currentOffset, n);

    if (springLeft->second == ctx->wheelVertexLeft) {
        springLeft->second = ctx->wheelVertexRight;
        springRight->second = ctx->wheelVertexLeft;
    } else {
        springLeft->second = ctx->wheelVertexLeft;
        springRight->second = ctx->wheelVertexRight;
    }
    frame->UpdateMassProperties();
    springLeft->Update(PHYSICS_DT);
    springRight->Update(PHYSICS_DT);
}

bool GameSession::IsDrawDue() const
{
    const AppContext* ctx = AppContext::Instance();
    if (ctx->stopFlag || ctx->drawRate <= 0)
        return false;
    const uint32_t due = drawsInWindow * 1000u / uint32_t(ctx->drawRate);
    return ctx->clockMs - windowStartMs >= float(due);
}
