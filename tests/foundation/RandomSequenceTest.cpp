/*
 * Checks that RandomSequence fills from a fixed seed, handles empty and full-width ranges, and
 * hands values back front first.
 */
#include "foundation/RandomSequence.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(RandomSequence, FillDrawsTheSeededSequence)
{
    RandomSequence s;
    s.Fill(10, 20, 50);
    ASSERT_EQ(s.Count(), 50u);
    std::srand(1000); // the plain reference
    for (uint32_t i = 0; i < 50; i++) {
        // The reference seeds std::srand with 1000 and maps each draw onto the 11 values 10..20.
        // The second sequence matching the first shows that each Fill reseeds rather than
        // continuing.
        int32_t expected = int32_t(10 + uint32_t(std::rand()) % 11);
        EXPECT_EQ(s.values[i], expected);
    }
    RandomSequence again;
    again.Fill(10, 20, 50);
    EXPECT_EQ(again.values, s.values);
}

TEST(RandomSequence, EmptyRangesAndEdges)
{
    RandomSequence s;
    s.Fill(5, 4, 10);
    EXPECT_EQ(s.Count(), 0u);
    EXPECT_EQ(s.PopFront(), -1);
    EXPECT_EQ(RandomSequence::NextInRange(3, 3), 3);
    EXPECT_EQ(RandomSequence::NextInRange(4, 3), -1);
    RandomSequence::NextInRange(0, UINT32_MAX); // the whole range: no division by zero
}

TEST(RandomSequence, PopFrontKeepsTheOrder)
{
    RandomSequence s;
    const int32_t values[] = {1, 2, 3};
    s.Assign(values, 3);
    EXPECT_EQ(s.PopFront(), 1);
    EXPECT_EQ(s.PopFront(), 2);
    EXPECT_EQ(s.PopFront(), 3);
    EXPECT_EQ(s.PopFront(), -1);
    s.Assign(values, 2);
    // Fill replaces the two assigned values rather than appending to them. A range holding one
    // value gives {1, 1}.
    s.Fill(1, 1, 2);
    EXPECT_EQ(s.values, (std::vector<int32_t>{1, 1}));
}
