#pragma once
// Conversion between the program's UTF-16 text and the UTF-8 of the operating system.
#include <cstddef>
#include <string>

// Appends the UTF-8 form of n UTF-16 units to out; false (out unspecified) on an unpaired surrogate.
bool Utf16ToUtf8(const char16_t* text, size_t n, std::string& out);
// Appends the UTF-16 form of n UTF-8 bytes to out; false (out unspecified) unless the bytes are
// well-formed UTF-8 (no overlong forms, no encoded surrogates, nothing above U+10FFFF).
bool Utf8ToUtf16(const char* text, size_t n, std::u16string& out);
// Makes well-formed UTF-8 in place into a key whose order as unsigned bytes is the order of the
// text's UTF-16 units. Bytes compare in code point order, which is UTF-16's except that UTF-16
// puts U+E000..U+FFFF after every pair: their lead bytes (EE, EF) become F5 and F6, past the
// pairs' (F0..F4). No other byte of UTF-8 is that high.
void Utf8ToUtf16OrderKey(char* text, size_t n);
