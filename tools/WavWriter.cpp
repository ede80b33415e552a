/*
 * Builds the 44-byte header and the sample data in one vector: the RIFF size, the fmt chunk, then
 * the data chunk, with each sample written as two little-endian bytes.
 */
#include "tools/WavWriter.h"

#include <cstddef>

namespace {

void PutBytes(std::vector<uint8_t>& out, const char* four)
{
    out.insert(out.end(), four, four + 4);
}

void PutLittle(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int32_t rate, int32_t channels)
{
    // The samples must fill whole frames: 5 samples in stereo are rejected.
    if (rate <= 0 || channels <= 0 || channels > 65535 || samples.size() % size_t(channels) != 0)
        return {};
    uint64_t dataBytes = uint64_t(samples.size()) * 2;
    uint64_t byteRate = uint64_t(rate) * uint64_t(channels) * 2;
    // The RIFF size field holds 36 plus the data bytes and must fit in 32 bits.
    if (dataBytes + 36 > 0xFFFFFFFFull || byteRate > 0xFFFFFFFFull)
        return {};

    std::vector<uint8_t> out;
    out.reserve(size_t(dataBytes) + 44);
    PutBytes(out, "RIFF");
    PutLittle(out, uint32_t(36 + dataBytes), 4);
    PutBytes(out, "WAVE");
    PutBytes(out, "fmt ");
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2); // PCM
    PutLittle(out, uint32_t(channels), 2);
    PutLittle(out, uint32_t(rate), 4);
    PutLittle(out, uint32_t(byteRate), 4);
    // The block align is the bytes per frame, 4 for stereo.
    PutLittle(out, uint32_t(channels * 2), 2);
    PutLittle(out, 16, 2);
    PutBytes(out, "data");
    PutLittle(out, uint32_t(dataBytes), 4);
    for (int16_t s : samples)
        PutLittle(out, uint16_t(s), 2);
    return out;
}
