#include "platform/sdl/SdlSoundBackend.h"

#include <cstring>

SdlSoundBackend::~SdlSoundBackend() { Close(); }

bool SdlSoundBackend::Open(AudioFormat wanted, AudioFormat& obtained, SoundMixer& mixer)
{
    if (device)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = wanted.rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(wanted.channels);
    want.samples = 1024;
    want.callback = &SdlSoundBackend::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    this->mixer = &mixer;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!device || have.channels < 1 || have.channels > MAX_AUDIO_CHANNELS || have.freq <= 0) {
        if (device)
            SDL_CloseAudioDevice(device);
        device = 0;
        this->mixer = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    channels = have.channels;
    obtained = {have.freq, have.channels};
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlSoundBackend::Lock()
{
    if (device)
        SDL_LockAudioDevice(device);
}

void SdlSoundBackend::Unlock()
{
    if (device)
        SDL_UnlockAudioDevice(device);
}

void SdlSoundBackend::Close()
{
    if (!device)
        return;
    SDL_CloseAudioDevice(device);
    device = 0;
    mixer = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Runs on SDL's audio thread with the device lock held.
void SdlSoundBackend::Fill(void* self, Uint8* stream, int length)
{
    auto* backend = static_cast<SdlSoundBackend*>(self);
    size_t frameBytes = sizeof(int16_t) * size_t(backend->channels);
    uint32_t frames = uint32_t(size_t(length) / frameBytes);
    backend->mixer->Mix(reinterpret_cast<int16_t*>(stream), frames, backend->channels);
    std::memset(stream + size_t(frames) * frameBytes, 0, size_t(length) - size_t(frames) * frameBytes);
}
