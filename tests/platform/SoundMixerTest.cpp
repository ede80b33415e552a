#include "platform/SoundMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

SoundSample MakeSample(std::vector<int16_t> values, int32_t channels = 1, bool loop = false)
{
    SoundSample sample;
    sample.data = std::move(values);
    sample.channels = channels;
    sample.loop = loop;
    return sample;
}

std::vector<int16_t> Mix(std::span<MixChannel> channels, uint32_t frames, int32_t outChannels = 1)
{
    std::vector<int16_t> out(size_t(frames) * size_t(outChannels), int16_t(0x5A5A));
    MixChannels(channels, out.data(), frames, outChannels);
    return out;
}

struct SumCase {
    const char* name;
    std::vector<int16_t> levels;
    std::vector<uint8_t> volumes;
    int16_t expected;
};

} // namespace

// Channels are summed at full precision and saturated once, after the volume division.
TEST(MixChannels, SumsThenSaturatesOnce)
{
    const SumCase cases[] = {
        {"three loud channels clip high", {20000, 20000, 20000}, {255, 255, 255}, 32767},
        {"two loud channels clip low", {-20000, -20000}, {255, 255}, -32768},
        {"a clipped partial sum comes back", {30000, 30000, -30000}, {255, 255, 255}, 30000},
        {"volume 127 of 1000", {1000}, {127}, 498},
        {"one division for the sum", {1000, 1000}, {128, 128}, 1003},
        {"volume 0 is silent", {32767}, {0}, 0},
        {"full scale both ways", {32767, -32768}, {255, 255}, -1},
    };
    for (const SumCase& c : cases) {
        std::vector<SoundSample> samples;
        for (int16_t level : c.levels)
            samples.push_back(MakeSample({level, level, level}));
        std::vector<MixChannel> channels(samples.size());
        for (size_t i = 0; i < samples.size(); i++)
            channels[i] = MixChannel{&samples[i], 0, 1, c.volumes[i], false};
        EXPECT_EQ(Mix(channels, 3), std::vector<int16_t>(3, c.expected)) << c.name;
    }
}

TEST(MixChannels, SkipsPausedFreeAndMismatchedChannels)
{
    SoundSample mono = MakeSample({100, 100});
    SoundSample stereo = MakeSample({7, 7, 7, 7}, 2);
    std::vector<MixChannel> channels(4);
    channels[0] = MixChannel{&mono, 0, 1, 255, true};
    channels[1] = MixChannel{&stereo, 0, 1, 255, false};
    channels[2] = MixChannel{&mono, 1, 1, 255, false};
    EXPECT_EQ(Mix(channels, 2), (std::vector<int16_t>{100, 0}));
    EXPECT_EQ(channels[0].position, 0u) << "a paused channel keeps its place";
    EXPECT_EQ(channels[0].sample, &mono);
    EXPECT_EQ(channels[2].sample, nullptr) << "the one-shot reached its end";
}

TEST(MixChannels, OneShotEndsAndLoopWraps)
{
    SoundSample once = MakeSample({1, 2, 3, 4, 5});
    SoundSample loop = MakeSample({10, 20, 30}, 1, true);
    std::vector<MixChannel> channels(2);
    channels[0] = MixChannel{&once, 0, 1, 255, false};
    channels[1] = MixChannel{&loop, 0, 1, 255, false};
    EXPECT_EQ(Mix(channels, 7), (std::vector<int16_t>{11, 22, 33, 14, 25, 30, 10}));
    EXPECT_EQ(channels[0].sample, nullptr);
    EXPECT_EQ(channels[1].position, 1u);
    EXPECT_EQ(Mix(channels, 3), (std::vector<int16_t>{20, 30, 10}));
}

// Runs longer than the mixer's inner block, on interleaved stereo.
TEST(MixChannels, LongRunsAcrossBlocksStayInOrder)
{
    std::vector<int16_t> ramp;
    for (int16_t i = 0; i < 300; i++) {
        ramp.push_back(i);
        ramp.push_back(int16_t(-i));
    }
    SoundSample loop = MakeSample(ramp, 2, true);
    std::vector<MixChannel> channels{MixChannel{&loop, 0, 1, 255, false}};
    std::vector<int16_t> out = Mix(channels, 1000, 2);
    for (uint32_t f = 0; f < 1000; f++) {
        ASSERT_EQ(out[2 * f], int16_t(f % 300)) << f;
        ASSERT_EQ(out[2 * f + 1], int16_t(-int(f % 300))) << f;
    }
    EXPECT_EQ(channels[0].position, 1000u % 300u);
}

TEST(MixChannels, EmptySamplesEndEvenWhenLooping)
{
    SoundSample empty = MakeSample({}, 1, true);
    std::vector<MixChannel> channels{MixChannel{&empty, 0, 1, 255, false}};
    EXPECT_EQ(Mix(channels, 4), std::vector<int16_t>(4, 0));
    EXPECT_EQ(channels[0].sample, nullptr);
}

TEST(SoundMixer, HandlesCarryTheGenerationOfTheirSound)
{
    SoundSample a = MakeSample({1});
    SoundSample b = MakeSample({2, 2, 2});
    SoundMixer mixer(2);
    ChannelHandle first = mixer.Play(a);
    EXPECT_EQ(first, (ChannelHandle{0, 1}));
    EXPECT_EQ(mixer.Play(b), (ChannelHandle{1, 1}));
    EXPECT_EQ(mixer.Play(b), ChannelHandle{}) << "no free channel";
    int16_t out[1];
    mixer.Mix(out, 1, 1);
    EXPECT_EQ(mixer.Find(first), nullptr) << "ended";
    ChannelHandle next = mixer.Play(b);
    EXPECT_EQ(next, (ChannelHandle{0, 2}));
    EXPECT_EQ(mixer.Find(first), nullptr) << "stale after its channel was taken";
    EXPECT_NE(mixer.Find(next), nullptr);
    EXPECT_EQ(mixer.Find(ChannelHandle{}), nullptr);
    EXPECT_EQ(mixer.Find(ChannelHandle{7, 1}), nullptr);
    mixer.StopAll();
    EXPECT_EQ(mixer.Find(next), nullptr);
}

namespace {

// Loops of 600 mono frames: a constant level, or a triangle from -level up to +level at frame
// 300 and back.
SoundSample Level(int16_t level) { return MakeSample(std::vector<int16_t>(600, level), 1, true); }

// The output of a loop of 20,000 (Level) at a gain out of MIX_FULL_GAIN.
int16_t AtGain(int32_t gain) { return int16_t(20000 * gain / int32_t(MIX_FULL_GAIN)); }

SoundSample Triangle(int16_t level)
{
    std::vector<int16_t> values;
    for (int32_t i = 0; i < 600; i++)
        values.push_back(int16_t(-level + 2 * level * std::min(i, 600 - i) / 300));
    return MakeSample(values, 1, true);
}

int32_t LargestStep(const std::vector<int16_t>& out)
{
    int32_t largest = 0;
    for (size_t i = 1; i < out.size(); i++)
        largest = std::max(largest, std::abs(int32_t(out[i]) - int32_t(out[i - 1])));
    return largest;
}

enum class Op { PlayHigh, PlayLow, PlaySlope, PlayShort, Stop, Rewind, Pause, Resume, Silence };

struct Step {
    uint32_t frame;
    Op op;
    size_t sound = 0;  // which of the sounds played so far
};

struct RampCase {
    const char* name;
    std::vector<Step> steps;
    int32_t largestStep;  // the most the output may move from one frame to the next
    std::vector<std::pair<uint32_t, int16_t>> levels;  // the output at some frames
};

// Runs the steps on a mixer of two channels and returns 1,000 frames of its output.
std::vector<int16_t> RunSteps(const std::vector<Step>& steps)
{
    static const SoundSample high = Level(20000), low = Level(-20000), slope = Triangle(20000),
                             shortShot = MakeSample(std::vector<int16_t>(120, 20000));
    SoundMixer mixer(2);
    std::vector<ChannelHandle> sounds;
    std::vector<int16_t> out(1000);
    uint32_t done = 0;
    for (size_t i = 0; i <= steps.size(); i++) {
        const uint32_t until = i < steps.size() ? steps[i].frame : 1000;
        mixer.Mix(out.data() + done, until - done, 1);
        done = until;
        if (i == steps.size())
            break;
        const Step& step = steps[i];
        MixChannel* channel = step.sound < sounds.size() ? mixer.Find(sounds[step.sound]) : nullptr;
        switch (step.op) {
        case Op::PlayHigh: sounds.push_back(mixer.Play(high)); break;
        case Op::PlayLow: sounds.push_back(mixer.Play(low)); break;
        case Op::PlaySlope: sounds.push_back(mixer.Play(slope)); break;
        case Op::PlayShort: sounds.push_back(mixer.Play(shortShot)); break;
        case Op::Stop: channel->Stop(); break;
        case Op::Rewind: channel->Rewind(); break;
        case Op::Pause: channel->SetPaused(true); break;
        case Op::Resume: channel->SetPaused(false); break;
        case Op::Silence: channel->volume = 0; break;
        }
    }
    return out;
}

// Runs each case and checks its largest step and its levels.
void ExpectRamps(std::span<const RampCase> cases)
{
    for (const RampCase& c : cases) {
        const std::vector<int16_t> out = RunSteps(c.steps);
        EXPECT_LE(LargestStep(out), c.largestStep) << c.name;
        for (auto [frame, level] : c.levels)
            EXPECT_NEAR(out[frame], level, 1) << c.name << " at frame " << frame;
    }
}

} // namespace

// Every change a channel goes through reaches its level over MIX_RAMP_FRAMES instead of at once:
// a start, a stop, a rewind, a pause and its resume, a sound replaced by another on its channel.
// A level of 20,000 moves by 20,000 / 256 = 78 a frame, give or take a rounding.
TEST(SoundMixer, ChangesRampInsteadOfJumping)
{
    const RampCase cases[] = {
        {"a start rises", {{0, Op::PlayHigh}}, 79, {{0, 78}, {127, 10000}, {255, 20000}, {999, 20000}}},
        {"a stop falls", {{0, Op::PlayHigh}, {400, Op::Stop}}, 79, {{399, 20000}, {400, 19921}, {527, 10000}, {655, 0}, {656, 0}, {999, 0}}},
        {"a pause falls, its resume rises",
         {{0, Op::PlayHigh}, {400, Op::Pause}, {800, Op::Resume}},
         79,
         {{655, 0}, {799, 0}, {800, 78}, {927, 10000}}},
        // The triangle moves 134 a frame; at frame 400 a rewind takes it from about 6,700 back
        // to -20,000, and for 256 frames both places sound, one falling, one rising.
        {"a rewind crosses over to the start", {{0, Op::PlaySlope}, {400, Op::Rewind}}, 134 + 2 * 79, {{655, 14000}}},
        {"a sound replaced on its channel crosses over",
         {{0, Op::PlayHigh}, {400, Op::Stop}, {400, Op::PlayLow}},
         2 * 79,
         {{527, 0}, {655, -20000}, {999, -20000}}},
        // The second sound leaves 20 frames up while the first, down to 216, still falls: the
        // quieter falls first, the first holds meanwhile and falls after it.
        {"a stop, a start and a stop within one fall",
         {{0, Op::PlayHigh}, {400, Op::Stop}, {420, Op::PlayLow}, {440, Op::Stop, 1}},
         2 * 79,
         {{459, 16875}, {655, 1562}, {674, 78}, {675, 0}, {999, 0}}},
        {"volume 0 stays silent through every change",
         {{0, Op::PlayHigh}, {0, Op::Silence}, {300, Op::Rewind}, {400, Op::Pause}, {500, Op::Resume}, {700, Op::Stop}},
         0,
         {{999, 0}}},
    };
    ExpectRamps(cases);
}

// A loop that leaves its channel again while what left before still falls: every leaving sound
// falls to silence, and the channel as a whole moves no faster than one sound's ramp.
TEST(SoundMixer, EverySoundLeavingWithinAFallFades)
{
    const RampCase cases[] = {
        {"stopped, started at once and stopped 101 frames on",
         {{0, Op::PlayHigh}, {400, Op::Stop}, {400, Op::PlayHigh}, {501, Op::Stop, 1}},
         79,
         {{500, AtGain(256)}, {501, AtGain(255)}, {755, AtGain(1)}, {756, 0}}},
        {"started 50 frames into the fall and stopped 50 frames on",
         {{0, Op::PlayHigh}, {400, Op::Stop}, {450, Op::PlayHigh}, {500, Op::Stop, 1}},
         79,
         {{449, AtGain(206)}, {499, AtGain(206)}, {500, AtGain(205)}, {704, AtGain(1)}, {705, 0}}},
        {"stopped and started every 20 frames",
         {{0, Op::PlayHigh}, {400, Op::Stop}, {400, Op::PlayHigh}, {420, Op::Stop, 1}, {420, Op::PlayHigh},
          {440, Op::Stop, 2}, {440, Op::PlayHigh}, {460, Op::Stop, 3}},
         79,
         {{459, AtGain(256)}, {714, AtGain(1)}, {715, 0}}},
        // Each stop leaves half of what the one before left: nine sounds fall at the end.
        {"stopped and started at halving spans down to one frame",
         {{0, Op::PlayHigh}, {400, Op::Stop}, {400, Op::PlayHigh}, {528, Op::Stop, 1}, {528, Op::PlayHigh},
          {592, Op::Stop, 2}, {592, Op::PlayHigh}, {624, Op::Stop, 3}, {624, Op::PlayHigh}, {640, Op::Stop, 4},
          {640, Op::PlayHigh}, {648, Op::Stop, 5}, {648, Op::PlayHigh}, {652, Op::Stop, 6}, {652, Op::PlayHigh},
          {654, Op::Stop, 7}, {654, Op::PlayHigh}, {655, Op::Stop, 8}},
         79,
         {{654, AtGain(256)}, {655, AtGain(255)}, {909, AtGain(1)}, {910, 0}}},
        {"paused, resumed at once and paused 101 frames on",
         {{0, Op::PlayHigh}, {400, Op::Pause}, {400, Op::Resume}, {501, Op::Pause}},
         79,
         {{500, AtGain(256)}, {755, AtGain(1)}, {756, 0}}},
        {"rewound twice within a fall",
         {{0, Op::PlayHigh}, {400, Op::Rewind}, {501, Op::Rewind}},
         79,
         {{501, AtGain(256)}, {600, AtGain(256)}, {999, AtGain(256)}}},
        // A one-shot of 120 frames leaves 100 frames up and reaches its end 20 frames into its
        // fall, where it stops as its file does (from 80 at once); the loop's fade falls from there.
        {"a one-shot that ends in its fall hands the fall on",
         {{0, Op::PlayHigh}, {400, Op::Stop}, {400, Op::PlayShort}, {500, Op::Stop, 1}},
         AtGain(80) + 79,
         {{519, AtGain(236)}, {520, AtGain(155)}, {674, AtGain(1)}, {675, 0}}},
    };
    ExpectRamps(cases);
}

// Fades and rises add up like any other sounds: over full scale the output saturates, it never
// wraps.
TEST(SoundMixer, CrossingsSaturate)
{
    const SoundSample loud = Level(30000);
    SoundMixer mixer(3);
    std::vector<ChannelHandle> sounds;
    for (int i = 0; i < 3; i++)
        sounds.push_back(mixer.Play(loud));
    std::vector<int16_t> out(1000);
    mixer.Mix(out.data(), 500, 1);
    for (ChannelHandle sound : sounds)
        mixer.Find(sound)->Rewind();
    mixer.Mix(out.data() + 500, 500, 1);
    EXPECT_EQ(out[0], 351);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.begin() + 256));
    for (size_t i = 120; i < out.size(); i++)
        ASSERT_EQ(out[i], 32767) << i;
}

// Starts, stops, pauses, resumes and rewinds in a seeded random order, with mixes of a few
// frames between them as often as of many: one channel never clicks and never holds a fade
// that is no longer heard, and its fades reach their bound without passing it.
TEST(SoundMixer, RandomChangesOnOneChannelNeverClick)
{
    const SoundSample high = Level(20000);
    SoundMixer mixer(1);
    MixChannel& channel = mixer.Channels()[0];
    std::mt19937 rng(4909);
    std::vector<int16_t> out(400);
    int16_t last = 0;
    int32_t largest = 0;
    uint32_t mostFades = 0;
    ChannelHandle sound;
    uint32_t frames = 0;
    for (int call = 0; call < 2000000; call++) {
        const uint32_t kind = rng() % 6;
        if (kind == 0) {
            // As often a few frames as many, and often half the mix before: what halves the
            // span between changes stacks the most fades.
            frames = rng() % 4 ? std::max(frames / 2, 1u) : (1u << (rng() % 9)) + rng() % 3 - 1;
            mixer.Mix(out.data(), frames, 1);
            for (uint32_t i = 0; i < frames; i++) {
                largest = std::max(largest, std::abs(int32_t(out[i]) - int32_t(last)));
                last = out[i];
            }
        } else if (MixChannel* playing = mixer.Find(sound)) {
            switch (kind) {
            case 1: playing->Stop(); break;
            case 2: playing->SetPaused(true); break;
            case 3: playing->SetPaused(false); break;
            default: playing->Rewind(); break;
            }
        } else {
            sound = mixer.Play(high);
        }
        ASSERT_LE(channel.fadeCount, MIX_MAX_FADES) << "call " << call;
        uint32_t gains = channel.sample && !channel.paused ? channel.gain : 0;
        for (size_t i = 0; i < channel.fadeCount; i++) {
            ASSERT_GT(channel.fades[i].gain, 0) << "a silent fade held, call " << call;
            gains += channel.fades[i].gain;
        }
        ASSERT_LE(gains, MIX_FULL_GAIN) << "call " << call;
        mostFades = std::max<uint32_t>(mostFades, channel.fadeCount);
    }
    // A level of 20,000 moves by 78 a frame at most, give or take a rounding.
    EXPECT_LE(largest, 79);
    EXPECT_EQ(mostFades, MIX_MAX_FADES);
}
