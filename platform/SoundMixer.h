#pragma once
// The software mixer: a fixed set of channels, each playing one sample, and the pure function
// that mixes them into an output buffer. Handles name a channel together with the generation of
// the sound started on it, so a handle kept after its sound ended never reaches a later sound.
//
// Nothing a channel does makes the output jump: a sound that starts, resumes or is rewound rises
// to its level over MIX_RAMP_FRAMES, and one that is stopped, paused or rewound leaves through
// the channel's fades, copies of it that go on playing while they fall to silence. A channel's
// gains move by one step a frame at most each way: its sound rises by one, and one of its fades,
// the quietest, falls by one while the others hold. A sound that reaches its own end stops
// there, as its file does.
//
// The mixer's output passes a limiter: where the sum of the sounds would go past MIX_LIMIT, one
// gain over all of them brings it under. The limiter looks ahead into the samples themselves, so it
// adds no delay; its gain falls before a peak no faster than a sound's ramp and rises again over
// MIX_LIMITER_RELEASE_FRAMES. While the sum stays under the limit and the gain is back at unity,
// the output is the plain sum.
#include "platform/SoundSample.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Frames of a rise or a fall (5.3 ms at 48 kHz), and the gain of a sound at its full level.
constexpr uint32_t MIX_RAMP_SHIFT = 8;
constexpr uint32_t MIX_RAMP_FRAMES = 1u << MIX_RAMP_SHIFT;
constexpr uint16_t MIX_FULL_GAIN = uint16_t(MIX_RAMP_FRAMES);

// The limiter: the largest output value it lets through (a few steps under full scale, so that a
// limited peak is never taken for a clipped one) and its gain's unity. It looks
// MIX_LIMITER_LOOK_FRAMES ahead and plans its gain to fall over that many frames at most
// (MIX_LIMITER_PLAN a frame), which leaves room for a sound started meanwhile: the gain may
// fall up to twice as fast, as fast as a ramp (MIX_LIMITER_ATTACK). It rises again by
// MIX_LIMITER_RELEASE a frame. Output is written in pieces of MIX_LIMITER_PIECE_FRAMES.
constexpr int32_t MIX_LIMIT = 32760;
constexpr uint32_t MIX_UNITY_SHIFT = 16;
constexpr uint32_t MIX_UNITY_GAIN = 1u << MIX_UNITY_SHIFT;
constexpr uint32_t MIX_LIMITER_LOOK_FRAMES = 2 * MIX_RAMP_FRAMES;
constexpr uint32_t MIX_LIMITER_PLAN = MIX_UNITY_GAIN / MIX_LIMITER_LOOK_FRAMES;
constexpr uint32_t MIX_LIMITER_ATTACK = MIX_UNITY_GAIN / MIX_RAMP_FRAMES;
constexpr uint32_t MIX_LIMITER_RELEASE_FRAMES = 4096;
constexpr uint32_t MIX_LIMITER_RELEASE = MIX_UNITY_GAIN / MIX_LIMITER_RELEASE_FRAMES;
constexpr uint32_t MIX_LIMITER_PIECE_FRAMES = 1024;

// Fades a channel keeps at once, enough for any order of calls: the gains of a channel's sound
// and fades add up to at most MIX_FULL_GAIN, a sound leaves with what it rose to since the last
// one left, and the fades fall quietest first; so each fade is at least the sum of the quieter
// ones, and a tenth would need more than the whole.
constexpr uint32_t MIX_MAX_FADES = MIX_RAMP_SHIFT + 1;

// A sound leaving its channel: it plays on from where it was while its gain holds or falls.
struct MixFade {
    const SoundSample* sample = nullptr;
    uint32_t position = 0;
    uint8_t volume = 0;
    uint16_t gain = 0;
};

struct MixChannel {
    const SoundSample* sample = nullptr;  // null: the channel is free
    uint32_t position = 0;                // next frame to mix
    uint32_t generation = 0;              // counts the sounds started on this channel
    uint8_t volume = 255;
    bool paused = false;
    uint16_t gain = MIX_FULL_GAIN;        // rises by one a frame while below full
    std::array<MixFade, MIX_MAX_FADES> fades = {};  // the leaving sounds, quietest first
    uint8_t fadeCount = 0;

    // Frees the channel; what was heard fades out.
    void Stop();
    // Moves back to the sample's start; what was heard fades out and the start rises.
    void Rewind();
    // Pauses where it is (what was heard fades out) or resumes from there, rising.
    void SetPaused(bool pause);

private:
    // Hands what is heard to the fades and brings the gain down to zero.
    void FadeOut();
};

// Mixes `frames` frames of every channel's fades and busy, unpaused sound into `out`
// (frames × outChannels values): each value is the sum of the sounds' samples times their
// volumes over 255 (times their gains over MIX_FULL_GAIN while below full), saturated
// once to 16 bits. Advances the channels; a loop wraps, a one-shot that reaches its end frees its
// channel. Samples must have outChannels channels; others are skipped.
void MixChannels(std::span<MixChannel> channels, int16_t* out, uint32_t frames, int32_t outChannels);

struct ChannelHandle {
    int32_t index = -1;
    uint32_t generation = 0;

    bool operator==(const ChannelHandle&) const = default;
};

class SoundMixer {
public:
    explicit SoundMixer(uint32_t channelCount);

    // Starts the sample on the lowest free channel at full volume, rising from silence; an empty
    // handle when none is free.
    ChannelHandle Play(const SoundSample& sample);
    // The channel the handle names while its sound is still there; null for a stale handle.
    MixChannel* Find(ChannelHandle handle);
    // Frees every channel at once, fades included.
    void StopAll();
    // Mixes the channels into out as MixChannels does, through the limiter.
    void Mix(int16_t* out, uint32_t frames, int32_t outChannels);

    std::span<MixChannel> Channels() { return channels; }

private:
    // Writes `frames` frames of sums through the limiter, which sees the `known` frames of sums
    // from the first.
    void Limit(const int32_t* sums, uint32_t frames, uint32_t known, size_t width, int16_t* out);

    std::vector<MixChannel> channels;
    std::vector<MixChannel> lookAhead;    // a copy of the channels for looking past a call's frames
    std::vector<int32_t> limiterSums;     // the sums of a piece and of the frames after it
    std::vector<int64_t> limiterLoudest;  // their frames' largest sums, then the gains they allow
    uint32_t limiterGain = MIX_UNITY_GAIN;
};
