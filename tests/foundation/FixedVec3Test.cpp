/*
 * Pins the 16.16 fixed-point arithmetic of FixMul, FixDiv and FixedVec3 with exact integer
 * results, where ONE is 1.0 and V scales doubles into that form by truncation.
 */
#include "foundation/FixedVec3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int32_t ONE = 65536;

FixedVec3 V(double x, double y, double z) { return {int32_t(x * ONE), int32_t(y * ONE), int32_t(z * ONE)}; }

} // namespace

TEST(FixedPoint, MultiplyAndDivide)
{
    EXPECT_EQ(FixMul(3 * ONE, ONE / 2), 3 * ONE / 2);
    EXPECT_EQ(FixMul(-ONE, ONE / 2), -ONE / 2);
    EXPECT_EQ(FixMul(-1, 1), -1); // arithmetic shift rounds toward minus infinity
    EXPECT_EQ(FixDiv(ONE, 4 * ONE), ONE / 4);
    EXPECT_EQ(FixDiv(-7, 2 * ONE), -3); // truncated toward zero
    // Division by zero saturates to the limit that has the dividend's sign.
    EXPECT_EQ(FixDiv(1, 0), INT32_MAX);
    EXPECT_EQ(FixDiv(-1, 0), INT32_MIN);
    EXPECT_EQ(FixDiv(INT32_MIN, -1), 0); // cut to 32 bits, no overflow trap
}

TEST(FixedVec3, DotCrossAndDifferences)
{
    // 1*3 + 2*0.5 + 0*7 = 4, and 4 * 65536 = 262144.
    EXPECT_EQ(FixedVec3::Dot(V(1, 2, 0), V(3, 0.5, 7)), 262144);
    FixedVec3 c = FixedVec3::Cross(V(1, 0, 0), V(0, 1, 0));
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, ONE);
    FixedVec3 d = FixedVec3::Sub(V(1, 2, 3), V(0.5, 4, 3));
    EXPECT_EQ(d.x, ONE / 2);
    EXPECT_EQ(d.y, -2 * ONE);
    EXPECT_EQ(d.z, 0);
    FixedVec3 s = V(1, -2, 4);
    s.Scale(ONE / 4);
    EXPECT_EQ(s.x, ONE / 4);
    EXPECT_EQ(s.y, -ONE / 2);
    EXPECT_EQ(s.z, ONE);
    s.Clear();
    EXPECT_EQ(s.x | s.y | s.z, 0);
}

TEST(FixedVec3, LengthAndNormalize)
{
    FixedVec3 v = V(3, 4, 0);
    // Normalize returns the old length, 5 for a 3-4 triangle, and leaves the vector at (0.6, 0.8)
    // within one unit of the last bit.
    EXPECT_EQ(v.Normalize(), 5 * ONE);
    EXPECT_NEAR(v.x, 0.6 * ONE, 1);
    EXPECT_NEAR(v.y, 0.8 * ONE, 1);
    EXPECT_EQ(v.z, 0);
    FixedVec3 tiny = {3, 4, 0}; // its squares vanish below 1/65536
    EXPECT_EQ(tiny.Normalize(), 0);
    EXPECT_EQ(tiny.x, 3); // too short to divide by
}

TEST(FixedVec3, HugeVectorsStayDefined)
{
    FixedVec3 big = {INT32_MAX, INT32_MIN, INT32_MAX};
    int32_t length = FixedVec3::Length(big); // the dot product wraps; the result is still a number
    (void)length;
    FixedVec3 c = FixedVec3::Cross(big, {INT32_MIN, INT32_MAX, INT32_MIN});
    (void)c;
    // The Length and Cross results are not checked, so those calls only have to finish; Angle of
    // the same vector must still come out non-negative.
    EXPECT_GE(FixedVec3::Angle(big, V(1, 0, 0)), 0);
}

TEST(FixedVec3, AnglesProjectionsAndRotation)
{
    // Angles are fixed-point radians: a right angle is about 1.5708 * 65536, allowed to be off by
    // 2.
    EXPECT_NEAR(FixedVec3::Angle(V(1, 0, 0), V(0, 2, 0)), M_PI / 2 * ONE, 2);
    EXPECT_EQ(FixedVec3::Angle(V(1, 0, 0), V(5, 0, 0)), 0);
    EXPECT_NEAR(FixedVec3::Angle(V(1, 0, 0), V(-3, 0, 0)), M_PI * ONE, 2);

    FixedVec3 a = V(2, 3, 0);
    // Projecting onto a zero vector gives the vector itself back.
    FixedVec3 p = FixedVec3::Project(a, {0, 0, 0});
    EXPECT_EQ(p.x, a.x);
    EXPECT_EQ(p.y, a.y);
    p = FixedVec3::Project(a, V(2, 0, 0));
    EXPECT_EQ(p.x, 2 * ONE);
    EXPECT_EQ(p.y, 0);
    FixedVec3 r = FixedVec3::Reject(a, V(2, 0, 0));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 3 * ONE);
    // The point (1,5) lies 4 above the line through (0,1) and (4,1).
    EXPECT_EQ(FixedVec3::DistanceToLine(V(1, 5, 0), V(0, 1, 0), V(4, 1, 0)), 4 * ONE);

    FixedVec3 turned = FixedVec3::Rotate2D(V(1, 0, 7), ONE, 0); // a quarter turn
    EXPECT_EQ(turned.x, 0);
    EXPECT_EQ(turned.y, ONE);
    EXPECT_EQ(turned.z, 0);
    FixedVec3 kept = FixedVec3::Rotate2D(V(1, 0, 7), 6, ONE);
    EXPECT_EQ(kept.z, 7 * ONE);
}

TEST(FixedVec3, DotLimitedCutsAtItsThresholds)
{
    // With a along x at ONE the dot product equals b.x, so the cases show the cut: -6 is kept but
    // -7 becomes -ONE, and ONE+7 is kept but ONE+8 becomes ONE.
    struct Case {
        FixedVec3 a, b;
        int32_t expected;
    } cases[] = {
        {V(1, 0, 0), V(0.5, 0, 0), ONE / 2},
        {{ONE, 0, 0}, {-7, 0, 0}, -ONE},
        {{ONE, 0, 0}, {-6, 0, 0}, -6},
        {{ONE, 0, 0}, {ONE + 7, 0, 0}, ONE + 7},
        {{ONE, 0, 0}, {ONE + 8, 0, 0}, ONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedVec3::DotLimited(c.a, c.b), c.expected);
}
