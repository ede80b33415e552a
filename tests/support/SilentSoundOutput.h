#pragma once
// A sound output that takes every call and plays nothing; test doubles override what they watch.
#include "platform/SoundOutput.h"

class SilentSoundOutput : public SoundOutput {
public:
    bool Init(int32_t, int32_t) override { return true; }
    SampleId LoadSample(std::span<const uint8_t>, SampleMode) override { return NO_SAMPLE; }
    uint32_t SampleLength(SampleId) override { return 0; }
    ChannelHandle Play(SampleId) override { return {}; }
    void Stop(ChannelHandle) override {}
    void SetPaused(ChannelHandle, bool) override {}
    bool IsPaused(ChannelHandle) override { return false; }
    bool IsPlaying(ChannelHandle) override { return false; }
    void Rewind(ChannelHandle) override {}
    void SetVolume(ChannelHandle, int32_t) override {}
    void Close() override {}
};
