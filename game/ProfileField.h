#pragma once
// The stored fields of the profiles ("Users.dat"). Every change of one is counted, so that the
// profile table can tell whether anything changed since its file was written without writing the
// table out. Assigning the value a field holds already is no change.
#include "game/CountedText.h"

#include <bit>
#include <cstdint>
#include <type_traits>

// How many changes any stored profile field has seen so far; never 0.
uint64_t ProfileChangeCount();
// Counts a change of what a profile table stores that no field saw (profiles added, removed or
// reordered, progress entries added, removed or reordered).
void CountProfileChange();

template <class T>
class ProfileField {
public:
    ProfileField() = default;
    ProfileField(const T& value) : value(value) {}
    ProfileField(const ProfileField&) = default;
    ProfileField& operator=(const ProfileField& other) { return *this = other.value; }
    ProfileField& operator=(const T& next)
    {
        if (!Same(value, next)) {
            value = next;
            CountProfileChange();
        }
        return *this;
    }

    operator const T&() const { return value; }
    const T& Get() const { return value; }

    friend bool operator==(const ProfileField& a, const T& b)
        requires(!std::is_arithmetic_v<T>)
    {
        return a.value == b;
    }

private:
    // Equal as stored: floats by their bits, so that a NaN stored again is no change and -0 is one.
    static bool Same(const T& a, const T& b)
    {
        if constexpr (std::is_same_v<T, float>)
            return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
        else if constexpr (std::is_same_v<T, CountedText>)
            return a.Units() == b.Units();
        else
            return a == b;
    }

    T value{};
};

// A stored text: read like a CountedText, every change counted.
class ProfileText : public ProfileField<CountedText> {
public:
    using ProfileField<CountedText>::operator=;

    // Becomes a copy of a NUL-terminated text; null gives no text.
    void Set(const char16_t* text) { *this = CountedText(text); }
    // Forgets the text.
    void Clear() { *this = CountedText(); }

    bool IsSet() const { return Get().IsSet(); }
    uint32_t Length() const { return Get().Length(); }
    const char16_t* Text() const { return Get().Text(); }
    const std::u16string& Units() const { return Get().Units(); }
    bool Equals(const char16_t* text) const { return Get().Equals(text); }
};
