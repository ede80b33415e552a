#pragma once
// Float-to-integer conversion for values that outside data can reach: truncates toward zero
// like a cast inside the target's range, clamps outside it, and gives 0 for NaN.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

template <class T>
constexpr T SaturateCast(double value)
{
    static_assert(std::is_integral_v<T>);
    if (value != value)
        return 0;
    constexpr double lo = double(std::numeric_limits<T>::min());
    // max + 1 is a power of two and exact in a double; the largest value below it converts.
    constexpr double hiExclusive = (double(std::numeric_limits<T>::max() / 2 + 1)) * 2.0;
    if (value <= lo)
        return std::numeric_limits<T>::min();
    if (value >= hiExclusive)
        return std::numeric_limits<T>::max();
    return T(value);
}

constexpr int32_t SaturateToInt32(double value) { return SaturateCast<int32_t>(value); }
constexpr uint32_t SaturateToUint32(double value) { return SaturateCast<uint32_t>(value); }
constexpr int16_t SaturateToInt16(double value) { return SaturateCast<int16_t>(value); }
