/*
 * Vector arithmetic built on a few primitives. Projection, rejection, mirroring and distance all
 * reduce to Dot, Scaled, Divided and Sub, and every length goes through FastInvSqrt. Results are
 * written through an out-parameter and returned. Cross and Rotated2D build the result in a local
 * first, so out may be one of the inputs.
 */
#include "foundation/Vec3.h"

#include <cmath>
#include <cstring>

float FastInvSqrt(const float* x)
{
    uint32_t i;
    // memcpy carries the float's bits into an integer and back. The integer arithmetic gives a
    // first guess, which the last line refines once.
    std::memcpy(&i, x, sizeof i);
    uint32_t bits = (0xBE800000u - i) >> 1;
    float y;
    std::memcpy(&y, &bits, sizeof y);
    float v = *x;
    return (1.47f - ((v * y) * y) * 0.47f) * y;
}

float FastSqrt(const float* x) { return 1.0f / FastInvSqrt(x); }

Vec3& Vec3::Set(float nx, float ny, float nz)
{
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

Vec3& Vec3::Copy(Vec3& destination, const Vec3& source)
{
    destination = source;
    return destination;
}

Vec3& Vec3::Add(const Vec3& a, Vec3& out, const Vec3& b)
{
    out.x = a.x + b.x;
    out.y = a.y + b.y;
    out.z = a.z + b.z;
    return out;
}

Vec3& Vec3::Sub(const Vec3& a, Vec3& out, const Vec3& b)
{
    out.x = a.x - b.x;
    out.y = a.y - b.y;
    out.z = a.z - b.z;
    return out;
}

Vec3& Vec3::Negated(const Vec3& v, Vec3& out)
{
    out.x = -v.x;
    out.y = -v.y;
    out.z = -v.z;
    return out;
}

Vec3& Vec3::Negate(Vec3& v) { return Negated(v, v); }

Vec3& Vec3::Scaled(const Vec3& v, Vec3& out, float s)
{
    out.x = v.x * s;
    out.y = v.y * s;
    out.z = v.z * s;
    return out;
}

Vec3& Vec3::Divided(const Vec3& v, Vec3& out, float s)
{
    float r = 1.0f / s;
    // The reciprocal is taken once and multiplied in, which rounds differently from dividing each
    // component.
    return Scaled(v, out, r);
}

int Vec3::NotEqual(const Vec3& a, const Vec3& b)
{
    return (a.x != b.x || a.y != b.y || a.z != b.z) ? 1 : 0;
}

float Vec3::Dot(const Vec3& a, const Vec3& b)
{
    float sum = a.z * b.z;
    sum = sum + a.y * b.y;
    sum = sum + a.x * b.x;
    return sum;
}

Vec3& Vec3::Cross(Vec3& out, const Vec3& a, const Vec3& b)
{
    Vec3 r;
    r.x = a.y * b.z - a.z * b.y;
    r.y = a.z * b.x - a.x * b.z;
    r.z = a.x * b.y - a.y * b.x;
    out = r;
    return out;
}

float Vec3::Length(const Vec3& v)
{
    float sq = v.x * v.x;
    sq = sq + v.y * v.y;
    sq = sq + v.z * v.z;
    return 1.0f / FastInvSqrt(&sq);
}

float Vec3::Normalize(Vec3& v)
{
    float len = Length(v);
    if (len != 0.0f) {
        float r = 1.0f / len;
        v.x *= r;
        v.y *= r;
        v.z *= r;
    }
    return len;
}

Vec3& Vec3::Normalized(Vec3& out, const Vec3& v)
{
    out = v;
    Normalize(out);
    return out;
}

Vec3& Vec3::ProjectOnto(Vec3& out, const Vec3& v, const Vec3& axis)
{
    float d = Dot(axis, axis);
    // A zero or NaN axis fails d > 0 and gives v back. For v = (2, 3, 0) and axis = (2, 0, 0), Dot
    // is 4, so axis * 4 / 4 gives (2, 0, 0).
    if (d > 0.0f) {
        Vec3 scaled;
        Scaled(axis, scaled, Dot(v, axis));
        return Divided(scaled, out, d);
    }
    out = v;
    return out;
}

Vec3& Vec3::RejectFrom(Vec3& out, const Vec3& v, const Vec3& axis)
{
    Vec3 projection;
    ProjectOnto(projection, v, axis);
    return Sub(v, out, projection);
}

Vec3& Vec3::Rotated2D(Vec3& out, const Vec3& v, float sine, float cosine)
{
    // With a sine of exactly 0, v is copied as it is, z included, whatever the cosine. Otherwise z
    // becomes 0.
    if (sine == 0.0f) {
        out = v;
        return out;
    }
    Vec3 r;
    r.x = v.x * cosine - v.y * sine;
    r.y = v.y * cosine + v.x * sine;
    r.z = 0.0f;
    out = r;
    return out;
}

Vec3& Vec3::MirrorAboutLine(Vec3& point, Vec3 direction, Vec3 linePoint)
{
    // The point is shifted so the line passes through the origin, reflected to r - (point - r),
    // then shifted back. (2, 3, 0) about the x axis becomes (2, -3, 0). A zero direction leaves
    // the point where it was.
    Sub(point, point, linePoint);
    Vec3 r, diff;
    ProjectOnto(r, point, direction);
    Sub(point, diff, r);
    Sub(r, point, diff);
    return Add(point, point, linePoint);
}

Vec3& Vec3::MirrorAboutAxis(Vec3& v, Vec3 direction)
{
    Vec3 r, diff;
    ProjectOnto(r, v, direction);
    Sub(v, diff, r);
    return Sub(r, v, diff);
}

float Vec3::AngleBetween(float ax, float ay, float az, float bx, float by, float bz)
{
    double la = std::sqrt(double(ax) * ax + double(ay) * ay + double(az) * az);
    double lb = std::sqrt(double(bx) * bx + double(by) * by + double(bz) * bz);
    if (!(la > 0.0) || !(lb > 0.0))
        return 0.0f;
    double dot = (double(ax) / la) * (double(bx) / lb) + (double(ay) / la) * (double(by) / lb) +
                 (double(az) / la) * (double(bz) / lb);
    // Rounding can carry the dot product of parallel vectors just past +-1.
    if (dot > 1.0)
        dot = 1.0;
    if (dot < -1.0)
        dot = -1.0;
    // NaN passes both clamps unchanged, so it is caught here.
    if (dot != dot)
        return 0.0f;
    return float(std::acos(dot));
}

int Vec3::TurnSign(Vec3 a, Vec3 b)
{
    Vec3 c;
    Cross(c, a, b);
    // With y up, 1 means b lies counter-clockwise of a.
    if (c.z < 0.0f)
        return -1;
    if (c.z > 0.0f)
        return 1;
    return 0;
}

float Vec3::DistanceToLine(const Vec3& p, const Vec3& a, const Vec3& b)
{
    Vec3 pa, ba, rejection;
    Sub(p, pa, a);
    Sub(b, ba, a);
    // When a equals b the axis is zero, so ProjectOnto returns pa itself and the rejection is the
    // zero vector.
    RejectFrom(rejection, pa, ba);
    return Length(rejection);
}
