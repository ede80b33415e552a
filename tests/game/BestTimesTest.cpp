/*
 * Tests BestTimes, a table of run times keyed by level path. Insert adds an entry unless that key
 * already holds ten entries and the new time does not beat the tenth; in that case it returns
 * null. Select(key) gathers one key's entries sorted by time, and SelectionCount and SelectedAt
 * then read them. Remove fills the emptied slot with the last entry. The helpers read the current
 * selection and check that each stored entry's index equals its slot, which Insert and Remove must
 * both keep true.
 */
#include "game/BestTimes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Reads the selection made by the last Select, and gives an empty vector when nothing is selected,
// as after a Remove.
std::vector<float> SelectedTimes(const BestTimes& table)
{
    std::vector<float> times;
    for (uint32_t i = 0; i < table.SelectionCount(); i++)
        times.push_back(table.SelectedAt(i)->timeMs);
    return times;
}

std::vector<std::u16string> SelectedNames(const BestTimes& table)
{
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < table.SelectionCount(); i++)
        names.emplace_back(table.SelectedAt(i)->name.Text());
    return names;
}

// Every stored entry carries its own slot number in index; a mismatch means a move in the table
// did not renumber the entry.
void ExpectIndicesInPlace(const BestTimes& table)
{
    for (uint32_t i = 0; i < table.Count(); i++)
        EXPECT_EQ(table.At(i)->index, int32_t(i));
}

TEST(BestTimes, ElevenRunsKeepTheTenFastestAndTiesWithTheTenthAreRefused)
{
    BestTimes table;
    // Times 100, 90, …, 0 arrive slowest first, so the eleventh run, 0, beats the tenth and pushes
    // out 100, leaving 0 to 90.
    for (int t = 100; t >= 0; t -= 10)
        table.Insert(BestTimes::NewEntry(u"Ann", u"Pack\\one.lev", float(t)));
    table.Select(u"Pack\\one.lev");
    EXPECT_EQ(SelectedTimes(table), (std::vector<float>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(table.Count(), 10u);

    // A run equal to the tenth time, 90, is refused with null, while 89 beats it and takes the
    // tenth place, so Count stays at ten.
    EXPECT_EQ(table.Insert(BestTimes::NewEntry(u"Bob", u"Pack\\one.lev", 90)), nullptr);
    EXPECT_EQ(SelectedTimes(table).back(), 90.0f);
    BestTimeEntry* faster = table.Insert(BestTimes::NewEntry(u"Bob", u"Pack\\one.lev", 89));
    ASSERT_NE(faster, nullptr);
    EXPECT_EQ(SelectedTimes(table), (std::vector<float>{0, 10, 20, 30, 40, 50, 60, 70, 80, 89}));
    EXPECT_EQ(SelectedNames(table).back(), u"Bob");
    EXPECT_EQ(table.Count(), 10u);
    ExpectIndicesInPlace(table);
}

TEST(BestTimes, EqualTimesAreBothKeptBelowTheLimit)
{
    BestTimes table;
    ASSERT_NE(table.Insert(BestTimes::NewEntry(u"Ann", u"K", 50)), nullptr);
    ASSERT_NE(table.Insert(BestTimes::NewEntry(u"Bob", u"K", 50)), nullptr);
    EXPECT_EQ(table.SelectionCount(), 2u);
    for (int i = 0; i < 8; i++)
        table.Insert(BestTimes::NewEntry(u"Cy", u"K", 50));
    EXPECT_EQ(table.Count(), 10u);
    EXPECT_EQ(table.Insert(BestTimes::NewEntry(u"Dee", u"K", 50)), nullptr);  // full: a tie is refused
    EXPECT_EQ(table.Count(), 10u);
}

TEST(BestTimes, OtherLevelsAndOtherCaseNeverCountAgainstALevel)
{
    BestTimes table;
    for (int i = 0; i < 10; i++)
        table.Insert(BestTimes::NewEntry(u"Ann", u"Pack\\a.lev", float(i)));
    // Keys are compared case by case, so "Pack\\A.lev" is a separate level: a run of 100 is
    // accepted there although "Pack\\a.lev" holds ten faster runs.
    ASSERT_NE(table.Insert(BestTimes::NewEntry(u"Ann", u"Pack\\A.lev", 100)), nullptr);
    ASSERT_NE(table.Insert(BestTimes::NewEntry(u"Ann", u"Pack\\b.lev", 100)), nullptr);
    EXPECT_EQ(table.Count(), 12u);
    table.Select(u"Pack\\A.lev");
    EXPECT_EQ(SelectedTimes(table), std::vector<float>{100});
    table.Select(u"Pack\\a.lev");
    EXPECT_EQ(table.SelectionCount(), 10u);
    // Select matches the whole key; a prefix of a stored key selects nothing.
    table.Select(u"Pack\\a");
    EXPECT_EQ(table.SelectionCount(), 0u);
}

TEST(BestTimes, SelectOfNoneListsStorageOrderUnsorted)
{
    BestTimes table;
    table.Insert(BestTimes::NewEntry(u"Ann", u"B", 30));
    table.Insert(BestTimes::NewEntry(u"Bob", u"A", 10));
    table.Insert(BestTimes::NewEntry(u"Cy", u"B", 20));
    // A null key selects every entry in storage order, without sorting.
    table.Select(nullptr);
    EXPECT_EQ(SelectedTimes(table), (std::vector<float>{30, 10, 20}));
}

TEST(BestTimes, TieOrderOfTheExchangeSort)
{
    // Storage order a(5), b(5), c(3): swapping a with c puts c first and a last, so the two equal
    // times come out as b before a.
    const struct {
        std::vector<std::pair<const char16_t*, float>> stored;
        std::vector<std::u16string> selected;
    } cases[] = {
        {{{u"a", 5}, {u"b", 5}, {u"c", 3}}, {u"c", u"b", u"a"}},
        {{{u"a", 5}, {u"c", 3}, {u"b", 5}}, {u"c", u"a", u"b"}},
        {{{u"a", 5}, {u"b", 5}, {u"d", 5}, {u"c", 3}}, {u"c", u"b", u"d", u"a"}},
        {{{u"a", 2}, {u"b", 2}, {u"c", 2}}, {u"a", u"b", u"c"}},
        {{{u"a", 7}, {u"b", 4}, {u"c", 4}, {u"d", 1}}, {u"d", u"c", u"b", u"a"}},
    };
    for (const auto& c : cases) {
        BestTimes table;
        for (const auto& [name, time] : c.stored)
            table.Insert(BestTimes::NewEntry(name, u"K", time));
        // The expected orders follow an exchange sort that swaps a slot with any later slot of
        // strictly smaller time. In the last case, a(7) swaps with b(4), then b swaps with d(1),
        // giving d, a, c, b. Later passes then give d, c, b, a. With all times equal, as in the
        // fourth case, nothing moves.
        table.Select(u"K");
        EXPECT_EQ(SelectedNames(table), c.selected);
    }
}

TEST(BestTimes, NonFiniteTimesNeverEnter)
{
    BestTimes table;
    // NaN and both infinities are refused with null and never stored, yet the largest finite float
    // is still accepted.
    for (float t : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(table.Insert(BestTimes::NewEntry(u"Ann", u"K", t)), nullptr);
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_NE(table.Insert(BestTimes::NewEntry(u"Ann", u"K", std::numeric_limits<float>::max())), nullptr);
}

TEST(BestTimes, RemoveMovesTheLastEntryIntoTheHole)
{
    BestTimes table;
    for (const char16_t* key : {u"A", u"B", u"C", u"D"})
        table.Insert(BestTimes::NewEntry(u"Ann", key, 1));
    // Removing slot 1 of A, B, C, D moves D, the last entry, into that slot, giving A, D, C, and
    // D's index must become 1.
    table.Remove(table.At(1));
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_TRUE(table.At(1)->key.Equals(u"D"));
    ExpectIndicesInPlace(table);
    EXPECT_EQ(table.SelectionCount(), 0u);  // the selection is made again after a removal
    // An entry that was never inserted and a null pointer are both ignored, and At past the end
    // returns null.
    BestTimeEntry stray;
    table.Remove(&stray);
    table.Remove(nullptr);
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.At(3), nullptr);
}

TEST(BestTimes, NewEntriesCarryCopiesAndZeroReservedBytes)
{
    // The name is changed after NewEntry, so an entry that still reads "Ann" holds its own copy of
    // the name.
    char16_t name[] = u"Ann";
    BestTimeEntry* entry = BestTimes::NewEntry(name, u"P\\l.lev", 12.5f);
    name[0] = u'X';
    EXPECT_EQ(entry->index, -1);
    EXPECT_TRUE(entry->name.Equals(u"Ann"));
    // Lengths count the terminating zero: "Ann" gives 4, and the seven characters of "P\\l.lev"
    // give 8.
    EXPECT_EQ(entry->name.Length(), 4u);
    EXPECT_EQ(entry->key.Length(), 8u);
    EXPECT_EQ(entry->timeMs, 12.5f);
    for (uint8_t b : entry->reserved)
        EXPECT_EQ(b, 0);
    // The entry was never inserted (its index is still -1), so the test frees it itself.
    BestTimeEntry::Delete(entry, true);
}

}
