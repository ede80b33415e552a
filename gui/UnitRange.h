#pragma once
// Values of the toolkit that stand for a place between 0 and 1 (scroll positions, the slider).
// They come from callers and stored settings, so they are kept within the range.

// v clamped into [0, 1]; NaN gives 0.
template <class T>
constexpr T ClampToUnit(T v)
{
    if (!(v > T(0)))
        return T(0);
    return v > T(1) ? T(1) : v;
}
