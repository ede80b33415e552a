// What was told is not told again: the same words of the same subject stay unsaid, other words
// of it are said, and a subject forgotten (its trouble went away) is told again.
#include "foundation/ToldOnce.h"

#include <gtest/gtest.h>

TEST(ToldOnce, EachTroubleIsToldOnceUntilItChangesOrGoes)
{
    ToldOnce told;
    EXPECT_TRUE(told.First(u"Users.dat"));
    EXPECT_FALSE(told.First(u"Users.dat"));
    EXPECT_TRUE(told.First(u"Records.dat"));  // another subject has its own
    EXPECT_FALSE(told.First(u"Users.dat"));

    EXPECT_TRUE(told.First(u"key", "it is empty"));
    EXPECT_FALSE(told.First(u"key", "it is empty"));
    EXPECT_TRUE(told.First(u"key", "Permission denied"));  // new words of it are said
    EXPECT_FALSE(told.First(u"key", "Permission denied"));
    EXPECT_TRUE(told.First(u"key", "it is empty"));

    told.Forget(u"Users.dat");
    told.Forget(u"nothing told");
    EXPECT_TRUE(told.First(u"Users.dat"));
    EXPECT_FALSE(told.First(u"Users.dat"));
    EXPECT_FALSE(told.First(u"Records.dat"));
}
