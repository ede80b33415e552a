// What a player hears of a run: a live session on the virtual clock playing the game's own sound
// effects through the sound manager and the mixer, whose output the headless back end hands over.
// A ride with throttle pulses changes the engine note; every change and the stop at the end must
// move the output no more in one sample than the engine loops themselves do, and a pause must be
// silent until the resume.
#include "tests/game/SessionFixture.h"

#include "platform/SoundSystem.h"
#include "platform/headless/NullSoundBackend.h"
#include "tools/SoundEffects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

constexpr uint32_t RATE = 48000;
constexpr uint32_t FRAME_US = 20000;
constexpr uint32_t FRAMES_PER_FRAME = RATE / 1000 * FRAME_US / 1000;
constexpr uint32_t NEAR_FRAMES = RATE * 2 / 1000;  // 2 ms each side of a change

int32_t LargestStep(const std::vector<int16_t>& values, size_t from, size_t to)
{
    int32_t largest = 0;
    for (size_t i = from + 1; i < to && i < values.size(); i++)
        largest = std::max(largest, std::abs(int32_t(values[i]) - int32_t(values[i - 1])));
    return largest;
}

// A change of the engine note as the mixer meets it: at an output frame, from one engine (0: none)
// to another, and what made it.
struct NoteChange {
    size_t frame;
    uint32_t from, to;
    const char* what;
};

class SessionSound : public SessionTest {
protected:
    // The ride's level with the effects of the game, or with its engine loops alone.
    void StartRide(bool enginesOnly)
    {
        for (const SoundEffect& effect : SoundEffects())
            if (!enginesOnly || effect.loops)
                folder.Write(effect.path, RenderSoundEffect(effect));
        WriteLevel("Maps\\Pack\\01.lev", RoomLevel("start 2 1.6\n", 400));
        auto owned = std::make_unique<NullSoundBackend>();
        backend = owned.get();
        StartWith(std::make_unique<SoundSystem>(std::move(owned)));
        session->SetPack(u"Pack");
        session->UseLastReplay();
        session->StartLevel();
        ASSERT_FALSE(ctx->stopFlag);
        Note();
    }

    // Throttle (T) and brake (B) pulses that take the engine through its notes up and down, a
    // pause of 3.3 s with the brake held (the tire sound plays), more pulses, and the run's end.
    void Ride()
    {
        const struct {
            uint32_t ms;
            char held;
        } before[] = {{1500, '-'}, {1000, 'T'}, {800, '-'}, {600, 'B'}, {600, 'T'}, {900, 'B'}, {1400, 'T'}, {200, 'B'}},
          after[] = {{800, 'B'}, {1000, 'T'}, {1200, 'B'}, {800, 'T'}, {800, '-'}, {600, 'B'}};
        for (const auto& pulse : before)
            Hold(pulse.ms, pulse.held);
        session->Pause();
        Note();
        pausedAt = heard.size();
        tirePaused = sounds->IsPaused(SOUND_TIRE);
        Hold(3300, 'B');
        resumedAt = heard.size();
        session->Resume();
        tireResumed = sounds->IsBusy(SOUND_TIRE) && !sounds->IsPaused(SOUND_TIRE);
        Note();
        for (const auto& pulse : after)
            Hold(pulse.ms, pulse.held);
        session->EndLevel();
        Note();
        Hear(RATE);
    }

    // The engine sound that plays now, 0 for none.
    uint32_t Engine()
    {
        for (uint32_t id = SOUND_ENGINE_1; id <= SOUND_ENGINE_4; id++)
            if (sounds->IsBusy(id) && !sounds->IsPaused(id))
                return id;
        return 0;
    }
    // Notes a change of the engine note, which the next frames mixed will carry.
    void Note()
    {
        const uint32_t engine = Engine();
        if (engine != lastEngine) {
            const char* what = !lastEngine ? (changes.empty() ? "start" : "resume") : !engine ? (session->IsPaused() ? "pause" : "stop") : "change";
            changes.push_back({heard.size(), lastEngine, engine, what});
        }
        lastEngine = engine;
    }
    // The next frames of output, left channel (the effects are mono, so both are the same).
    void Hear(uint32_t frames)
    {
        const std::vector<int16_t> out = backend->Render(frames);
        for (size_t i = 0; i < out.size(); i += 2)
            heard.push_back(out[i]);
    }
    // Screen frames of 20 ms for a while, with the throttle or the brake held or neither.
    void Hold(uint32_t ms, char held)
    {
        input[INPUT_THROTTLE] = held == 'T';
        input[INPUT_BRAKE] = held == 'B';
        for (uint32_t t = 0; t < ms; t += FRAME_US / 1000) {
            clock.Advance(FRAME_US);
            session->Tick();
            Note();
            Hear(FRAMES_PER_FRAME);
        }
    }

    NullSoundBackend* backend = nullptr;
    std::vector<int16_t> heard;
    std::vector<NoteChange> changes;
    uint32_t lastEngine = 0;
    size_t pausedAt = 0, resumedAt = 0;
    bool tirePaused = false, tireResumed = false;
};

// An engine loop as the mixer plays it at full volume.
std::unique_ptr<SoundSample> EngineLoop(uint32_t id) { return DecodeWav(RenderSoundEffect(SoundEffects()[id]), AudioFormat{int32_t(RATE), 1}); }

std::string EngineName(uint32_t id) { return id ? "E" + std::to_string(id - SOUND_ENGINE_1 + 1) : "-"; }

} // namespace

// The engine loops alone, so that nothing but the engine moves the output: within 2 ms of every
// start, change, pause, resume and stop the output moves no more in one sample than it does
// inside the loops themselves (their wrap included).
TEST_F(SessionSound, EngineChangesMoveTheOutputNoMoreThanTheLoopsDo)
{
    StartRide(true);
    Ride();
    int32_t loopStep = 0;
    for (uint32_t id = SOUND_ENGINE_1; id <= SOUND_ENGINE_4; id++) {
        std::vector<int16_t> values = EngineLoop(id)->data;
        values.push_back(values.front());
        loopStep = std::max(loopStep, LargestStep(values, 0, values.size()));
    }
    std::printf("  at ms   what    note      largest step within 2 ms\n");
    std::set<uint32_t> notes;
    for (const NoteChange& change : changes) {
        const int32_t step = LargestStep(heard, change.frame - std::min<size_t>(change.frame, NEAR_FRAMES), change.frame + NEAR_FRAMES);
        std::printf("  %6zu  %-6s  %-2s -> %-2s  %6d\n", change.frame * 1000 / RATE, change.what, EngineName(change.from).c_str(),
                    EngineName(change.to).c_str(), step);
        EXPECT_LE(step, loopStep) << change.what << " at frame " << change.frame;
        notes.insert(change.from);
    }
    std::printf("  inside the engine loops: %d\n", loopStep);
    EXPECT_EQ(notes.size(), 5u) << "the ride plays every engine note";
    EXPECT_EQ(changes.back().what, std::string("stop"));

    // Audible again after the pause: a sample reaches a quarter of the engine's own peak.
    std::unique_ptr<SoundSample> engine = EngineLoop(SOUND_ENGINE_1);
    const int32_t peak = *std::max_element(engine->data.begin(), engine->data.end());
    size_t back = resumedAt;
    while (back < heard.size() && std::abs(int32_t(heard[back])) < peak / 4)
        back++;
    std::printf("  the engine back %zu ms after the resume\n", (back - resumedAt) * 1000 / RATE);
    EXPECT_LT(back - resumedAt, RATE * 600 / 1000);
}

// Every effect of the game: from one fall after the pause until the resume nothing sounds, though
// the engine and the tire sound played when it came; the resume lets the tire sound go on too.
TEST_F(SessionSound, APauseIsSilentAndTheResumeLetsTheSoundsGoOn)
{
    StartRide(false);
    Ride();
    EXPECT_TRUE(tirePaused);
    EXPECT_TRUE(tireResumed);
    EXPECT_NE(heard[pausedAt], 0) << "the pause fades out";
    size_t loud = 0;
    for (size_t i = pausedAt + MIX_RAMP_FRAMES; i < resumedAt; i++)
        loud += heard[i] != 0;
    EXPECT_EQ(loud, 0u) << "samples heard in the pause";
    EXPECT_NE(heard[resumedAt + MIX_RAMP_FRAMES], 0) << "the resume rises";
    std::printf("  pause of %zu ms: %zu samples heard from %u frames after it on\n", (resumedAt - pausedAt) * 1000 / RATE, loud,
                MIX_RAMP_FRAMES);
}

// A run ended while paused (escape, or a restart) leaves no sound paused behind: what the pause
// held stops, and the next run starts with its own sounds.
TEST_F(SessionSound, ARunEndedWhilePausedLeavesNothingPaused)
{
    StartRide(false);
    Hold(1400, 'T');
    Hold(200, 'B');
    session->Pause();
    ASSERT_TRUE(sounds->IsPaused(SOUND_TIRE));
    session->RestartLevel();
    for (uint32_t id = 0; id < SOUND_COUNT; id++)
        EXPECT_FALSE(sounds->IsPaused(id)) << id;
    EXPECT_FALSE(sounds->IsBusy(SOUND_TIRE));
    EXPECT_FALSE(session->IsPaused());
    EXPECT_EQ(Engine(), uint32_t(SOUND_ENGINE_1)) << "the new run's engine";
    EXPECT_TRUE(sounds->IsBusy(SOUND_START));
}
