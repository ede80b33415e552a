// The per-frame tick: the session clock, the step rate, the end of the race and one physics step
// (live or replayed) when it is due.
#include "game/GameSession.h"

#include "game/AppContext.h"
#include "game/BikeBuilder.h"
#include "game/ContactRules.h"
#include "game/ReplaySession.h"
#include "game/SoundManager.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"

#include <cmath>

// Each frame advances the session clock, measures the step rate over a window, ends the race when
// it is over, and runs at most one physics step when one is due. Steps and draws share the window
// that starts at windowStartMs: stepsInWindow and drawsInWindow are counted against the physics
// and draw rates, so both keep pace with the clock rather than with frames. A live step applies
// rider controls, pushes the setup, steps the world and takes its results. A playback step reads
// input from the replay and calls the view and rules update without stepping the world. Both add
// RACE_MS_PER_STEP to the race time.
void GameSession::Tick()
{
    AppContext* ctx = AppContext::Instance();
    if (paused || ctx->stopFlag)
        return;
    // A clock that ran backwards restarts the run.
    if (ctx->previousClockMs > ctx->clockMs)
        RestartLevel();
    // The previous reading is what IsDrawDue and the window reset compare with.
    ctx->previousClockMs = ctx->clockMs;
    ctx->clockMs = ElapsedMs();

    if (ctx->clockMs - windowStartMs >= RATE_WINDOW_MS) {
        // 120 steps over a 1000 ms window give a measured rate of 120.
        measuredStepRate = float(stepsInWindow) / (ctx->clockMs - windowStartMs) * 1000.0f;
        windowStartMs = ctx->clockMs;
        stepsInWindow = 0;
        // A view this frame drew counts in the new window: the next frame may not draw, and the
        // new window's first view would come a frame late and keep its views a frame behind the
        // steps they show.
        drawsInWindow = lastDrawMs == ctx->previousClockMs ? 1 : 0;
    }

    if (ctx->raceOver) {
        if (ctx->crashed && ctx->gameSound && !ctx->crashSoundPlayed) {
            ctx->crashSoundPlayed = 1;
            PlayGameSound(SOUND_CRASH, true);
        }
        // After a crash, ticks stop short of any step for CRASH_STOP_DELAY_MS before stopFlag is
        // set; a race over without a crash stops at once. crashSoundPlayed keeps the crash sound
        // to one play.
        if (ctx->crashed && ctx->clockMs - ctx->raceOverClockMs <= CRASH_STOP_DELAY_MS)
            return;
        ctx->stopFlag = 1;
        return;
    }

    if (ctx->physicsRate == 0)
        return;
    // With physicsRate 100 and 7 steps so far, due is 70 ms; one tick runs at most one step, so
    // frames slower than the rate run fewer steps.
    const uint32_t due = stepsInWindow * 1000u / uint32_t(ctx->physicsRate);
    if (ctx->clockMs - windowStartMs < float(due))
        return;
    // Nothing to step without the world, the bike and the input (the game screen provides them).
    if (!world || !bikeBuilt || !input || !ctx->frameBody || !ctx->wheelBodyLeft || !ctx->wheelBodyRight)
        return;

    // driveDirection set drives the right wheel, otherwise the left.
    const RigidBody* driven = ctx->driveDirection ? ctx->wheelBodyRight : ctx->wheelBodyLeft;
    ctx->drivenWheelSpeed = float(std::fabs(double(driven->angularVelocity)));

    // The engine note is refreshed at most once per ENGINE_SOUND_INTERVAL_MS, and the absolute
    // difference makes a clock jump either way refresh it.
    if (ctx->gameSound && std::fabs(double(ctx->clockMs) - double(engineSoundTimeMs)) > ENGINE_SOUND_INTERVAL_MS) {
        UpdateEngineSound();
        engineSoundTimeMs = ctx->clockMs;
    }

    if (playback)
        PlaybackStep();
    else
        LiveStep();
}

void GameSession::UpdateEngineSound()
{
    const double s = AppContext::Instance()->drivenWheelSpeed;
    struct Note {
        uint32_t play;
        uint32_t stop[3];
    };
    static constexpr Note NOTES[4] = {
        {SOUND_ENGINE_1, {SOUND_ENGINE_2, SOUND_ENGINE_3, SOUND_ENGINE_4}},
        {SOUND_ENGINE_2, {SOUND_ENGINE_1, SOUND_ENGINE_3, SOUND_ENGINE_4}},
        {SOUND_ENGINE_3, {SOUND_ENGINE_1, SOUND_ENGINE_2, SOUND_ENGINE_4}},
        {SOUND_ENGINE_4, {SOUND_ENGINE_2, SOUND_ENGINE_3, SOUND_ENGINE_1}},
    };
    // Wheel speed bands pick the note: 0.5 falls below 0.6 and plays the third note while the
    // other three are stopped.
    const Note& note = NOTES[s < 0.2 ? 0 : s < 0.4 ? 1 : s < 0.6 ? 2 : 3];
    PlayGameSound(note.play, false);
    for (uint32_t id : note.stop)
        StopGameSound(id);
}

void GameSession::RecordEvent(uint32_t eventByte)
{
    if (replay) {
        ReplayEvents event = ReplayEvents::Event(eventByte);
        replay->Update(&event);
    }
}

void GameSession::PlaybackStep()
{
    AppContext* ctx = AppContext::Instance();
    if (ctx->stopFlag)
        return;
    // No replay, or an Update that reports the end, ends the race; the step is still counted so
    // the rate window keeps its pace.
    if (!replay || replay->Update(input)) {
        ctx->raceOver = 1;
        ctx->raceOverClockMs = ctx->clockMs;
        stepsInWindow++;
        return;
    }
    AnimateLookAhead();
    // A turn read from the replay mirrors the bike once and is cleared so the next step does not
    // repeat it.
    if ((*input)[INPUT_TURN]) {
        TurnAround();
        (*input)[INPUT_TURN] = 0;
    }
    // Playback calls the world's step listener directly in place of a world step.
    UpdateViewAndRules(*world, PHYSICS_DT);
    ctx->raceTimeMs = ctx->raceTimeMs + RACE_MS_PER_STEP;
    stepsInWindow++;
}

void GameSession::AnimateLookAhead()
{
    AppContext* ctx = AppContext::Instance();
    // A negative start time means no animation is running.
    if (!(turnAnimationStartMs >= 0))
        return;
    // The target is LOOK_AHEAD when driveDirection is 0 and minus LOOK_AHEAD when it is 1; each
    // call moves lookAheadX in proportion to the race time since the last call and settles on the
    // target once the move would take its magnitude past it.
    const float target = LOOK_AHEAD * float(1 - 2 * int(ctx->driveDirection));
    const float delta = (ctx->raceTimeMs - turnAnimationStartMs) * target * LOOK_AHEAD_SPEED;
    if (std::fabs(double(ctx->lookAheadX + delta)) <= std::fabs(double(target))) {
        ctx->lookAheadX = ctx->lookAheadX + delta;
        turnAnimationStartMs = ctx->raceTimeMs;
    } else {
        ctx->lookAheadX = target;
        turnAnimationStartMs = 0;
    }
}

void GameSession::LiveStep()
{
    AppContext* ctx = AppContext::Instance();
    if (replay)
        replay->Update(nullptr);
    ApplyRiderInput();
    PushPhysicsSetup();
    world->Step();
    TakePhysicsResults();
    ctx->raceTimeMs = ctx->raceTimeMs + RACE_MS_PER_STEP;
    stepsInWindow++;
}

void GameSession::ApplyRiderInput()
{
    AppContext* ctx = AppContext::Instance();
    RigidBody* frame = ctx->frameBody;
    RigidBody* left = ctx->wheelBodyLeft;
    RigidBody* right = ctx->wheelBodyRight;
    if (!input || !frame || !left || !right)
        return;
    InputRecord& in = *input;
    AnimateLookAhead();
    RiderControls controls;
    controls.throttle = in[INPUT_THROTTLE];
    controls.jump = in[INPUT_JUMP];
    controls.leanLeft = in[INPUT_LEAN_LEFT];
    controls.leanRight = in[INPUT_LEAN_RIGHT];
    controls.brake = in[INPUT_BRAKE];
    ApplyRiderControls(*frame, *left, *right, ctx->driveDirection, controls, ctx->raceTimeMs, lastLeanMs, lastJumpMs);

    // turnLatch makes a held turn key act once, until it is released.
    if (!in[INPUT_TURN])
        turnLatch = 0;
    if (in[INPUT_TURN] && !turnLatch) {
        RecordEvent(REPLAY_EVENT_TURN);
        TurnAround();
        turnLatch = 1;
        in[INPUT_TURN] = 0;
    }

    const double speed = ctx->drivenWheelSpeed;
    // The tire sound needs a wheel on the ground; clearing wheelOnGround afterwards leaves it to
    // the next step's contacts.
    if (in[INPUT_BRAKE] && speed > 0.2 && ctx->gameSound && ctx->wheelOnGround) {
        PlayGameSound(SOUND_TIRE, false);
        RecordEvent(REPLAY_EVENT_TIRE);
    }
    ctx->wheelOnGround = 0;
    if (in[INPUT_THROTTLE] && speed < 0.1 && ctx->gameSound) {
        PlayGameSound(SOUND_START, false);
        RecordEvent(REPLAY_EVENT_START);
    }
    // suspensionHit stays set while the interval runs, so a hit within it sounds once
    // SPRING_SOUND_INTERVAL_MS has passed.
    if (ctx->suspensionHit && ctx->gameSound && springSoundTimeMs < ctx->clockMs) {
        springSoundTimeMs = ctx->clockMs + SPRING_SOUND_INTERVAL_MS;
        ctx->suspensionHit = 0;
        PlayGameSound(SOUND_SPRING_1, false);
        RecordEvent(REPLAY_EVENT_SPRING);
    }
}
