#pragma once
// Conversion between the program's UTF-16 text and the UTF-8 of the operating system.
#include <cstddef>
#include <string>

// Appends the UTF-8 form of n UTF-16 units to out; false (out unspecified) on an unpaired surrogate.
bool Utf16ToUtf8(const char16_t* text, size_t n, std::string& out);
// Appends the UTF-16 form of n UTF-8 bytes to out; false (out unspecified) unless the bytes are
// well-formed UTF-8 (no overlong forms, no encoded surrogates, nothing above U+10FFFF).
bool Utf8ToUtf16(const char* text, size_t n, std::u16string& out);
