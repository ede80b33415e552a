// The localisation table: the file layout (checked against an independent Python reader), the
// magic, entry look-ups, the part split, and files that lie about their counts and sizes.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/VirtualFileSystem.h"
#include "frontend/LocalizationTable.h"
#include "tests/frontend/FrontendSupport.h"
#include "tests/support/Says.h"
#include "tools/LocalizationFile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Loads a table from bytes in memory.
bool LoadBytes(LocalizationTable& table, const Bytes& bytes)
{
    // The stream reads straight from the caller's vector, so the result is whatever LoadFrom
    // reports for exactly those bytes.
    auto* stream = new MemoryStream;
    stream->Attach(bytes.data(), uint32_t(bytes.size()));
    StreamReader reader(stream, false);
    return table.LoadFrom(reader);
}

Bytes Build(std::u16string language, std::vector<LocalizationEntry> entries)
{
    LocalizationSource source;
    source.language = std::move(language);
    source.entries = std::move(entries);
    return BuildLocalizationFile(source);
}

// A null text becomes the visible string "(null)", so a missing entry fails a comparison with a
// readable value instead of building a string from a null pointer.
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// Writes v little-endian, byte i taking bits 8i to 8i+7; for example 0x7FFFFFFF becomes FF FF FF
// 7F. The four bytes from at onward must already exist, since it assigns rather than appends.
void PutU32(Bytes& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Gives the form the Python reader prints: each UTF-16 unit as four lowercase hex digits,
// separated by single spaces; for example "Play" gives "0050 006c 0061 0079".
std::string Hex(const std::u16string& text)
{
    std::string out;
    char unit[8];
    for (size_t i = 0; i < text.size(); i++) {
        // Eight chars fit the longest piece, a space, four digits and the terminating NUL; no
        // space goes before the first unit.
        snprintf(unit, sizeof unit, i ? " %04x" : "%04x", unsigned(text[i]));
        out += unit;
    }
    return out;
}

// The records cover negative and extreme coordinates, texts with double CRLF breaks, an empty text
// and non-ASCII units, so the layout, the padding and the split are each exercised.
const std::vector<LocalizationEntry> SAMPLE = {
    {10, 282, 115, 28, u"Play"},
    {-3, 0, 0x7FFFFFFF, -2147483647 - 1, u"odd"}, // odd length: the next record starts 2 past a multiple of 4
    {1, 2, 3, 4, u"one\r\n\r\ntwo\r\n\r\nthree"},
    {5, 6, 7, 8, u""},
    {9, 10, 11, 12, u"Gr\u00FC\u00DFe \u20AC line\r\nbreak"},
};

} // namespace

TEST(LocalizationFile, WriterMatchesTheLayoutReadByAnIndependentReader)
{
    TempFolder folder;
    Bytes bytes = Build(u"English", SAMPLE);
    folder.Write("sample.loc", bytes);
    // The external reader prints the language, one line per record, and finally "end" with the
    // byte count it reached, which must equal the file's size, so no trailing or missing bytes
    // pass.
    std::string dump = Shell(std::string("/usr/bin/python3 ") + BRAMBLETON_SOURCE_DIR + "/tests/frontend/loc_dump.py " +
                           folder.Disk("sample.loc").string());
    std::string expected = "language English\n";
    for (const LocalizationEntry& e : SAMPLE)
        expected += std::to_string(e.x) + " " + std::to_string(e.y) + " " + std::to_string(e.width) + " " +
                    std::to_string(e.height) + " " + Hex(e.text) + "\n";
    expected += "end " + std::to_string(bytes.size()) + "\n";
    EXPECT_EQ(dump, expected);
}

TEST(LocalizationFile, ReaderTakesBackWhatTheWriterWrote)
{
    LocalizationTable table;
    // Round trip: the rectangle of every record and the texts must come back as written.
    ASSERT_TRUE(LoadBytes(table, Build(u"English", SAMPLE)));
    EXPECT_EQ(Str(table.LanguageName()), u"English");
    ASSERT_EQ(table.Count(), SAMPLE.size());
    for (uint32_t i = 0; i < SAMPLE.size(); i++) {
        const LocalizedText& entry = table.Entry(i);
        EXPECT_EQ(entry.x, SAMPLE[i].x) << i;
        EXPECT_EQ(entry.y, SAMPLE[i].y) << i;
        EXPECT_EQ(entry.width, SAMPLE[i].width) << i;
        EXPECT_EQ(entry.height, SAMPLE[i].height) << i;
    }
    EXPECT_EQ(Str(table.Text(0)), u"Play");
    EXPECT_EQ(Str(table.Text(1)), u"odd");
    EXPECT_EQ(Str(table.Text(3)), u"");
    // Text gives a record's first part; a lone CRLF is no separator, so the whole text is that
    // part.
    EXPECT_EQ(Str(table.Text(4)), u"Gr\u00FC\u00DFe \u20AC line\r\nbreak"); // single breaks: one part
    EXPECT_EQ(table.Entry(4).PartCount(), 1);
}

TEST(LocalizationFile, TextsSplitIntoPartsAtEmptyLines)
{
    LocalizationTable table;
    ASSERT_TRUE(LoadBytes(table, Build(u"", SAMPLE)));
    const LocalizedText& entry = table.Entry(2);
    // Three parts come from two separators, and Part gives null for any index outside 0 to
    // PartCount minus 1, negative ones included.
    EXPECT_EQ(entry.separatorCount, 2);
    ASSERT_EQ(entry.PartCount(), 3);
    EXPECT_EQ(Str(entry.Part(0)), u"one");
    EXPECT_EQ(Str(entry.Part(1)), u"two");
    EXPECT_EQ(Str(entry.Part(2)), u"three");
    EXPECT_EQ(entry.Part(3), nullptr);
    EXPECT_EQ(entry.Part(-1), nullptr);
    // Text of a split record returns only its first part.
    EXPECT_EQ(Str(table.Text(2)), u"one");
}

// The fifth case shows that two adjacent separators leave an empty part between them, and the last
// that only the full CR LF CR LF sequence separates, not LF LF or CR CR.
TEST(LocalizationFile, SplitCases)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> parts;
    } cases[] = {
        {u"a", {u"a"}},
        {u"a\r\n\r\n", {u"a", u""}},
        {u"\r\n\r\nb", {u"", u"b"}},
        {u"a\r\n\r\n\r\nb", {u"a", u"\r\nb"}},       // the search goes on after the separator
        {u"a\r\n\r\n\r\n\r\nb", {u"a", u"", u"b"}},
        {u"a\r\nb\n\nc\r\r", {u"a\r\nb\n\nc\r\r"}},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        LocalizedText entry;
        // The entry points into this local copy, so the copy must stay alive while the parts are
        // read in this iteration.
        entry.text = text.data();
        entry.Split(u"\r\n\r\n");
        ASSERT_EQ(entry.PartCount(), int32_t(c.parts.size()));
        for (size_t i = 0; i < c.parts.size(); i++)
            EXPECT_EQ(Str(entry.Part(int32_t(i))), c.parts[i]);
    }
    // An entry with no text splits into nothing: no separators and Part(0) is null.
    LocalizedText none;
    none.Split(u"\r\n\r\n");
    EXPECT_EQ(none.separatorCount, 0);
    EXPECT_EQ(none.Part(0), nullptr);
    std::u16string text = u"x";
    LocalizedText noSeparator;
    noSeparator.text = text.data();
    // An empty separator finds no split point, leaving one part equal to the whole text.
    noSeparator.Split(u"");
    EXPECT_EQ(noSeparator.PartCount(), 1);
    EXPECT_EQ(Str(noSeparator.Part(0)), u"x");
}

// Text answers "Undefined" for an unloaded table and for any index at or past the count, even
// 0xFFFFFFFF, and Entry there gives a zeroed record with a null text.
TEST(LocalizationFile, EntriesPastTheCountAreUndefined)
{
    LocalizationTable table;
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(Str(table.Text(0)), u"Undefined");
    ASSERT_TRUE(LoadBytes(table, Build(u"", SAMPLE)));
    EXPECT_EQ(Str(table.Text(4)), u"Gr\u00FC\u00DFe \u20AC line\r\nbreak");
    for (uint32_t n : {5u, 6u, 121u, 0xFFFFFFFFu})
        EXPECT_EQ(Str(table.Text(n)), u"Undefined") << n;
    EXPECT_EQ(table.Entry(5).x, 0);
    EXPECT_EQ(table.Entry(5).text, nullptr);
}

// Each case changes one byte of the magic; offset 1 being the high byte of the first character
// shows the magic is stored as UTF-16 little-endian.
TEST(LocalizationFile, MagicMustBeExact)
{
    Bytes good = Build(u"English", SAMPLE);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"comma for the full stop", 6, ','},
        {"NUL as the third character", 4, 0},
        {"high byte of the first character", 1, 1},
        {"lower case", 0, 'l'},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        bad[c.at] = c.value;
        LocalizationTable table;
        // A failed load must leave the previously loaded table untouched: its text and language
        // stay.
        ASSERT_TRUE(LoadBytes(table, Build(u"Old", {{1, 1, 1, 1, u"kept"}})));
        EXPECT_FALSE(LoadBytes(table, bad)) << c.what;
        EXPECT_EQ(Str(table.Text(0)), u"kept") << c.what; // unchanged
        EXPECT_EQ(Str(table.LanguageName()), u"Old") << c.what;
    }
    // Files too short to hold the magic, here of 0, 1 and 7 bytes, are refused too.
    for (size_t size : {0u, 1u, 7u}) {
        LocalizationTable table;
        EXPECT_FALSE(LoadBytes(table, Bytes(good.begin(), good.begin() + long(size)))) << size;
    }
}

TEST(LocalizationFile, ReloadReplacesTheTable)
{
    LocalizationTable table;
    ASSERT_TRUE(LoadBytes(table, Build(u"English", SAMPLE)));
    // A second load replaces the whole table, so the count drops from 5 to 1 and index 1 reads
    // "Undefined" again.
    ASSERT_TRUE(LoadBytes(table, Build(u"Deutsch", {{7, 7, 7, 7, u"Spielen"}})));
    EXPECT_EQ(Str(table.LanguageName()), u"Deutsch");
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(Str(table.Text(0)), u"Spielen");
    EXPECT_EQ(Str(table.Text(1)), u"Undefined");
}

TEST(LocalizationFile, LanguageNameOfAllTwentyCharacters)
{
    LocalizationTable table;
    // Twenty characters is the largest name: it loads back whole, while twenty-one makes the
    // writer produce nothing.
    ASSERT_TRUE(LoadBytes(table, Build(u"ABCDEFGHIJKLMNOPQRST", {})));
    EXPECT_EQ(Str(table.LanguageName()), u"ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_TRUE(Build(u"ABCDEFGHIJKLMNOPQRSTU", {}).empty());
}

// Files whose counts and sizes do not agree with their data: nothing is read past the data and
// the entries the data does not hold read "Undefined", with an empty rectangle.
TEST(LocalizationFile, FilesThatLieAboutTheirContents)
{
    const Bytes sample = Build(u"English", SAMPLE);
    // 52 header bytes, then the first 16-byte rectangle, then "Play" with its NUL: 5 units of 2
    // bytes, 78 bytes in all.
    const long afterFirst = 52 + 16 + 10; // "Play" and its NUL
    auto withCount = [&](uint32_t count) {
        Bytes bytes = sample;
        // The entry count is the 32-bit value at offset 48, just before the records at 52.
        PutU32(bytes, 48, count);
        return bytes;
    };
    auto cut = [&](long size) { return Bytes(sample.begin(), sample.begin() + size); };
    const Bytes moreThanHeld = withCount(9), largestCount = withCount(0xFFFFFFFF);
    // inText ends at 78 + 16 + 3 = 97: the second rectangle whole plus three bytes of "odd", one
    // full unit 'o' and a stray byte, so that record reads "o".
    const Bytes noLastNul = cut(long(sample.size()) - 2), inText = cut(afterFirst + 16 + 3);
    // inRect ends one byte short of the second rectangle; inHeader keeps only two of the count's
    // four bytes, whose low bytes still give 5.
    const Bytes inRect = cut(afterFirst + 15), inHeader = cut(50);
    struct Case {
        const char* what;
        const Bytes& bytes;
        uint32_t count;
        uint32_t n;
        std::u16string text;
        int32_t x;
    } cases[] = {
        {"count above the records held", moreThanHeld, 9, 4, u"Gr\u00FC\u00DFe \u20AC line\r\nbreak", 9},
        {"count above the records held", moreThanHeld, 9, 5, u"Undefined", 0},
        {"count above the records held", moreThanHeld, 9, 8, u"Undefined", 0},
        {"count above the records held", moreThanHeld, 9, 9, u"Undefined", 0},
        {"largest count", largestCount, 0xFFFFFFFF, 0, u"Play", 10},
        {"largest count", largestCount, 0xFFFFFFFF, 1000000, u"Undefined", 0},
        {"last text without its NUL", noLastNul, 5, 4, u"Gr\u00FC\u00DFe \u20AC line\r\nbreak", 9},
        {"cut in a text, odd byte at the end", inText, 5, 1, u"o", -3},
        {"cut in a text, odd byte at the end", inText, 5, 2, u"Undefined", 0},
        {"cut in a rectangle", inRect, 5, 0, u"Play", 10},
        {"cut in a rectangle", inRect, 5, 1, u"Undefined", 0},
        {"cut in the count", inHeader, 5, 0, u"Undefined", 0}, // two of the count's bytes were there
    };
    // Every damaged file still loads, keeps its language and reports the stored count, but IsWhole
    // is false and only records held completely are readable.
    for (const Case& c : cases) {
        LocalizationTable table;
        ASSERT_TRUE(LoadBytes(table, c.bytes)) << c.what;
        EXPECT_EQ(Str(table.LanguageName()), u"English") << c.what;
        EXPECT_EQ(table.Count(), c.count) << c.what;
        EXPECT_EQ(Str(table.Text(c.n)), c.text) << c.what << " " << c.n;
        EXPECT_EQ(table.Entry(c.n).x, c.x) << c.what << " " << c.n;
        EXPECT_FALSE(table.IsWhole()) << c.what;
    }

    // A file far larger than any table is refused.
    Bytes huge = sample;
    // Padding with 0x41 bytes to one past MAX_FILE_SIZE makes the load fail and leaves the table
    // empty.
    huge.resize(LocalizationTable::MAX_FILE_SIZE + 1, 0x41);
    LocalizationTable table;
    EXPECT_FALSE(LoadBytes(table, huge));
    EXPECT_EQ(table.Count(), 0u);
}

TEST(LocalizationFile, LoadsFromTheProgramFolder)
{
    TempFolder folder;
    folder.Write("localizations/default.loc", Build(u"English", SAMPLE));
    // The path uses backslashes while the disk folder uses slashes; the mounted file system maps
    // one to the other.
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    LocalizationTable table;
    EXPECT_TRUE(table.Load(fileSystem->GetRoot(), WideString(u"localizations\\default.loc")));
    EXPECT_EQ(Str(table.Text(0)), u"Play");
    LocalizationTable missing;
    EXPECT_FALSE(missing.Load(fileSystem->GetRoot(), WideString(u"localizations\\other.loc")));
    // A null root fails like a missing file, and neither loads any entry.
    EXPECT_FALSE(missing.Load(nullptr, WideString(u"localizations\\default.loc")));
    EXPECT_EQ(missing.Count(), 0u);
}

TEST(PointerVectorGrowth, CapacityGrowsByHalf)
{
    PointerVector<char16_t> parts;
    std::vector<int32_t> capacities = {parts.Capacity()};
    char16_t units[16] = {};
    for (int i = 0; i < 10; i++) {
        parts.Append(units + i);
        capacities.push_back(parts.Capacity());
    }
    // The expected sequence shows each growth adds half the capacity, rounded down, but at least
    // one slot: 0, 1, 2, 3, 4, 6, 9, 13.
    EXPECT_EQ(capacities, (std::vector<int32_t>{0, 1, 2, 3, 4, 6, 6, 9, 9, 9, 13}));
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(parts.At(i), units + i);
}

TEST(LocalizationSourceText, ParsesEntriesAndParagraphs)
{
    // Lines starting with # are skipped, CRLF input is taken like LF, text lines are joined with
    // CRLF, one blank line becomes a paragraph break, blank lines before the next entry are
    // dropped, and a leading backslash keeps a # or "entry" as text.
    const char* source = "# menu texts\n"
                         "language English\n"
                         "\n"
                         "entry 0 10 282 115 28\n"
                         "Play\n"
                         "entry 1 -5 0 0 0\r\n"
                         "First\r\n"
                         "\n"
                         "Second \xE2\x82\xAC\n"
                         "Up\tthrottle\n"
                         "\tindented\n"
                         "\\# not a comment\n"
                         "\\entry 5\n"
                         "\n"
                         "\n"
                         "entry 2 0 0 0 0\n";
    LocalizationSource table;
    std::string error;
    ASSERT_TRUE(ParseLocalizationSource(source, table, error)) << error;
    EXPECT_EQ(table.language, u"English");
    ASSERT_EQ(table.entries.size(), 3u);
    EXPECT_EQ(table.entries[0].text, u"Play");
    EXPECT_EQ(table.entries[0].y, 282);
    EXPECT_EQ(table.entries[1].x, -5);
    // The UTF-8 euro sign is decoded to the single unit U+20AC and the tabs are kept.
    EXPECT_EQ(table.entries[1].text,
              u"First\r\n\r\nSecond \u20AC\r\nUp\tthrottle\r\n\tindented\r\n# not a comment\r\nentry 5");
    EXPECT_EQ(table.entries[2].text, u"");
}

TEST(LocalizationSourceText, RefusesMalformedSources)
{
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"entry 1 0 0 0 0\n", "line 1: entry 1 where entry 0 comes next"},
        {"entry 0 0 0 0\n", "line 1: \"entry\" takes a number and x, y, width and height"},
        {"entry 0 0 0 0 2147483648\n", "line 1: \"2147483648\" is not a 32-bit number"},
        {"entry 0 0 0 0 1x\n", "line 1: \"1x\" is not a 32-bit number"},
        {"\nlanguage ABCDEFGHIJKLMNOPQRSTU\n", "line 2: the language name is longer than 20 characters"},
        {"Play\n", "line 1: text before the first entry"},
    };
    for (const Case& c : cases) {
        LocalizationSource table;
        std::string error;
        EXPECT_FALSE(ParseLocalizationSource(c.source, table, error)) << c.source;
        EXPECT_EQ(error, c.message);
    }
}

TEST(LocalizationSourceText, TheCommandCompilesASourceFile)
{
    TempFolder folder;
    folder.Write("menu.txt", std::string("language English\nentry 0 1 2 3 4\nPlay\nentry 1 5 6 7 8\nOne\n\nTwo\n"));
    int status = 0;
    // On success the tool prints nothing and exits with 0; the Python reader then checks what it
    // wrote, the blank line becoming 000d 000a 000d 000a.
    std::string output = Shell(std::string(BRAMBLETON_BINARY_DIR) + "/tools/mkloc " + folder.Disk("menu.txt").string() +
                               " " + folder.Disk("menu.loc").string(), &status);
    EXPECT_EQ(output, "");
    EXPECT_EQ(status, 0);
    std::string dump = Shell(std::string("/usr/bin/python3 ") + BRAMBLETON_SOURCE_DIR + "/tests/frontend/loc_dump.py " +
                             folder.Disk("menu.loc").string());
    EXPECT_EQ(dump, "language English\n1 2 3 4 0050 006c 0061 0079\n"
                    "5 6 7 8 004f 006e 0065 000d 000a 000d 000a 0054 0077 006f\nend " +
                        std::to_string(folder.Read("menu.loc").size()) + "\n");
    folder.Write("bad.txt", std::string("entry 3 0 0 0 0\n"));
    output = Shell(std::string(BRAMBLETON_BINARY_DIR) + "/tools/mkloc " + folder.Disk("bad.txt").string() + " " +
                   folder.Disk("bad.loc").string(), &status);
    // On failure the parser's message reaches the output, the status is nonzero and no output file
    // is left behind.
    EXPECT_NE(output.find("line 1: entry 3 where entry 0 comes next"), std::string::npos) << output;
    EXPECT_NE(status, 0);
    EXPECT_FALSE(folder.Exists("bad.loc"));
}

// A table that cannot be read, or is read but not whole, is reported with its path; a whole one
// is not.
TEST(LocalizationFile, DamagedTablesAreReportedWithTheFilesName)
{
    const Bytes sample = Build(u"English", SAMPLE);
    Bytes moreThanHeld = sample, badMagic = sample;
    // The count 0x7FFFFFFF is far above the five records held; the load still succeeds but is
    // reported.
    PutU32(moreThanHeld, 48, 0x7FFFFFFF);
    badMagic[6] = ',';
    // Half the file holds two whole records of the five.
    const Bytes half(sample.begin(), sample.begin() + long(sample.size() / 2));
    struct Case {
        const char* what;
        const Bytes* bytes; // null: no file
        bool loaded;
        const char* said;   // in the message; null: no message
    };
    // This empty vector is compared only by address at the branch below and marks the case that
    // puts a folder where the file should be.
    const Bytes folderInPlace;  // stands for a folder of the table's name
    const Case cases[] = {
        {"whole", &sample, true, nullptr},
        {"no entries at all", nullptr, false, "cannot be read: the file is not there"},
        {"count far above the records", &moreThanHeld, true, "2147483647 entries announced, 5 read whole"},
        {"cut in half", &half, true, "5 entries announced, 2 read whole"},
        {"header only", nullptr, true, "0 read whole"},
        {"wrong magic", &badMagic, false, "no localisation table"},
        {"a folder in its place", &folderInPlace, false, "cannot be read: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::filesystem::create_directory(folder.Disk("localizations"));
        if (c.bytes == &folderInPlace)
            std::filesystem::create_directory(folder.Disk("localizations/default.loc"));
        else if (c.bytes)
            folder.Write("localizations/default.loc", *c.bytes);
        else if (c.loaded)
            folder.Write("localizations/default.loc", Bytes(sample.begin(), sample.begin() + 52));
        std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
        LocalizationTable table;
        // Loading reports problems on stderr, captured here to check the message.
        testing::internal::CaptureStderr();
        EXPECT_EQ(table.Load(fileSystem->GetRoot(), WideString(u"localizations\\default.loc")), c.loaded);
        const std::string said = testing::internal::GetCapturedStderr();
        if (!c.said) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(table.IsWhole());
            continue;
        }
        // A message must start with the prefix and the table's path, fit on exactly one line and
        // include the case's text; a whole table prints nothing.
        EXPECT_EQ(said.rfind(Says("localisation localizations\\default.loc "), 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}
