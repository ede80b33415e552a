#pragma once
// A list of integers drawn from the C library's generator after seeding it with 1000, so equal
// arguments always give the same list; handed out from the front.
#include <cstdint>
#include <vector>

class RandomSequence {
public:
    // Frees the old values and copies n given ones.
    void Assign(const int32_t* values, uint32_t n);
    // Frees the old values; when max >= min, reseeds with 1000 and draws n values in min ... max.
    void Fill(uint32_t min, uint32_t max, uint32_t n);
    // min + rand() modulo the size of min ... max; -1 when max < min.
    static int32_t NextInRange(uint32_t min, uint32_t max);
    // Removes and returns the first value; -1 when empty.
    int32_t PopFront();
    uint32_t Count() const { return uint32_t(values.size()); }

    std::vector<int32_t> values;
};
