#pragma once
// The sound layer in full: decoded samples, the mixer and a back end that plays what it mixes.
#include "platform/SoundBackend.h"
#include "platform/SoundOutput.h"

#include <functional>
#include <memory>
#include <vector>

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
