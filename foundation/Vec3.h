#pragma once
// Three-component single-precision vector of the physics and the bike. z is 0 in the game but
// carried along. Results go through an out-parameter whose reference is returned. Every length
// is the fast approximate inverse square root's, so the operation order here is part of the
// game's behaviour.
#include <cstdint>

// Approximate 1/sqrt(x): exact for 1 and 4, within about 0.6 % elsewhere.
float FastInvSqrt(const float* x);
// 1 / FastInvSqrt(x).
float FastSqrt(const float* x);

struct Vec3 {
    float x, y, z;

    // Sets the three components.
    Vec3& Set(float nx, float ny, float nz);

    // destination = source.
    static Vec3& Copy(Vec3& destination, const Vec3& source);
    // out = a + b.
    static Vec3& Add(const Vec3& a, Vec3& out, const Vec3& b);
    // out = a - b.
    static Vec3& Sub(const Vec3& a, Vec3& out, const Vec3& b);
    // out = -v.
    static Vec3& Negated(const Vec3& v, Vec3& out);
    // v = -v.
    static Vec3& Negate(Vec3& v);
    // out = v * s.
    static Vec3& Scaled(const Vec3& v, Vec3& out, float s);
    // out = v * (1 / s).
    static Vec3& Divided(const Vec3& v, Vec3& out, float s);
    // 1 when any component differs, else 0.
    static int NotEqual(const Vec3& a, const Vec3& b);
    // a.z*b.z + a.y*b.y + a.x*b.x, in that order.
    static float Dot(const Vec3& a, const Vec3& b);
    // out = a x b.
    static Vec3& Cross(Vec3& out, const Vec3& a, const Vec3& b);
    // 1 / FastInvSqrt(x*x + y*y + z*z).
    static float Length(const Vec3& v);
    // Normalises v in place (unless its length is 0); returns the length it had.
    static float Normalize(Vec3& v);
    // out = normalised copy of v.
    static Vec3& Normalized(Vec3& out, const Vec3& v);
    // Projection of v onto axis; v itself for a zero axis.
    static Vec3& ProjectOnto(Vec3& out, const Vec3& v, const Vec3& axis);
    // v minus its projection onto axis.
    static Vec3& RejectFrom(Vec3& out, const Vec3& v, const Vec3& axis);
    // v turned in the x-y plane by the angle of the given sine and cosine.
    static Vec3& Rotated2D(Vec3& out, const Vec3& v, float sine, float cosine);
    // Mirrors point about the line through linePoint along direction, in place.
    static Vec3& MirrorAboutLine(Vec3& point, Vec3 direction, Vec3 linePoint);
    // Mirrors v about the line through the origin along direction, in place.
    static Vec3& MirrorAboutAxis(Vec3& v, Vec3 direction);
    // Angle in radians between the two vectors (0 when either is zero).
    static float AngleBetween(float ax, float ay, float az, float bx, float by, float bz);
    // Sign of the z of a x b: -1, 0 or 1.
    static int TurnSign(Vec3 a, Vec3 b);
    // Distance of p from the line through a and b.
    static float DistanceToLine(const Vec3& p, const Vec3& a, const Vec3& b);
};
