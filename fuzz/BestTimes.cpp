// "Records.dat" reader: any bytes load without fault, and what they load saves to a file that
// loads whole and saves again byte for byte.
#include "fuzz/RecordBytes.h"
#include "game/BestTimes.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    BestTimes first;
    LoadTable(data, size, first);
    for (uint32_t i = 0; i < first.Count(); i++) {
        BestTimeEntry* entry = first.At(i);
        if (!std::isfinite(entry->timeMs) || entry->index != int32_t(i))
            abort();
        first.Select(entry->key.Text());
        if (first.SelectionCount() > MAX_BEST_TIMES_PER_LEVEL)
            abort();
        for (uint32_t s = 1; s < first.SelectionCount(); s++) {
            if (first.SelectedAt(s - 1)->timeMs > first.SelectedAt(s)->timeMs)
                abort();
        }
    }
    std::vector<uint8_t> saved = SaveTable(first);
    BestTimes second;
    if (!LoadTable(saved.data(), saved.size(), second) || SaveTable(second) != saved)
        abort();
    return 0;
}
