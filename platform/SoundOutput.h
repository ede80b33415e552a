#pragma once
// The sound layer the game plays its effects through: samples decoded from WAV files in memory,
// played once or looped on free channels, with pause, rewind, volume and stop. Channel handles
// carry a generation: a handle whose sound ended or was stopped is never playing and changes
// nothing, even after another sound took its channel.
#include "platform/SoundMixer.h"

#include <cstdint>
#include <span>

using SampleId = int32_t;
constexpr SampleId NO_SAMPLE = -1;

enum class SampleMode : uint8_t { Once, Loop };

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts output at the rate and with the number of mixing channels asked for; true when
    // sound works.
    virtual bool Init(int32_t rate, int32_t channelCount) = 0;
    // Decodes and keeps a copy of a WAV file; NO_SAMPLE when it is malformed or Init did not run.
    virtual SampleId LoadSample(std::span<const uint8_t> wav, SampleMode mode) = 0;
    // Frames of a loaded sample at the output rate; 0 for an unknown id.
    virtual uint32_t SampleLength(SampleId sample) = 0;
    // Plays the sample from its start at full volume on a free channel; an empty handle when the
    // sample is unknown or every channel is busy.
    virtual ChannelHandle Play(SampleId sample) = 0;
    // Frees the channel.
    virtual void Stop(ChannelHandle channel) = 0;
    // Pauses or resumes the channel where it is.
    virtual void SetPaused(ChannelHandle channel, bool paused) = 0;
    // True while the channel is paused.
    virtual bool IsPaused(ChannelHandle channel) = 0;
    // True while the channel's sound is there, paused or not.
    virtual bool IsPlaying(ChannelHandle channel) = 0;
    // Moves the channel back to its sample's start.
    virtual void Rewind(ChannelHandle channel) = 0;
    // Sets the channel's volume, 0 to 255 (clamped).
    virtual void SetVolume(ChannelHandle channel, int32_t volume) = 0;
    // Stops output and frees every sample.
    virtual void Close() = 0;
};
