#pragma once
// An index from texts to the numbers of the records that hold them (their positions in a table):
// an open-addressed array of hashes and numbers. The texts stay in the records, so the caller
// passes a function that gives the text of a number; a lookup reads one run of slots and, where a
// hash matches, that record's text.
#include <cstdint>
#include <string_view>
#include <vector>

class TextIndex {
public:
    static constexpr uint32_t NONE = UINT32_MAX;

    // The number filed under text, or NONE. textOf(number) gives the text of a filed number.
    template <class TextOf>
    uint32_t Find(std::u16string_view text, TextOf textOf) const
    {
        if (slots.empty())
            return NONE;
        const uint32_t hash = Hash(text);
        for (size_t at = Home(hash);; at = Next(at)) {
            const Slot& slot = slots[at];
            if (slot.number == NONE)
                return NONE;
            if (slot.hash == hash && textOf(slot.number) == text)
                return slot.number;
        }
    }
    // Files number under text, which the index does not hold yet.
    void Add(std::u16string_view text, uint32_t number);
    // Takes out number, filed under text.
    void Remove(std::u16string_view text, uint32_t number);
    // Files to in place of from, filed under text.
    void Renumber(std::u16string_view text, uint32_t from, uint32_t to);
    // Empties the index and gives back its memory.
    void Clear();
    // The number of texts filed.
    size_t Size() const { return used; }

private:
    struct Slot {
        uint32_t hash;
        uint32_t number;  // NONE: empty
    };

    static uint32_t Hash(std::u16string_view text);
    size_t Home(uint32_t hash) const { return hash & (slots.size() - 1); }
    size_t Next(size_t at) const { return (at + 1) & (slots.size() - 1); }
    // The slot holding number, filed under text (which the index holds).
    size_t SlotOf(std::u16string_view text, uint32_t number) const;
    void Place(Slot slot);

    std::vector<Slot> slots;  // a power of two of them, at most half in use
    size_t used = 0;
};
