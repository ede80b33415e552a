#pragma once
// A back end with no device: nothing mixes unless a test asks for frames with Render.
#include "platform/SoundBackend.h"

#include <vector>

class NullSoundBackend final : public SoundBackend {
public:
    // With refuse set, Open fails as a machine without audio does.
    explicit NullSoundBackend(bool refuse = false)
        : refuse(refuse)
    {
    }

    bool Open(AudioFormat wanted, AudioFormat& obtained, SoundMixer& mixer) override;
    void Lock() override { }
    void Unlock() override { }
    void Close() override { mixer = nullptr; }

    // Mixes the next `frames` frames; empty when not open.
    std::vector<int16_t> Render(uint32_t frames);

private:
    SoundMixer* mixer = nullptr;
    AudioFormat format;
    bool refuse;
};
