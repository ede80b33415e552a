#pragma once
// SDL2 audio output: 16-bit frames pulled by SDL's audio thread, which mixes under the
// device lock. Takes the rate and channel count the device offers. Without a device it can use,
// Open says why in one line on stderr, with the last of what ALSA said meanwhile instead of ALSA's
// own lines.
#include "platform/SoundBackend.h"

#include <SDL.h>

#include <string>
#include <vector>

// A message of ALSA's: the line ALSA prints, and the message alone.
struct AlsaMessage {
    std::string line;
    std::string text;
};

// What becomes of what ALSA said while a device was asked for: when one opened, every line is
// printed on stderr as ALSA prints it, and the result is empty; when none did, nothing is
// printed, and the result is the last message alone (empty when ALSA said nothing), for the one
// line that tells why.
std::string PassOnAlsaMessages(bool opened, const std::vector<AlsaMessage>& said);

class SdlSoundBackend final : public SoundBackend {
public:
    ~SdlSoundBackend() override;

    bool Open(AudioFormat wanted, AudioFormat& obtained, SoundMixer& mixer) override;
    void Lock() override;
    void Unlock() override;
    void Close() override;

private:
    static void Fill(void* self, Uint8* stream, int length);

    SoundMixer* mixer = nullptr;
    SDL_AudioDeviceID device = 0;
    int32_t channels = 0;
};
