/*
 * Keeps the hash table behind TextIndex: linear probing over a power-of-two array of hash and
 * number pairs, where a slot holding NONE is empty. Add grows and rehashes before inserting,
 * Remove closes the gap it leaves so probe runs stay unbroken, and Renumber rewrites a slot in
 * place.
 */
#include "game/TextIndex.h"

#include <functional>

uint32_t TextIndex::Hash(std::u16string_view text)
{
    const size_t full = std::hash<std::u16string_view>()(text);
    // Folds the library hash to the 32 bits stored in each slot by xoring its upper half into its
    // lower half.
    return uint32_t(full ^ (full >> 32));
}

void TextIndex::Place(Slot slot)
{
    size_t at = Home(slot.hash);
    while (slots[at].number != NONE)
        at = Next(at);
    slots[at] = slot;
}

void TextIndex::Add(std::u16string_view text, uint32_t number)
{
    // Grows so that at most half the slots are used: the first Add makes 16 slots, and the ninth
    // entry ((8 + 1) * 2 = 18 > 16) doubles them to 32.
    if ((used + 1) * 2 > slots.size()) {
        std::vector<Slot> old(slots.empty() ? 16 : slots.size() * 2, Slot{0, NONE});
        old.swap(slots);
        for (const Slot& slot : old) {
            if (slot.number != NONE)
                Place(slot);
        }
    }
    Place({Hash(text), number});
    used++;
}

size_t TextIndex::SlotOf(std::u16string_view text, uint32_t number) const
{
    size_t at = Home(Hash(text));
    // Compares numbers only, walking from the text's home along its run; the index must hold
    // number under text.
    while (slots[at].number != number)
        at = Next(at);
    return at;
}

void TextIndex::Remove(std::u16string_view text, uint32_t number)
{
    // Later slots of the run move back into the hole when their home allows it, so that every
    // run stays unbroken.
    size_t hole = SlotOf(text, number);
    for (size_t at = Next(hole); slots[at].number != NONE; at = Next(at)) {
        const size_t home = Home(slots[at].hash);
        // Decides whether the slot at at may stay, that is, whether its home lies cyclically in
        // (hole, at]. With 16 slots, hole 3 and at 5, home 4 stays and home 2 moves back. In the
        // wrapped case hole 14 and at 1, home 15 stays and home 10 moves.
        const bool homeAfterHole = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
        if (!homeAfterHole) {
            slots[hole] = slots[at];
            hole = at;
        }
    }
    slots[hole].number = NONE;
    used--;
}

void TextIndex::Renumber(std::u16string_view text, uint32_t from, uint32_t to)
{
    // The hash stays the same, so the slot keeps its place in the run.
    slots[SlotOf(text, from)].number = to;
}

void TextIndex::Clear()
{
    slots.clear();
    // Frees the array, so Find's empty check covers the index until the next Add.
    slots.shrink_to_fit();
    used = 0;
}
