#pragma once
// The sound layer the game plays its effects through: samples decoded from WAV files in memory,
// played once or looped on free channels, with pause, rewind, volume and stop. Channel handles
// carry a generation: a handle whose sound ended or was stopped is never playing and changes
// nothing, even after another sound took its channel.
#include "platform/SoundMixer.h"
#include "platform/SoundSample.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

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

// Where mixed frames go: a device that pulls them on its own thread, or nothing at all.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Opens output asking for `wanted`; on success fills `obtained` with the format the output
    // runs at. From then until Close the back end may call mixer.Mix, always under its lock.
    virtual bool Open(AudioFormat wanted, AudioFormat& obtained, SoundMixer& mixer) = 0;
    // Holds off the mixing while the caller changes channels.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Stops calling the mixer.
    virtual void Close() = 0;
};

// The sound layer over a back end; with no device it falls back to the null back end, so the
// game stays silent instead of failing.
class SoundSystem final : public SoundOutput {
public:
    explicit SoundSystem(std::unique_ptr<SoundBackend> backend);
    ~SoundSystem() override;

    bool Init(int32_t rate, int32_t channelCount) override;
    SampleId LoadSample(std::span<const uint8_t> wav, SampleMode mode) override;
    uint32_t SampleLength(SampleId sample) override;
    ChannelHandle Play(SampleId sample) override;
    void Stop(ChannelHandle channel) override;
    void SetPaused(ChannelHandle channel, bool paused) override;
    bool IsPaused(ChannelHandle channel) override;
    bool IsPlaying(ChannelHandle channel) override;
    void Rewind(ChannelHandle channel) override;
    void SetVolume(ChannelHandle channel, int32_t volume) override;
    void Close() override;

    // The format samples are converted to; valid after Init.
    AudioFormat Format() const { return format; }
    // False when Init found no device and the null back end stands in.
    bool HasDevice() const { return hasDevice; }

private:
    // Runs `use` on the channel under the back end's lock; false for a stale handle.
    bool WithChannel(ChannelHandle channel, const std::function<void(MixChannel&)>& use);

    std::unique_ptr<SoundBackend> backend;
    std::unique_ptr<SoundMixer> mixer;
    std::vector<std::unique_ptr<SoundSample>> samples;
    AudioFormat format;
    bool open = false;
    bool hasDevice = false;
};

// The game's sound layer: SDL audio, or silence when there is no device.
std::unique_ptr<SoundSystem> CreateSoundOutput();
