// The one list of reasons: each code has words of its own, the system's refusals carry their
// errno and the platform's own code for what is no regular file, and only a System reason keeps
// an errno.
#include "platform/FileReplacement.h"
#include "platform/Reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

TEST(Reason, EachCodeHasWordsOfItsOwn)
{
    std::set<std::string> seen;
    for (int code = Reason::None; code < Reason::CodeCount; code++) {
        const std::string words = ReasonText(Reason(Reason::Code(code)));
        EXPECT_NE(words, "unknown") << code;
        EXPECT_FALSE(words.empty()) << code;
        if (code != Reason::System) {  // strerror(0) is no reason of ours
            EXPECT_TRUE(seen.insert(words).second) << words;
        }
    }
    EXPECT_STREQ(ReasonText(Reason(Reason::CodeCount)), "unknown");
    EXPECT_EQ(std::string(ReasonText(Reason::NotThere)), "the file is not there");
}

TEST(Reason, TheSystemsRefusalsCarryTheirErrno)
{
    for (int error : {EACCES, EISDIR, ENOENT, EIO, ELOOP}) {
        const Reason reason = Reason::OfError(error);
        EXPECT_EQ(reason.code, Reason::System);
        EXPECT_EQ(reason.error, error);
        EXPECT_STREQ(ReasonText(reason), strerror(error));
    }
    EXPECT_EQ(Reason::OfError(ERROR_NOT_REGULAR_FILE), Reason(Reason::NotRegularFile));
    EXPECT_STREQ(ReasonText(Reason::OfError(ERROR_NOT_REGULAR_FILE)), "Not a regular file");
    EXPECT_EQ(Reason::OfError(0), Reason());
    // To a reader, a file the system finds no trace of is not there.
    EXPECT_EQ(Reason::OfOpen(ENOENT), Reason(Reason::NotThere));
    EXPECT_EQ(Reason::OfOpen(EACCES), Reason(Reason::System, EACCES));
    EXPECT_EQ(Reason::OfOpen(ERROR_NOT_REGULAR_FILE), Reason(Reason::NotRegularFile));
    EXPECT_EQ(Reason::OfOpen(0), Reason(Reason::System, EIO));
    // An errno belongs to a System reason only; two of them differ by it.
    EXPECT_EQ(Reason(Reason::TooLarge, EIO), Reason(Reason::TooLarge));
    EXPECT_NE(Reason(Reason::System, EIO), Reason(Reason::System, EACCES));
    EXPECT_FALSE(Reason());
    EXPECT_TRUE(Reason(Reason::Empty));
}

// A detail the reader gives beside the reason goes where its code names one (a part of a path
// before the words, a count of bytes in them) and nowhere else.
TEST(Reason, ADetailGoesWhereItsCodeNamesOne)
{
    const struct {
        Reason reason;
        const char* detail;
        std::string text;
    } cases[] = {
        {Reason::PathPartIsFile, "/home/a/data", "/home/a/data is a file, not a folder"},
        {Reason::PathPartNotFolder, "/run/pipe", "/run/pipe is not a folder"},
        {Reason::KeyWrongSize, "16", "it holds 16 bytes, not a key's 32"},
        {Reason::KeyIsLink, "ignored", ReasonText(Reason::KeyIsLink)},
        {Reason::OfError(EIO), "ignored", strerror(EIO)},
        {Reason::KeyWrongSize, "", ReasonText(Reason::KeyWrongSize)},
        {Reason::EntriesCut, "122 5", "122 entries announced, 5 read whole"},
        {Reason::NameCut, "5000 99", "a rider's name of 5000 characters is cut to 99"},
        {Reason::EntriesCut, "", ReasonText(Reason::EntriesCut)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReasonText(c.reason, c.detail), c.text) << c.detail;
}

// A file whose reader uses what it read all the same is damaged; one it uses nothing of cannot
// be read. The list here is the readers' own: what each keeps of a file it refuses in part.
TEST(Reason, AFileUsedInPartIsDamagedAndAnyOtherCannotBeRead)
{
    const std::set<int> usedInPart = {
        Reason::UnsafeEntryName,  // the archive's other entries are mounted
        Reason::EntriesCut,       // the table's whole entries are shown
        Reason::NameCut,          // the rider stays with the name cut
        Reason::ImageCut,         // the image's rows before the cut are drawn
        Reason::FontTablesCut,    Reason::SpanBackwards, Reason::GlyphPastStrip,
        Reason::GlyphPastSpans,   Reason::KerningPastPairs, // the font's other glyphs are drawn
    };
    for (int code = Reason::None; code <= Reason::CodeCount; code++)
        EXPECT_STREQ(ReadProblem(Reason(Reason::Code(code))), usedInPart.count(code) ? "is damaged" : "cannot be read")
            << ReasonText(Reason(Reason::Code(code)));
    EXPECT_STREQ(ReadProblem(Reason::OfError(EACCES)), "cannot be read");
}
