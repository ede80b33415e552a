#include "platform/sdl/SdlSoundBackend.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// ALSA's handler of its messages for one thread (snd_local_error_handler_t) and the call that
// sets it, looked up in the ALSA library that SDL has loaded, when it has.
using AlsaHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, va_list args);
using AlsaSetHandler = AlsaHandler (*)(AlsaHandler);

// What ALSA has said on this thread while an AlsaMessages lives.
thread_local std::vector<AlsaMessage> alsaSaid;

void KeepAlsaMessage(const char* file, int line, const char* function, int err, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    AlsaMessage message{"", text};
    if (err)
        message.text += std::string(": ") + strerror(std::abs(err));
    message.line = "ALSA lib " + std::string(file) + ":" + std::to_string(line) + ":(" + function + ") " + message.text;
    alsaSaid.push_back(std::move(message));
}

// While it lives, what ALSA says on this thread (where SDL opens the device) is kept instead of
// printed: on a machine without sound ALSA prints eight lines of its search for a card, which
// the one line TellNoDevice prints says in short.
class AlsaMessages {
public:
    AlsaMessages()
    {
        alsaSaid.clear();
        library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (library)
            setHandler = reinterpret_cast<AlsaSetHandler>(dlsym(library, "snd_lib_error_set_local"));
        if (setHandler)
            previous = setHandler(&KeepAlsaMessage);
    }
    ~AlsaMessages()
    {
        if (setHandler)
            setHandler(previous);
        if (library)
            dlclose(library);
        alsaSaid.clear();
    }
    AlsaMessages(const AlsaMessages&) = delete;
    AlsaMessages& operator=(const AlsaMessages&) = delete;

    // What ALSA has said since.
    const std::vector<AlsaMessage>& Said() const { return alsaSaid; }

private:
    void* library = nullptr;
    AlsaSetHandler setHandler = nullptr;
    AlsaHandler previous = nullptr;
};

// The one line told when no device can be used: the game goes on silent.
void TellNoDevice(const std::string& reason)
{
    fprintf(stderr, "%s: no sound device (%s): the game plays without sound\n", program_invocation_short_name,
            reason.c_str());
}

} // namespace

std::string PassOnAlsaMessages(bool opened, const std::vector<AlsaMessage>& said)
{
    if (!opened)
        return said.empty() ? std::string() : said.back().text;
    for (const AlsaMessage& message : said)
        fprintf(stderr, "%s\n", message.line.c_str());
    return std::string();
}

SdlSoundBackend::~SdlSoundBackend() { Close(); }

bool SdlSoundBackend::Open(AudioFormat wanted, AudioFormat& obtained, SoundMixer& mixer)
{
    if (device)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        TellNoDevice(SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = wanted.rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(wanted.channels);
    want.samples = 1024;
    want.callback = &SdlSoundBackend::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    this->mixer = &mixer;
    std::string reason;
    {
        AlsaMessages alsa;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        const std::string alsaLast = PassOnAlsaMessages(device != 0, alsa.Said());
        if (!device) {
            reason = SDL_GetError();
            if (!alsaLast.empty())
                reason += "; ALSA: " + alsaLast;
        }
    }
    const bool usable = device && have.channels >= 1 && have.channels <= MAX_AUDIO_CHANNELS && have.freq > 0;
    if (!usable) {
        if (device)
            reason = "it offers " + std::to_string(have.channels) + " channels at " + std::to_string(have.freq) + " Hz";
        TellNoDevice(reason);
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
