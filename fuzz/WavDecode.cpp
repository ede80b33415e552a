// The WAV loading path: chunk checks, SDL's decoder and the conversion to an output format.
#include "platform/SoundSample.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The output formats a device may give, chosen by the input so each is reached.
    static const AudioFormat formats[] = {{48000, 2}, {44100, 1}, {22050, 6}};
    std::unique_ptr<SoundSample> sample = DecodeWav({data, size}, formats[size % 3]);
    if (sample && sample->data.size() % size_t(sample->channels) != 0)
        __builtin_trap();
    return 0;
}
