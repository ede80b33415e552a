/*
 * Holds a vector of integers, filled by copying or by drawing from rand after seeding with 1000,
 * and handed out from the front by PopFront.
 */
#include "foundation/RandomSequence.h"

#include <cstdlib>

void RandomSequence::Assign(const int32_t* source, uint32_t n)
{
    values.assign(source, source + n);
}

void RandomSequence::Fill(uint32_t min, uint32_t max, uint32_t n)
{
    values.clear();
    if (max < min)
        return;
    // Reseeding on each call makes equal arguments repeat the same list.
    std::srand(1000);
    values.reserve(n);
    for (uint32_t i = 0; i < n; i++)
        values.push_back(NextInRange(min, max));
}

int32_t RandomSequence::NextInRange(uint32_t min, uint32_t max)
{
    if (max < min)
        return -1;
    uint32_t span = max - min + 1; // 0 for the whole 32-bit range, which every value fits
    uint32_t r = uint32_t(std::rand());
    return int32_t(min + (span ? r % span : r));
}

int32_t RandomSequence::PopFront()
{
    if (values.empty())
        return -1;
    int32_t first = values.front();
    // Erasing the front shifts all later values down one place.
    values.erase(values.begin());
    return first;
}
