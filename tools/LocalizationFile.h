#pragma once
// Writes localisation tables (".loc") and reads their human-editable source:
//
//   # a comment line
//   language English
//   entry 0 10 282 115 28
//   Play
//   entry 1 125 282 115 28
//   First paragraph
//
//   Second paragraph (an empty line between lines becomes the part separator)
//
// "entry n x y w h" starts entry n (entries are numbered 0, 1, 2, ... in order); the lines after
// it, up to the next "entry" line, are its text, joined with "\r\n" and with trailing empty lines
// dropped. A text line that must begin with "#", "entry" or "\" is written with a leading "\".
// The source is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LocalizationEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::u16string text; // without its NUL; holds no NUL
};

struct LocalizationSource {
    std::u16string language; // at most 20 units
    std::vector<LocalizationEntry> entries;
};

// The bytes of a table; empty when the language name is longer than 20 units or a text holds a NUL.
std::vector<uint8_t> BuildLocalizationFile(const LocalizationSource& table);
// Reads a source text; false with a message naming the line when it is not well formed.
bool ParseLocalizationSource(std::string_view source, LocalizationSource& table, std::string& error);
