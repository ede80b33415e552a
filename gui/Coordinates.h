#pragma once
// Coordinate arithmetic of the toolkit: positions and sizes come from layout data, so sums wrap
// around at 32 bits instead of overflowing.
#include <cstdint>

// a + b, wrapped to 32 bits.
constexpr int32_t WrapAdd(int32_t a, int64_t b)
{
    return int32_t(uint32_t(a) + uint32_t(uint64_t(b)));
}

// a - b, wrapped to 32 bits.
constexpr int32_t WrapSub(int32_t a, int64_t b)
{
    return int32_t(uint32_t(a) - uint32_t(uint64_t(b)));
}
