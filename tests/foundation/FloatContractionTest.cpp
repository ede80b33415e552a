#include <gtest/gtest.h>

#include <cmath>

// The physics must round every product before adding: a fused a*b+c gives other bits.
TEST(FloatContraction, ProductIsRoundedBeforeTheSum)
{
    volatile float a = 1.0f + std::ldexp(1.0f, -12);
    volatile float c = -(1.0f + std::ldexp(1.0f, -11));
    float x = a, z = c;
    float result = x * x + z;  // a*a = 1 + 2^-11 + 2^-24: the 2^-24 is lost unless fused
    EXPECT_EQ(result, 0.0f);
    EXPECT_EQ(std::fma(x, x, z), std::ldexp(1.0f, -24));  // the oracle: fused keeps it
}
