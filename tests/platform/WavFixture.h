#pragma once
// Small WAV files made in code for the sound tests.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wavfixture {

inline void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

inline void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(tag[i]));
}

// A PCM WAV file of 16-bit values (interleaved), or of 8-bit values when bits is 8 (each value's
// top byte, offset to unsigned).
inline std::vector<uint8_t> MakeWav(int32_t rate, int32_t channels, std::span<const int16_t> values, int32_t bits = 16)
{
    std::vector<uint8_t> data;
    for (int16_t v : values) {
        if (bits == 8)
            data.push_back(uint8_t((v >> 8) + 128));
        else
            PutU16(data, uint16_t(v));
    }
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    PutU32(out, uint32_t(4 + 8 + 16 + 8 + data.size()));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, uint32_t(channels));
    PutU32(out, uint32_t(rate));
    PutU32(out, uint32_t(rate * channels * bits / 8));
    PutU16(out, uint32_t(channels * bits / 8));
    PutU16(out, uint32_t(bits));
    PutTag(out, "data");
    PutU32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A stereo 48 kHz file of `frames` frames, every value `level`.
inline std::vector<uint8_t> ConstantWav(uint32_t frames, int16_t level)
{
    std::vector<int16_t> values(size_t(frames) * 2, level);
    return MakeWav(48000, 2, values);
}

} // namespace wavfixture
