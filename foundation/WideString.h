#pragma once
// Growable UTF-16 string with value semantics. Every operation works on 16-bit units with exact,
// unsigned comparison. Growth reallocates to exactly length + 1 units. CStr hands out a separately
// owned NUL-terminated snapshot.
#include <cstdint>
#include <string>
#include <string_view>

class WideString {
public:
    static constexpr uint32_t NPOS = 0xFFFFFFFFu;  // count: up to the end

    // The empty string.
    WideString() = default;
    // A copy of a NUL-terminated wide string (null gives the empty string).
    WideString(const char16_t* s);
    // A copy of the units of a view.
    explicit WideString(std::u16string_view s);
    // Copies the characters only; the copy has no CStr buffer yet.
    WideString(const WideString& other);
    WideString(WideString&& other) noexcept;
    WideString& operator=(const WideString& other);
    WideString& operator=(WideString&& other) noexcept;
    ~WideString();

    // Becomes a copy of a NUL-terminated wide string.
    WideString& Set(const char16_t* s);
    // Becomes the range (position, count) of other, clamped to it; other may be this string.
    WideString& Assign(const WideString& other, uint32_t position = 0, uint32_t count = NPOS);
    // Becomes the n units at chars, NUL units included.
    WideString& AssignChars(const char16_t* chars, uint32_t n);
    // Becomes n copies of c.
    WideString& Fill(uint32_t n, char16_t c);
    // Makes room for n units; returns 1 when it reallocated. Length is not changed.
    int Reserve(uint32_t n);

    // Appends the range (position, count) of other, clamped to it; other may be this string.
    WideString& Append(const WideString& other, uint32_t position = 0, uint32_t count = NPOS);
    // Appends n units.
    WideString& AppendChars(const char16_t* chars, uint32_t n);
    // Appends n copies of c.
    WideString& AppendRepeated(uint32_t n, char16_t c);

    // a followed by b.
    static WideString Concat(const WideString& a, const WideString& b);
    // a followed by the NUL-terminated s.
    static WideString ConcatChars(const WideString& a, const char16_t* s);
    // The NUL-terminated s followed by b.
    static WideString PrefixChars(const char16_t* s, const WideString& b);
    // a followed by c.
    static WideString PlusChar(const WideString& a, char16_t c);

    // -1, 0 or 1: range (p, n) of this string against range (q, m) of other.
    int Compare(uint32_t p, uint32_t n, const WideString& other, uint32_t q, uint32_t m) const;
    // -1, 0 or 1: range (p, n) of this string against the m units at chars.
    int CompareChars(uint32_t p, uint32_t n, const char16_t* chars, uint32_t m) const;
    // -1, 0 or 1: the whole string against a NUL-terminated wide string.
    int CompareCString(const char16_t* s) const;

    // First index at or after start where needle occurs, or -1.
    int32_t Find(const char16_t* needle, uint32_t start = 0) const;
    // First index at or after start holding c, or -1.
    int32_t FindChar(char16_t c, uint32_t start = 0) const;
    // First index at or after start holding one of the k units of set, or -1.
    int32_t FindFirstOf(const char16_t* set, uint32_t start, uint32_t k) const;
    // Last index at or before from holding one of the k units of set, or -1.
    int32_t FindLastOf(const char16_t* set, uint32_t from, uint32_t k) const;

    // A NUL-terminated snapshot of the string, valid until a later CStr must grow it.
    const char16_t* CStr();

    // The units as a view.
    std::u16string_view View() const { return {data ? data : u"", length}; }
    bool IsEmpty() const { return length == 0; }
    bool operator==(const WideString& other) const { return View() == other.View(); }
    bool operator==(std::u16string_view other) const { return View() == other; }

    // UTF-8 conversions (invalid input units become U+FFFD).
    static WideString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;

    // Read directly by the rest of the system; written only here.
    char16_t* data = nullptr;
    uint32_t length = 0;
    char16_t* cstrCopy = nullptr;
    uint32_t cstrCapacity = 0;

private:
    void ClampRange(uint32_t& position, uint32_t& count) const;
    void Replace(const char16_t* chars, uint32_t n);
};

// Number of units before the first 0 unit (0 for null).
uint32_t WideLength(const char16_t* s);
