/*
 * Stores a UTF-16 string in a heap buffer sized to the units it must hold plus one, with a 0 unit
 * written after the last unit by each operation that sets the length. Assignments and fills go
 * through Replace and Reserve, which either reuse the buffer or allocate a new one. Appends
 * allocate a fresh block each time they grow. Range arguments are clamped by ClampRange, so an
 * oversized position or count such as NPOS reaches the end of the string instead of failing.
 * Comparisons and searches work unit by unit on unsigned 16-bit values, and CStr keeps a second
 * buffer, apart from data, that each call refreshes.
 */
#include "foundation/WideString.h"

#include <cstring>

// Counts units up to the first 0 unit; a null pointer counts as 0 units, so callers that pass it
// on get the empty string.
uint32_t WideLength(const char16_t* s)
{
    uint32_t n = 0;
    if (s)
        while (s[n])
            n++;
    return n;
}

WideString::WideString(const char16_t* s) { Set(s); }

WideString::WideString(std::u16string_view s) { AssignChars(s.data(), uint32_t(s.size())); }

WideString::WideString(const WideString& other) { Assign(other); }

// Takes both buffers and leaves other with no buffers and length 0, so its destructor frees
// nothing.
WideString::WideString(WideString&& other) noexcept
    : data(other.data), length(other.length), cstrCopy(other.cstrCopy), cstrCapacity(other.cstrCapacity)
{
    other.data = nullptr;
    other.length = 0;
    other.cstrCopy = nullptr;
    other.cstrCapacity = 0;
}

WideString& WideString::operator=(const WideString& other) { return Assign(other); }

// Only data and length change hands here; cstrCopy and cstrCapacity stay with each object.
WideString& WideString::operator=(WideString&& other) noexcept
{
    if (this != &other) {
        delete[] data;
        data = other.data;
        length = other.length;
        other.data = nullptr;
        other.length = 0;
    }
    return *this;
}

WideString::~WideString()
{
    delete[] data;
    delete[] cstrCopy;
}

// An n of 0 empties the string and frees its buffer. After that, any n no greater than the length
// keeps the buffer. A larger n allocates n + 1 units and carries over the units and their 0
// terminator when there are any, so Reserve(5) on a 3-unit string copies 4 units into a 6-unit
// block.
int WideString::Reserve(uint32_t n)
{
    if (n == 0 && data) {
        delete[] data;
        data = nullptr;
        length = 0;
    }
    if (n <= length)
        return 0;
    char16_t* block = new char16_t[size_t(n) + 1];
    if (length > 0)
        std::memcpy(block, data, (size_t(length) + 1) * sizeof(char16_t));
    delete[] data;
    data = block;
    return 1;
}

// Sets the string to n units that may lie inside its own buffer.
void WideString::Replace(const char16_t* chars, uint32_t n)
{
    if (n == 0) {
        Reserve(0);
        return;
    }
    // Shrinking or keeping the size reuses the buffer; memmove is used because chars may point
    // into it.
    if (n <= length) {
        std::memmove(data, chars, size_t(n) * sizeof(char16_t));
    } else {
        // The units are copied into the new block before the old one is freed, so a source inside
        // the old buffer can still be read.
        char16_t* block = new char16_t[size_t(n) + 1];
        std::memcpy(block, chars, size_t(n) * sizeof(char16_t));
        delete[] data;
        data = block;
    }
    length = n;
    data[n] = 0;
}

WideString& WideString::Set(const char16_t* s)
{
    Replace(s, WideLength(s));
    return *this;
}

// Position is capped at the length first, so length - position cannot underflow. For a 10-unit
// string, position 7 with count NPOS becomes 7 and 3, and position 12 becomes 10 with count 0.
void WideString::ClampRange(uint32_t& position, uint32_t& count) const
{
    if (position > length)
        position = length;
    if (count > length - position)
        count = length - position;
}

WideString& WideString::Assign(const WideString& other, uint32_t position, uint32_t count)
{
    other.ClampRange(position, count);
    // A zero count passes null, so Replace frees the buffer instead of reading other's.
    Replace(count ? other.data + position : nullptr, count);
    return *this;
}

WideString& WideString::AssignChars(const char16_t* chars, uint32_t n)
{
    // A null chars is treated as empty whatever n says.
    Replace(chars, chars ? n : 0);
    return *this;
}

WideString& WideString::Fill(uint32_t n, char16_t c)
{
    if (n == 0) {
        Reserve(0);
        return *this;
    }
    // Reserve keeps the buffer when n is no larger than the length and otherwise reallocates;
    // either way all n units are then overwritten and terminated.
    Reserve(n);
    for (uint32_t i = 0; i < n; i++)
        data[i] = c;
    length = n;
    data[n] = 0;
    return *this;
}

WideString& WideString::Append(const WideString& other, uint32_t position, uint32_t count)
{
    other.ClampRange(position, count);
    if (count == 0)
        return *this;
    if (&other == this) {
        // The source moves when the buffer grows: copy from the new one.
        uint32_t old = length;
        Reserve(old + count);
        // After clamping, position + count never exceeds old, so the copy reads only units that
        // were there before the append.
        std::memmove(data + old, data + position, size_t(count) * sizeof(char16_t));
        length = old + count;
        data[length] = 0;
        return *this;
    }
    return AppendChars(other.data + position, count);
}

WideString& WideString::AppendChars(const char16_t* chars, uint32_t n)
{
    if (n == 0 || !chars)
        return *this;
    uint32_t old = length;
    // An append that would take the length past 0xFFFFFFFE units leaves the string unchanged, so
    // length + 1 still fits in uint32_t.
    if (uint64_t(old) + n > 0xFFFFFFFEu)
        return *this;
    // chars may point into this string: keep the old buffer until the copy is done.
    char16_t* block = new char16_t[size_t(old) + n + 1];
    if (old)
        std::memcpy(block, data, size_t(old) * sizeof(char16_t));
    std::memcpy(block + old, chars, size_t(n) * sizeof(char16_t));
    delete[] data;
    data = block;
    length = old + n;
    data[length] = 0;
    return *this;
}

WideString& WideString::AppendRepeated(uint32_t n, char16_t c)
{
    if (n == 0)
        return *this;
    uint32_t old = length;
    // Reserve always reallocates here because old + n exceeds the length; the new block keeps the
    // old units.
    Reserve(old + n);
    for (uint32_t i = 0; i < n; i++)
        data[old + i] = c;
    length = old + n;
    data[length] = 0;
    return *this;
}

// Each of these builders copies the left side and then appends the right side to the copy.
WideString WideString::Concat(const WideString& a, const WideString& b)
{
    WideString r(a);
    r.Append(b);
    return r;
}

WideString WideString::ConcatChars(const WideString& a, const char16_t* s)
{
    WideString r(a);
    r.AppendChars(s, WideLength(s));
    return r;
}

WideString WideString::PrefixChars(const char16_t* s, const WideString& b)
{
    WideString r(s);
    r.Append(b);
    return r;
}

WideString WideString::PlusChar(const WideString& a, char16_t c)
{
    WideString r(a);
    r.AppendRepeated(1, c);
    return r;
}

// Compares the shared prefix as unsigned 16-bit values, then the lengths: u"ab" against u"abc"
// gives -1 after two equal units. The n && m guard keeps a null pointer with a zero count from
// being read.
static int CompareUnits(const char16_t* left, uint32_t n, const char16_t* right, uint32_t m)
{
    uint32_t k = n < m ? n : m;
    if (n && m) {
        for (uint32_t i = 0; i < k; i++) {
            if (left[i] != right[i])
                return uint16_t(left[i]) < uint16_t(right[i]) ? -1 : 1;
        }
    }
    if (n < m)
        return -1;
    return n == m ? 0 : 1;
}

int WideString::Compare(uint32_t p, uint32_t n, const WideString& other, uint32_t q, uint32_t m) const
{
    ClampRange(p, n);
    other.ClampRange(q, m);
    // An empty string's null data is only passed with a count that has been clamped to 0.
    return CompareUnits(data ? data + p : nullptr, n, other.data ? other.data + q : nullptr, m);
}

int WideString::CompareChars(uint32_t p, uint32_t n, const char16_t* chars, uint32_t m) const
{
    ClampRange(p, n);
    if (!chars)
        m = 0;
    return CompareUnits(data ? data + p : nullptr, n, chars, m);
}

int WideString::CompareCString(const char16_t* s) const { return CompareChars(0, length, s, WideLength(s)); }

// An empty needle matches at start when start lies inside the string. Otherwise each position
// whose remaining units can hold the needle is tried in turn: with length 5 and a 2-unit needle,
// that is positions 0 through 3.
int32_t WideString::Find(const char16_t* needle, uint32_t start) const
{
    uint32_t k = WideLength(needle);
    if (k == 0)
        return start < length ? int32_t(start) : -1;
    if (start >= length || length - start < k)
        return -1;
    for (uint32_t i = start; length - i >= k; i++) {
        if (CompareChars(i, k, needle, k) == 0)
            return int32_t(i);
    }
    return -1;
}

int32_t WideString::FindChar(char16_t c, uint32_t start) const
{
    for (uint32_t i = start; i < length; i++)
        if (data[i] == c)
            return int32_t(i);
    return -1;
}

static bool InSet(char16_t c, const char16_t* set, uint32_t k)
{
    for (uint32_t j = 0; j < k; j++)
        if (set[j] == c)
            return true;
    return false;
}

// With k == 0 no unit is in the set, so the result is -1.
int32_t WideString::FindFirstOf(const char16_t* set, uint32_t start, uint32_t k) const
{
    for (uint32_t i = start; i < length; i++)
        if (InSet(data[i], set, k))
            return int32_t(i);
    return -1;
}

int32_t WideString::FindLastOf(const char16_t* set, uint32_t from, uint32_t k) const
{
    if (length == 0)
        return -1;
    // A from past the end, such as NPOS, starts at the last unit; the loop stops after testing
    // index 0 instead of stepping below it.
    uint32_t i = from >= length ? length - 1 : from;
    for (;; i--) {
        if (InSet(data[i], set, k))
            return int32_t(i);
        if (i == 0)
            return -1;
    }
}

// The copy buffer is reallocated only when it cannot hold length + 1 units, so a shorter string
// reuses it. Its contents are refreshed on every call, including the lone terminator of an empty
// string.
const char16_t* WideString::CStr()
{
    uint32_t c = length + 1;
    if (cstrCapacity < c) {
        delete[] cstrCopy;
        cstrCopy = new char16_t[c];
        cstrCapacity = c;
    }
    if (length)
        std::memcpy(cstrCopy, data, size_t(length) * sizeof(char16_t));
    cstrCopy[c - 1] = 0;
    return cstrCopy;
}

// The lead byte sets the sequence length and its payload bits; each continuation byte must match
// 10xxxxxx and adds six bits. For C3 A9, the lead gives 0x03 and the continuation gives (0x03 <<
// 6) | 0x29 = 0xE9.
WideString WideString::FromUtf8(std::string_view utf8)
{
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        uint8_t b = uint8_t(utf8[i]);
        uint32_t cp;
        size_t n;
        if (b < 0x80) {
            cp = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            n = 4;
        } else {
            // A byte that cannot lead a sequence, including a stray continuation byte, becomes one
            // U+FFFD.
            out.push_back(0xFFFD);
            i++;
            continue;
        }
        bool ok = i + n <= utf8.size();
        for (size_t j = 1; ok && j < n; j++) {
            uint8_t c = uint8_t(utf8[i + j]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Indexed by sequence length. A value below the smallest one that needs that many bytes is
        // an overlong form and is rejected, as are values past U+10FFFF and surrogate values.
        static constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // A rejected sequence consumes only its lead byte, so its continuation bytes are then
            // met one by one and each becomes U+FFFD.
            i++;
            continue;
        }
        // Code points above the 16-bit range become a surrogate pair: U+1F600 minus 0x10000 is
        // 0xF600, giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += n;
    }
    return WideString(std::u16string_view(out));
}

std::string WideString::ToUtf8() const
{
    std::string out;
    for (uint32_t i = 0; i < length; i++) {
        uint32_t cp = uint16_t(data[i]);
        // A high surrogate followed by a low one is combined into one code point, so 0xD83D 0xDE00
        // gives 0x1F600, and both units are consumed. An unpaired surrogate of either kind becomes
        // U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (uint16_t(data[i + 1]) - 0xDC00);
            i++;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // The code point's size picks a 1- to 4-byte form; 0xE9 falls in the second branch and
        // becomes C3 A9.
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
