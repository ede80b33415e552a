/*
 * Open keeps the mixer and format, Render mixes from them on demand, and Close drops the mixer,
 * after which Render returns empty.
 */
#include "platform/headless/NullSoundBackend.h"

bool NullSoundBackend::Open(AudioFormat wanted, AudioFormat& obtained, SoundMixer& mixer)
{
    if (refuse)
        return false;
    format = wanted;
    obtained = wanted;
    this->mixer = &mixer;
    return true;
}

std::vector<int16_t> NullSoundBackend::Render(uint32_t frames)
{
    if (!mixer)
        return {};
    // Interleaved samples: frames times channels.
    std::vector<int16_t> out(size_t(frames) * size_t(format.channels));
    mixer->Mix(out.data(), frames, format.channels);
    return out;
}
