#pragma once
// Three-component vector of 16.16 fixed-point numbers (65536 is 1.0).
#include <cstdint>

// The 64-bit product shifted right by 16, cut to 32 bits.
int32_t FixMul(int32_t a, int32_t b);
// (a * 65536) / b truncated toward zero, cut to 32 bits; b = 0 saturates by the sign of a.
int32_t FixDiv(int32_t a, int32_t b);

struct FixedVec3 {
    int32_t x;
    int32_t y;
    int32_t z;

    void Zero() { x = y = z = 0; }
    void Clear() { Zero(); }
    void Copy(const FixedVec3& from) { *this = from; }
    // a - b.
    static FixedVec3 Sub(const FixedVec3& a, const FixedVec3& b);
    // Multiplies every component by the 16.16 factor s.
    void Scale(int32_t s);
    static int32_t Dot(const FixedVec3& a, const FixedVec3& b);
    static FixedVec3 Cross(const FixedVec3& a, const FixedVec3& b);
    // The length, rounded to 16.16.
    static int32_t Length(const FixedVec3& v);
    // Divides by the length when it exceeds 6 units; returns the length.
    int32_t Normalize();
    // The angle between a and b in radians, as 16.16.
    static int32_t Angle(const FixedVec3& a, const FixedVec3& b);
    // The dot product with its limits applied: -1.0 from -7 units down, 1.0 above 1.0 + 7 units.
    static int32_t DotLimited(const FixedVec3& a, const FixedVec3& b);
    // The part of a along b (a itself when b is nearly zero).
    static FixedVec3 Project(const FixedVec3& a, const FixedVec3& b);
    // a less its part along b.
    static FixedVec3 Reject(const FixedVec3& a, const FixedVec3& b);
    // v turned in the x-y plane by the angle whose 16.16 sine and cosine are s and c.
    static FixedVec3 Rotate2D(const FixedVec3& v, int32_t s, int32_t c);
    // The distance of p from the line through q and r.
    static int32_t DistanceToLine(const FixedVec3& p, const FixedVec3& q, const FixedVec3& r);
};
