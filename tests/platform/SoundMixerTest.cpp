#include "platform/SoundMixer.h"

#include <gtest/gtest.h>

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
