// The session tick on a virtual clock: the step gate, the rider's inputs, the end of the race,
// the step-rate keys and the draw gate.
#include "tests/game/SessionFixture.h"

#include "game/BestTimes.h"
#include "game/ReplaySession.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"

#include <filesystem>

namespace {

// The bike stands just above the floor.
const std::string ROOM = RoomLevel("start 2 1.6\n");

class SessionTick : public SessionTest {
protected:
    void StartRoom()
    {
        WriteLevel("Maps\\Pack\\01.lev", ROOM);
        Start();
        session->SetPack(u"Pack");
        session->UseLastReplay();
        session->StartLevel();
        ASSERT_FALSE(ctx->stopFlag);
        played.clear();
    }

    // One frame ms later; true when it made a step.
    bool TickAfterUs(uint64_t us)
    {
        const float before = ctx->raceTimeMs;
        clock.Advance(us);
        session->Tick();
        return ctx->raceTimeMs != before;
    }

    // The input part of a live step at a race time.
    void InputAt(float raceTimeMs)
    {
        ctx->raceTimeMs = raceTimeMs;
        session->ApplyRiderInput();
    }

    // Steps until both wheels touch the floor.
    void Settle()
    {
        for (int i = 0; i < 100 && (!ctx->wheelBodyLeft->contactCount || !ctx->wheelBodyRight->contactCount); i++)
            TickAfterUs(25000);
        ASSERT_NE(ctx->wheelBodyLeft->contactCount, 0u);
        ASSERT_NE(ctx->wheelBodyRight->contactCount, 0u);
    }
};

struct GateCase {
    const char* name;
    int physicsRate;
    uint64_t frameUs;
    int steps;  // made by the frames before the clock reaches 1000 ms
};

class StepGate : public SessionTick, public ::testing::WithParamInterface<GateCase> {};

TEST_P(StepGate, MakesAtMostOneStepPerFrameAtTheStepRate)
{
    StartRoom();
    const GateCase& c = GetParam();
    ctx->physicsRate = c.physicsRate;
    int steps = 0;
    for (uint64_t at = c.frameUs; at < 1000000; at += c.frameUs)
        steps += TickAfterUs(c.frameUs);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(ctx->raceTimeMs, 25.0f * float(steps));
}

const GateCase GATES[] = {
    {"frames_10ms", 40, 10000, 40},       // every step of the window
    {"frames_12_5ms", 40, 12500, 40},     // 80 frames a second: every second frame steps
    {"frames_40ms", 40, 40000, 24},       // slower frames than steps: one step per frame
    {"frames_100ms", 40, 100000, 9},
    {"rate_20", 20, 10000, 20},
    {"rate_0_stops_the_physics", 0, 10000, 0},
};

INSTANTIATE_TEST_SUITE_P(Tick, StepGate, ::testing::ValuesIn(GATES),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(SessionTick, FramesFortyMillisecondsApartRunTheRaceAtFiveEighthsOfRealTime)
{
    StartRoom();
    int steps = 0;
    for (int frame = 0; frame < 125; frame++) // five seconds
        steps += TickAfterUs(40000);
    EXPECT_EQ(steps, 125);
    EXPECT_EQ(ctx->raceTimeMs, 5 * 625.0f);
    EXPECT_EQ(session->measuredStepRate, 25.0f);
}

TEST_F(SessionTick, LeaningGivesFourImpulsesThenADampingAndRepeatsEvery600Ms)
{
    StartRoom();
    EXPECT_FLOAT_EQ(LEAN_STEP, 0.07635815f);
    RigidBody* frame = ctx->frameBody;
    frame->angularVelocity = 0;
    input[INPUT_LEAN_RIGHT] = 1;
    float expected = 0;
    for (float t = 0; t <= 700; t += 25) {
        InputAt(t);
        if (t < 100 || (t >= 600 && t < 700))
            expected = expected + LEAN_STEP;
        else if (t == 100 || t == 700)
            expected = float(double(expected) * 0.3);
        EXPECT_EQ(frame->angularVelocity, expected) << "at " << t;
        EXPECT_EQ(frame->leanRight, t < 100 || (t >= 600 && t < 700)) << "at " << t;
    }
    EXPECT_EQ(session->lastLeanMs, 600.0f);
}

TEST_F(SessionTick, AShortLeanStillGivesTheFullFourSteps)
{
    StartRoom();
    RigidBody* frame = ctx->frameBody;
    frame->angularVelocity = 0;
    input[INPUT_LEAN_LEFT] = 1;
    InputAt(0);
    input[INPUT_LEAN_LEFT] = 0;
    for (float t = 25; t <= 75; t += 25)
        InputAt(t);
    EXPECT_EQ(frame->angularVelocity, -LEAN_STEP - LEAN_STEP - LEAN_STEP - LEAN_STEP);
    InputAt(100);
    EXPECT_FALSE(frame->leanLeft);
}

TEST_F(SessionTick, AJumpNeedsAContactAndWaitsASecondForTheNext)
{
    StartRoom();
    Settle();
    RigidBody* left = ctx->wheelBodyLeft;
    RigidBody* right = ctx->wheelBodyRight;
    const float t0 = 2000;
    input[INPUT_JUMP] = 1;
    InputAt(t0);
    EXPECT_EQ(session->lastJumpMs, t0);
    EXPECT_TRUE(left->jump && right->jump);
    EXPECT_FALSE(ctx->frameBody->jump);
    InputAt(t0 + 25); // a jump lasts one step; held, it waits
    EXPECT_FALSE(left->jump || right->jump);
    InputAt(t0 + 500);
    EXPECT_FALSE(left->jump || right->jump);
    EXPECT_EQ(session->lastJumpMs, t0);
    InputAt(t0 + 1000);
    EXPECT_TRUE(left->jump && right->jump);
    EXPECT_EQ(session->lastJumpMs, t0 + 1000);

    // Without a contact nothing happens and the interval does not restart.
    InputAt(t0 + 1025);
    for (RigidBody* body : {ctx->frameBody, left, right})
        body->ClearContacts(true);
    InputAt(t0 + 2500);
    EXPECT_FALSE(left->jump || right->jump);
    EXPECT_EQ(session->lastJumpMs, t0 + 1000);
}

TEST_F(SessionTick, ATurnPressTurnsOnceAndIsRecorded)
{
    StartRoom();
    ASSERT_EQ(ctx->driveDirection, 1);
    const uint32_t before = session->replay->RecordedBytes();
    input[INPUT_TURN] = 1;
    InputAt(100);
    EXPECT_EQ(ctx->driveDirection, 0);
    EXPECT_EQ(input[INPUT_TURN], 0);
    EXPECT_EQ(session->turnLatch, 1);
    EXPECT_EQ(session->turnAnimationStartMs, 100.0f);
    EXPECT_EQ(Played(SOUND_MENU_SLIDE), 1);
    // The frame at the turn closes a frames chunk, followed by the turn chunk.
    EXPECT_GE(session->replay->RecordedBytes(), before + REPLAY_CHUNK_HEADER_BYTES * 2 + REPLAY_FRAME_BYTES);
    for (float t = 125; t <= 300; t += 25)
        InputAt(t);
    EXPECT_EQ(ctx->driveDirection, 0);
    EXPECT_EQ(session->turnLatch, 0);
    input[INPUT_TURN] = 1;
    InputAt(325);
    EXPECT_EQ(ctx->driveDirection, 1);
    EXPECT_EQ(Played(SOUND_MENU_SLIDE), 2);
}

TEST_F(SessionTick, TheLookAheadSwingsFiveUnitsAStepAfterATurn)
{
    StartRoom();
    ASSERT_EQ(ctx->lookAheadX, -60.0f);
    input[INPUT_TURN] = 1;
    InputAt(0);
    ASSERT_EQ(ctx->driveDirection, 0);  // the target is now +60
    float t = 25;
    for (int step = 1; step <= 24; step++, t += 25) {
        InputAt(t);
        EXPECT_NEAR(ctx->lookAheadX, -60.0f + 5.0f * float(step), 1e-3f) << "step " << step;
    }
    InputAt(t);
    EXPECT_EQ(ctx->lookAheadX, 60.0f);
    EXPECT_EQ(session->turnAnimationStartMs, 0.0f);
}

TEST_F(SessionTick, BrakingAtSpeedOnTheGroundAsksForTheTireSoundEveryStep)
{
    StartRoom();
    input[INPUT_BRAKE] = 1;
    for (int step = 0; step < 3; step++) {
        ctx->drivenWheelSpeed = 0.3f;
        ctx->wheelOnGround = 1;
        const uint32_t before = session->replay->RecordedBytes();
        InputAt(25.0f * float(step));
        EXPECT_EQ(ctx->wheelOnGround, 0);
        EXPECT_GT(session->replay->RecordedBytes(), before);
    }
    EXPECT_EQ(Played(SOUND_TIRE), 3);
    ctx->drivenWheelSpeed = 0.1f;
    ctx->wheelOnGround = 1;
    InputAt(100);
    EXPECT_EQ(Played(SOUND_TIRE), 3);
}

// The world steps with the context's bike, gravity and drive direction, and what a step finds
// comes back into the context.
TEST_F(SessionTick, ThePhysicsRunsOnTheContextsSetupAndReportsBackToIt)
{
    StartRoom();
    Settle();
    ASSERT_TRUE(TickAfterUs(25000));
    const PhysicsWorld& world = *session->world;
    EXPECT_EQ(world.setup.frameBody, ctx->frameBody);
    EXPECT_EQ(world.setup.wheelBodyLeft, ctx->wheelBodyLeft);
    EXPECT_EQ(world.setup.wheelBodyRight, ctx->wheelBodyRight);
    EXPECT_EQ(world.setup.headVertex, ctx->headVertex);
    EXPECT_EQ(world.setup.riderAnchor, ctx->riderAnchor);
    EXPECT_EQ(world.setup.gravity.y, ctx->gravity.y);
    EXPECT_EQ(world.setup.bikeScale, ctx->bikeScale);
    EXPECT_EQ(ctx->wheelOnGround, 1);          // the step's wheel contact
    EXPECT_EQ(world.results.wheelOnGround, 0); // taken by the session
    EXPECT_EQ(world.results.suspensionHit, 0);

    ctx->driveDirection = 0;
    ctx->gravity = Vec3{0, 100, 0};
    ASSERT_TRUE(TickAfterUs(25000));
    EXPECT_EQ(world.setup.driveDirection, 0);
    EXPECT_EQ(world.setup.gravity.y, 100.0f);

    session->RemoveBike();
    EXPECT_EQ(world.setup.frameBody, nullptr);
    EXPECT_EQ(world.setup.wheelBodyLeft, nullptr);
    EXPECT_EQ(world.setup.riderAnchor, nullptr);
}

TEST_F(SessionTick, AFinishStopsTheRunAtTheNextTick)
{
    StartRoom();
    TickAfterUs(25000);
    ctx->raceOver = 1;
    ctx->crashed = 0;
    ctx->raceOverClockMs = ctx->clockMs;
    EXPECT_FALSE(TickAfterUs(1000));
    EXPECT_EQ(ctx->stopFlag, 1);
    EXPECT_EQ(Played(SOUND_CRASH), 0);
}

TEST_F(SessionTick, ACrashPlaysItsSoundOnceAndStopsTheRunAfter500Ms)
{
    StartRoom();
    TickAfterUs(25000);
    ctx->raceOver = 1;
    ctx->crashed = 1;
    ctx->raceOverClockMs = ctx->clockMs;
    const float raceTime = ctx->raceTimeMs;
    for (uint64_t ms : {100, 200, 200}) {
        clock.Advance(ms * 1000);
        session->Tick();
        EXPECT_EQ(ctx->stopFlag, 0) << ctx->clockMs - ctx->raceOverClockMs;
    }
    EXPECT_EQ(ctx->clockMs - ctx->raceOverClockMs, 500.0f);
    EXPECT_EQ(Played(SOUND_CRASH), 1);
    clock.Advance(1000);
    session->Tick();
    EXPECT_EQ(ctx->stopFlag, 1);
    EXPECT_EQ(ctx->raceTimeMs, raceTime); // no step after the crash
    EXPECT_EQ(Played(SOUND_CRASH), 1);
}

TEST_F(SessionTick, TheRateKeysWorkFromTheMeasuredRateUntilTheNextStart)
{
    StartRoom();
    ASSERT_EQ(session->measuredStepRate, 40.0f);
    session->LowerStepRate();
    EXPECT_EQ(ctx->physicsRate, 28);
    session->RaiseStepRate();
    EXPECT_EQ(ctx->physicsRate, 52);
    session->measuredStepRate = 2.5f;
    session->RaiseStepRate();
    EXPECT_EQ(ctx->physicsRate, 53);

    // Frames 40 ms apart: the first window holds 24 steps (the frame at 1000 ms opens the next),
    // every later one 25.
    session->RestartLevel();
    EXPECT_EQ(ctx->physicsRate, 40);
    EXPECT_EQ(session->measuredStepRate, 53.0f); // the rate the previous run ended with
    for (int frame = 0; frame < 25; frame++)
        TickAfterUs(40000);
    EXPECT_EQ(session->measuredStepRate, 24.0f);
    for (int frame = 0; frame < 25; frame++)
        TickAfterUs(40000);
    EXPECT_EQ(session->measuredStepRate, 25.0f);
    session->LowerStepRate();
    EXPECT_EQ(ctx->physicsRate, 17);
    session->RaiseStepRate();
    EXPECT_EQ(ctx->physicsRate, 32);
}

TEST_F(SessionTick, TheDrawGateAllowsTheDrawRateInEveryWindow)
{
    StartRoom();
    for (int rate : {30, 40}) {
        ctx->drawRate = rate;
        session->RestartLevel();
        int draws = 0;
        for (int frame = 1; frame < 200; frame++) { // frames 5 ms apart, up to 995 ms
            TickAfterUs(5000);
            if (session->IsDrawDue()) {
                session->CountDraw();
                draws++;
            }
        }
        EXPECT_EQ(draws, rate);
        TickAfterUs(5000); // a new window
        EXPECT_TRUE(session->IsDrawDue());
    }
    ctx->stopFlag = 1;
    EXPECT_FALSE(session->IsDrawDue());
}

// Frames 12.5 ms apart, each drawing before its update, and one that takes 50 ms: the draws it
// put behind are due at once, but a view never comes in the frame right after the last one.
TEST_F(SessionTick, DrawsPutBehindByALateFrameComeEverySecondFrame)
{
    StartRoom();
    ctx->drawRate = 40;
    session->RestartLevel();
    std::string frames; // v: the frame drew a view
    for (int frame = 1; frame <= 24; frame++) {
        const bool due = session->IsDrawDue();
        if (due)
            session->CountDraw();
        frames += due ? 'v' : '.';
        TickAfterUs(frame == 10 ? 50000 : frame % 2 ? 12000 : 13000);
    }
    EXPECT_EQ(frames, "v.v.v.v.v.v.v.v.v.v.v.v.");
}

TEST_F(SessionTick, PauseStopsTheClockAndTheSteps)
{
    StartRoom();
    TickAfterUs(25000);
    const float clockMs = ctx->clockMs;
    session->TogglePause();
    EXPECT_TRUE(session->IsPaused());
    EXPECT_FALSE(TickAfterUs(100000));
    session->TogglePause();
    EXPECT_TRUE(TickAfterUs(1000));
    EXPECT_EQ(ctx->clockMs, clockMs + 1);
}

TEST_F(SessionTick, AClockThatRanBackwardsRestartsTheRunAsAborted)
{
    StartRoom();
    for (int i = 0; i < 10; i++)
        TickAfterUs(25000);
    ASSERT_GT(ctx->raceTimeMs, 0.0f);
    ctx->previousClockMs = ctx->clockMs + 1;
    session->Tick();
    EXPECT_LE(ctx->raceTimeMs, 25.0f);
    EXPECT_EQ(ctx->aborted, 0); // the new run's reset
    EXPECT_TRUE(std::filesystem::exists(folder.folder.disk / "Replays" / "LastReplay.rep"));
    ctx->bestTimes->Select(nullptr);
    EXPECT_EQ(ctx->bestTimes->SelectionCount(), 0u);
}

} // namespace
