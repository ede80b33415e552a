#include "platform/SoundMixer.h"

#include <algorithm>

namespace {

// Frames mixed per pass over the channels; keeps the accumulator on the stack.
constexpr uint32_t BLOCK_FRAMES = 256;

// Adds up to `frames` frames of a sound from `position` into acc at its volume, wrapping a loop.
// Its gain moves one a frame by `step`: +1 rises to full and then stays, 0 holds, -1 falls and
// stops the sound at zero. Stops early at the end of a one-shot.
void AddSound(const SoundSample& sample, uint32_t& position, int32_t volume, uint16_t& gain, int32_t step, int32_t* acc,
              uint32_t frames, int32_t outChannels)
{
    const uint32_t length = sample.FrameCount();
    const size_t width = size_t(outChannels);
    uint32_t done = 0;
    while (done < frames && (step > 0 || gain > 0)) {
        if (position >= length) {
            if (!sample.loop || length == 0)
                break;
            position = 0;
        }
        uint32_t run = std::min(frames - done, length - position);
        const int16_t* from = sample.data.data() + size_t(position) * width;
        int32_t* to = acc + size_t(done) * width;
        if (step >= 0 && gain >= MIX_FULL_GAIN) {
            for (size_t i = 0; i < size_t(run) * width; i++)
                to[i] += int32_t(from[i]) * volume;
        } else if (step == 0) {
            const int32_t level = volume * int32_t(gain);
            for (size_t i = 0; i < size_t(run) * width; i++)
                to[i] += (int32_t(from[i]) * level) >> MIX_RAMP_SHIFT;
        } else {
            run = std::min(run, step > 0 ? uint32_t(MIX_FULL_GAIN - gain) : uint32_t(gain));
            for (uint32_t f = 0; f < run; f++) {
                gain = uint16_t(int32_t(gain) + step);
                // At most 32768 × 255 × 256: inside 32 bits.
                const int32_t level = volume * int32_t(gain);
                for (size_t c = 0; c < width; c++)
                    to[f * width + c] += (int32_t(from[f * width + c]) * level) >> MIX_RAMP_SHIFT;
            }
        }
        position += run;
        done += run;
    }
}

bool HasEnded(const SoundSample& sample, uint32_t position)
{
    uint32_t length = sample.FrameCount();
    return position >= length && (!sample.loop || length == 0);
}

} // namespace

void MixChannel::FadeOut()
{
    // Never full while the gains are the mixer's own (see MIX_MAX_FADES); if it were, what leaves
    // would stop where it is.
    if (sample && !paused && gain > 0 && fadeCount < MIX_MAX_FADES) {
        size_t at = fadeCount++;
        for (; at > 0 && fades[at - 1].gain > gain; at--)
            fades[at] = fades[at - 1];
        fades[at] = MixFade{sample, position, volume, gain};
    }
    gain = 0;
}

void MixChannel::Stop()
{
    FadeOut();
    sample = nullptr;
}

void MixChannel::Rewind()
{
    FadeOut();
    position = 0;
}

void MixChannel::SetPaused(bool pause)
{
    if (pause == paused)
        return;
    FadeOut();
    paused = pause;
}

namespace {

// Mixes `block` frames of every channel's fades and busy, unpaused sound into acc, as sums of the
// values times their volumes (see MixChannels), and advances the channels.
void AddChannels(std::span<MixChannel> channels, int32_t* acc, uint32_t block, int32_t outChannels)
{
    std::fill(acc, acc + size_t(block) * size_t(outChannels), 0);
    for (MixChannel& channel : channels) {
        // One fade falls at a time, the quietest first; the louder ones hold until it is gone.
        uint32_t falling = 0;
        size_t kept = 0;
        for (size_t i = 0; i < channel.fadeCount; i++) {
            MixFade fade = channel.fades[i];
            const SoundSample& sample = *fade.sample;
            if (sample.channels != outChannels)
                continue;
            const uint32_t hold = std::min(falling, block);
            AddSound(sample, fade.position, fade.volume, fade.gain, 0, acc, hold, outChannels);
            const uint16_t before = fade.gain;
            AddSound(sample, fade.position, fade.volume, fade.gain, -1, acc + size_t(hold) * size_t(outChannels), block - hold,
                     outChannels);
            falling = hold + (before - fade.gain);
            if (fade.gain > 0 && !HasEnded(sample, fade.position))
                channel.fades[kept++] = fade;
        }
        channel.fadeCount = uint8_t(kept);
        if (!channel.sample || channel.paused || channel.sample->channels != outChannels)
            continue;
        AddSound(*channel.sample, channel.position, channel.volume, channel.gain, 1, acc, block, outChannels);
        if (HasEnded(*channel.sample, channel.position))
            channel.sample = nullptr;
    }
}

// A sum of values times volumes as an output value: divided by 255 and saturated.
int16_t Saturated(int64_t sum) { return int16_t(std::clamp<int64_t>(sum / 255, -32768, 32767)); }

// The sums that the limiter lets through: MIX_LIMIT times 255.
constexpr int64_t SUM_LIMIT = int64_t(MIX_LIMIT) * 255;

// The most the channels' fades and sounds can add to one sum from now on, each at its sample's
// peak and volume and at the gain it may reach (a rounding more for each).
int64_t LoudestSum(std::span<const MixChannel> channels, int32_t outChannels)
{
    int64_t most = 0;
    for (const MixChannel& channel : channels) {
        for (size_t i = 0; i < channel.fadeCount; i++) {
            const MixFade& fade = channel.fades[i];
            if (fade.sample->channels == outChannels)
                most += (int64_t(fade.sample->peak) * fade.volume * fade.gain >> MIX_RAMP_SHIFT) + 1;
        }
        if (channel.sample && !channel.paused && channel.sample->channels == outChannels)
            most += int64_t(channel.sample->peak) * channel.volume + 1;
    }
    return most;
}

} // namespace

void MixChannels(std::span<MixChannel> channels, int16_t* out, uint32_t frames, int32_t outChannels)
{
    if (outChannels < 1 || outChannels > MAX_AUDIO_CHANNELS)
        return;
    int32_t acc[BLOCK_FRAMES * MAX_AUDIO_CHANNELS];
    for (uint32_t start = 0; start < frames; start += BLOCK_FRAMES) {
        uint32_t block = std::min(BLOCK_FRAMES, frames - start);
        AddChannels(channels, acc, block, outChannels);
        int16_t* to = out + size_t(start) * size_t(outChannels);
        for (size_t i = 0; i < size_t(block) * size_t(outChannels); i++)
            to[i] = Saturated(acc[i]);
    }
}

SoundMixer::SoundMixer(uint32_t channelCount)
    : channels(channelCount)
    , lookAhead(channelCount)
    , limiterSums(size_t(MIX_LIMITER_PIECE_FRAMES + MIX_LIMITER_LOOK_FRAMES) * MAX_AUDIO_CHANNELS)
    , limiterLoudest(MIX_LIMITER_PIECE_FRAMES + MIX_LIMITER_LOOK_FRAMES)
{
}

void SoundMixer::Mix(int16_t* out, uint32_t frames, int32_t outChannels)
{
    if (outChannels < 1 || outChannels > MAX_AUDIO_CHANNELS)
        return;
    // Sounds that cannot pass the limit together, with the gain at unity, are the plain sum.
    if (limiterGain == MIX_UNITY_GAIN && LoudestSum(channels, outChannels) <= SUM_LIMIT) {
        MixChannels(channels, out, frames, outChannels);
        return;
    }
    const size_t width = size_t(outChannels);
    int32_t* sums = limiterSums.data();
    // Sums already mixed (the channels advanced past them) but not yet written out.
    uint32_t have = 0;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t piece = std::min(MIX_LIMITER_PIECE_FRAMES, frames - done);
        const uint32_t wanted = std::min(piece + MIX_LIMITER_LOOK_FRAMES, frames - done);
        for (uint32_t block; have < wanted; have += block) {
            block = std::min(BLOCK_FRAMES, wanted - have);
            AddChannels(channels, sums + size_t(have) * width, block, outChannels);
        }
        // Past the frames asked for, the sounds go on as they are until the next call; where
        // they could pass the limit, a copy of the channels tells how.
        uint32_t known = have;
        if (known < piece + MIX_LIMITER_LOOK_FRAMES && LoudestSum(channels, outChannels) > SUM_LIMIT) {
            std::copy(channels.begin(), channels.end(), lookAhead.begin());
            for (uint32_t block; known < piece + MIX_LIMITER_LOOK_FRAMES; known += block) {
                block = std::min(BLOCK_FRAMES, piece + MIX_LIMITER_LOOK_FRAMES - known);
                AddChannels(lookAhead, sums + size_t(known) * width, block, outChannels);
            }
        }
        Limit(sums, piece, known, width, out + size_t(done) * width);
        std::copy(sums + size_t(piece) * width, sums + size_t(have) * width, sums);
        have -= piece;
        done += piece;
    }
}

void SoundMixer::Limit(const int32_t* sums, uint32_t frames, uint32_t known, size_t width, int16_t* out)
{
    // The largest sum of each frame, of those to write and those after them.
    int64_t* loudest = limiterLoudest.data();
    bool over = false;
    for (uint32_t f = 0; f < known; f++) {
        int64_t most = 0;
        for (size_t c = 0; c < width; c++)
            most = std::max(most, std::abs(int64_t(sums[size_t(f) * width + c])));
        loudest[f] = most;
        over = over || most > SUM_LIMIT;
    }
    if (!over && limiterGain == MIX_UNITY_GAIN) {
        for (size_t i = 0; i < size_t(frames) * width; i++)
            out[i] = Saturated(sums[i]);
        return;
    }
    // Backwards, the most the gain may be at each frame so that, falling by MIX_LIMITER_PLAN a
    // frame, it is low enough at every frame it sees coming.
    int64_t later = MIX_UNITY_GAIN;
    for (uint32_t f = known; f-- > 0;) {
        const int64_t fits = loudest[f] > SUM_LIMIT ? SUM_LIMIT * MIX_UNITY_GAIN / loudest[f] : MIX_UNITY_GAIN;
        later = std::min(fits, later + MIX_LIMITER_PLAN);
        loudest[f] = later;
    }
    // Forwards: the gain rises by MIX_LIMITER_RELEASE a frame while it may and falls as it must;
    // a sound started since the last call may make it fall faster than planned, never faster than
    // a ramp.
    for (uint32_t f = 0; f < frames; f++) {
        int64_t gain = std::min<int64_t>(limiterGain + MIX_LIMITER_RELEASE, loudest[f]);
        gain = std::max<int64_t>(gain, int64_t(limiterGain) - MIX_LIMITER_ATTACK);
        limiterGain = uint32_t(std::clamp<int64_t>(gain, 0, MIX_UNITY_GAIN));
        for (size_t c = 0; c < width; c++)
            out[size_t(f) * width + c] = Saturated(int64_t(sums[size_t(f) * width + c]) * limiterGain >> MIX_UNITY_SHIFT);
    }
}

ChannelHandle SoundMixer::Play(const SoundSample& sample)
{
    for (size_t i = 0; i < channels.size(); i++) {
        MixChannel& channel = channels[i];
        if (channel.sample)
            continue;
        // Sounds still fading on the channel go on fading under the new one.
        channel.sample = &sample;
        channel.position = 0;
        channel.generation++;
        channel.volume = 255;
        channel.paused = false;
        channel.gain = 0;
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
    for (MixChannel& channel : channels) {
        channel.sample = nullptr;
        channel.fadeCount = 0;
    }
}
