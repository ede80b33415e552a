/*
 * Drives SoundManager against a recording layer, then against the real SoundSystem over a null
 * back end. The recording layer turns every layer call into a string in a vector the fixture owns.
 * It answers IsPlaying and IsPaused from a per-channel state map that tests edit directly, so each
 * test compares the manager's exact call log with an expected list. Every effect file holds its
 * own name as content, so the Load entries show which file reached which slot. Fresh, run by SetUp
 * and again by tests that need other files, rebuilds the context, mounts the folder and wires the
 * log before the manager is used.
 */
#include "game/SoundManager.h"

#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "platform/SoundSystem.h"
#include "platform/headless/NullSoundBackend.h"
#include "tests/platform/WavFixture.h"
#include "tests/support/Says.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// A sound layer that records every call and answers from the channel states a test sets.
class RecordingOutput final : public SoundOutput {
public:
    // What IsPlaying and IsPaused report for a channel; Play marks a channel playing and unpaused,
    // and tests overwrite entries to stage ended, playing or paused effects.
    struct State {
        bool playing = false;
        bool paused = false;
    };

    // Logs the rate and channel count; a test sets initWorks to false to make the layer refuse,
    // which leaves the manager without slots.
    bool Init(int32_t rate, int32_t channelCount) override
    {
        Record("Init(" + std::to_string(rate) + "," + std::to_string(channelCount) + ")");
        return initWorks;
    }
    SampleId LoadSample(std::span<const uint8_t> wav, SampleMode mode) override
    {
        // The file bytes are logged as text, which shows the effect name because WriteNamedFiles
        // stores each name as its file's content. An empty file yields NO_SAMPLE and does not use
        // up a sample number.
        Record("Load(" + std::string(wav.begin(), wav.end()) + (mode == SampleMode::Loop ? ",loop)" : ",once)"));
        return wav.empty() ? NO_SAMPLE : nextSample++;
    }
    uint32_t SampleLength(SampleId sample) override
    {
        Record("Length(s" + std::to_string(sample) + ")");
        // The answer is always zero; only the request itself appears in the expected logs.
        return 0;
    }
    ChannelHandle Play(SampleId sample) override
    {
        // Channels are numbered 0, 1, 2 in play order, so the first Play after Fresh is c0 and the
        // next c1; the Play table relies on this.
        ChannelHandle channel{nextChannel++, 1};
        states[channel.index] = State{true, false};
        Record("Play(s" + std::to_string(sample) + ")=" + Name(channel));
        return channel;
    }
    void Stop(ChannelHandle channel) override { Record("Stop(" + Name(channel) + ")"); }
    void SetPaused(ChannelHandle channel, bool paused) override { Record("SetPaused(" + Name(channel) + "," + std::to_string(paused) + ")"); }
    bool IsPaused(ChannelHandle channel) override
    {
        Record("IsPaused(" + Name(channel) + ")");
        // operator[] inserts a default State for an unknown index, so a channel never played,
        // including the none handle, reports neither paused nor playing.
        return states[channel.index].paused;
    }
    bool IsPlaying(ChannelHandle channel) override
    {
        Record("IsPlaying(" + Name(channel) + ")");
        return states[channel.index].playing;
    }
    void Rewind(ChannelHandle channel) override { Record("Rewind(" + Name(channel) + ")"); }
    void SetVolume(ChannelHandle channel, int32_t volume) override { Record("SetVolume(" + Name(channel) + "," + std::to_string(volume) + ")"); }
    void Close() override { Record("Close"); }

    // A negative index marks no channel and prints as none, which is how the log shows a query on
    // an effect never played.
    static std::string Name(ChannelHandle channel) { return channel.index < 0 ? "none" : "c" + std::to_string(channel.index); }
    void Record(std::string call) { calls->push_back(std::move(call)); }

    // Record writes through this pointer, so it must be set before the manager makes any call.
    std::vector<std::string>* calls = nullptr;
    std::map<int32_t, State> states;
    bool initWorks = true;
    SampleId nextSample = 0;
    int32_t nextChannel = 0;
};

// An effect's file name without its folder and extension.
std::string EffectName(uint32_t id)
{
    // Keeps what lies between the first backslash and the last dot: for music\Crash.wav the start
    // is 6 and the dot 11, giving Crash. With no backslash, npos plus one wraps to 0 and the whole
    // stem is kept.
    const std::string path = WideString(SOUND_FILES[id].path).ToUtf8();
    const size_t start = path.find('\\') + 1;
    return path.substr(start, path.rfind('.') - start);
}

// Gives the context a file system over the folder.
void Mount(const TempFolder& folder)
{
    *AppContext::Instance()->fileSystem = MountProgramFolder(folder.disk.string()).release();
    // The mount is released from its unique_ptr into the context's slot; a null result fails the
    // test, though the assertion returns only from this helper.
    ASSERT_NE(*AppContext::Instance()->fileSystem, nullptr);
}

// Every effect's file holds its own name, so the log shows which file went where.
void WriteNamedFiles(const TempFolder& folder)
{
    // One file per table entry, named and filled with EffectName, so every slot has a file to
    // load.
    for (uint32_t id = 0; id < SOUND_COUNT; id++)
        folder.Write("music/" + EffectName(id) + ".wav", EffectName(id));
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files are written before Fresh so the mounted folder already holds them when Init
        // reads it.
        WriteNamedFiles(folder);
        Fresh(folder);
    }
    void TearDown() override
    {
        // The manager is destroyed while the context it was built under still exists;
        // Instance(true) then gives the next test a new context.
        manager.reset();
        AppContext::Instance(true);
    }

    // A new manager over a new recording layer, and a new context over the program folder.
    void Fresh(const TempFolder& program)
    {
        // The old manager is destroyed before the log is cleared, so anything its layer records on
        // the way out is dropped rather than leaking into the next expectation.
        manager.reset();
        calls.clear();
        // A new context, so the file system and volume set by an earlier case do not carry over.
        AppContext::Instance(true);
        Mount(program);
        auto owned = std::make_unique<RecordingOutput>();
        // A raw view kept after ownership moves to the manager, valid only until the manager is
        // reset.
        output = owned.get();
        output->calls = &calls;
        manager = std::make_unique<SoundManager>(std::move(owned));
    }

    TempFolder folder;
    std::vector<std::string> calls;
    RecordingOutput* output = nullptr;
    std::unique_ptr<SoundManager> manager;
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(SoundManagerTest, InitLoadsTheTwelveEffectsInTableOrder)
{
    // Init opens the layer at 48000 with 32 channels, then loads each table entry in order and
    // asks its length. Sample numbers match ids because every file is present and nextSample
    // counts from 0; engines 1 to 4 load as loops, the rest once.
    EXPECT_TRUE(manager->Init());
    Calls expected{"Init(48000,32)"};
    for (uint32_t id = 0; id < 12; id++) {
        bool loop = id >= SOUND_ENGINE_1 && id <= SOUND_ENGINE_4;
        expected.push_back(std::string("Load(") + EffectName(id) + (loop ? ",loop)" : ",once)"));
        expected.push_back("Length(s" + std::to_string(id) + ")");
    }
    EXPECT_EQ(calls, expected);
    // Pins the table size the loop above assumes: ids 0 to 11, with SOUND_SPRING_2 last.
    EXPECT_EQ(SOUND_SPRING_2, 11u);
    EXPECT_EQ(SOUND_COUNT, 12u);
}

// Names are matched exactly: "music\\crash.wav" is not the crash sound.
TEST_F(SoundManagerTest, MissingFilesLeaveTheirSlotsWithoutSample)
{
    TempFolder sparse;
    // Only Crash matches its table name; tire.wav differs in case and is not loaded, so the log
    // has one Load and the crash sample becomes s0.
    sparse.Write("music/Crash.wav", "C");
    sparse.Write("music/tire.wav", "t");
    Fresh(sparse);
    EXPECT_TRUE(manager->Init());
    EXPECT_EQ(calls, (Calls{"Init(48000,32)", "Load(C,once)", "Length(s0)"}));
    calls.clear();
    // An effect without a sample still returns 1 and asks the layer to play NO_SAMPLE, logged as
    // s-1, on the new channel c0 at volume 255.
    EXPECT_EQ(manager->Play(SOUND_TIRE, false, false), 1);
    EXPECT_EQ(calls, (Calls{"IsPlaying(none)", "Play(s-1)=c0", "SetVolume(c0,255)"})) << "the layer plays nothing for no sample";
}

// Each effect that cannot be had is named on stderr with why, once, in table order.
TEST_F(SoundManagerTest, EachSoundThatCannotBeReadIsNamedWithWhy)
{
    TempFolder sparse;
    sparse.Write("music/Crash.wav", "C");
    // Tire.wav is present but empty, so the layer yields NO_SAMPLE; its expected message differs
    // from the one for absent files.
    sparse.Write("music/Tire.wav", "");
    Fresh(sparse);
    testing::internal::CaptureStderr();
    // Init runs twice, yet each effect appears once in the captured text, so a repeated Init must
    // not report the same file again.
    EXPECT_TRUE(manager->Init());
    EXPECT_TRUE(manager->Init());
    const std::string said = testing::internal::GetCapturedStderr();
    std::string expected;
    for (const SoundFile& file : SOUND_FILES) {
        const std::string path = WideString(file.path).ToUtf8();
        if (path == "music\\Crash.wav")
            continue;
        expected += Says("sound ") + path + " cannot be read: "
            + (path == "music\\Tire.wav" ? "it is not a sound the game plays" : "the file is not there") + "\n";
    }
    EXPECT_EQ(said, expected);
}

TEST_F(SoundManagerTest, WithoutAFileSystemNothingIsLoaded)
{
    // With the context's file system gone, Init still succeeds on the layer but loads nothing.
    DestroyVirtualFileSystem(AppContext::Instance()->fileSystem);
    EXPECT_TRUE(manager->Init());
    EXPECT_EQ(calls, (Calls{"Init(48000,32)"}));
}

namespace {

// The state of the effect's channel staged before the Play under test; it is written into
// states[0] as playing and paused flags.
enum class Before { NeverPlayed, Ended, Playing, Paused };

struct PlayCase {
    const char* name;
    Before before;
    bool rewind;
    bool fresh;
    float volume;
    Calls calls;  // c0 is the effect's channel from before, c1 a new one
};

} // namespace

// The Play table: what the manager asks of the layer in each state of the effect.
TEST_F(SoundManagerTest, PlayTable)
{
    const float nan = std::nanf("");
    // Expected volumes are 255 times the volume after clamping to 0..1 with NaN as 1, truncated:
    // 0.5 gives 127.5, so 127, and 0.999 gives 254.745, so 254. Fresh requests check only IsPaused
    // and set no volume: a paused old channel is stopped, a playing one is left running while a
    // new channel starts.
    const PlayCase cases[] = {
        {"never played", Before::NeverPlayed, false, false, 1.0f, {"IsPlaying(none)", "Play(s9)=c0", "SetVolume(c0,255)"}},
        {"idle after it ended", Before::Ended, false, false, 1.0f, {"IsPlaying(c0)", "Play(s9)=c1", "SetVolume(c1,255)"}},
        {"busy without rewind goes on untouched", Before::Playing, false, false, 1.0f, {"IsPlaying(c0)", "IsPaused(c0)"}},
        {"busy with rewind restarts", Before::Playing, true, false, 1.0f, {"IsPlaying(c0)", "IsPaused(c0)", "Rewind(c0)", "SetVolume(c0,255)"}},
        {"paused without rewind resumes", Before::Paused, false, false, 1.0f, {"IsPlaying(c0)", "IsPaused(c0)", "SetPaused(c0,0)", "SetVolume(c0,255)"}},
        {"paused with rewind restarts", Before::Paused, true, false, 1.0f, {"IsPlaying(c0)", "IsPaused(c0)", "Rewind(c0)", "SetPaused(c0,0)", "SetVolume(c0,255)"}},
        {"fresh over a paused one stops it", Before::Paused, false, true, 0.5f, {"IsPaused(c0)", "Stop(c0)", "Play(s9)=c1"}},
        {"fresh over a playing one", Before::Playing, true, true, 0.5f, {"IsPaused(c0)", "Play(s9)=c1"}},
        {"volume 0.5 gives 127", Before::Ended, false, false, 0.5f, {"IsPlaying(c0)", "Play(s9)=c1", "SetVolume(c1,127)"}},
        {"volume is truncated", Before::Ended, false, false, 0.999f, {"IsPlaying(c0)", "Play(s9)=c1", "SetVolume(c1,254)"}},
        {"volume NaN counts as 1", Before::Ended, false, false, nan, {"IsPlaying(c0)", "Play(s9)=c1", "SetVolume(c1,255)"}},
        {"volume above 1 is clamped", Before::Playing, true, false, 7.5f, {"IsPlaying(c0)", "IsPaused(c0)", "Rewind(c0)", "SetVolume(c0,255)"}},
        {"volume below 0 is clamped", Before::Paused, false, false, -2.0f, {"IsPlaying(c0)", "IsPaused(c0)", "SetPaused(c0,0)", "SetVolume(c0,0)"}},
    };
    for (const PlayCase& c : cases) {
        // Each case rebuilds everything, so channel numbers restart at c0 and the volume starts
        // from a new context.
        Fresh(folder);
        ASSERT_TRUE(manager->Init());
        if (c.before != Before::NeverPlayed) {
            // This first Play takes channel c0; its state is then overwritten: Ended gives not
            // playing, Playing gives playing and unpaused, Paused gives playing and paused.
            manager->Play(SOUND_CRASH, false, false);
            output->states[0] = {c.before != Before::Ended, c.before == Before::Paused};
        }
        AppContext::Instance()->volume = c.volume;
        // Clearing here leaves only the calls of the Play under test.
        calls.clear();
        EXPECT_EQ(manager->Play(SOUND_CRASH, c.rewind, c.fresh), 1) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST_F(SoundManagerTest, WithoutSlotsEveryRequestIsIgnored)
{
    // With the layer refusing Init the manager has no slots: requests return 0 or do nothing,
    // IsBusy answers true, IsPaused false, and Shutdown does not reach the layer's Close.
    output->initWorks = false;
    EXPECT_FALSE(manager->Init());
    calls.clear();
    EXPECT_EQ(manager->Play(SOUND_CRASH, true, false), 0);
    EXPECT_EQ(manager->Play(SOUND_CRASH, false, true), 0);
    manager->Stop(SOUND_CRASH);
    manager->Pause(SOUND_CRASH);
    EXPECT_FALSE(manager->IsPaused(SOUND_CRASH));
    EXPECT_TRUE(manager->IsBusy(SOUND_CRASH));
    manager->Shutdown();
    EXPECT_TRUE(calls.empty());
}

TEST_F(SoundManagerTest, IdsOutOfRangeAreIgnored)
{
    ASSERT_TRUE(manager->Init());
    calls.clear();
    // 12 is one past the last id and 0xFFFFFFFF the top of the range; each must behave like the
    // no-slot case without touching the layer.
    for (uint32_t id : {12u, 13u, 0xFFFFFFFFu}) {
        EXPECT_EQ(manager->Play(id, true, false), 0) << id;
        EXPECT_EQ(manager->Play(id, false, true), 0) << id;
        EXPECT_TRUE(manager->IsBusy(id)) << id;
        EXPECT_FALSE(manager->IsPaused(id)) << id;
        manager->Stop(id);
        manager->Pause(id);
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(SoundManagerTest, StopPauseAndQueriesUseTheEffectsChannel)
{
    ASSERT_TRUE(manager->Init());
    // The engine effect takes c0, so each later call should name that channel.
    manager->Play(SOUND_ENGINE_2, false, false);
    calls.clear();
    manager->Pause(SOUND_ENGINE_2);
    manager->IsPaused(SOUND_ENGINE_2);
    manager->IsBusy(SOUND_ENGINE_2);
    manager->Stop(SOUND_ENGINE_2);
    manager->Shutdown();
    EXPECT_EQ(calls, (Calls{"SetPaused(c0,1)", "IsPaused(c0)", "IsPlaying(c0)", "Stop(c0)", "Close"}));
    // After Shutdown the slots are gone, so Play returns 0 as in the no-slot case.
    EXPECT_EQ(manager->Play(SOUND_ENGINE_2, false, false), 0) << "no slots after shut-down";
}

namespace {

// The manager over the real layer, mixed by hand through the null back end. A sound that starts,
// resumes or is rewound rises to its level over MIX_RAMP_FRAMES: the levels are read after it.
class SoundManagerMixing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new context first, so the mount and volume of earlier tests do not carry over.
        AppContext::Instance(true);
        auto owned = std::make_unique<NullSoundBackend>();
        backend = owned.get();
        // The real SoundSystem owns the null back end; backend stays as a raw view so tests can
        // render frames by hand.
        manager = std::make_unique<SoundManager>(std::make_unique<SoundSystem>(std::move(owned)));
        // Crash ends exactly after MIX_RAMP_FRAMES plus 10 frames and Tire lasts longer; E2 is
        // four frames, so any later level shows its loop, and Button holds text instead of WAV
        // data.
        folder.Write("music/Crash.wav", wavfixture::ConstantWav(MIX_RAMP_FRAMES + 10, 1000));
        folder.Write("music/Tire.wav", wavfixture::ConstantWav(MIX_RAMP_FRAMES + 100, 2000));
        folder.Write("music/E2.wav", wavfixture::ConstantWav(4, 3000));
        folder.Write("music/Button.wav", "corrupt: this effect stays silent");
        Mount(folder);
        ASSERT_TRUE(manager->Init());
    }
    void TearDown() override
    {
        manager.reset();
        AppContext::Instance(true);
    }

    int16_t Level(uint32_t frames)
    {
        // Renders the given number of frames and returns the last sample, which lies past the ramp
        // when frames is at least MIX_RAMP_FRAMES.
        std::vector<int16_t> out = backend->Render(frames);
        return out.back();
    }

    TempFolder folder;
    NullSoundBackend* backend = nullptr;
    std::unique_ptr<SoundManager> manager;
};

} // namespace

// The crash sound ends and its channel goes to the tire sound: stopping or pausing the crash
// afterwards must leave the tire sound alone.
TEST_F(SoundManagerMixing, AnEndedEffectDoesNotReachTheSoundOnItsOldChannel)
{
    manager->Play(SOUND_CRASH, false, false);
    // Rendering exactly the crash's length plays it to its last frame at full level 1000, after
    // which it is no longer busy.
    EXPECT_EQ(Level(MIX_RAMP_FRAMES + 10), 1000);
    EXPECT_FALSE(manager->IsBusy(SOUND_CRASH));
    // Tire takes the channel the crash left, so the following Stop and Pause aim at an ended
    // effect.
    manager->Play(SOUND_TIRE, false, false);
    manager->Stop(SOUND_CRASH);
    manager->Pause(SOUND_CRASH);
    EXPECT_FALSE(manager->IsPaused(SOUND_CRASH));
    EXPECT_TRUE(manager->IsBusy(SOUND_TIRE));
    // Tire still sounds at 2000 once past its own ramp, so neither call reached it.
    EXPECT_EQ(Level(MIX_RAMP_FRAMES + 5), 2000);
}

TEST_F(SoundManagerMixing, EngineLoopKeepsPlayingAndSilentEffectsPlayNothing)
{
    AppContext::Instance()->volume = 0.5f;
    manager->Play(SOUND_ENGINE_2, false, false);
    manager->Play(SOUND_BUTTON, true, false);
    // Volume 0.5 gives 127, so the level is 3000 * 127 / 255 = 1494 in integer arithmetic; a
    // four-frame sample still sounding after MIX_RAMP_FRAMES + 50 frames shows the loop.
    EXPECT_EQ(Level(MIX_RAMP_FRAMES + 50), 3000 * 127 / 255);
    EXPECT_FALSE(manager->IsBusy(SOUND_BUTTON));
    AppContext::Instance()->volume = 1.0f;
    manager->Play(SOUND_ENGINE_2, false, false);
    EXPECT_EQ(Level(1), 3000 * 127 / 255) << "asked again without rewind: volume untouched";
    manager->Play(SOUND_ENGINE_2, true, false);
    // Rewind applies the current volume 1.0 and ramps up again, so after MIX_RAMP_FRAMES the level
    // is the full 3000.
    EXPECT_EQ(Level(MIX_RAMP_FRAMES), 3000);
    manager->Pause(SOUND_ENGINE_2);
    EXPECT_TRUE(manager->IsBusy(SOUND_ENGINE_2));
    // A paused loop stays busy yet mixes to 0.
    EXPECT_EQ(Level(MIX_RAMP_FRAMES + 3), 0);
}
