/*
 * Reads the line-based localisation source into a LocalizationSource and writes such a table as
 * ".loc" bytes. ParseLocalizationSource walks the text line by line. It keeps an optional language
 * name from before the first entry and collects the text lines of the entry being read, which
 * finishEntry joins into that entry when the next "entry" line or the end of the text arrives.
 * BuildLocalizationFile writes "LOC.", the language in 20 UTF-16 units, the entry count, then each
 * entry's four numbers and its NUL-terminated UTF-16 text, all little-endian.
 */
#include "tools/LocalizationFile.h"

#include "foundation/WideString.h"
#include "tools/LittleEndian.h"

#include <charconv>

namespace {

constexpr uint32_t LANGUAGE_UNITS = 20;

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            at++;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            end++;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool ParseInt(std::string_view word, int64_t low, int64_t high, int64_t& value)
{
    // from_chars must take the whole word: "12x", "+3" and an empty word fail, and so does a value
    // outside low..high.
    auto [end, result] = std::from_chars(word.data(), word.data() + word.size(), value);
    return result == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

std::u16string Widen(std::string_view utf8) { return std::u16string(WideString::FromUtf8(utf8).View()); }

// Drops the trailing empty lines of an entry's text, then joins its lines.
std::u16string JoinLines(std::vector<std::u16string>& lines)
{
    // Only trailing empty lines are dropped: "A", "", "B" gives "A\r\n\r\nB", while "Play", "", ""
    // gives "Play".
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::u16string text;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0)
            text += u"\r\n";
        text += lines[i];
    }
    return text;
}

} // namespace

std::vector<uint8_t> BuildLocalizationFile(const LocalizationSource& table)
{
    // A longer name is refused with empty bytes rather than cut down.
    if (table.language.size() > LANGUAGE_UNITS)
        return {};
    std::vector<uint8_t> out;
    for (char16_t c : std::u16string_view(u"LOC."))
        PutU16(out, c);
    // The units after the name are zero; a name of exactly 20 units gets no terminating zero.
    for (uint32_t i = 0; i < LANGUAGE_UNITS; i++)
        PutU16(out, i < table.language.size() ? table.language[i] : 0);
    PutU32(out, uint32_t(table.entries.size()));
    for (const LocalizationEntry& entry : table.entries) {
        // A NUL inside a text throws away the bytes written so far, and the result is empty.
        if (entry.text.find(u'\0') != std::u16string::npos)
            return {};
        // Signed values are written as their two's-complement bits, so -1 becomes FF FF FF FF.
        PutU32(out, uint32_t(entry.x));
        PutU32(out, uint32_t(entry.y));
        PutU32(out, uint32_t(entry.width));
        PutU32(out, uint32_t(entry.height));
        for (char16_t c : entry.text)
            PutU16(out, c);
        PutU16(out, 0);
    }
    return out;
}

bool ParseLocalizationSource(std::string_view source, LocalizationSource& table, std::string& error)
{
    table = LocalizationSource();
    std::vector<std::u16string> lines;
    bool inEntry = false;
    size_t lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    auto finishEntry = [&] {
        if (inEntry)
            table.entries.back().text = JoinLines(lines);
        lines.clear();
    };
    size_t at = 0;
    // The <= lets the text after the last '\n' be read as one more line even when it is empty:
    // "Play\n" gives a second, empty line, which JoinLines then drops.
    while (at <= source.size()) {
        size_t end = source.find('\n', at);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(at, end - at);
        at = end + 1;
        lineNumber++;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos)
            return fail("a NUL character");

        // A "#" line is a comment even inside an entry, so a text line that starts with "#" needs
        // the leading "\".
        if (line.starts_with("#"))
            continue;
        std::vector<std::string_view> words = Words(line);
        // The words come from the whole line, so "entry" still starts an entry when blanks come
        // before it.
        if (!words.empty() && words[0] == "entry") {
            int64_t values[5];
            if (words.size() != 6)
                return fail("\"entry\" takes a number and x, y, width and height");
            for (size_t i = 0; i < 5; i++)
                if (!ParseInt(words[i + 1], i == 0 ? 0 : INT32_MIN, INT32_MAX, values[i]))
                    return fail("\"" + std::string(words[i + 1]) + "\" is not a 32-bit number");
            // Entries must be numbered 0, 1, 2 in order: after entries 0 and 1, "entry 2" passes
            // and "entry 3" fails.
            if (uint64_t(values[0]) != table.entries.size())
                return fail("entry " + std::to_string(values[0]) + " where entry " +
                            std::to_string(table.entries.size()) + " comes next");
            // The previous entry must be finished before the push, because finishEntry writes into
            // entries.back().
            finishEntry();
            table.entries.push_back(LocalizationEntry{int32_t(values[1]), int32_t(values[2]), int32_t(values[3]),
                                                      int32_t(values[4]), {}});
            inEntry = true;
            continue;
        }
        if (inEntry) {
            // Only one leading "\" is removed, so "\\x" keeps "\x"; the rest of the line, blanks
            // included, is widened from UTF-8 to UTF-16.
            if (line.starts_with("\\"))
                line.remove_prefix(1);
            lines.push_back(Widen(line));
            continue;
        }
        if (words.empty())
            continue;
        if (words[0] == "language") {
            // The name is everything after the keyword less its leading blanks, so it may hold
            // spaces; a later "language" line replaces an earlier one.
            std::string_view name = line.substr(line.find("language") + 8);
            while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
                name.remove_prefix(1);
            table.language = Widen(name);
            // The limit counts UTF-16 units after widening, not UTF-8 bytes.
            if (table.language.size() > LANGUAGE_UNITS)
                return fail("the language name is longer than 20 characters");
            continue;
        }
        return fail("text before the first entry");
    }
    // The last entry's lines are joined here, since no "entry" line follows them.
    finishEntry();
    return true;
}
