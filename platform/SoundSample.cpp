/*
 * Checks a WAV file in memory by walking its RIFF chunks, then has SDL decode it and convert it to
 * signed 16-bit frames at the rate and channel count asked for. Only bytes that IsWellFormedWav
 * accepts reach SDL_LoadWAV_RW. Its buffer sits in a WavBuffer, so it is freed on every return
 * path. Each step checks sizes before it allocates: the converted length is estimated before the
 * conversion buffer is made, and the result is copied as whole frames into a SoundSample whose
 * peak is then measured.
 */
#include "platform/SoundSample.h"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>

namespace {

// RIFF lengths are little-endian, so the bytes are assembled in that order whatever the host's
// byte order.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool HasTag(const uint8_t* p, const char tag[4]) { return SDL_memcmp(p, tag, 4) == 0; }

// Owns the buffer SDL_LoadWAV_RW returns.
struct WavBuffer {
    Uint8* bytes = nullptr;
    Uint32 size = 0;
    ~WavBuffer() { SDL_FreeWAV(bytes); }
};

// Room the in-place conversion may take.
constexpr size_t MAX_CONVERT_BYTES = 4 * MAX_SAMPLE_BYTES;

} // namespace

bool IsWellFormedWav(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || bytes.size() > MAX_WAV_BYTES)
        return false;
    if (!HasTag(bytes.data(), "RIFF") || !HasTag(bytes.data() + 8, "WAVE"))
        return false;
    bool hasFormat = false, hasData = false;
    size_t at = 12;
    // Walks while a full 8-byte chunk header remains; a trailing fragment shorter than that is
    // ignored.
    while (bytes.size() - at >= 8) {
        const uint8_t* header = bytes.data() + at;
        size_t length = ReadU32(header + 4);
        size_t left = bytes.size() - at - 8;
        if (length > left)
            return false;
        if (HasTag(header, "fmt "))
            hasFormat = hasFormat || length >= 16;
        if (HasTag(header, "data"))
            hasData = true;
        // Chunks are padded to even sizes; the last one may lack its pad byte.
        at += 8 + length + (length & 1);
        // Clamps so that bytes.size() - at cannot wrap. Example: a final 3-byte chunk ending
        // exactly at the file's end moves at to size + 1, which is clamped to size and ends the
        // loop.
        if (at > bytes.size())
            at = bytes.size();
    }
    return hasFormat && hasData;
}

std::unique_ptr<SoundSample> DecodeWav(std::span<const uint8_t> bytes, AudioFormat format)
{
    if (format.rate <= 0 || format.channels < 1 || format.channels > MAX_AUDIO_CHANNELS)
        return nullptr;
    if (!IsWellFormedWav(bytes))
        return nullptr;

    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!source)
        return nullptr;
    SDL_AudioSpec spec{};
    WavBuffer wav;
    // The 1 makes SDL close the source stream itself, on failure too.
    if (!SDL_LoadWAV_RW(source, 1, &spec, &wav.bytes, &wav.size))
        return nullptr;
    if (spec.freq <= 0 || spec.channels < 1 || spec.channels > MAX_AUDIO_CHANNELS)
        return nullptr;

    // Example: 16-bit stereo gives 2 × 2 = 4 bytes per frame.
    size_t frameBytes = size_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frameBytes == 0)
        return nullptr;
    // A trailing partial frame is dropped.
    uint64_t frames = wav.size / frameBytes;
    if (frames == 0)
        return nullptr;
    // Refuse before converting when the result would be too large (a very low rate grows a lot).
    uint64_t outFrames = frames * uint64_t(format.rate) / uint64_t(spec.freq) + 1;
    if (outFrames > MAX_SAMPLE_BYTES / (sizeof(int16_t) * size_t(format.channels)))
        return nullptr;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, Uint8(format.channels), format.rate) < 0)
        return nullptr;
    // The conversion works in place in a buffer len_mult times the input.
    size_t inBytes = size_t(frames) * frameBytes;
    if (cvt.len_mult < 1 || inBytes * size_t(cvt.len_mult) > MAX_CONVERT_BYTES)
        return nullptr;
    std::vector<Uint8> work(inBytes * size_t(cvt.len_mult));
    SDL_memcpy(work.data(), wav.bytes, inBytes);
    cvt.buf = work.data();
    cvt.len = int(inBytes);
    if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0 || size_t(cvt.len_cvt) > work.size())
        return nullptr;

    size_t outFrameBytes = sizeof(int16_t) * size_t(format.channels);
    size_t outCount = size_t(cvt.len_cvt) / outFrameBytes;
    // Only whole output frames are kept, and the size limit is checked again on the real converted
    // length.
    if (outCount == 0 || outCount * outFrameBytes > MAX_SAMPLE_BYTES)
        return nullptr;
    auto sample = std::make_unique<SoundSample>();
    sample->channels = format.channels;
    sample->data.resize(outCount * size_t(format.channels));
    SDL_memcpy(sample->data.data(), work.data(), outCount * outFrameBytes);
    sample->peak = 0;
    // The value is widened before abs, so -32768 yields 32768 instead of overflowing int16_t.
    for (int16_t value : sample->data)
        sample->peak = std::max(sample->peak, std::abs(int32_t(value)));
    return sample;
}
