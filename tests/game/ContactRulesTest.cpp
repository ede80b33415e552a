// The contact rules on contacts made by hand: exit, food and its gravity, killers, the head on
// the ground, practice mode, the order of the rules within a step, and the camera.
#include "tests/game/SessionFixture.h"

#include "game/ContactRules.h"
#include "tools/LevelText.h"
#include "game/LevelScene.h"
#include "game/ReplaySession.h"
#include "game/physics/BodyForce.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"

namespace {

// Objects: 0 start, 1 exit, 2 killer, 3..8 food with gravity parameters 0, 1, 2, 3, 4 and 7.
const std::string LEVEL = RoomLevel(R"(start 2 1.6
exit 20 1
killer 25 1
food 5 1 param 0
food 6 1 param 1
food 7 1 param 2
food 8 1 param 3
food 9 1 param 4
food 10 1 param 7
)");

// Indices into the level's objects, in the order the LEVEL text declares them, with the six foods
// after the killer.
constexpr uint32_t EXIT = 1, KILLER = 2, FIRST_FOOD = 3, FOOD_COUNT = 6;

// Starts "Pack\\01.lev" through a session and finds the scene and the two level bodies. Each test
// then adds contacts by hand and applies one step's rules.
class ContactRules : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        WriteLevel("Maps\\Pack\\01.lev", LEVEL);
        Start();
        session->SetPack(u"Pack");
        session->UseLastReplay();
        session->StartLevel();
        ASSERT_FALSE(ctx->stopFlag);
        scene = session->LoadedLevel();
        // Bodies without NO_POLYGON belong to the level: the solid one is the ground, and the
        // other carries the objects' vertices, one per object index.
        for (uint32_t i = 0; i < session->world->bodyCount; i++) {
            RigidBody* body = session->world->GetBody(i);
            if (body->polygonIndex == NO_POLYGON)
                continue;
            (body->solid ? ground : objects) = body;
        }
        ASSERT_TRUE(ground && objects);
        // A known clock lets tests check that finishing or crashing stamps raceOverClockMs with
        // it, here 1234.
        ctx->clockMs = 1234;
    }

    // A contact of a bike body with a static vertex, appended to its contacts.
    void Touch(RigidBody* body, BodyVertex* target, float x = 1, float y = 2)
    {
        BodyVertex* moving = body->GetVertex(0);
        // The contact joins the body's first vertex to the target at point (x, y), and the crash
        // tests read x back as the crash point.
        body->AddContact(new Contact(Vec3{0, -1, 0}, Vec3{1, 0, 0}, Vec3{x, y, 0}, 0, moving, target, 0, 1, CONTACT_VERTEX));
    }
    BodyVertex* Object(uint32_t k) { return objects->GetVertex(k); }
    BodyVertex* Ground() { return ground->GetVertex(0); }
    void Rules()
    {
        // Applies the rules to every contact added by Touch, then clears all three bike bodies'
        // contacts so that the next Touch starts from none.
        UpdateViewAndRules(*session->world, PHYSICS_DT);
        for (RigidBody* body : {ctx->frameBody, ctx->wheelBodyLeft, ctx->wheelBodyRight})
            body->ClearContacts(true);
    }
    void TakeAllFood()
    {
        // Marks every food as taken without any contact, so that the exit is accepted.
        for (uint32_t k = FIRST_FOOD; k < FIRST_FOOD + FOOD_COUNT; k++)
            scene->SetObjectType(k, OBJECT_TAKEN);
    }

    LevelScene* scene = nullptr;
    RigidBody* ground = nullptr;
    RigidBody* objects = nullptr;
};

TEST_F(ContactRules, TheExitIsRefusedWhileFoodRemains)
{
    Touch(ctx->wheelBodyLeft, Object(EXIT));
    Rules();
    EXPECT_EQ(ctx->raceOver, 0);
    TakeAllFood();
    Touch(ctx->wheelBodyLeft, Object(EXIT));
    Rules();
    EXPECT_EQ(ctx->raceOver, 1);
    EXPECT_EQ(ctx->crashed, 0);
    EXPECT_EQ(ctx->raceOverClockMs, 1234.0f);
}

struct FoodCase {
    uint32_t object;
    Vec3 gravity;
};

TEST_F(ContactRules, FoodIsTakenRecordedAndTurnsGravityByItsParameter)
{
    const Vec3 keep{0, 450, 0};
    // Parameters 0 and 2 give (0, 450), 1 gives (0, -450), 3 gives (-450, 0) and 4 gives (450, 0);
    // parameter 7 leaves the gravity set before the touch.
    const FoodCase cases[] = {
        {FIRST_FOOD + 0, {0, 450, 0}}, {FIRST_FOOD + 1, {0, -450, 0}}, {FIRST_FOOD + 2, {0, 450, 0}},
        {FIRST_FOOD + 3, {-450, 0, 0}}, {FIRST_FOOD + 4, {450, 0, 0}}, {FIRST_FOOD + 5, keep},
    };
    const Vec3 wheelForce = ctx->wheelBodyLeft->GetForce(0)->force;
    int32_t food = scene->CountObjectsOfType(OBJECT_FOOD);
    for (const FoodCase& c : cases) {
        ctx->gravity = keep;
        // The frame's force is set to a marker, so a changed gravity shows as gravity times mass
        // times FORCE_SCALE, while an unchanged one leaves 9.
        ctx->frameBody->GetForce(0)->force = Vec3{9, 9, 9};
        const uint32_t recorded = session->replay->RecordedBytes();
        Touch(ctx->wheelBodyRight, Object(c.object));
        Rules();
        EXPECT_EQ(scene->objects[c.object].kind, OBJECT_TAKEN) << c.object;
        // The counter is lowered before the comparison, so each take must reduce the remaining
        // food by exactly one.
        EXPECT_EQ(scene->CountObjectsOfType(OBJECT_FOOD), --food);
        // The frame at the take and the take chunk.
        EXPECT_EQ(session->replay->RecordedBytes(), recorded + REPLAY_FRAME_BYTES + 2 * REPLAY_CHUNK_HEADER_BYTES + 4);
        EXPECT_EQ(ctx->gravity.x, c.gravity.x) << c.object;
        EXPECT_EQ(ctx->gravity.y, c.gravity.y) << c.object;
        const Vec3 force = ctx->frameBody->GetForce(0)->force;
        if (c.object == FIRST_FOOD + 5) {
            EXPECT_EQ(force.x, 9.0f); // not touched
        } else {
            const float mass = ctx->frameBody->mass;
            EXPECT_EQ(force.x, c.gravity.x * mass * FORCE_SCALE);
            EXPECT_EQ(force.y, c.gravity.y * mass * FORCE_SCALE);
        }
        // The wheels keep their pull.
        EXPECT_EQ(ctx->wheelBodyLeft->GetForce(0)->force.y, wheelForce.y);

        // Taken, it does nothing more.
        const uint32_t after = session->replay->RecordedBytes();
        Touch(ctx->wheelBodyRight, Object(c.object));
        Rules();
        EXPECT_EQ(session->replay->RecordedBytes(), after);
    }
}

// With the replay gone, the take and the turn of gravity still happen; only the recording is
// missing.
TEST_F(ContactRules, FoodIsTakenWithoutAReplay)
{
    session->replay->Discard();
    session->replay.reset();
    Touch(ctx->wheelBodyLeft, Object(FIRST_FOOD + 1));
    Rules();
    EXPECT_EQ(scene->objects[FIRST_FOOD + 1].kind, OBJECT_TAKEN);
    EXPECT_EQ(ctx->gravity.y, -450.0f);
}

struct CrashCase {
    const char* name;
    bool practice;
    bool head;       // the frame touches (else a wheel)
    bool killer;     // a killer (else the ground)
    uint8_t crashes;
};

TEST_F(ContactRules, KillersAndTheHeadOnTheGroundCrashUnlessInPractice)
{
    const CrashCase cases[] = {
        {"killer by a wheel", false, false, true, 1},
        {"killer by the head", false, true, true, 1},
        {"head on the ground", false, true, false, 1},
        {"wheel on the ground", false, false, false, 0},
        {"practice: killer", true, false, true, 0},
        {"practice: head on the ground", true, true, false, 0},
    };
    // Each case starts from a reset race at clock 777; crashEndsRace false plays the part of
    // practice mode.
    for (const CrashCase& c : cases) {
        ctx->ResetRaceState();
        ctx->clockMs = 777;
        ctx->crashEndsRace = !c.practice;
        Touch(c.head ? ctx->frameBody : ctx->wheelBodyLeft, c.killer ? Object(KILLER) : Ground(), 5, 6);
        Rules();
        EXPECT_EQ(ctx->crashed, c.crashes) << c.name;
        EXPECT_EQ(ctx->raceOver, c.crashes) << c.name;
        // Only a killer, or the frame on the ground, is a crash touch. A wheel on the ground
        // leaves the clock at -1 and the crash point's x at 0.
        const bool touched = c.killer || c.head;
        // A crash touch is remembered even in practice: the point goes into the replay.
        EXPECT_EQ(ctx->raceOverClockMs, touched ? 777.0f : -1.0f) << c.name;
        EXPECT_EQ(ctx->crashPoint.x, touched ? 5.0f : 0.0f) << c.name;
    }
}

TEST_F(ContactRules, TheLastRuleOfAStepWins)
{
    TakeAllFood();
    // The head hits the ground, then a wheel reaches the exit: finished.
    Touch(ctx->frameBody, Ground());
    // The exit comes later in the same step, so it decides the result: the race ends with crashed
    // still 0.
    Touch(ctx->wheelBodyLeft, Object(EXIT));
    Rules();
    EXPECT_EQ(ctx->raceOver, 1);
    EXPECT_EQ(ctx->crashed, 0);
    // A killer after the exit in the same step: crashed.
    ctx->ResetRaceState();
    Touch(ctx->wheelBodyLeft, Object(EXIT));
    Touch(ctx->wheelBodyRight, Object(KILLER));
    Rules();
    // The killer after the exit keeps raceOver set and adds the crash.
    EXPECT_EQ(ctx->raceOver, 1);
    EXPECT_EQ(ctx->crashed, 1);
}

// The exit is judged at the moment it is touched. With one food left it is refused, even though
// the same wheel takes that food later in the step. In the reverse order the food is taken first,
// and the exit then finishes the race.
TEST_F(ContactRules, TheLastFoodAndTheExitOfOneWheelFinishOnlyInThatOrder)
{
    for (uint32_t k = FIRST_FOOD + 1; k < FIRST_FOOD + FOOD_COUNT; k++)
        scene->SetObjectType(k, OBJECT_TAKEN);
    const uint32_t last = FIRST_FOOD;
    Touch(ctx->wheelBodyLeft, Object(EXIT));
    Touch(ctx->wheelBodyLeft, Object(last));
    Rules();
    EXPECT_EQ(ctx->raceOver, 0);
    EXPECT_EQ(scene->CountObjectsOfType(OBJECT_FOOD), 0);

    ctx->ResetRaceState();
    scene->SetObjectType(last, OBJECT_RESTORE);
    Touch(ctx->wheelBodyLeft, Object(last));
    Touch(ctx->wheelBodyLeft, Object(EXIT));
    Rules();
    EXPECT_EQ(ctx->raceOver, 1);
}

TEST_F(ContactRules, TheCameraFollowsTheWheelsShiftedByTheLookAhead)
{
    ctx->lookAheadX = -60;
    ctx->wheelBodyLeft->position = Vec3{100, 50, 0};
    ctx->wheelBodyRight->position = Vec3{140, 50, 0};
    Rules();
    // The view centre is the wheels' midpoint: (100 + 140) / 2 = 120.
    EXPECT_EQ(session->world->viewCentre.x, 120.0f);
    // The scene camera adds lookAheadX, giving 120 - 60 = 60, and keeps the wheels' y of 50.
    EXPECT_EQ(scene->cameraX, 60.0f);
    EXPECT_EQ(scene->cameraY, 50.0f);
}

} // namespace

namespace {

// A world whose level is a ground alone, as a world that rides without the game's images has:
// the rules take food on it and move no camera; a world without a level has no rules to apply.
TEST_F(ContactRules, AGroundAloneKeepsTheRulesAndAWorldWithoutALevelHasNone)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelTextToBytes(LEVEL, &bytes, &error)) << error;
    // A LevelGround is built from the same compiled bytes, so it has objects of its own. It
    // briefly replaces the world's level: SceneOf then gives null, while GroundOf finds the
    // ground.
    auto ground = std::make_unique<LevelGround>();
    ASSERT_TRUE(ground->LoadBytes(bytes.data(), uint32_t(bytes.size())));
    PhysicsWorld& world = *session->world;
    PhysicsLevel* const kept = world.level;
    world.level = ground.get();
    EXPECT_EQ(SceneOf(world), nullptr);
    EXPECT_EQ(GroundOf(world), ground.get());
    const float cameraX = scene->cameraX;
    Touch(ctx->wheelBodyLeft, Object(FIRST_FOOD));
    Rules();
    // The food is taken in the ground's objects but not in the scene's, and the camera is not
    // moved.
    EXPECT_EQ(ground->objects[FIRST_FOOD].kind, OBJECT_TAKEN);
    EXPECT_EQ(scene->objects[FIRST_FOOD].kind, OBJECT_FOOD);
    EXPECT_EQ(scene->cameraX, cameraX);

    // With no level, both lookups give null, and the food and exit touches below end no race.
    world.level = nullptr;
    EXPECT_EQ(GroundOf(world), nullptr);
    EXPECT_EQ(SceneOf(world), nullptr);
    Touch(ctx->wheelBodyLeft, Object(FIRST_FOOD + 1));
    Touch(ctx->frameBody, Object(EXIT));
    Rules();
    EXPECT_FALSE(ctx->raceOver);
    // The world's own level is put back before the fixture tears the session down.
    world.level = kept;
}

} // namespace
