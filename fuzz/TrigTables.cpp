// Reads arbitrary bytes as a trig table file and looks a few angles up in whatever it holds.
#include "foundation/MemoryStream.h"

#include <cstddef>
#include "foundation/StreamReader.h"
#include "foundation/TrigTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream;
    stream.Attach(data, uint32_t(size));
    StreamReader reader(&stream, true);
    TrigTables tables;
    if (tables.Read(reader) != 0)
        return 0;
    volatile float sum = 0;
    for (uint32_t angle = 0; angle < 65536; angle += 4099)
        sum = sum + tables.Sin(uint16_t(angle)) + tables.Cos(uint16_t(angle));
    volatile uint32_t a = tables.Atan2(0.5f, -2.0f) + tables.Acos(0.25f);
    (void)a;
    return 0;
}
