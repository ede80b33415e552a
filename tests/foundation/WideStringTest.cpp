/*
 * Tests pin down WideString's edge rules: empty results free the buffer, shrinking keeps it,
 * out-of-range positions and counts are clamped, and appends from the string itself read their
 * source intact. Comparisons are expected to give -1, 0 or 1, and searches -1 when nothing is
 * found. UTF-8 conversion is checked on fixed input and against an oracle of expected encodings.
 */
#include "foundation/WideString.h"
#include "tests/support/Utf16Oracle.h"

#include <gtest/gtest.h>

namespace {

WideString W(const char16_t* s) { return WideString(s); }

TEST(WideString, EmptyResultsHoldNoBuffer)
{
    WideString s(u"abc");
    // Assign with count zero, Set with an empty string, Fill of zero units and AssignChars of zero
    // units must each leave data null, yet CStr must still return a readable terminator.
    s.Assign(s, 1, 0);
    EXPECT_EQ(s.data, nullptr);
    s.Set(u"x");
    s.Set(u"");
    EXPECT_EQ(s.data, nullptr);
    s.Set(u"x");
    s.Fill(0, u'a');
    EXPECT_EQ(s.data, nullptr);
    s.Set(u"x");
    s.AssignChars(u"q", 0);
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(s.CStr()[0], 0);
}

TEST(WideString, ShrinkKeepsBufferAndGrowthIsExact)
{
    WideString s(u"abcdef");
    char16_t* before = s.data;
    s.Assign(s, 2, 2);  // a range of itself: overlapping copy
    // The pointer is unchanged, so shrinking to "cd" copied from index 2 to index 0 within one
    // buffer.
    EXPECT_EQ(s.data, before);
    EXPECT_EQ(s, std::u16string_view(u"cd"));
    s.AppendChars(u"x", 1);
    EXPECT_EQ(s, std::u16string_view(u"cdx"));
    EXPECT_EQ(s.Reserve(2), 0);
    // Reserve(2), below the length of 3, returns 0; Reserve(10) returns 1 and keeps the length and
    // text.
    EXPECT_EQ(s.Reserve(10), 1);
    EXPECT_EQ(s.length, 3u);
    EXPECT_EQ(s, std::u16string_view(u"cdx"));
}

TEST(WideString, RangesPastTheEndAreClamped)
{
    WideString src(u"hello");
    WideString s;
    // Position 3 of "hello" leaves 2 units, so count 1000 is cut to "lo"; position 99 gives an
    // empty result.
    s.Assign(src, 3, 1000);
    EXPECT_EQ(s, std::u16string_view(u"lo"));
    s.Assign(src, 99, 2);
    EXPECT_TRUE(s.IsEmpty());
    s.Assign(src, 2, 0xFFFFFFF0u);  // position + count overflows 32 bits
    EXPECT_EQ(s, std::u16string_view(u"llo"));
    s.Append(src, 4, WideString::NPOS);
    EXPECT_EQ(s, std::u16string_view(u"lloo"));
    // Position 10, past length 5, clamps to an empty range, which equals the other side's empty
    // range.
    EXPECT_EQ(src.Compare(10, 5, src, 0, 0), 0);
}

TEST(WideString, AppendToItselfDoubles)
{
    WideString s(u"ab");
    // The source is the string itself, so "abab", "ababba" and the doubled twelve units need the
    // source read as it was before the buffer grows.
    s.Append(s);
    EXPECT_EQ(s, std::u16string_view(u"abab"));
    s.Append(s, 1, 2);
    EXPECT_EQ(s, std::u16string_view(u"ababba"));
    s.AppendChars(s.data, s.length);
    EXPECT_EQ(s, std::u16string_view(u"ababbaababba"));
}

TEST(WideString, CompareTable)
{
    struct Case {
        const char16_t* a;
        uint32_t p, n;
        const char16_t* b;
        uint32_t q, m;
        int expected;
    } cases[] = {
        {u"ab", 0, WideString::NPOS, u"abc", 0, WideString::NPOS, -1},
        {u"abd", 0, WideString::NPOS, u"abc", 0, WideString::NPOS, 1},
        {u"abc", 0, WideString::NPOS, u"abc", 0, WideString::NPOS, 0},
        {u"A", 0, 1, u"a", 0, 1, -1},
        {u"xabc", 1, WideString::NPOS, u"abc", 0, 3, 0},
        {u"xabc", 1, 50, u"abc", 0, 3, 0},
        {u"", 0, 0, u"", 0, 0, 0},
        {u"\xFFFF", 0, 1, u"z", 0, 1, 1},
        {u"abc", 1, 1, u"b", 0, 1, 0},
    };
    for (const Case& c : cases) {
        WideString a(c.a), b(c.b);
        // The "A"/"a" case orders by code unit value, the 0xFFFF case puts the largest unit after
        // 'z', and "xabc" from 1 with count 50 clamps to "abc".
        EXPECT_EQ(a.Compare(c.p, c.n, b, c.q, c.m), c.expected) << c.p << " " << c.n;
    }
    EXPECT_EQ(W(u"abc").CompareCString(u"abc"), 0);
    EXPECT_EQ(W(u"abc").CompareCString(u"abcd"), -1);
}

TEST(WideString, SearchTable)
{
    WideString s(u"banana");
    EXPECT_EQ(s.Find(u"an"), 1);
    EXPECT_EQ(s.Find(u"an", 2), 3);
    // An empty needle matches at 5 but not at 6, the length.
    EXPECT_EQ(s.Find(u"", 5), 5);
    EXPECT_EQ(s.Find(u"", 6), -1);
    EXPECT_EQ(s.Find(u"nanas", 2), -1);
    EXPECT_EQ(s.FindChar(u'a', 6), -1);
    EXPECT_EQ(s.FindChar(u'n', 3), 4);
    // In FindFirstOf and FindLastOf the middle argument is the start position and the last is the
    // number of units in the set; a start of 1000 is clamped, and the search runs backwards to the
    // last 'n' at 4.
    EXPECT_EQ(s.FindFirstOf(u"nb", 1, 2), 2);
    EXPECT_EQ(s.FindFirstOf(u"nb", 6, 2), -1);
    EXPECT_EQ(s.FindLastOf(u"b", 1000, 1), 0);
    EXPECT_EQ(s.FindLastOf(u"n", 1000, 1), 4);
    EXPECT_EQ(s.FindLastOf(u"z", 3, 1), -1);
    EXPECT_EQ(WideString().FindLastOf(u"a", 0, 1), -1);
}

TEST(WideString, CharsWithZeroAndCStrSnapshot)
{
    const char16_t units[] = {u'a', 0, u'b'};
    WideString s;
    // AssignChars keeps the embedded zero, giving length 3; Set stops at it, giving length 1.
    s.AssignChars(units, 3);
    EXPECT_EQ(s.length, 3u);
    s.Set(units);
    EXPECT_EQ(s.length, 1u);

    WideString t(u"abcdef");
    // CStr returns the same storage after the shrink, now reading "ab"; a copy does not take the
    // snapshot, so its cstrCopy stays null.
    const char16_t* first = t.CStr();
    t.Assign(t, 0, 2);
    EXPECT_EQ(t.CStr(), first);
    EXPECT_EQ(std::u16string_view(first), u"ab");
    WideString copy(t);
    EXPECT_EQ(copy.cstrCopy, nullptr);
}

TEST(WideString, ConcatenationAndUtf8)
{
    EXPECT_EQ(WideString::Concat(W(u"ab"), W(u"cd")), std::u16string_view(u"abcd"));
    EXPECT_EQ(WideString::ConcatChars(W(u"ab"), u"x"), std::u16string_view(u"abx"));
    EXPECT_EQ(WideString::PrefixChars(u"x", W(u"ab")), std::u16string_view(u"xab"));
    EXPECT_EQ(WideString::PlusChar(W(u"ab"), u'!'), std::u16string_view(u"ab!"));
    WideString u = WideString::FromUtf8("h\xC3\xA9\xF0\x9F\x98\x80");
    // The character above U+FFFF becomes two UTF-16 units, and ToUtf8 gives back the same bytes.
    EXPECT_EQ(u, std::u16string_view(u"h\u00E9\U0001F600"));
    EXPECT_EQ(u.ToUtf8(), "h\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(WideString::FromUtf8("\xC0\x80"), std::u16string_view(u"\uFFFD\uFFFD"));
}

// Three-byte characters, pairs and unpaired surrogates, which become U+FFFD one unit each, as
// Python's codecs have them.
TEST(WideString, ToUtf8MatchesPythonsCodecs)
{
    const std::vector<utf16oracle::Expected> expected = utf16oracle::Oracle(BRAMBLETON_SOURCE_DIR);
    const std::vector<std::u16string>& texts = utf16oracle::Texts();
    // Texts and expected results are paired by index, so a size mismatch stops the test before the
    // loop.
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); i++)
        EXPECT_EQ(WideString(std::u16string_view(texts[i])).ToUtf8(), expected[i].replaced) << "text " << i;
}

} // namespace
