#pragma once
// The menu's texts and their rectangles, by entry number, from "localizations\default.loc":
//
//   offset 0   8 bytes   magic, the UTF-16 characters "LOC."
//   offset 8   40 bytes  language name, 20 UTF-16 characters, NUL-padded
//   offset 48  4 bytes   entry count N, unsigned
//   offset 52            N records back to back: signed 32-bit x, y, width, height, then the
//                        text in UTF-16 with its 16-bit NUL (so records start at any even offset)
//
// All values are little-endian. A text may hold several parts separated by an empty line
// ("\r\n\r\n"); each text is split into its parts when the table is loaded.
#include "foundation/ToldOnce.h"
#include "foundation/WideString.h"
#include "frontend/PointerVector.h"
#include "platform/Reason.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class StreamReader;
class VfsFolder;

// One entry: its rectangle, its text and the text's parts (all inside the table's text block).
class LocalizedText {
public:
    LocalizedText() = default;
    LocalizedText(const LocalizedText&) = delete;
    LocalizedText& operator=(const LocalizedText&) = delete;

    // Cuts the text in place at every occurrence of separator: each part becomes a NUL-terminated
    // string without the separator, so the text itself reads up to its first separator. With no
    // text or an empty separator there is one part and no separator.
    void Split(const char16_t* separator);
    // Separator count + 1.
    int32_t PartCount() const { return separatorCount + 1; }
    // The start of part index when index is at most the separator count, else null.
    const char16_t* Part(int32_t index) const;

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    char16_t* text = nullptr;
    PointerVector<char16_t> parts;
    int32_t separatorCount = 0;
};

class LocalizationTable {
public:
    static constexpr uint32_t HEADER_SIZE = 52;
    static constexpr uint32_t LANGUAGE_NAME_LENGTH = 20;
    // Bytes of one record without its text: the rectangle and the text's NUL.
    static constexpr uint32_t MIN_RECORD_SIZE = 18;
    // A larger file is no localisation table and is refused.
    static constexpr uint32_t MAX_FILE_SIZE = 1u << 20;

    // No entries, count 0, empty language name, no text block.
    LocalizationTable();
    ~LocalizationTable();
    LocalizationTable(const LocalizationTable&) = delete;
    LocalizationTable& operator=(const LocalizationTable&) = delete;

    // Reads the file at path in root: true when it was read; false (the table unchanged) when it
    // cannot be opened, its magic differs or it is too large. A loaded table is replaced. A file
    // that could not be read, or was read but is not whole, is reported on stderr with its path;
    // with told, only when that report is not the one told last of path (a whole table forgets
    // it), so that a table loaded again is not reported again.
    bool Load(VfsFolder* root, const WideString& path, ToldOnce* told = nullptr);
    // As Load, from the reader's position.
    bool LoadFrom(StreamReader& reader);
    // Takes a copy of block as the text block and builds count entries from its records. Records
    // the block does not hold (a count larger than the data, a text cut off at the end) give
    // entries with a zero rectangle and the text "Undefined", or a shortened text for a record cut
    // in its text; nothing is read past the block.
    void Parse(std::u16string_view block, uint32_t count);

    // The text of entry n (its first part) when n is below the count and the file held the
    // entry, else "Undefined".
    const char16_t* Text(uint32_t n) const;
    // Entry n; an empty entry for any n the table does not hold.
    const LocalizedText& Entry(uint32_t n) const;
    // The entry count as read from the file.
    uint32_t Count() const { return entryCount; }
    // True when the header and every one of the count records were read whole.
    bool IsWhole() const { return headerWhole && wholeCount == entryCount; }
    // The language name, NUL-terminated.
    const char16_t* LanguageName() const { return languageName; }

private:
    void Release();
    // Tells why the table at path is not used whole (with the detail its reason names), once per
    // trouble when told is given.
    static void Report(const WideString& path, Reason why, const std::string& detail, ToldOnce* told);

    std::unique_ptr<LocalizedText[]> entries; // the records the text block holds
    uint32_t entryCount = 0;
    char16_t languageName[LANGUAGE_NAME_LENGTH + 1] = {};
    std::unique_ptr<char16_t[]> textBlock; // block units plus one NUL behind them
    uint32_t parsedCount = 0;              // entries held, at most entryCount
    uint32_t wholeCount = 0;               // entries held with their text's NUL
    bool headerWhole = true;               // the file held the whole 52-byte header
};
