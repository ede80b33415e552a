/*
 * Applies the game's rules to the contacts a physics step left on the bike, and keeps the view on
 * the bike. UpdateViewAndRules centres the view between the wheels on every step. It then walks
 * the contacts of the frame and of both wheels through ApplyRules, which crashes the bike,
 * finishes the race or takes food, depending on the kind of object touched. All race state goes
 * straight into the shared AppContext. Taking food can also change the gravity there and the
 * frame's first force.
 */
#include "game/ContactRules.h"

#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/LevelScene.h"
#include "game/ReplaySession.h"
#include "game/physics/BodyForce.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"

namespace {

// The gravity a food object's parameter turns; false for a parameter that keeps it.
bool FoodGravity(int32_t parameter, Vec3& out)
{
    const float g = FOOD_GRAVITY_STRENGTH;
    // Parameters 0 and 2 give the same +y gravity, 1 gives -y, 3 gives -x and 4 gives +x.
    switch (parameter) {
    case 0:
    case 2:
        out.Set(0, g, 0);
        return true;
    case 1:
        out.Set(0, -g, 0);
        return true;
    case 3:
        out.Set(-g, 0, 0);
        return true;
    case 4:
        out.Set(g, 0, 0);
        return true;
    default:
        return false;
    }
}

void Crash(AppContext* ctx, const Contact* contact)
{
    // Both flags take crashEndsRace, so when that is zero a crash also clears a finish that an
    // earlier contact of the same step set.
    ctx->crashed = ctx->crashEndsRace;
    ctx->raceOver = ctx->crashEndsRace;
    ctx->raceOverClockMs = ctx->clockMs;
    ctx->crashPoint = contact->point;
}

void TakeFood(AppContext* ctx, LevelGround* ground, int32_t k)
{
    if (GameSession* session = ctx->session)
        if (ReplaySession* replay = session->replay.get()) {
            ReplayEvents event = ReplayEvents::Event(REPLAY_EVENT_TAKE);
            event.SetObjectIndex(k);
            replay->Update(&event);
        }
    // The object is marked taken before its parameter is read; the object's entry, and with it the
    // parameter, is still there.
    ground->SetObjectType(uint32_t(k), OBJECT_TAKEN);
    Vec3 gravity;
    if (!FoodGravity(ground->objects[uint32_t(k)].parameter, gravity))
        return;
    ctx->gravity = gravity;
    if (RigidBody* frame = ctx->frameBody)
        if (BodyForce* force = frame->GetForce(0)) {
            Vec3 weighted;
            // The frame's force 0 carries gravity as mass times gravity times FORCE_SCALE; with g
            // 450 and mass 2 the weighted vector is 900 before the scale.
            Vec3::Scaled(ctx->gravity, weighted, frame->mass);
            Vec3::Scaled(weighted, force->force, FORCE_SCALE);
        }
}

// The rules for one body's contacts over the ground (the objects' rules need one).
void ApplyRules(AppContext* ctx, LevelGround* ground, RigidBody* body, bool head)
{
    if (!body)
        return;
    for (uint32_t i = 0; i < body->contactCount; i++) {
        const Contact* contact = body->GetContact(i);
        if (!contact || !contact->staticVertex)
            continue;
        const int32_t k = contact->staticVertex->objectIndex;
        // A negative objectIndex is a ground polygon: only the head (the frame) crashes on it, and
        // the wheels may touch it freely.
        if (k < 0) {
            if (head)
                Crash(ctx, contact);
            continue;
        }
        // Indices past the object table, or a world with no ground, are skipped rather than read.
        if (!ground || uint32_t(k) >= ground->objects.count)
            continue;
        switch (ground->objects[uint32_t(k)].kind) {
        case OBJECT_EXIT:
            if (ground->CountObjectsOfType(OBJECT_FOOD) == 0) {
                ctx->crashed = 0;
                ctx->raceOver = 1;
                ctx->raceOverClockMs = ctx->clockMs;
            }
            break;
        case OBJECT_FOOD:
            TakeFood(ctx, ground, k);
            break;
        case OBJECT_KILLER:
            Crash(ctx, contact);
            break;
        default:
            break;
        }
    }
}

} // namespace

void UpdateViewAndRules(PhysicsWorld& world, float)
{
    AppContext* ctx = AppContext::Instance();
    if (!ctx->wheelBodyLeft || !ctx->wheelBodyRight)
        return;
    Vec3 sum;
    // The view centre is the wheels' midpoint: left (0,10) and right (20,30) give (10,20).
    Vec3::Add(ctx->wheelBodyLeft->position, sum, ctx->wheelBodyRight->position);
    Vec3::Divided(sum, world.viewCentre, 2.0f);
    // The level's kind is looked up once a step: a scene is a ground as well.
    LevelScene* scene = SceneOf(world);
    if (scene)
        scene->SetCamera(ctx->lookAheadX + world.viewCentre.x, world.viewCentre.y);
    LevelGround* ground = scene ? scene : GroundOf(world);
    // The frame goes first and the right wheel last, so when rules clash the right wheel's
    // contacts settle the step.
    ApplyRules(ctx, ground, ctx->frameBody, true);
    ApplyRules(ctx, ground, ctx->wheelBodyLeft, false);
    ApplyRules(ctx, ground, ctx->wheelBodyRight, false);
}

void ApplyContactRules(PhysicsWorld& world, RigidBody* body, bool head)
{
    if (body)
        ApplyRules(AppContext::Instance(), GroundOf(world), body, head);
}
