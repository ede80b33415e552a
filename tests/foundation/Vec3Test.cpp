/*
 * Checks FastInvSqrt against a separate reference bit for bit and the order of sums in Vec3
 * arithmetic. It also covers the degenerate cases of the projection, rotation, mirror and angle
 * helpers, and saturating conversions from double to integers.
 */
#include "foundation/Saturate.h"
#include "foundation/Vec3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Written plainly from the definition, apart from our code.
float ReferenceInvSqrt(float x)
{
    uint32_t i = std::bit_cast<uint32_t>(x);
    float y = std::bit_cast<float>(uint32_t(0xBE800000u - i) >> 1);
    // Each volatile step is stored as a float, so every product is rounded on its own and no fused
    // or wider arithmetic changes the last bit.
    volatile float xy = x * y;
    volatile float xyy = xy * y;
    volatile float t = xyy * 0.47f;
    volatile float u = 1.47f - t;
    return u * y;
}

TEST(FastInvSqrt, KnownBitPatterns)
{
    struct Case {
        float x;
        uint32_t bits;
    } cases[] = {{1.0f, 0x3F800000u}, {4.0f, 0x3F000000u}, {25.0f, 0x3E4C14FEu}, {0.0f, 0x5F8D1EB8u}};
    for (const Case& c : cases) {
        EXPECT_EQ(std::bit_cast<uint32_t>(FastInvSqrt(&c.x)), c.bits) << c.x;
        EXPECT_EQ(std::bit_cast<uint32_t>(ReferenceInvSqrt(c.x)), c.bits) << c.x;
    }
    uint32_t seed = 12345;
    for (int k = 0; k < 2000; k++) {
        seed = seed * 1664525u + 1013904223u;
        // seed >> 8 keeps 24 bits, a fraction in [0, 1), which is scaled by 2 to a power from -20
        // to 19. The inputs so span many magnitudes, with an occasional zero.
        float x = std::ldexp(float(seed >> 8) / float(1 << 24), int(seed % 40) - 20);
        ASSERT_EQ(std::bit_cast<uint32_t>(FastInvSqrt(&x)), std::bit_cast<uint32_t>(ReferenceInvSqrt(x)));
    }
}

TEST(Vec3, LengthAndDotKeepTheirOrder)
{
    Vec3 v{3, 4, 0};
    float len = Vec3::Length(v);
    // Length is 1 over the approximate inverse square root, so the length of (3, 4, 0) is
    // 5.0175910, not 5.
    EXPECT_EQ(len, 1.0f / ReferenceInvSqrt(25.0f));
    EXPECT_NEAR(len, 5.0175910f, 1e-6f);
    // Summed z, y, x the 1 survives; summed x, y, z it is lost.
    Vec3 a{1.0f, 1e8f, -1e8f}, b{1.0f, 1e8f, 1e8f};
    // Summing z first gives -1e16 + 1e16 = 0, then + 1 = 1. Summing x first, 1 + 1e16 rounds back
    // to 1e16 and the total ends at 0.
    EXPECT_EQ(Vec3::Dot(a, b), 1.0f);

    Vec3 zero{0, 0, 0};
    // A zero vector gets a positive return and stays zero.
    EXPECT_GT(Vec3::Normalize(zero), 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
}

TEST(Vec3, ProjectionRotationMirror)
{
    Vec3 out, v{2, 3, 0}, zeroAxis{0, 0, 0};
    // With a zero axis the projection is v itself and the rejection is zero.
    Vec3::ProjectOnto(out, v, zeroAxis);
    EXPECT_EQ(Vec3::NotEqual(out, v), 0);
    Vec3::RejectFrom(out, v, zeroAxis);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);

    Vec3 w{1, 2, 7};
    // The last two arguments are sine then cosine. (0, 1) turns nothing and keeps z, while (1, 0)
    // takes (1, 2) to (-2, 1) and gives z 0.
    Vec3::Rotated2D(out, w, 0.0f, 1.0f);
    EXPECT_EQ(out.z, 7.0f);
    Vec3::Rotated2D(out, w, 1.0f, 0.0f);  // +90 degrees: +x towards +y
    EXPECT_EQ(out.x, -2.0f);
    EXPECT_EQ(out.y, 1.0f);
    EXPECT_EQ(out.z, 0.0f);

    Vec3 onLine{5, 5, 0};
    Vec3::MirrorAboutLine(onLine, Vec3{1, 1, 0}, Vec3{0, 0, 0});
    EXPECT_NEAR(onLine.x, 5.0f, 1e-5f);
    Vec3 p{1, 0, 0};
    Vec3::MirrorAboutAxis(p, Vec3{0, 1, 0});
    EXPECT_EQ(p.x, -1.0f);
    EXPECT_EQ(Vec3::TurnSign(Vec3{1, 0, 0}, Vec3{0, 1, 0}), 1);
    EXPECT_EQ(Vec3::TurnSign(Vec3{0, 1, 0}, Vec3{1, 0, 0}), -1);
    EXPECT_EQ(Vec3::TurnSign(Vec3{1, 0, 0}, Vec3{2, 0, 0}), 0);
}

TEST(Vec3, AngleBetweenParallelVectorsIsNotNaN)
{
    // The normalised dot product of these rounds to just above 1.
    float angle = Vec3::AngleBetween(0.1f, 0.7f, 0.3f, 0.2f, 1.4f, 0.6f);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, 0.0f, 1e-3f);
    EXPECT_NEAR(Vec3::AngleBetween(1, 0, 0, 0, 1, 0), float(M_PI / 2), 1e-6f);
    EXPECT_NEAR(Vec3::AngleBetween(1, 0, 0, -3, 0, 0), float(M_PI), 1e-6f);
    // A zero-length vector gives 0 rather than NaN.
    EXPECT_EQ(Vec3::AngleBetween(0, 0, 0, 1, 0, 0), 0.0f);
}

TEST(Saturate, ClampsAndTruncates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{nan, 0},           {inf, INT32_MAX},        {-inf, INT32_MIN},     {2.9, 2},
                 {-2.9, -2},         {2147483647.5, INT32_MAX}, {2147483648.0, INT32_MAX},
                 {-2147483648.9, INT32_MIN}, {1e300, INT32_MAX}, {-0.5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SaturateToInt32(c.in), c.out) << c.in;
    EXPECT_EQ(SaturateToUint32(-1.0), 0u);
    EXPECT_EQ(SaturateToUint32(4294967295.9), 4294967295u);
    EXPECT_EQ(SaturateToInt16(40000.0), 32767);
    EXPECT_EQ(SaturateCast<uint64_t>(1e30), UINT64_MAX);
}

} // namespace
