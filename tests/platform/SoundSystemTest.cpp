#include "platform/SoundSystem.h"
#include "platform/headless/NullSoundBackend.h"
#include "platform/sdl/SdlSoundBackend.h"
#include "tests/platform/WavFixture.h"
#include "tests/support/Says.h"
#include "tools/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

using wavfixture::ConstantWav;
using wavfixture::MakeWav;

namespace {

// A ramp 1, 2, 3, ... on both channels of a 48 kHz stereo file.
std::vector<uint8_t> RampWav(uint32_t frames)
{
    std::vector<int16_t> values;
    for (uint32_t i = 1; i <= frames; i++) {
        values.push_back(int16_t(i));
        values.push_back(int16_t(i));
    }
    return MakeWav(48000, 2, values);
}

// The values first, first + 1, ..., last.
std::vector<int16_t> Count(int first, int last)
{
    std::vector<int16_t> values;
    for (int v = first; v <= last; v++)
        values.push_back(int16_t(v));
    return values;
}

// A plain model of the mixer's ramps: a value at a volume and a gain out of 256, and a run of
// values as they rise from silence (the k-th at gain k + 1) or fall from full (at 255 - k).
int16_t Scaled(int32_t value, int32_t volume, int32_t gain) { return int16_t(std::clamp(((value * volume * gain) >> 8) / 255, -32768, 32767)); }

std::vector<int16_t> Rising(const std::vector<int16_t>& values, int32_t volume = 255)
{
    std::vector<int16_t> out;
    for (size_t k = 0; k < values.size(); k++)
        out.push_back(Scaled(values[k], volume, std::min(int32_t(k) + 1, 256)));
    return out;
}

std::vector<int16_t> Falling(const std::vector<int16_t>& values, int32_t volume = 255)
{
    std::vector<int16_t> out;
    for (size_t k = 0; k < values.size(); k++)
        out.push_back(Scaled(values[k], volume, std::max(255 - int32_t(k), 0)));
    return out;
}

// Left channel of the next frames.
std::vector<int16_t> Left(NullSoundBackend& backend, uint32_t frames)
{
    std::vector<int16_t> out = backend.Render(frames), left;
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    return left;
}

class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<NullSoundBackend>();
        backend = owned.get();
        system = std::make_unique<SoundSystem>(std::move(owned));
        ASSERT_TRUE(system->Init(48000, 32));
    }

    SampleId Load(const std::vector<uint8_t>& wav, SampleMode mode = SampleMode::Once) { return system->LoadSample(wav, mode); }

    NullSoundBackend* backend = nullptr;
    std::unique_ptr<SoundSystem> system;
};

} // namespace

TEST_F(SoundSystemTest, OneShotEndsAndFreesItsChannel)
{
    SampleId ramp = Load(RampWav(300));
    ASSERT_NE(ramp, NO_SAMPLE);
    EXPECT_EQ(system->SampleLength(ramp), 300u);
    ChannelHandle channel = system->Play(ramp);
    EXPECT_TRUE(system->IsPlaying(channel));
    EXPECT_EQ(Left(*backend, MIX_RAMP_FRAMES), Rising(Count(1, 256))) << "a start rises from silence";
    EXPECT_EQ(Left(*backend, 43), Count(257, 299));
    EXPECT_TRUE(system->IsPlaying(channel));
    EXPECT_EQ(Left(*backend, 3), (std::vector<int16_t>{300, 0, 0})) << "its own end stops it at once";
    EXPECT_FALSE(system->IsPlaying(channel));
    EXPECT_EQ(system->Play(ramp).index, channel.index) << "the freed channel is taken again";
}

TEST_F(SoundSystemTest, LoopWrapsAndAStopFadesOut)
{
    ChannelHandle channel = system->Play(Load(RampWav(3), SampleMode::Loop));
    Left(*backend, MIX_RAMP_FRAMES + 2);
    EXPECT_EQ(Left(*backend, 8), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1, 2}));
    EXPECT_TRUE(system->IsPlaying(channel));
    system->Stop(channel);
    EXPECT_FALSE(system->IsPlaying(channel)) << "stopped at once, though it is still heard";
    std::vector<int16_t> loop;
    for (int k = 0; k < 256; k++)
        loop.push_back(int16_t(1 + (k + 2) % 3));
    EXPECT_EQ(Left(*backend, MIX_RAMP_FRAMES), Falling(loop));
    EXPECT_EQ(Left(*backend, 2), (std::vector<int16_t>{0, 0}));
}

TEST_F(SoundSystemTest, PauseKeepsThePositionAndCountsAsPlaying)
{
    ChannelHandle channel = system->Play(Load(RampWav(1000)));
    Left(*backend, MIX_RAMP_FRAMES);
    EXPECT_EQ(Left(*backend, 3), Count(257, 259));
    system->SetPaused(channel, true);
    EXPECT_TRUE(system->IsPaused(channel));
    EXPECT_TRUE(system->IsPlaying(channel));
    EXPECT_EQ(Left(*backend, MIX_RAMP_FRAMES), Falling(Count(260, 515))) << "what was heard fades out";
    EXPECT_EQ(Left(*backend, 20), std::vector<int16_t>(20, 0));
    system->SetPaused(channel, false);
    EXPECT_FALSE(system->IsPaused(channel));
    EXPECT_EQ(Left(*backend, MIX_RAMP_FRAMES), Rising(Count(260, 515))) << "resumed where it paused";
    EXPECT_EQ(Left(*backend, 2), Count(516, 517));
}

TEST_F(SoundSystemTest, RewindRestartsAndVolumeScales)
{
    ChannelHandle channel = system->Play(Load(ConstantWav(1000, 1000)));
    Left(*backend, MIX_RAMP_FRAMES);
    EXPECT_EQ(Left(*backend, 60), std::vector<int16_t>(60, 1000));
    system->Rewind(channel);
    system->SetVolume(channel, 127);
    // The old place fades at the old volume while the start rises at the new one.
    std::vector<int16_t> crossing;
    for (int32_t k = 0; k < 256; k++)
        crossing.push_back(int16_t((((1000 * 255 * (255 - k)) >> 8) + ((1000 * 127 * (k + 1)) >> 8)) / 255));
    EXPECT_EQ(Left(*backend, MIX_RAMP_FRAMES), crossing);
    EXPECT_EQ(Left(*backend, 1000 - MIX_RAMP_FRAMES), std::vector<int16_t>(1000 - MIX_RAMP_FRAMES, 498))
        << "a whole sample's length after the rewind";
    EXPECT_FALSE(system->IsPlaying(channel));
}

TEST_F(SoundSystemTest, VolumeIsClamped)
{
    ChannelHandle loud = system->Play(Load(ConstantWav(4, 1000), SampleMode::Loop));
    system->SetVolume(loud, 1000);
    Left(*backend, MIX_RAMP_FRAMES);
    EXPECT_EQ(Left(*backend, 1), std::vector<int16_t>{1000});
    system->SetVolume(loud, -5);
    EXPECT_EQ(Left(*backend, 1), std::vector<int16_t>{0});
}

// A one-shot's handle, kept after it ended, must not reach the sound that took its channel.
TEST_F(SoundSystemTest, StaleHandleDoesNotTouchTheNewSound)
{
    ChannelHandle old = system->Play(Load(RampWav(2)));
    Left(*backend, 2);
    ASSERT_FALSE(system->IsPlaying(old));
    ChannelHandle fresh = system->Play(Load(RampWav(300)));
    ASSERT_EQ(fresh.index, old.index);
    system->SetPaused(old, true);
    system->SetVolume(old, 0);
    system->Rewind(old);
    EXPECT_FALSE(system->IsPlaying(old));
    EXPECT_FALSE(system->IsPaused(old));
    EXPECT_EQ(Left(*backend, MIX_RAMP_FRAMES), Rising(Count(1, 256)));
    system->Rewind(old);
    system->Stop(old);
    EXPECT_TRUE(system->IsPlaying(fresh));
    EXPECT_EQ(Left(*backend, 2), Count(257, 258));
}

// Four loops of 16,000 rise together past full scale: the limiter holds them under its limit,
// and the rise never turns back or wraps.
TEST_F(SoundSystemTest, LoudChannelsAreLimited)
{
    SampleId loud = Load(ConstantWav(8, 16000), SampleMode::Loop);
    for (int i = 0; i < 4; i++)
        system->Play(loud);
    std::vector<int16_t> rise = backend->Render(MIX_RAMP_FRAMES);
    EXPECT_TRUE(std::is_sorted(rise.begin(), rise.end()));
    EXPECT_NEAR(rise.back(), MIX_LIMIT, 1) << "from half way up the plain sum is over full scale";
    for (int16_t value : backend->Render(4))
        EXPECT_NEAR(value, MIX_LIMIT, 1);
}

TEST_F(SoundSystemTest, AllChannelsBusyGivesAnEmptyHandle)
{
    SampleId loop = Load(ConstantWav(4, 1), SampleMode::Loop);
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(system->Play(loop).index, i);
    ChannelHandle none = system->Play(loop);
    EXPECT_EQ(none, ChannelHandle{});
    EXPECT_FALSE(system->IsPlaying(none));
}

// The layer keeps its own copy: the caller's buffer may go at once.
TEST_F(SoundSystemTest, SampleDataIsCopied)
{
    auto wav = std::make_unique<std::vector<uint8_t>>(RampWav(300));
    SampleId ramp = Load(*wav);
    wav.reset();
    system->Play(ramp);
    EXPECT_EQ(Left(*backend, MIX_RAMP_FRAMES), Rising(Count(1, 256)));
}

TEST_F(SoundSystemTest, BadInputsAreRefused)
{
    std::vector<uint8_t> junk{'R', 'I', 'F', 'F', 0, 0, 0, 0};
    EXPECT_EQ(Load(junk), NO_SAMPLE);
    EXPECT_EQ(system->Play(NO_SAMPLE), ChannelHandle{});
    EXPECT_EQ(system->Play(99), ChannelHandle{});
    EXPECT_EQ(system->SampleLength(NO_SAMPLE), 0u);
    system->Close();
    EXPECT_EQ(Load(RampWav(3)), NO_SAMPLE) << "closed";
    EXPECT_TRUE(backend->Render(1).empty());
}

TEST(SoundSystem, NothingWorksBeforeInit)
{
    SoundSystem system(std::make_unique<NullSoundBackend>());
    EXPECT_EQ(system.LoadSample(RampWav(3), SampleMode::Once), NO_SAMPLE);
    EXPECT_FALSE(system.IsPlaying(ChannelHandle{0, 1}));
    system.Stop(ChannelHandle{0, 1});
    system.Close();
}

// No audio device: the null back end stands in and the game plays on in silence.
TEST(SoundSystem, NoDeviceFallsBackToSilence)
{
    SoundSystem system(std::make_unique<NullSoundBackend>(true));
    EXPECT_TRUE(system.Init(48000, 32));
    EXPECT_FALSE(system.HasDevice());
    SampleId ramp = system.LoadSample(RampWav(3), SampleMode::Once);
    EXPECT_TRUE(system.IsPlaying(system.Play(ramp)));
}

// SDL's own drivers: "dummy" opens a device that mixes on SDL's thread; an unknown driver
// finds no device; "disk" starts but cannot open its file in a folder that is not there, as a
// machine without sound starts SDL's audio and then finds no device to open; ALSA asked for a
// device it does not know says why in a line of its own, as it says eight on a machine without a
// card. Without a device the sound layer tells it in one line of its own (ALSA's words in it, not
// before it), stays silent and works on, and SDL's audio is shut again.
TEST(SoundSystem, SdlDevice)
{
    struct Case {
        const char* driver;
        const char* variable;  // a variable of the driver's, or null
        const char* value;
        bool device;
        const char* reason;    // what the line says of the cause
    };
    const Case cases[] = {
        {"dummy", nullptr, nullptr, true, nullptr},
        {"no-such-driver", nullptr, nullptr, false, "Audio target 'no-such-driver' not available"},
        {"disk", "SDL_DISKAUDIOFILE", "/nonexistent-folder/brambleton-sound.raw", false,
         "Couldn't open /nonexistent-folder/brambleton-sound.raw"},
        {"alsa", "AUDIODEV", "brambleton-no-such-device", false,
         "ALSA: Couldn't open audio device: No such file or directory; ALSA: Unknown PCM brambleton-no-such-device"},
    };
    for (Case c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.variable)
            setenv(c.variable, c.value, 1);
        std::unique_ptr<SoundSystem> output = CreateSoundOutput();
        SoundSystem& system = *output;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(system.Init(48000, 32)) << c.driver;
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(told, c.reason ? Says(std::string("no sound device (") + c.reason + "): the game plays without sound\n")
                                 : "")
            << c.driver;
        EXPECT_EQ(system.HasDevice(), c.device) << c.driver;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO) != 0, c.device) << c.driver;
        EXPECT_GT(system.Format().rate, 0);
        ChannelHandle channel = system.Play(system.LoadSample(ConstantWav(48000, 100), SampleMode::Loop));
        system.SetVolume(channel, 200);
        EXPECT_TRUE(system.IsPlaying(channel)) << c.driver;
        system.SetPaused(channel, true);
        EXPECT_TRUE(system.IsPaused(channel)) << c.driver;
        system.Stop(channel);
        EXPECT_FALSE(system.IsPlaying(channel)) << c.driver;
        system.Close();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << c.driver;
        unsetenv("SDL_AUDIODRIVER");
        if (c.variable)
            unsetenv(c.variable);
    }
}

// What ALSA said while SDL asked it for a device: printed as ALSA prints it, in order, when a
// device opened; held back when none did, its last message going into the line that tells why.
TEST(SoundSystem, AlsaMessagesArePrintedOnlyWhenADeviceOpens)
{
    const std::vector<AlsaMessage> two = {
        {"ALSA lib confmisc.c:855:(parse_card) cannot find card '0'", "cannot find card '0'"},
        {"ALSA lib pcm.c:2664:(snd_pcm_open_noupdate) Unknown PCM default", "Unknown PCM default"},
    };
    const struct {
        const char* when;
        bool opened;
        std::vector<AlsaMessage> said;
        std::string printed;
        std::string last;
    } cases[] = {
        {"a device opened", true, two,
         "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n"
         "ALSA lib pcm.c:2664:(snd_pcm_open_noupdate) Unknown PCM default\n",
         ""},
        {"none opened", false, two, "", "Unknown PCM default"},
        {"a device opened, ALSA silent", true, {}, "", ""},
        {"none opened, ALSA silent", false, {}, "", ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const std::string last = PassOnAlsaMessages(c.opened, c.said);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed) << c.when;
        EXPECT_EQ(last, c.last) << c.when;
    }
}

// A device that opens while ALSA says something: what it said is printed as ALSA prints it. ALSA
// reads its configuration from a file that defines the device and from a second one that is not
// there, which it tells of at each reading; it first reads it whole, with SDL's audio started
// before, so that only the device's opening reads the second.
TEST(SoundSystem, WhatAlsaSaysWhileADeviceOpensIsPrinted)
{
    TempFolder folder;
    folder.Write("alsa.conf", "pcm.brambleton { type null }\n");
    const std::string missing = folder.Disk("missing.conf").string();
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "brambleton", 1);
    setenv("ALSA_CONFIG_PATH", folder.Disk("alsa.conf").c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    setenv("ALSA_CONFIG_PATH", (folder.Disk("alsa.conf").string() + ":" + missing).c_str(), 1);
    std::unique_ptr<SoundSystem> output = CreateSoundOutput();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(output->Init(48000, 32));
    const std::string told = testing::internal::GetCapturedStderr();
    unsetenv("ALSA_CONFIG_PATH");
    EXPECT_TRUE(output->HasDevice());
    output->Close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("AUDIODEV");
    EXPECT_EQ(told.rfind("ALSA lib ", 0), 0u) << told;
    EXPECT_NE(told.find(") Cannot access file " + missing + "\n"), std::string::npos) << told;
}
