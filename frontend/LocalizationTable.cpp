/*
 * Reads a localisation table. LoadFrom checks the magic, reads the rest of the stream in chunks,
 * takes out the language name and entry count, and hands the text units to Parse. Parse copies
 * them into one NUL-ended block and cuts it into records; each LocalizedText points into that
 * block and is split into its parts in place. Load wraps LoadFrom with opening the file and
 * reporting failures or cut tables. Text and Entry fall back to "Undefined" or a shared empty
 * entry for numbers the table does not hold.
 */
#include "frontend/LocalizationTable.h"

#include "foundation/FileComplaint.h"
#include "foundation/StreamReader.h"
#include "foundation/VfsTree.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char16_t MAGIC[4] = {u'L', u'O', u'C', u'.'};
constexpr char16_t PART_SEPARATOR[] = u"\r\n\r\n";
constexpr char16_t UNDEFINED[] = u"Undefined";
// Units of a record's rectangle: four 32-bit values.
constexpr uint32_t RECT_UNITS = 8;

// Reads a little-endian unit, low byte first: bytes 0x34, 0x12 give 0x1234.
uint16_t Unit(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

// Joins two units, low unit first: 0xFFFF, 0xFFFF give -1.
int32_t Value(const char16_t* units) { return int32_t(uint32_t(units[0]) | uint32_t(units[1]) << 16); }

// Walks the records of a block: the start of the record after the one at position, or units
// when its text runs to the end of the block; ended tells whether the text found its NUL.
uint32_t NextRecord(const char16_t* block, uint32_t units, uint32_t position, bool& ended)
{
    ended = false;
    // The search starts past the rectangle: a record at 0 with text "Hi" has its NUL at unit 10,
    // so the next record starts at 11.
    for (uint32_t at = position + RECT_UNITS; at < units; at++)
        if (block[at] == 0) {
            ended = true;
            return at + 1;
        }
    return units;
}

// The number of records of count that start inside a block with a whole rectangle.
uint32_t RecordsHeld(const char16_t* block, uint32_t units, uint32_t count)
{
    uint32_t held = 0;
    bool ended;
    // A record counts once its whole rectangle fits, even if its text is cut: with 20 units and
    // the next record at 11, 9 units remain, so that record is held.
    for (uint32_t position = 0; held < count && units - position >= RECT_UNITS; held++)
        position = NextRecord(block, units, position, ended);
    return held;
}

const LocalizedText& EmptyEntry()
{
    static LocalizedText empty;
    return empty;
}

} // namespace

void LocalizedText::Split(const char16_t* separator)
{
    parts.Clear();
    separatorCount = 0;
    if (!text)
        return;
    parts.Append(text);
    uint32_t length = WideLength(separator);
    if (length == 0)
        return;
    // Search a copy, so that the cuts do not disturb the search.
    WideString copy(text);
    int32_t count = 0;
    // Each search resumes after the separator just found, so "a\r\n\r\nb" gives the parts "a" and
    // "b" with one separator; the NULs written into text never appear in copy.
    for (int32_t at = copy.Find(separator, 0); at >= 0; at = copy.Find(separator, uint32_t(at) + length)) {
        text[at] = 0;
        parts.Append(text + at + length);
        count++;
    }
    separatorCount = count;
}

const char16_t* LocalizedText::Part(int32_t index) const
{
    // Index 0 is the whole text when no separator was found.
    if (index < 0 || index > separatorCount || index >= parts.Count())
        return nullptr;
    return parts.At(index);
}

LocalizationTable::LocalizationTable() = default;

LocalizationTable::~LocalizationTable() { Release(); }

void LocalizationTable::Release()
{
    entries.reset();
    parsedCount = 0;
    wholeCount = 0;
    headerWhole = true;
    textBlock.reset();
}

bool LocalizationTable::Load(VfsFolder* root, const WideString& path, ToldOnce* told)
{
    Reason why = Reason::NotThere;
    // A null root is handled like a missing file, with why left at NotThere.
    StreamReader* reader = root ? root->OpenRead(path, &why) : nullptr;
    if (!reader) {
        Report(path, why, {}, told);
        return false;
    }
    bool loaded = LoadFrom(*reader);
    DeleteStreamReader(reader);
    if (!loaded)
        Report(path, Reason::NotATable, {}, told);
    else if (!IsWhole())
        Report(path, Reason::EntriesCut, std::to_string(entryCount) + " " + std::to_string(wholeCount), told);
    else if (told)
        told->Forget(path.View());
    return loaded;
}

void LocalizationTable::Report(const WideString& path, Reason why, const std::string& detail, ToldOnce* told)
{
    const char* problem = ReadProblem(why);
    const std::string reason = ReasonText(why, detail);
    // With told, First decides whether this report is new for the path; when it is not, nothing is
    // printed.
    if (told && !told->First(path.View(), std::string(problem) + ": " + reason))
        return;
    TellFileProblem("localisation", path.View(), problem, reason);
}

bool LocalizationTable::LoadFrom(StreamReader& reader)
{
    uint8_t magic[8] = {};
    if (reader.Read(magic, sizeof magic) != int32_t(sizeof magic))
        return false;
    for (int i = 0; i < 4; i++)
        if (Unit(magic + 2 * i) != MAGIC[i])
            return false;

    // The rest of the file, read to its end in pieces so that no size is taken on trust.
    std::vector<uint8_t> rest;
    uint8_t chunk[4096];
    for (;;) {
        int32_t got = reader.Read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        // The limit counts the 8 magic bytes, so the file as a whole stays within MAX_FILE_SIZE; a
        // larger file returns false with the table unchanged.
        if (rest.size() + size_t(got) > MAX_FILE_SIZE - sizeof magic)
            return false;
        rest.insert(rest.end(), chunk, chunk + got);
    }

    // Name and count as far as the file holds them; a file shorter than its header has no text.
    constexpr size_t NAME_BYTES = LANGUAGE_NAME_LENGTH * 2;
    char16_t name[LANGUAGE_NAME_LENGTH + 1] = {};
    // The test 2 * i + 1 < size keeps both bytes of a unit inside rest; a file cut inside the name
    // leaves the remaining units zero.
    for (size_t i = 0; i < LANGUAGE_NAME_LENGTH && 2 * i + 1 < rest.size(); i++)
        name[i] = Unit(&rest[2 * i]);
    uint8_t countBytes[4] = {};
    for (size_t i = 0; i < 4 && NAME_BYTES + i < rest.size(); i++)
        countBytes[i] = rest[NAME_BYTES + i];
    uint32_t count = uint32_t(countBytes[0]) | uint32_t(countBytes[1]) << 8 | uint32_t(countBytes[2]) << 16 |
                     uint32_t(countBytes[3]) << 24;

    std::u16string block;
    // Works out to 44, the text's offset counted from after the magic; a trailing odd byte is
    // dropped.
    constexpr size_t TEXT_START = HEADER_SIZE - sizeof magic;
    if (rest.size() > TEXT_START) {
        block.resize((rest.size() - TEXT_START) / 2);
        for (size_t i = 0; i < block.size(); i++)
            block[i] = Unit(&rest[TEXT_START + 2 * i]);
    }

    // The last unit of languageName stays NUL, because name has one zeroed unit more than is ever
    // read.
    std::memcpy(languageName, name, sizeof languageName);
    Parse(block, count);
    // Set after Parse, because Parse calls Release, which resets headerWhole to true.
    headerWhole = rest.size() >= TEXT_START;
    return true;
}

void LocalizationTable::Parse(std::u16string_view block, uint32_t count)
{
    Release();
    entryCount = count;
    uint32_t units = uint32_t(block.size());
    // The extra unit holds a NUL, so the last record's text ends even when the file cut it off.
    textBlock.reset(new char16_t[size_t(units) + 1]);
    std::memcpy(textBlock.get(), block.data(), size_t(units) * sizeof(char16_t));
    textBlock[units] = 0;

    char16_t* data = textBlock.get();
    parsedCount = RecordsHeld(data, units, count);
    if (parsedCount == 0)
        return;
    entries.reset(new LocalizedText[parsedCount]);
    uint32_t position = 0;
    for (uint32_t i = 0; i < parsedCount; i++) {
        LocalizedText& entry = entries[i];
        entry.x = Value(data + position);
        entry.y = Value(data + position + 2);
        entry.width = Value(data + position + 4);
        entry.height = Value(data + position + 6);
        entry.text = data + position + RECT_UNITS;
        bool ended;
        // NextRecord must run before Split, because Split writes NULs at separators that would
        // otherwise end the scan early.
        position = NextRecord(data, units, position, ended);
        entry.Split(PART_SEPARATOR);
        // Every record after the first starts just past a found NUL, so only the last held record
        // can lack one.
        if (ended)
            wholeCount = i + 1;
    }
}

const char16_t* LocalizationTable::Text(uint32_t n) const
{
    // An entry past the parsed records gives "Undefined", while Entry gives the empty entry for
    // it.
    return n < entryCount && n < parsedCount ? entries[n].text : UNDEFINED;
}

const LocalizedText& LocalizationTable::Entry(uint32_t n) const
{
    return n < parsedCount ? entries[n] : EmptyEntry();
}
