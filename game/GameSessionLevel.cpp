// Level loading, the bike and the turn-around.
#include "game/GameSession.h"

#include "foundation/FileComplaint.h"
#include "game/AppContext.h"
#include "game/BikeBuilder.h"
#include "game/ContactRules.h"
#include "game/LevelAdmission.h"
#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "game/SoundManager.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"
#include "game/physics/Spring.h"

#include <new>
#include <string>
#include <utility>

// Loads a level into a physics world made on first need, builds and removes the bike, mirrors it
// for the turn-around, and paces draws. LoadLevel builds a path under Maps and keeps a level
// already loaded from the same path with the same image pack. Otherwise it unloads, then loads and
// prepares the scene, stores the bike's start position, pushes the physics setup and adds the
// level bodies. BuildBike places the bike at that start position, so it belongs after a successful
// load. TakePhysicsResults moves the world's contact flags into the app context and clears them.
// IsDrawDue and CountDraw share drawsInWindow and lastDrawMs with the tick's rate window.
PhysicsWorld& GameSession::EnsureWorld()
{
    if (!world) {
        world = std::make_unique<PhysicsWorld>();
        world->stepListener = UpdateViewAndRules;
    }
    return *world;
}

namespace {

// One line for the level's maker: which file and why it cannot start, and where when told.
void TellRefusal(const std::u16string& path, Reason refusal, const std::string& place = std::string())
{
    // The place defaults to empty, as for the out-of-memory refusal, which has none.
    TellFileProblem("level", path, "cannot start", RefusalWithPlace(refusal, place));
}

} // namespace

bool GameSession::LoadLevel(const char16_t* file, const char16_t* pack)
{
    AppContext* ctx = AppContext::Instance();
    // Levels of the user levels pack sit directly in Maps, and any other non-empty pack is a
    // subfolder: pack A with file x.lev gives Maps\A\x.lev.
    std::u16string path = u"Maps\\";
    if (pack && *pack && std::u16string_view(pack) != USER_LEVELS_PACK) {
        path += pack;
        path += u'\\';
    }
    if (file && *file)
        path += file;
    // A path that does not fit the name limit leaves no level loaded, not even the one loaded
    // before.
    if (!FitsName(path)) {
        if (levelLoaded)
            UnloadLevel();
        return false;
    }
    if (levelLoaded) {
        // The same path with the image pack unchanged keeps the loaded level as it is; a changed
        // image pack reloads even the same path.
        if (path == loadedLevelPath && ctx->imageLibrary && ctx->imageLibrary->PackName() == ctx->imagePackName)
            return true;
        UnloadLevel();
    }
    try {
        PhysicsWorld& physics = EnsureWorld();
        // The world's scene object is reused across loads, and a fresh LevelScene is made only
        // when there is none.
        if (!SceneOf(physics)) {
            delete physics.level;
            physics.level = nullptr;
            physics.level = new LevelScene();
        }
        LevelScene& scene = *SceneOf(physics);
        // Both load and preparation failures report the refusal the scene recorded, and
        // levelLoaded stays 0, so a later call with the same path loads again.
        if (!scene.Load(path.c_str())) {
            TellRefusal(path, scene.refusal, scene.refusalPlace);
            levelLoaded = 0;
            return false;
        }
        levelIndex = CurrentLevelIndex();
        loadedLevelPath = path;
        if (!PrepareLevelScene(physics, ctx->bikeScale)) {
            TellRefusal(path, scene.refusal, scene.refusalPlace);
            levelLoaded = 0;
            return false;
        }
        // Only x and y of the start are stored; BuildBike places the bike there.
        const Vec3 start = BikeStartPosition(physics, ctx->bikeScale);
        ctx->startPosition.y = start.y;
        ctx->startPosition.x = start.x;
        // The setup is made current before the level bodies are added.
        PushPhysicsSetup();
        AddLevelBodies(physics, ctx->bikeScale);
    } catch (const std::bad_alloc&) {
        // Out of memory part way: none of the level stays, and it fails as a level that cannot
        // start does.
        UnloadLevel();
        TellRefusal(path, Reason::OutOfMemory);
        return false;
    }
    // levelLoaded becomes 1 only after every step succeeded.
    levelLoaded = 1;
    return true;
}

void GameSession::PushPhysicsSetup()
{
    // The bike's bodies reach the setup from AddBike and leave it with RemoveBodies.
    const AppContext* ctx = AppContext::Instance();
    // LiveStep calls this before every world step, so a change of gravity, scale or direction in
    // the context takes effect at the next step.
    PhysicsSetup& setup = EnsureWorld().setup;
    setup.gravity = ctx->gravity;
    setup.bikeScale = ctx->bikeScale;
    setup.driveDirection = ctx->driveDirection;
}

void GameSession::TakePhysicsResults()
{
    if (!world)
        return;
    AppContext* ctx = AppContext::Instance();
    PhysicsResults& results = world->results;
    // These only raise the context flags; ApplyRiderInput clears them. Resetting the world's
    // results makes each raised flag count once.
    if (results.wheelOnGround)
        ctx->wheelOnGround = 1;
    if (results.suspensionHit)
        ctx->suspensionHit = 1;
    results = PhysicsResults();
}

void GameSession::UnloadLevel()
{
    if (world) {
        // The world itself is kept; only its bodies, grid and scene go, so the next LoadLevel
        // makes a new scene.
        RemoveBodies(*world, false);
        delete world->grid;
        world->grid = nullptr;
        delete world->level;
        world->level = nullptr;
    }
    levelLoaded = 0;
    levelIndex = -1;
}

void GameSession::RemoveBike()
{
    if (world)
        RemoveBodies(*world, true);
    AppContext::Instance()->ClearBike();
    bikeBuilt = 0;
}

void GameSession::BuildBike()
{
    // Repeated calls do nothing until RemoveBike resets bikeBuilt.
    if (bikeBuilt)
        return;
    AppContext* ctx = AppContext::Instance();
    PushPhysicsSetup();
    ctx->SetBike(AddBike(EnsureWorld(), ctx->bikeGeometry, ctx->bikeScale, ctx->startPosition));
    bikeBuilt = 1;
}

void GameSession::TurnAround()
{
    AppContext* ctx = AppContext::Instance();
    ctx->driveDirection = !ctx->driveDirection;
    turnAnimationStartMs = ctx->raceTimeMs;
    if (ctx->gameSound)
        PlayGameSound(SOUND_MENU_SLIDE, true);
    // In playback a turn changes only the direction, the look-ahead animation and the sound; the
    // bodies are not mirrored here.
    if (playback)
        return;
    RigidBody* left = ctx->wheelBodyLeft;
    RigidBody* right = ctx->wheelBodyRight;
    RigidBody* frame = ctx->frameBody;
    Spring* springLeft = ctx->springLeft;
    Spring* springRight = ctx->springRight;
    if (!left || !right || !frame || !springLeft || !springRight)
        return;

    // d runs from the left axle to the right, n is perpendicular to it and m is the wheels'
    // midpoint relative to the frame: left (0,0) and right (2,0) give d (2,0), n (0,-2) and m
    // (1,0) minus the frame's position.
    Vec3 d;
    Vec3::Sub(right->position, d, left->position);
    const Vec3 n{d.y, -d.x, 0};
    Vec3 m;
    Vec3::Add(right->position, m, left->position);
    Vec3::Scaled(m, m, 0.5f);
    Vec3::Sub(m, m, frame->position);

    std::swap(left->mass, right->mass);
    const float leftSpin = left->angularVelocity;
    // Spins swap and change sign: left 3 and right 5 become left -5 and right -3.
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

    // Whichever pairing the springs held, they take the other, so two turns restore it.
    if (springLeft->second == ctx->wheelVertexLeft) {
        springLeft->second = ctx->wheelVertexRight;
        springRight->second = ctx->wheelVertexLeft;
    } else {
        springLeft->second = ctx->wheelVertexLeft;
        springRight->second = ctx->wheelVertexRight;
    }
    // After the mirroring the frame's mass properties are recomputed and the springs advanced one
    // physics step; TakePhysicsResults then moves any flags this raised into the context.
    frame->UpdateMassProperties();
    springLeft->Update(PHYSICS_DT);
    springRight->Update(PHYSICS_DT);
    TakePhysicsResults();
}

bool GameSession::IsDrawDue() const
{
    const AppContext* ctx = AppContext::Instance();
    if (ctx->stopFlag || ctx->drawRate <= 0)
        return false;
    // With drawRate 30 and 3 draws so far in the window, due is 100 ms, so the next draw waits
    // until the clock is 100 ms into the window; the integer division makes one draw give 33.
    const uint32_t due = drawsInWindow * 1000u / uint32_t(ctx->drawRate);
    if (ctx->clockMs - windowStartMs < float(due))
        return false;
    // The clock is read in every frame's update, after its draw: in the frame right after a draw
    // the last reading but one is still the one that draw saw.
    return ctx->previousClockMs > lastDrawMs;
}

void GameSession::CountDraw()
{
    drawsInWindow++;
    lastDrawMs = AppContext::Instance()->clockMs;
}
