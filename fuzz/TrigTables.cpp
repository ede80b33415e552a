// Reads arbitrary bytes as a trig table file and looks a few angles up in whatever it holds. A
// whole file is larger than a fuzz input may be, so the reader also gets a valid file of built
// tables with the input laid over its start, whole and cut short by the input's length.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/TrigTables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// A table file of the built tables, little-endian as the file holds them.
const std::vector<uint8_t>& BuiltFile()
{
    static const std::vector<uint8_t> file = [] {
        TrigTables built;
        built.Build();
        std::vector<uint8_t> out;
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; i++)
                out.push_back(uint8_t(v >> (8 * i)));
        };
        for (const std::vector<float>* table : {&built.sineTable, &built.cosineTable})
            for (float f : *table) {
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                put(bits, 4);
            }
        for (const std::vector<uint16_t>* table : {&built.atanTable, &built.acosTable})
            for (uint16_t v : *table)
                put(v, 2);
        return out;
    }();
    return file;
}

void ReadAndLookUp(const uint8_t* data, size_t size)
{
    MemoryStream stream;
    stream.Attach(data, uint32_t(size));
    StreamReader reader(&stream, true);
    TrigTables tables;
    if (tables.Read(reader) != 0)
        return;
    volatile float sum = 0;
    for (uint32_t angle = 0; angle < 65536; angle += 4099)
        sum = sum + tables.Sin(uint16_t(angle)) + tables.Cos(uint16_t(angle));
    volatile uint32_t a = tables.Atan2(0.5f, -2.0f) + tables.Acos(0.25f) + tables.Atan2(-1e30f, 0.0f);
    (void)a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAndLookUp(data, size);
    std::vector<uint8_t> file = BuiltFile();
    if (size > 0)
        std::memcpy(file.data(), data, std::min(size, file.size()));
    ReadAndLookUp(file.data(), file.size());
    ReadAndLookUp(file.data(), file.size() - std::min(size, file.size()));
    return 0;
}
