#include "platform/SoundMixer.h"
#include "tests/platform/WavFixture.h"
#include "tools/SoundEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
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

// Fades and rises add up like any other sounds: over full scale the plain sum saturates, it never
// wraps.
TEST(SoundMixer, CrossingsSaturate)
{
    const SoundSample loud = Level(30000);
    SoundMixer mixer(3);
    std::vector<ChannelHandle> sounds;
    for (int i = 0; i < 3; i++)
        sounds.push_back(mixer.Play(loud));
    std::vector<int16_t> out(1000);
    MixChannels(mixer.Channels(), out.data(), 500, 1);
    for (ChannelHandle sound : sounds)
        mixer.Find(sound)->Rewind();
    MixChannels(mixer.Channels(), out.data() + 500, 500, 1);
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

namespace {

// The game's twelve effects as the game loads them: 48 kHz stereo.
const std::vector<std::unique_ptr<SoundSample>>& GameSounds()
{
    static const auto sounds = [] {
        std::vector<std::unique_ptr<SoundSample>> out;
        for (const SoundEffect& effect : SoundEffects()) {
            out.push_back(DecodeWav(RenderSoundEffect(effect), AudioFormat{48000, 2}));
            out.back()->loop = effect.loops;
        }
        return out;
    }();
    return sounds;
}

// The frame of a sample's largest left value.
uint32_t LoudestFrame(const SoundSample& sample)
{
    uint32_t loudest = 0;
    for (uint32_t f = 0; f < sample.FrameCount(); f++) {
        if (sample.data[2 * f] > sample.data[2 * loudest])
            loudest = f;
    }
    return loudest;
}

struct Start {
    const SoundSample* sample;
    uint32_t frame;
};

// A plain model of the sum: every sound from its start frame at full volume, rising over
// MIX_RAMP_FRAMES (the k-th frame at gain k + 1), a one-shot until its end.
std::vector<double> PlainSum(const std::vector<Start>& starts, uint32_t frames)
{
    std::vector<double> sum(size_t(frames) * 2, 0.0);
    for (const Start& start : starts) {
        const uint32_t length = start.sample->FrameCount();
        for (uint32_t t = start.frame; t < frames; t++) {
            const uint32_t k = t - start.frame;
            if (!start.sample->loop && k >= length)
                break;
            const double gain = double(std::min(k + 1, MIX_RAMP_FRAMES)) / MIX_RAMP_FRAMES;
            for (uint32_t c = 0; c < 2; c++)
                sum[2 * size_t(t) + c] += start.sample->data[2 * size_t(k % length) + c] * gain;
        }
    }
    return sum;
}

// Mixes the starts on a mixer of 32 channels in calls of at most 1,024 frames, as the device asks,
// each sound started between two calls at its frame.
std::vector<int16_t> MixStarts(std::vector<Start> starts, uint32_t frames, SoundMixer& mixer)
{
    std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.frame < b.frame; });
    std::vector<int16_t> out(size_t(frames) * 2);
    size_t next = 0;
    for (uint32_t done = 0; done < frames;) {
        while (next < starts.size() && starts[next].frame == done)
            mixer.Play(*starts[next++].sample);
        uint32_t until = std::min(done + 1024, frames);
        if (next < starts.size())
            until = std::min(until, starts[next].frame);
        mixer.Mix(out.data() + size_t(done) * 2, until - done, 2);
        done = until;
    }
    return out;
}

} // namespace

// All twelve of the game's effects at once, each started so that its largest value falls on
// the same frame: far past full scale, more than any run makes (one engine note at a time, the
// menu's sounds apart). The output stays under the limit, and it moves from one frame to the
// next no more than the plain sum does plus what a gain falling at a ramp's pace adds: no click.
// Before the sum first passes the limit the output is the plain sum; once every sound is paused,
// silence.
TEST(SoundMixer, TheLoudestOverlapStaysInRangeWithoutAClick)
{
    std::vector<Start> starts;
    uint32_t peak = 0;
    for (const auto& sample : GameSounds())
        peak = std::max(peak, LoudestFrame(*sample) + 2048);
    for (const auto& sample : GameSounds())
        starts.push_back({sample.get(), peak - LoudestFrame(*sample)});
    const uint32_t frames = peak + 48000;
    const std::vector<double> sum = PlainSum(starts, frames);
    SoundMixer mixer(32);
    const std::vector<int16_t> out = MixStarts(starts, frames, mixer);

    EXPECT_GT(sum[2 * size_t(peak)], 4 * 32767.0) << "the overlap is far past full scale";
    int32_t loudest = 0;
    for (int16_t value : out)
        loudest = std::max(loudest, std::abs(int32_t(value)));
    EXPECT_LE(loudest, MIX_LIMIT);
    EXPECT_GE(loudest, MIX_LIMIT - 8) << "the limit is reached, not undercut";
    size_t firstOver = 0;
    while (std::fabs(sum[firstOver]) <= MIX_LIMIT)
        firstOver++;
    for (size_t i = 2; i < out.size(); i++) {
        const double plainStep = std::fabs(sum[i] - sum[i - 2]);
        const double gainStep = std::fabs(sum[i - 2]) / MIX_RAMP_FRAMES;
        ASSERT_LE(std::abs(int32_t(out[i]) - int32_t(out[i - 2])), plainStep + gainStep + 24) << "frame " << i / 2;
    }
    // The start of the overlap, far under the limit, comes out as the plain sum (give or take
    // the mixer's roundings, one a sound).
    for (size_t i = 0; i + MIX_RAMP_FRAMES * 2 < firstOver; i++)
        ASSERT_NEAR(out[i], sum[i], 12) << "frame " << i / 2;

    for (MixChannel& channel : mixer.Channels())
        channel.SetPaused(true);
    std::vector<int16_t> pause(2 * 2048);
    mixer.Mix(pause.data(), 2048, 2);
    EXPECT_EQ(std::vector<int16_t>(pause.begin() + 2 * MIX_RAMP_FRAMES, pause.end()), std::vector<int16_t>(2 * (2048 - MIX_RAMP_FRAMES), 0));
}

// A sound alone, or quiet sounds together, pass the limiter untouched: the output is MixChannels'
// plain sum value for value, through every change a channel goes through.
TEST(SoundMixer, QuietSoundsPassTheLimiterUntouched)
{
    const auto& sounds = GameSounds();
    for (size_t id = 0; id < sounds.size(); id++) {
        SoundMixer limited(2), plain(2);
        std::vector<int16_t> a(2 * 4096), b(2 * 4096);
        for (SoundMixer* mixer : {&limited, &plain})
            mixer->Play(*sounds[id]);
        for (uint32_t call = 0; call < 8; call++) {
            if (call == 3) {
                limited.Channels()[0].SetPaused(true);
                plain.Channels()[0].SetPaused(true);
            }
            if (call == 5) {
                limited.Channels()[0].SetPaused(false);
                plain.Channels()[0].SetPaused(false);
                limited.Channels()[0].Rewind();
                plain.Channels()[0].Rewind();
            }
            limited.Mix(a.data(), 4096 - call * 300, 2);
            MixChannels(plain.Channels(), b.data(), 4096 - call * 300, 2);
            ASSERT_EQ(a, b) << "sound " << id << ", call " << call;
        }
        // The limiter's gain is left at unity: the sound played again is still the plain sum.
        limited.Channels()[0].Rewind();
        plain.Channels()[0].Rewind();
        limited.Mix(a.data(), 4096, 2);
        MixChannels(plain.Channels(), b.data(), 4096, 2);
        EXPECT_EQ(a, b) << "sound " << id << ", played again";
    }
}

// Two loops that are silent and then jump to 30,000 together, a click of their own: the limiter
// sees the jump coming wherever it falls, within one call of the device or at the first frame
// of the next, and the output stays under the limit.
TEST(SoundMixer, TheLimiterSeesAJumpComingAcrossCalls)
{
    for (uint32_t jump : {1024u, 1100u, 1280u, 2047u, 2048u + 511u}) {
        std::vector<int16_t> values(4096, 0);
        std::fill(values.begin() + jump, values.end(), int16_t(30000));
        const SoundSample loop = MakeSample(values, 1, true);
        SoundMixer mixer(2);
        mixer.Play(loop);
        mixer.Play(loop);
        std::vector<int16_t> out(4096);
        for (uint32_t done = 0; done < 4096; done += 1024)
            mixer.Mix(out.data() + done, 1024, 1);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), MIX_LIMIT - 1) << "jump at " << jump;
        EXPECT_EQ(out[jump - 1], 0) << "jump at " << jump;
        EXPECT_GT(out[jump], 30000) << "jump at " << jump;
    }
}

namespace {

// Mono one-shots and loops for the limiter, decoded from WAV files as the game's are (so their
// peaks are measured): `rise` frames from 0 up to `level`, `hold` frames there, `fall` frames
// down to `rest` and `after` frames at it.
std::unique_ptr<SoundSample> Swell(int16_t level, uint32_t rise, uint32_t hold, uint32_t fall, int16_t rest,
                                   uint32_t after, bool loop = false)
{
    std::vector<int16_t> values;
    for (uint32_t f = 0; f < rise; f++)
        values.push_back(int16_t(int32_t(level) * int32_t(f) / int32_t(rise)));
    values.insert(values.end(), hold, level);
    for (uint32_t f = 0; f < fall; f++)
        values.push_back(int16_t(level + (int32_t(rest) - level) * int32_t(f + 1) / int32_t(fall)));
    values.insert(values.end(), after, rest);
    auto sample = DecodeWav(wavfixture::MakeWav(48000, 1, values), AudioFormat{48000, 1});
    sample->loop = loop;
    return sample;
}

// A sound started before the call of 1,024 frames numbered `call`.
struct Voice {
    const SoundSample* sample;
    uint32_t call;
};

constexpr uint32_t CALL_FRAMES = 1024;

// The mixer's output for the voices, mixed in calls of CALL_FRAMES as the device asks.
std::vector<int16_t> MixVoices(const std::vector<Voice>& voices, uint32_t calls)
{
    SoundMixer mixer(8);
    std::vector<int16_t> out(size_t(calls) * CALL_FRAMES);
    for (uint32_t call = 0; call < calls; call++) {
        for (const Voice& voice : voices)
            if (voice.call == call)
                mixer.Play(*voice.sample);
        mixer.Mix(out.data() + size_t(call) * CALL_FRAMES, CALL_FRAMES, 1);
    }
    return out;
}

// A plain model of what the limiter must give, in doubles: the sum of the sounds started by a
// call (each rising over its first 256 frames), and one gain over it that keeps it within 32,760
// either way. Knowing every frame of the sounds started so far, the gain plans its fall to be
// low enough at each of them, at most a 512th of unity a frame; it falls faster only for a sound
// it could not see coming, and never faster than a ramp (a 256th a frame); it rises again by a
// 4,096th a frame.
std::vector<double> LimitedVoices(const std::vector<Voice>& voices, uint32_t calls)
{
    const uint32_t frames = calls * CALL_FRAMES;
    std::vector<double> out(frames);
    double gain = 1;
    for (uint32_t call = 0; call < calls; call++) {
        std::vector<double> sum(frames, 0.0);
        for (const Voice& voice : voices) {
            if (voice.call > call)
                continue;
            const uint32_t length = voice.sample->FrameCount();
            for (uint32_t t = voice.call * CALL_FRAMES; t < frames; t++) {
                const uint32_t k = t - voice.call * CALL_FRAMES;
                if (!voice.sample->loop && k >= length)
                    break;
                sum[t] += double(voice.sample->data[k % length]) * std::min(k + 1, 256u) / 256;
            }
        }
        std::vector<double> allowed(frames);
        double later = 1;
        for (uint32_t f = frames; f-- > call * CALL_FRAMES;) {
            later = std::min(std::abs(sum[f]) > 32760 ? 32760 / std::abs(sum[f]) : 1.0, later + 1 / 512.0);
            allowed[f] = later;
        }
        for (uint32_t f = call * CALL_FRAMES; f < (call + 1) * CALL_FRAMES; f++) {
            gain = std::clamp(std::max(std::min(gain + 1 / 4096.0, allowed[f]), gain - 1 / 256.0), 0.0, 1.0);
            out[f] = std::clamp(sum[f] * gain, -32768.0, 32767.0);
        }
    }
    return out;
}

struct LimitCase {
    const char* name;
    std::vector<Voice> voices;
};

} // namespace

// Sums that ramp past the limit and back, up or down, and loud sounds started at once on a quieter
// one: the output follows the plain model within the mixer's roundings (two steps), reaches 32,760
// and never passes it either way; the gain falls no faster than a ramp and comes back to unity
// over 4,096 frames, not at once.
TEST(SoundMixer, TheLimiterFollowsItsBoundsOnRamps)
{
    const auto up = Swell(30000, 1024, 1024, 1024, 0, 1024);
    const auto down = Swell(-30000, 1024, 1024, 1024, 0, 1024);
    const auto cut = Swell(30000, 256, 2048, 1, 8000, 2048);
    const auto cutDown = Swell(-30000, 256, 2048, 1, -8000, 2048);
    const auto quiet = Swell(20000, 0, 1024, 0, 0, 0, true);
    const auto loud = Swell(30000, 0, 1024, 0, 0, 0, true);
    const LimitCase cases[] = {
        {"two swells up past the limit and back", {{up.get(), 0}, {up.get(), 0}}},
        {"two swells down past the limit and back", {{down.get(), 0}, {down.get(), 0}}},
        {"two swells up, one a call later", {{up.get(), 0}, {up.get(), 1}}},
        {"a loud hold cut to a quiet level", {{cut.get(), 0}, {cut.get(), 0}}},
        {"a loud hold cut to a quiet level, downwards", {{cutDown.get(), 0}, {cutDown.get(), 0}}},
        {"two loud loops started at once on a quiet one", {{quiet.get(), 0}, {loud.get(), 1}, {loud.get(), 1}}},
    };
    const uint32_t calls = 10;
    for (const LimitCase& c : cases) {
        const std::vector<int16_t> out = MixVoices(c.voices, calls);
        const std::vector<double> model = LimitedVoices(c.voices, calls);
        size_t f = 0;
        while (f < out.size() && std::fabs(out[f] - model[f]) <= 2)
            f++;
        EXPECT_EQ(f, out.size()) << c.name << ": at frame " << f << " " << out[std::min(f, out.size() - 1)]
                                 << " for " << model[std::min(f, out.size() - 1)];
        int32_t loudest = 0;
        for (int16_t value : out)
            loudest = std::max(loudest, std::abs(int32_t(value)));
        EXPECT_LE(loudest, 32760) << c.name;
        EXPECT_GE(loudest, 32750) << c.name << ": the limit is reached";
    }
}
