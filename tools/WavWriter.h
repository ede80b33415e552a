#pragma once
// Writes sounds as WAV files: RIFF "WAVE" with a 16-byte PCM "fmt " chunk and one "data" chunk
// of signed 16-bit little-endian samples, channels interleaved.
#include <cstdint>
#include <vector>

// The WAV file of the samples; empty when the rate or channel count is not positive or the data
// would not fit a RIFF file.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int32_t rate, int32_t channels);
