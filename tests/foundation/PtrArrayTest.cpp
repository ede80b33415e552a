#include "foundation/PtrArray.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <set>
#include <vector>

namespace {

struct Item {
    int id;
    uint32_t index = 0xDEAD;
};

int destroyed = 0;
void DestroyItem(Item* item, bool flag)
{
    if (flag) {
        destroyed++;
        delete item;
    }
}

void ExpectConsistent(Item** array, uint32_t count, const std::multiset<int>& live)
{
    std::multiset<int> seen;
    for (uint32_t i = 0; i < count; i++) {
        ASSERT_NE(array[i], nullptr);
        ASSERT_EQ(array[i]->index, i);
        seen.insert(array[i]->id);
    }
    EXPECT_EQ(seen, live);
}

// A random script of appends, removals, swaps and clears keeps every index equal to its slot.
TEST(PtrArray, ScriptKeepsIndicesEqualToPositions)
{
    Item** array = nullptr;
    uint32_t count = 0;
    std::multiset<int> live;
    std::mt19937 rng(99);
    destroyed = 0;
    int nextId = 0, expectedDestroyed = 0;
    for (int step = 0; step < 3000; step++) {
        int op = int(rng() % 10);
        if (op < 5 || count == 0) {
            PtrArrayAppend(array, count, new Item{nextId});
            live.insert(nextId++);
        } else if (op < 8) {
            Item* e = array[rng() % count];
            live.erase(live.find(e->id));
            PtrArrayRemove(array, count, e, true, DestroyItem);
            expectedDestroyed++;
        } else if (op < 9) {
            PtrArraySwap(array, uint32_t(rng() % count), uint32_t(rng() % count));
        } else if (rng() % 20 == 0) {
            expectedDestroyed += int(count);
            PtrArrayClear(array, count, true, DestroyItem);
            live.clear();
            EXPECT_EQ(array, nullptr);
        }
        ExpectConsistent(array, count, live);
    }
    EXPECT_EQ(destroyed, expectedDestroyed);
    PtrArrayClear(array, count, true, DestroyItem);
}

TEST(PtrArray, RemovalEdgeCases)
{
    Item** array = nullptr;
    uint32_t count = 0;
    PtrArrayClear(array, count, true, DestroyItem);  // never used: nothing happens
    Item a{1}, b{2}, c{3};
    PtrArrayAppend(array, count, &a);
    PtrArrayAppend(array, count, &b);
    PtrArrayAppend(array, count, &c);
    Item stranger{9};
    stranger.index = 1;  // names a slot that holds another element
    PtrArrayRemove(array, count, &stranger, false, DestroyItem);
    EXPECT_EQ(count, 3u);
    PtrArrayRemove(array, count, &a, false, DestroyItem);  // the last fills the hole
    EXPECT_EQ(array[0], &c);
    EXPECT_EQ(c.index, 0u);
    EXPECT_EQ(array[2], nullptr);
    PtrArrayRemove(array, count, &b, false, DestroyItem);  // the last element itself
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(array[1], nullptr);
    EXPECT_EQ(PtrArrayGet(array, count, 1), nullptr);
    EXPECT_EQ(PtrArrayGet(array, count, 0), &c);
    PtrArraySwap(array, 0, 0);
    EXPECT_EQ(c.index, 0u);
    PtrArrayClear(array, count, false, DestroyItem);
}

// The block doubles: n appends move it about log2(n) times (a new block always comes before the
// old one is freed, so every move shows as a new address), and removals never move it.
TEST(PtrArray, AppendsMoveTheBlockOnlyWhenItDoubles)
{
    struct Case {
        uint32_t appends;
        int moves; // 1 for the first block, then one per doubling
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {1000, 11}, {1024, 11}, {1025, 12}, {100000, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appends);
        std::vector<Item> items(c.appends);
        Item** array = nullptr;
        uint32_t count = 0;
        int moves = 0;
        for (Item& item : items) {
            Item** before = array;
            PtrArrayAppend(array, count, &item);
            moves += array != before;
        }
        EXPECT_EQ(moves, c.moves);
        for (uint32_t i = 0; i < count; i++)
            ASSERT_EQ(array[i], &items[i]);
        // Removals keep the block; appending again up to the old count, from counts that are
        // not powers of two, fits in it.
        Item** block = array;
        const uint32_t top = count;
        while (count > 1 && !std::has_single_bit(count - 1))
            PtrArrayRemove(array, count, array[count - 1], false, DestroyItem);
        EXPECT_EQ(array, block);
        while (count < top)
            PtrArrayAppend(array, count, &items[count]);
        EXPECT_EQ(array, block);
        PtrArrayClear(array, count, false, DestroyItem);
    }
}

} // namespace
