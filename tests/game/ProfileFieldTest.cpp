// The stored profile fields count a store as a change only when it changes what the field holds,
// as the file would hold it: floats by their bits, texts by their units.
#include "game/ProfileField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

TEST(ProfileField, AStoreIsCountedOnlyWhenItChangesWhatTheFieldHolds)
{
    ProfileField<uint8_t> sky(1);
    ProfileField<int32_t> key(37);
    ProfileField<float> volume(0.5f);
    ProfileField<float> odd(std::numeric_limits<float>::quiet_NaN());
    ProfileText name;
    // Set before the cases, so the first text store finds the same value.
    name.Set(u"Ann");
    struct Case {
        const char* what;
        std::function<void()> store;
        bool change;
    };
    // The cases run in order, each against what the one before left. For example, sky is 1 and
    // then becomes 0, so copying a field holding 0 is no change and copying one holding 1 is.
    // -0.0f compares equal to 0.0f yet counts, because its bits differ. Storing the quiet NaN
    // again matches its bits and does not count.
    const Case cases[] = {
        {"a byte, the same", [&] { sky = uint8_t(1); }, false},
        {"a byte, another", [&] { sky = uint8_t(0); }, true},
        {"a byte, copied from a field that holds the same", [&] { sky = ProfileField<uint8_t>(0); }, false},
        {"a byte, copied from a field that holds another", [&] { sky = ProfileField<uint8_t>(1); }, true},
        {"a key, the same", [&] { key = 37; }, false},
        {"a key, another", [&] { key = 39; }, true},
        {"a volume, the same", [&] { volume = 0.5f; }, false},
        {"a volume, another", [&] { volume = 0.25f; }, true},
        {"a volume of 0", [&] { volume = 0.0f; }, true},
        {"-0 over 0", [&] { volume = -0.0f; }, true},
        {"-0 again", [&] { volume = -0.0f; }, false},
        {"a NaN stored again", [&] { odd = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"a text, the same", [&] { name.Set(u"Ann"); }, false},
        {"a text, another", [&] { name.Set(u"Anna"); }, true},
        {"a text cleared", [&] { name.Clear(); }, true},
        {"a text cleared again", [&] { name.Clear(); }, false},
        {"no text set from null", [&] { name.Set(nullptr); }, false},
        {"the empty text, which is one", [&] { name.Set(u""); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taking the difference of the global counter isolates this one store.
        const uint64_t before = ProfileChangeCount();
        c.store();
        EXPECT_EQ(ProfileChangeCount() - before, c.change ? 1u : 0u);
    }
    EXPECT_EQ(sky.Get(), 1);
    EXPECT_EQ(key.Get(), 39);
    // The sign bit shows the last stored -0 was kept, not folded into 0.
    EXPECT_TRUE(std::signbit(volume.Get()));
    EXPECT_TRUE(std::isnan(odd.Get()));
    // The text ends set though empty: Set(u"") gives one unit, while Set(nullptr) on a cleared
    // text leaves it cleared.
    EXPECT_TRUE(name.IsSet());
    EXPECT_EQ(name.Length(), 1u);
}
