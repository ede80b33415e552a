#include "platform/SoundMixer.h"

#include <algorithm>

namespace {

// Frames mixed per pass over the channels; keeps the accumulator on the stack.
constexpr uint32_t BLOCK_FRAMES = 256;

// Adds up to `frames` frames of one channel into acc, wrapping a loop; a one-shot stops at its end.
void Accumulate(MixChannel& channel, int32_t* acc, uint32_t frames, int32_t outChannels)
{
    const SoundSample& sample = *channel.sample;
    uint32_t length = sample.FrameCount();
    int32_t volume = channel.volume;
    uint32_t done = 0;
    while (done < frames) {
        if (channel.position >= length) {
            if (!sample.loop || length == 0)
                break;
            channel.position = 0;
        }
        uint32_t run = std::min(frames - done, length - channel.position);
        const int16_t* from = sample.data.data() + size_t(channel.position) * size_t(outChannels);
        int32_t* to = acc + size_t(done) * size_t(outChannels);
        for (size_t i = 0; i < size_t(run) * size_t(outChannels); i++)
            to[i] += int32_t(from[i]) * volume;
        channel.position += run;
        done += run;
    }
}

bool HasEnded(const MixChannel& channel)
{
    uint32_t length = channel.sample->FrameCount();
    return channel.position >= length && (!channel.sample->loop || length == 0);
}

} // namespace

void MixChannels(std::span<MixChannel> channels, int16_t* out, uint32_t frames, int32_t outChannels)
{
    if (outChannels < 1 || outChannels > MAX_AUDIO_CHANNELS)
        return;
    int32_t acc[BLOCK_FRAMES * MAX_AUDIO_CHANNELS];
    for (uint32_t start = 0; start < frames; start += BLOCK_FRAMES) {
        uint32_t block = std::min(BLOCK_FRAMES, frames - start);
        size_t values = size_t(block) * size_t(outChannels);
        std::fill(acc, acc + values, 0);
        for (MixChannel& channel : channels) {
            if (!channel.sample || channel.paused || channel.sample->channels != outChannels)
                continue;
            Accumulate(channel, acc, block, outChannels);
            if (HasEnded(channel))
                channel.sample = nullptr;
        }
        int16_t* to = out + size_t(start) * size_t(outChannels);
        for (size_t i = 0; i < values; i++)
            to[i] = int16_t(std::clamp(acc[i] / 255, -32768, 32767));
    }
}

SoundMixer::SoundMixer(uint32_t channelCount)
    : channels(channelCount)
{
}

ChannelHandle SoundMixer::Play(const SoundSample& sample)
{
    for (size_t i = 0; i < channels.size(); i++) {
        MixChannel& channel = channels[i];
        if (channel.sample)
            continue;
        channel = MixChannel{&sample, 0, channel.generation + 1, 255, false};
        return {int32_t(i), channel.generation};
    }
    return {};
}

MixChannel* SoundMixer::Find(ChannelHandle handle)
{
    if (handle.index < 0 || size_t(handle.index) >= channels.size())
        return nullptr;
    MixChannel& channel = channels[size_t(handle.index)];
    if (!channel.sample || channel.generation != handle.generation)
        return nullptr;
    return &channel;
}

void SoundMixer::StopAll()
{
    for (MixChannel& channel : channels)
        channel.sample = nullptr;
}
