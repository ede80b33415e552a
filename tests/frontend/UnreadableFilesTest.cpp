// Files of the program folder that cannot be used, in the whole program over a copy of the built
// program folder: each is named once on stderr with its real cause, by the reader that refused it,
// and nothing else is said; the folder as built says nothing.
#include "tests/frontend/JourneyFixture.h"

#include "graphics/FontMetrics.h"
#include "platform/FileFaults.h"
#include "platform/SoundSample.h"
#include "tests/support/Says.h"
#include "tools/QdfWriter.h"

#include <chrono>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void PutU16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Where the tables of a ".fnt" file begin, read plainly from its layout.
struct FontLayout {
    size_t ranges = 2, spans = 0, kerning = 0, pairs = 0, trailer = 0;
    explicit FontLayout(const Bytes& b)
    {
        spans = ranges + 6 * U16(b, 0) + 2;
        kerning = spans + 4 * U16(b, spans - 2) + 2;
        pairs = kerning + 4 * U16(b, kerning - 2) + 4;
        const uint32_t pairCount = uint32_t(U16(b, pairs - 4)) | uint32_t(U16(b, pairs - 2)) << 16;
        trailer = pairs + 4 * size_t(pairCount);
    }
};

// An archive of one file whose zlib stream is spoilt, so that only reading the entry shows it.
std::string SpoiltArchive(std::u16string_view path)
{
    QdfWriter writer;
    writer.AddFile(path, Bytes(256, 'x'), true);
    Bytes archive = writer.Build();
    archive[archive.size() - 1] ^= 0xFF;
    archive[archive.size() - 6] ^= 0xFF;
    return std::string(archive.begin(), archive.end());
}

} // namespace

class DamagedFiles : public MenuJourney {
protected:
    Bytes Load(const std::string& relative) const
    {
        const std::string text = folder.Read(relative);
        return Bytes(text.begin(), text.end());
    }
    // Each damage below notes the path it touches, so that Fresh puts back only those.
    void Put(const std::string& relative, const std::string& bytes)
    {
        touched.push_back(relative);
        folder.Write(relative, bytes);
    }
    void Remove(const std::string& relative)
    {
        touched.push_back(relative);
        std::filesystem::remove_all(folder.Disk(relative));
    }
    void Change(const std::string& relative, const std::function<void(Bytes&)>& change)
    {
        Bytes bytes = Load(relative);
        change(bytes);
        Put(relative, std::string(bytes.begin(), bytes.end()));
    }
    void FolderInPlace(const std::string& relative)
    {
        Remove(relative);
        std::filesystem::create_directories(folder.Disk(relative));
    }
    // An archive at the top of the folder, newer than the one the folder is built with.
    void NewerArchive(const std::string& bytes)
    {
        Put("junk.qdf", bytes);
        std::filesystem::last_write_time(folder.Disk("junk.qdf"),
                                         std::filesystem::last_write_time(folder.Disk("brambleton.qdf")) + std::chrono::hours(1));
    }
    // The built folder again with one rider (what the last case touched put back, what the
    // program made taken away), and a program not yet run.
    void Fresh()
    {
        app.reset();
        steps.clear();
        next = 0;
        TearDown();
        for (const std::string& relative : touched) {
            std::filesystem::remove_all(folder.Disk(relative));
            if (std::filesystem::exists(GameFolder() / relative))
                std::filesystem::copy(GameFolder() / relative, folder.Disk(relative), std::filesystem::copy_options::recursive);
        }
        touched.clear();
        for (const auto& entry : std::filesystem::directory_iterator(folder.disk))
            if (!std::filesystem::exists(GameFolder() / entry.path().filename()))
                std::filesystem::remove_all(entry.path());
        AppTest::SetUp();
        WriteRiderWithATime();
    }

    std::vector<std::string> touched;

    // What the program says from its start to the menu, all of whose files are read by then.
    std::string SaidToTheMenu()
    {
        Add("menu", [&] { return InMenu(); }, [&] { app->Quit(); });
        const auto [stuck, said] = RunSaying();
        EXPECT_EQ(stuck, "");
        return said;
    }
};

TEST_F(DamagedFiles, EachIsNamedOnceWithItsRealCauseAndTheBuiltFolderSaysNothing)
{
    const std::string font = "font images\\font2.fnt ";
    const std::string strip = "font images\\font2.pzi ";
    const std::string list = "image _menu\\List.pzi ";
    const struct {
        const char* name;
        std::function<void()> damage;
        std::string said;  // without the program's name
    } cases[] = {
        {"the folder as built", [] {}, ""},
        // Fonts: the metrics.
        {"an empty font", [this] { Put("images/font2.fnt", ""); }, font + "cannot be read: it is empty"},
        {"no font", [this] { Remove("images/font2.fnt"); },
         font + "cannot be read: the file is not there"},
        {"a folder in place of a font", [this] { FolderInPlace("images/font2.fnt"); },
         font + "cannot be read: Is a directory"},
        {"a font over its limit",
         [this] { Put("images/font2.fnt", std::string(FONT_METRICS_MAX_BYTES + 1, '\0')); },
         font + "cannot be read: it is too large"},
        {"a font without glyphs", [this] { Put("images/font2.fnt", std::string(16, '\0')); },
         font + "cannot be read: it holds no glyphs"},
        {"a font cut in its spans",
         [this] { Change("images/font2.fnt", [](Bytes& b) { b.resize(FontLayout(b).spans + 40); }); },
         font + "is damaged: its tables run past its end"},
        {"a font cut in its pairs",
         [this] { Change("images/font2.fnt", [](Bytes& b) { b.resize(FontLayout(b).pairs + 6); }); },
         font + "is damaged: its tables run past its end"},
        {"a font without its last line height",
         [this] { Change("images/font2.fnt", [](Bytes& b) { b.pop_back(); }); },
         font + "is damaged: its tables run past its end"},
        {"a span that runs backwards", [this] {
             Change("images/font2.fnt", [](Bytes& b) {
                 const size_t at = FontLayout(b).spans + 4 * 10;
                 PutU16(b, at, uint16_t(U16(b, at + 2) + 1));
             });
         }, font + "is damaged: a glyph's span runs backwards"},
        {"a span past the strip's right edge", [this] {
             Change("images/font2.fnt", [](Bytes& b) { PutU16(b, FontLayout(b).spans + 4 * 190 + 2, 60000); });
         }, font + "is damaged: a glyph lies outside its strip"},
        {"a glyph top below the strip", [this] {
             Change("images/font2.fnt", [](Bytes& b) { PutU16(b, FontLayout(b).trailer + 2, 500); });
         }, font + "is damaged: a glyph lies outside its strip"},
        {"a range past the spans", [this] {
             Change("images/font2.fnt", [](Bytes& b) { PutU16(b, 2 + 6 * 1 + 2, 4000); });
         }, font + "is damaged: a character's glyph lies past the spans"},
        {"a kerning run past the pairs", [this] {
             Change("images/font2.fnt", [](Bytes& b) {
                 const FontLayout at(b);
                 PutU16(b, at.kerning + 4 * 5, uint16_t((at.trailer - at.pairs) / 4));
                 PutU16(b, at.kerning + 4 * 5 + 2, 1);
             });
         }, font + "is damaged: a kerning run lies past the pairs"},
        {"another font cut", [this] {
             Change("images/fontsmall.fnt", [](Bytes& b) { b.resize(b.size() / 2); });
         }, "font images\\fontsmall.fnt is damaged: its tables run past its end"},
        // Fonts: the strip.
        {"a cut strip", [this] { Change("images/font2.pzi", [](Bytes& b) { b.resize(b.size() / 2); }); },
         strip + "is damaged: it ends inside its pixels"},
        {"no strip", [this] { Remove("images/font2.pzi"); },
         strip + "cannot be read: the file is not there"},
        {"a strip that is no image", [this] { Put("images/font2.pzi", "abc"); },
         strip + "cannot be read: it is not an image the game reads"},
        {"a folder in place of a strip", [this] { FolderInPlace("images/font2.pzi"); },
         strip + "cannot be read: Is a directory"},
        // Menu images.
        {"an image that is no image", [this] { Put("_menu/List.pzi", "abc"); },
         list + "cannot be read: it is not an image the game reads"},
        {"an empty image", [this] { Put("_menu/List.pzi", ""); },
         list + "cannot be read: it is not an image the game reads"},
        {"an image of a type the game lacks",
         [this] { Change("_menu/List.pzi", [](Bytes& b) { b[2] = 3; }); },
         list + "cannot be read: it is not an image the game reads"},
        {"an image of too many pixels",
         [this] { Change("_menu/List.pzi", [](Bytes& b) { PutU16(b, 4, 0xFFFF); PutU16(b, 6, 0xFFFF); }); },
         list + "cannot be read: it is not an image the game reads"},
        {"a cut image", [this] { Change("_menu/List.pzi", [](Bytes& b) { b.resize(b.size() - 1); }); },
         list + "is damaged: it ends inside its pixels"},
        {"no image", [this] { Remove("_menu/List.pzi"); },
         list + "cannot be read: the file is not there"},
        {"a folder in place of an image", [this] { FolderInPlace("_menu/List.pzi"); },
         list + "cannot be read: Is a directory"},
        // Archives, and what they hold.
        {"no archive at all", [this] { NewerArchive("QDF? not an archive"); },
         "archive junk.qdf cannot be read: it is not an archive, or it is damaged"},
        {"an empty archive", [this] { NewerArchive(""); },
         "archive junk.qdf cannot be read: it is not an archive, or it is damaged"},
        {"an archive cut in its directory", [this] {
             QdfWriter writer;
             writer.AddFile(u"a\\b.txt", Bytes(10, 'b'), false);
             const Bytes archive = writer.Build();
             NewerArchive(std::string(archive.begin(), archive.begin() + 24));
         }, "archive junk.qdf cannot be read: it is not an archive, or it is damaged"},
        {"an archive entry whose name leads out", [this] {
             QdfWriter writer;
             writer.AddFile(u"..\\escape.txt", Bytes(10, 'e'), false);
             writer.AddFile(u"kept.txt", Bytes(10, 'k'), false);
             const Bytes archive = writer.Build();
             NewerArchive(std::string(archive.begin(), archive.end()));
         }, "archive junk.qdf is damaged: an entry's name is no file name"},
        {"a sound whose bytes in the archive are spoilt", [this] { NewerArchive(SpoiltArchive(u"music\\Button.wav")); },
         "sound music\\Button.wav cannot be read: its bytes in its archive are damaged"},
        {"an image whose bytes in the archive are spoilt", [this] { NewerArchive(SpoiltArchive(u"_menu\\List.pzi")); },
         list + "cannot be read: its bytes in its archive are damaged"},
        // Sounds (from the archive, each in place of its entry when newer).
        {"a sound that is no sound", [this] { Put("music/Button.wav", "RIFF....WAVE"); },
         "sound music\\Button.wav cannot be read: it is not a sound the game plays"},
        {"an empty sound", [this] { Put("music/Crash.wav", ""); },
         "sound music\\Crash.wav cannot be read: it is not a sound the game plays"},
        {"a sound over its limit", [this] { Put("music/Tire.wav", std::string(MAX_WAV_BYTES + 1, 'x')); },
         "sound music\\Tire.wav cannot be read: it is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.damage();
        const std::string said = SaidToTheMenu();
        EXPECT_EQ(said, c.said.empty() ? std::string() : Says(c.said) + "\n");
    }
}

// A reader refused by the system names the refusal, never a wrong cause or a second file: a
// permission refused (the read-open seam, as root reads every file) is told as such, and a font
// whose metrics cannot be read is not said to have a strip that is no image.
TEST_F(DamagedFiles, ARefusedPermissionIsToldAsSuch)
{
    WriteRiderWithATime();
    int frames = 0;
    Add("menu", [&] { return InMenu() && ++frames > 10; }, [&] { app->Quit(); });
    // Every file the program opens to read from here on is refused: the archives' and the table
    // are read before the fonts, so only those go.
    InjectFileFault(FileCall::ReadOpen, 0, EACCES);
    const auto [stuck, said] = RunSaying();
    ResetFileFaults();
    EXPECT_EQ(stuck, "");
    for (const char* line : {"font images\\font2.fnt cannot be read: Permission denied\n",
                             "image _menu\\List.pzi cannot be read: Permission denied\n",
                             "archive brambleton.qdf cannot be read: Permission denied\n"})
        EXPECT_NE(said.find(Says(line)), std::string::npos) << line << said;
    EXPECT_EQ(said.find("not an image"), std::string::npos) << said;
    EXPECT_EQ(said.find("font2.pzi"), std::string::npos) << said;
    // The sounds lie only in the refused archive: to their reader they are not there.
    EXPECT_NE(said.find(Says("sound music\\Button.wav cannot be read: the file is not there\n")), std::string::npos);
}
