#pragma once
// The software mixer: a fixed set of channels, each playing one sample, and the pure function
// that mixes them into an output buffer. Handles name a channel together with the generation of
// the sound started on it, so a handle kept after its sound ended never reaches a later sound.
#include "platform/SoundSample.h"

#include <cstdint>
#include <span>
#include <vector>

struct MixChannel {
    const SoundSample* sample = nullptr;  // null: the channel is free
    uint32_t position = 0;                // next frame to mix
    uint32_t generation = 0;              // counts the sounds started on this channel
    uint8_t volume = 255;
    bool paused = false;
};

// Mixes `frames` frames of every busy, unpaused channel into `out` (frames × outChannels
// values): each value is the sum of the channels' samples times their volumes over 255,
// saturated once to 16 bits. Advances the channels; a loop wraps, a one-shot that reaches its
// end frees its channel. Samples must have outChannels channels; others are skipped.
void MixChannels(std::span<MixChannel> channels, int16_t* out, uint32_t frames, int32_t outChannels);

struct ChannelHandle {
    int32_t index = -1;
    uint32_t generation = 0;

    bool operator==(const ChannelHandle&) const = default;
};

class SoundMixer {
public:
    explicit SoundMixer(uint32_t channelCount);

    // Starts the sample on the lowest free channel at full volume; an empty handle when none is free.
    ChannelHandle Play(const SoundSample& sample);
    // The channel the handle names while its sound is still there; null for a stale handle.
    MixChannel* Find(ChannelHandle handle);
    // Frees every channel.
    void StopAll();
    // Mixes the channels into out (see MixChannels).
    void Mix(int16_t* out, uint32_t frames, int32_t outChannels) { MixChannels(channels, out, frames, outChannels); }

    std::span<MixChannel> Channels() { return channels; }

private:
    std::vector<MixChannel> channels;
};
