#pragma once
// A stored UTF-16 text as the record files keep it: its units including the terminating NUL, so
// that the length written is the length read. A text that was never set has length 0 ("none"),
// which differs from the empty text (length 1, the NUL alone).
#include <cstdint>
#include <string>

class CountedText {
public:
    // No text.
    CountedText() = default;
    // A copy of a NUL-terminated text; null gives no text.
    explicit CountedText(const char16_t* text) { Set(text); }

    // Becomes a copy of a NUL-terminated text (length = characters + 1); null gives no text.
    void Set(const char16_t* text);
    // Becomes exactly these units; they must end with a NUL unit, or be empty for no text.
    void SetUnits(std::u16string units);
    // Forgets the text.
    void Clear() { units.clear(); }

    // True when a text is held.
    bool IsSet() const { return !units.empty(); }
    // Units including the NUL; 0 when no text is held.
    uint32_t Length() const { return uint32_t(units.size()); }
    // The NUL-terminated text, or null when none is held.
    const char16_t* Text() const { return units.empty() ? nullptr : units.data(); }
    // Every stored unit, the NUL included.
    const std::u16string& Units() const { return units; }
    // True when a text is held and equals the NUL-terminated text exactly; null never matches.
    bool Equals(const char16_t* text) const;

private:
    std::u16string units;
};
