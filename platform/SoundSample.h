#pragma once
// A sound held in memory in the output's own format: signed 16-bit frames, interleaved.
// Samples are decoded from whole WAV files in memory and converted once, when loaded, so the
// mixer only ever adds frames of one format.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The output format: 16-bit signed native-endian samples, `channels` per frame.
struct AudioFormat {
    int32_t rate = 48000;
    int32_t channels = 2;
};

// Largest WAV file accepted and largest converted sample kept.
constexpr size_t MAX_WAV_BYTES = 64u << 20;
constexpr size_t MAX_SAMPLE_BYTES = 32u << 20;
// Channel counts the mixer supports for output and input.
constexpr int32_t MAX_AUDIO_CHANNELS = 8;

struct SoundSample {
    // Frames × format channels values, interleaved.
    std::vector<int16_t> data;
    int32_t channels = 0;
    bool loop = false;
    // The largest magnitude among the values; full scale unless the decoder measured it.
    int32_t peak = 32768;

    uint32_t FrameCount() const { return channels > 0 ? uint32_t(data.size() / size_t(channels)) : 0; }
};

// True when the bytes are a RIFF WAVE file whose chunks all lie inside it and that has a
// "fmt " and a "data" chunk; the decoder is given nothing else.
bool IsWellFormedWav(std::span<const uint8_t> bytes);

// Decodes a whole WAV file in memory and converts it to the format given; the bytes are copied,
// so the caller may free them at once. Null for a file that is malformed, holds no frames or
// would convert to more than MAX_SAMPLE_BYTES.
std::unique_ptr<SoundSample> DecodeWav(std::span<const uint8_t> bytes, AudioFormat format);
