// The text index against a plain map, through seeded runs of adds, removals and renumbering that
// leave long runs of slots, wrap round the end of the array and shrink back to nothing.
#include "game/TextIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Table {
    std::vector<std::u16string> texts;  // by number; empty: no record
    TextIndex index;
    std::map<std::u16string, uint32_t> plain;

    uint32_t Find(const std::u16string& text) const
    {
        // The index keeps only numbers and reads texts back through this callback; at throws if it
        // ever hands out a number never given out.
        return index.Find(text, [this](uint32_t number) { return std::u16string_view(texts.at(number)); });
    }
    void ExpectSame() const
    {
        ASSERT_EQ(index.Size(), plain.size());
        for (const auto& [text, number] : plain)
            ASSERT_EQ(Find(text), number);
    }
};

TEST(TextIndex, AgreesWithAPlainMapThroughAddsRemovalsAndRenumbering)
{
    for (uint32_t seed = 1; seed <= 6; seed++) {
        std::mt19937 random(seed);
        Table table;
        // Each n in 0..2999 gives a distinct text, letter a + n % 26 followed by n / 26 x's: 27
        // gives Pack\Levelb then one x.
        auto textOf = [&](uint32_t n) { return u"Pack\\Level" + std::u16string(1, char16_t(u'a' + n % 26)) + std::u16string(n / 26, u'x'); };
        for (int step = 0; step < 4000; step++) {
            // Rolls 0 to 5 add, 6 to 8 remove and 9 renumber; an empty map always adds.
            const uint32_t roll = random() % 10;
            if (roll < 6 || table.plain.empty()) {
                const uint32_t n = random() % 3000;
                const std::u16string text = textOf(n);
                // A duplicate is not added again; its existing record must still be found.
                if (table.plain.count(text)) {
                    EXPECT_NE(table.Find(text), TextIndex::NONE);
                    continue;
                }
                // Numbers are given out like table positions: always the next free one.
                const uint32_t number = uint32_t(table.texts.size());
                table.texts.push_back(text);
                table.index.Add(text, number);
                table.plain[text] = number;
            } else {
                auto it = table.plain.begin();
                std::advance(it, random() % table.plain.size());
                const std::u16string text = it->first;
                const uint32_t number = it->second;
                if (roll < 9) {
                    table.index.Remove(text, number);
                    table.plain.erase(it);
                    EXPECT_EQ(table.Find(text), TextIndex::NONE);
                } else {
                    // The old slot keeps its string, so texts only grows and a number is never
                    // handed out twice.
                    const uint32_t to = uint32_t(table.texts.size());
                    table.texts.push_back(text);
                    table.index.Renumber(text, number, to);
                    it->second = to;
                }
            }
            if (step % 250 == 0)
                table.ExpectSame();
        }
        table.ExpectSame();
        EXPECT_EQ(table.Find(u"never filed"), TextIndex::NONE);
        // Draining to nothing checks that removals leave the index empty.
        while (!table.plain.empty()) {
            table.index.Remove(table.plain.begin()->first, table.plain.begin()->second);
            table.plain.erase(table.plain.begin());
        }
        table.ExpectSame();
        table.index.Clear();
        EXPECT_EQ(table.Find(u"Pack\\Levela"), TextIndex::NONE);
    }
}

TEST(TextIndex, TextsThatDifferOnlyPastANulOrInCaseAreDistinct)
{
    // The length 6 keeps the NUL and its tail, which the literal alone would cut at the NUL; the
    // empty text is a key of its own.
    const std::u16string texts[] = {u"K", u"k", std::u16string(u"K\0tail", 6), u""};
    Table table;
    for (const std::u16string& text : texts) {
        table.index.Add(text, uint32_t(table.texts.size()));
        table.texts.push_back(text);
        table.plain[text] = uint32_t(table.texts.size() - 1);
    }
    table.ExpectSame();
}

} // namespace
