/*
 * 32-bit fixed point with 16 fraction bits, where 65536 stands for 1.0. FixMul and FixDiv widen to
 * 64 bits and wrap the result back to 32. Dot, Cross, Scale and Project are built on FixMul.
 * Length takes its root in floating point and converts back. Normalize, Angle and DistanceToLine
 * rest on Length.
 */
#include "foundation/FixedVec3.h"

#include "foundation/Saturate.h"

#include <cmath>
#include <cstdlib>

namespace {

// Sums wrap modulo 2^32 like the 32-bit registers they were made for.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

} // namespace

// The 64-bit product keeps all of its bits before the shift drops 16 of them. For example, 1.5 *
// 2.0 is 98304 * 131072 >> 16 = 196608, which is 3.0.
int32_t FixMul(int32_t a, int32_t b) { return Wrap((int64_t(a) * b) >> 16); }

int32_t FixDiv(int32_t a, int32_t b)
{
    // Division by zero gives INT32_MIN for negative a and INT32_MAX otherwise, including a = 0.
    if (b == 0)
        return a < 0 ? INT32_MIN : INT32_MAX;
    // a is scaled up by 65536 before the division, which truncates toward zero. For example, 65536
    // / 131072 gives 32768, which is 0.5.
    return Wrap(int64_t(a) * 65536 / b);
}

FixedVec3 FixedVec3::Sub(const FixedVec3& a, const FixedVec3& b)
{
    return {Wrap(int64_t(a.x) - b.x), Wrap(int64_t(a.y) - b.y), Wrap(int64_t(a.z) - b.z)};
}

void FixedVec3::Scale(int32_t s)
{
    x = FixMul(x, s);
    y = FixMul(y, s);
    z = FixMul(z, s);
}

int32_t FixedVec3::Dot(const FixedVec3& a, const FixedVec3& b)
{
    return Wrap(int64_t(FixMul(a.x, b.x)) + FixMul(a.y, b.y) + FixMul(a.z, b.z));
}

FixedVec3 FixedVec3::Cross(const FixedVec3& a, const FixedVec3& b)
{
    return {Wrap(int64_t(FixMul(a.y, b.z)) - FixMul(b.y, a.z)), Wrap(int64_t(FixMul(b.x, a.z)) - FixMul(a.x, b.z)),
            Wrap(int64_t(FixMul(a.x, b.y)) - FixMul(b.x, a.y))};
}

int32_t FixedVec3::Length(const FixedVec3& v)
{
    float squared = float(Dot(v, v)) * (1.0f / 65536.0f);
    float root = float(std::sqrt(double(squared))); // NaN when the dot product wrapped negative
    // The root goes back to 16.16 and is rounded half up.
    return SaturateToInt32(root * 65536.0 + 0.5);
}

int32_t FixedVec3::Normalize()
{
    int32_t length = Length(*this);
    // Lengths of 6 or less (about 0.0001) leave the vector as it was. The length is returned
    // either way.
    if (std::llabs(length) > 6) {
        x = FixDiv(x, length);
        y = FixDiv(y, length);
        z = FixDiv(z, length);
    }
    return length;
}

int32_t FixedVec3::Angle(const FixedVec3& a, const FixedVec3& b)
{
    FixedVec3 na = a, nb = b;
    na.Normalize();
    nb.Normalize();
    double cosine = Dot(na, nb) / 65536.0;
    // Rounding can carry the product of two unit vectors just past -1 ... 1.
    cosine = cosine < -1.0 ? -1.0 : cosine > 1.0 ? 1.0 : cosine;
    return SaturateToInt32(std::acos(cosine) * 65536.0 + 0.5);
}

int32_t FixedVec3::DotLimited(const FixedVec3& a, const FixedVec3& b)
{
    int32_t d = Dot(a, b);
    if (d <= -7)
        return -65536;
    if (int64_t(d) - 65536 > 7)
        return 65536;
    return d;
}

FixedVec3 FixedVec3::Project(const FixedVec3& a, const FixedVec3& b)
{
    int32_t bb = Dot(b, b);
    // When b·b is under 8, b is nearly zero and a comes back unchanged, so Reject then gives a
    // zero vector.
    if (bb < 8)
        return a;
    FixedVec3 r = b;
    // b is scaled by (a·b) / (b·b), taken in 16.16.
    r.Scale(FixDiv(Dot(a, b), bb));
    return r;
}

FixedVec3 FixedVec3::Reject(const FixedVec3& a, const FixedVec3& b) { return Sub(a, Project(a, b)); }

FixedVec3 FixedVec3::Rotate2D(const FixedVec3& v, int32_t s, int32_t c)
{
    // A sine of 6 or less in size returns v as it is, z included. Any other sine gives a result
    // with z set to 0.
    if (std::llabs(s) <= 6)
        return v;
    return {Wrap(int64_t(FixMul(c, v.x)) - FixMul(s, v.y)), Wrap(int64_t(FixMul(c, v.y)) + FixMul(s, v.x)), 0};
}

int32_t FixedVec3::DistanceToLine(const FixedVec3& p, const FixedVec3& q, const FixedVec3& r)
{
    // This is the length of the part of p − q at right angles to r − q, which is p's distance from
    // the line through q and r.
    return Length(Reject(Sub(p, q), Sub(r, q)));
}
