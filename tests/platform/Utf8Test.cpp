#include "platform/Utf8.h"
#include "tests/support/Utf16Oracle.h"

#include <gtest/gtest.h>

TEST(Utf8, RoundTripsEveryPlane)
{
    const std::u16string text = u"a\u00e9\u65e5\U0001F600\uffff";
    std::string utf8;
    ASSERT_TRUE(Utf16ToUtf8(text.data(), text.size(), utf8));
    EXPECT_EQ(utf8, "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbf");
    std::u16string back;
    ASSERT_TRUE(Utf8ToUtf16(utf8.data(), utf8.size(), back));
    EXPECT_EQ(back, text);
}

TEST(Utf8, RefusesMalformedBytes)
{
    const char* bad[] = {
        "\xff",             // never a lead byte
        "\x80",             // continuation without a lead
        "\xc3",             // cut short
        "\xc0\xaf",         // overlong '/'
        "\xe0\x80\xaf",     // overlong '/'
        "\xed\xa0\x80",     // an encoded surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\xe6\x97",         // cut inside a character
    };
    for (const char* s : bad) {
        std::u16string out;
        EXPECT_FALSE(Utf8ToUtf16(s, std::char_traits<char>::length(s), out)) << s;
    }
}

TEST(Utf8, RefusesUnpairedSurrogates)
{
    const std::u16string bad[] = {u"\xd800", u"a\xdc00", std::u16string(u"\xd800x")};
    for (const auto& s : bad) {
        std::string out;
        EXPECT_FALSE(Utf16ToUtf8(s.data(), s.size(), out));
    }
}

// Three-byte characters and pairs give Python's bytes; any unpaired surrogate is refused where
// Python's strict codec refuses it, and valid text comes back unit for unit.
TEST(Utf8, MatchesPythonsStrictCodec)
{
    const std::vector<utf16oracle::Expected> expected = utf16oracle::Oracle(BRAMBLETON_SOURCE_DIR);
    const std::vector<std::u16string>& texts = utf16oracle::Texts();
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); i++) {
        std::string utf8;
        EXPECT_EQ(Utf16ToUtf8(texts[i].data(), texts[i].size(), utf8), !expected[i].refused) << "text " << i;
        if (expected[i].refused)
            continue;
        EXPECT_EQ(utf8, expected[i].strict) << "text " << i;
        std::u16string back;
        EXPECT_TRUE(Utf8ToUtf16(utf8.data(), utf8.size(), back)) << "text " << i;
        EXPECT_EQ(back, texts[i]) << "text " << i;
    }
}

// The order key's bytes sort as the text's UTF-16 units do (the plain comparison of the
// u16strings is the reference), around every edge: one, two, three and four bytes, the
// surrogates' neighbours, the plane's end, and names that are prefixes of others.
TEST(Utf8, OrderKeySortsAsUtf16Units)
{
    const std::u16string texts[] = {
        u"",           u"a",          u"a\u007f",     u"\u0080",      u"\u07ff",     u"\u0800",
        u"\ud7ff",     u"\ue000",     u"\uefff",      u"\uf000",      u"\uff71",     u"\ufffd",
        u"\uffff",     u"\U00010000", u"\U0001F600",  u"\U0010ffff",  u"a\ufffd",    u"a\U0001F600",
        u"a\ufffdb",   u"a\U0001F600b", u"\ufffd\U0001F600", u"\U0001F600\ufffd", u"\ue000a", u"\U00010000a",
    };
    auto key = [](const std::u16string& text) {
        std::string utf8;
        EXPECT_TRUE(Utf16ToUtf8(text.data(), text.size(), utf8));
        Utf8ToUtf16OrderKey(utf8.data(), utf8.size());
        return utf8;
    };
    for (size_t i = 0; i < std::size(texts); i++) {
        for (size_t j = 0; j < std::size(texts); j++)
            EXPECT_EQ(key(texts[i]) < key(texts[j]), texts[i] < texts[j]) << "text " << i << " against " << j;
    }
}
