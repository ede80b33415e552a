/*
 * Mounts hand-built and writer-built archives in a temporary program folder and checks what the
 * file tree then shows. Raw lays the bytes out as these tests expect them: a four-byte magic, then
 * per record a UTF-16 name after its 16-bit length, 16-bit flags and two 32-bit words, all
 * little-endian, with the data area after the last record. Mounted writes those bytes as a.qdf and
 * mounts the folder. ListTree and ReadEntry turn the result into a path-to-contents map, so a
 * refused archive shows as an empty tree with an archiveCount of 0.
 */
#include "foundation/ResourceArchive.h"
#include "foundation/VirtualFileSystem.h"
#include "tests/foundation/VfsTestSupport.h"
#include "tools/QdfWriter.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

namespace {

// An archive put together byte by byte, so that tests can say things our writer never would.
struct Raw {
    std::vector<uint8_t> b;

    Raw& Magic(const char* m = "QDF2")
    {
        b.insert(b.end(), m, m + 4);
        return *this;
    }
    Raw& U16(uint32_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    Raw& U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        return U16(v >> 16);
    }
    Raw& Name(std::u16string_view name)
    {
        U16(uint32_t(name.size()));
        for (char16_t c : name)
            U16(c);
        return *this;
    }
    // Flags 0 make the root a folder; the "root is a file" case passes 1. Its first word is the
    // number of records directly inside it, and the second is 0 here.
    Raw& Root(uint32_t count, uint32_t flags = 0)
    {
        Magic();
        Name(u"Root");
        return U16(flags).U32(count).U32(0);
    }
    Raw& Folder(std::u16string_view name, uint32_t count) { return Name(name).U16(0).U32(count).U32(0); }
    // Flag bit 0 marks a file, as the root-is-a-file case shows, and 0x100 marks zlib data. The
    // offset counts from the start of the data area, and the size is the unpacked length.
    Raw& File(std::u16string_view name, uint32_t offset, uint32_t size, bool compressed = false)
    {
        return Name(name).U16(compressed ? 0x101 : 0x001).U32(offset).U32(size);
    }
    Raw& Data(const std::vector<uint8_t>& data)
    {
        b.insert(b.end(), data.begin(), data.end());
        return *this;
    }
    Raw& Data(std::string_view text) { return Data(std::vector<uint8_t>(text.begin(), text.end())); }
};

// Compresses into a worst-case buffer from compressBound, then shrinks it to the length compress
// wrote back.
std::vector<uint8_t> Deflate(std::string_view text)
{
    uLongf size = compressBound(uLong(text.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    out.resize(size);
    return out;
}

// Mounts bytes as the only archive of a fresh program folder.
struct Mounted {
    explicit Mounted(const std::vector<uint8_t>& archive)
    {
        folder.Write("a.qdf", archive);
        fs = MountProgramFolder(folder.disk.string());
        root = fs->GetRoot();
    }
    std::map<std::u16string, std::string> Tree() { return ListTree(root); }

    // folder is declared before fs, so fs is destroyed first, since members go in reverse order of
    // declaration.
    TempFolder folder;
    std::unique_ptr<VirtualFileSystem> fs;
    VfsFolder* root = nullptr;
};

// The tree of an archive that mounted nothing, to compare against.
const std::map<std::u16string, std::string> kNothing;

} // namespace

TEST(ResourceArchive, ArchiveFromAnIndependentWriterReadsBackEntryForEntry)
{
    TempFolder work;
    // The script writes oracle.qdf and mirrors every entry as a file or folder under expected. Its
    // exit status must be 0.
    std::string script = std::string(BRAMBLETON_SOURCE_DIR) + "/tests/foundation/qdf_oracle.py";
    std::string command = "/usr/bin/python3 '" + script + "' '" + work.Disk("game/oracle.qdf").string() + "' '" +
                          work.Disk("expected").string() + "'";
    std::filesystem::create_directories(work.Disk("game"));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::map<std::u16string, std::string> expected;
    for (const auto& e : std::filesystem::recursive_directory_iterator(work.Disk("expected"))) {
        // Paths from the disk use '/' while the file tree uses '\\'. Folders get a trailing
        // backslash and empty contents, the same shape ListTree gives.
        std::u16string path = WideString::FromUtf8(e.path().lexically_relative(work.Disk("expected")).string()).View().data();
        for (char16_t& c : path)
            c = c == u'/' ? u'\\' : c;
        if (e.is_directory())
            expected[path + u"\\"] = "";
        else
            expected[path] = work.Read(e.path().lexically_relative(work.disk).string());
    }
    ASSERT_EQ(expected.size(), 12u);

    std::unique_ptr<VirtualFileSystem> fs = MountProgramFolder(work.Disk("game").string());
    ASSERT_TRUE(fs);
    EXPECT_EQ(ListTree(fs->GetRoot()), expected);
    EXPECT_TRUE(fs->GetRoot()->FindFile(u"images\\logo.pzi")->IsCompressed());
    EXPECT_FALSE(fs->GetRoot()->FindFile(u"readme.txt")->IsCompressed());
    EXPECT_NE(fs->GetRoot()->FindFile(u"cut"), nullptr); // the name ended at its 0 unit
}

TEST(ResourceArchive, StoredSizesRunToTheNextEntry)
{
    std::vector<uint8_t> packed = Deflate("abcabcabcabcabcabcabcabca");
    ASSERT_LE(packed.size(), 30u);
    // packed's stored size runs from its offset 10 to the end of the 40-byte data area, so it is
    // 30, while GetSize reports the record's 25. plain's stored size stops at packed's offset, 10.
    packed.resize(30, 0); // slack after the zlib stream belongs to the entry
    Raw raw;
    raw.Root(2).File(u"plain", 0, 10).File(u"packed", 10, 25, true).Data("0123456789").Data(packed);
    Mounted m(raw.b);
    VfsFile* plain = m.root->FindFile(u"plain");
    VfsFile* zipped = m.root->FindFile(u"packed");
    ASSERT_TRUE(plain && zipped);
    EXPECT_EQ(plain->GetStoredSize(), 10u);
    EXPECT_EQ(zipped->GetStoredSize(), 30u);
    EXPECT_EQ(zipped->GetSize(), 25u);
    EXPECT_EQ(ReadEntry(m.root, u"packed"), "abcabcabcabcabcabcabcabca");
    EXPECT_EQ(ReadEntry(m.root, u"plain"), "0123456789");
    // The 40 data bytes are the last in the file, so the data area starts right where the last
    // directory record ends.
    EXPECT_EQ(m.fs->GetArchiveDataStart(1), int32_t(raw.b.size() - 40));
}

TEST(ResourceArchive, HostileArchivesMountNothing)
{
    // Each case must mount nothing at all, not the part that parsed before the fault.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"wrong magic", Raw().Magic("QDF1").Name(u"").U16(0).U32(0).U32(0).b},
        {"lower-case magic", Raw().Magic("qdf2").Name(u"").U16(0).U32(0).U32(0).b},
        {"magic only", Raw().Magic().b},
        {"root is a file", Raw().Root(1, 1).File(u"f", 0, 1).Data("x").b},
        {"root name runs past the end", Raw().Magic().U16(0xFFFF).b},
        {"record count beyond the file", Raw().Root(0xFFFFFFFF).File(u"f", 0, 1).Data("x").b},
        {"folder count beyond the file", Raw().Root(1).Folder(u"d", 1000000).File(u"f", 0, 1).Data("x").b},
        {"directory cut inside a record", Raw().Root(2).File(u"f", 0, 1).Name(u"g").U16(1).b},
        {"offsets run backwards",
         Raw().Root(3).File(u"a", 0, 2).File(u"b", 4, 2).File(u"c", 2, 2).Data("aabbcc").b},
        {"offset past the data area", Raw().Root(1).File(u"a", 7, 1).Data("abc").b},
        {"name longer than 259 units", Raw().Root(1).File(std::u16string(260, u'n'), 0, 1).Data("x").b},
        {"name length past the end", Raw().Root(1).U16(200).U16('a').b},
    };
    for (const Case& c : cases) {
        Mounted m(c.bytes);
        EXPECT_EQ(m.Tree(), kNothing) << c.what;
        EXPECT_EQ(m.fs->archiveCount, 0u) << c.what;
    }
}

TEST(ResourceArchive, NestingDepthIsBounded)
{
    // MAX_DEPTH nested folders under the root still mount, and one more refuses the whole archive.
    for (uint32_t depth : {ResourceArchive::MAX_DEPTH, ResourceArchive::MAX_DEPTH + 1}) {
        Raw raw;
        raw.Root(1);
        for (uint32_t i = 0; i < depth; i++)
            raw.Folder(u"d", 1);
        raw.File(u"f", 0, 1).Data("x");
        Mounted m(raw.b);
        EXPECT_EQ(m.fs->archiveCount, depth <= ResourceArchive::MAX_DEPTH ? 1u : 0u) << depth;
    }
    // Very deep nesting is refused quickly, whatever the counts say.
    Raw deep;
    deep.Root(1);
    for (int i = 0; i < 5000; i++)
        deep.Folder(u"d", 1);
    Mounted m(deep.b);
    EXPECT_EQ(m.Tree(), kNothing);
}

TEST(ResourceArchive, NamesUpTo259UnitsAreKept)
{
    // 259 units is the longest name kept; 260 is among the refused cases above.
    std::u16string longest(259, u'n');
    Mounted m(Raw().Root(1).File(longest, 0, 1).Data("x").b);
    EXPECT_EQ(ReadEntry(m.root, longest), "x");
}

TEST(ResourceArchive, RecordsWithUnsafeNamesAreLeftOutWithTheirContents)
{
    Raw raw;
    // The ".." folder takes its one child, escape.txt, with it. ok.txt's offset 5 still picks "6"
    // from the shared data, so leaving records out does not shift the offsets of those kept.
    raw.Root(6)
        .Folder(u"..", 1)
        .File(u"escape.txt", 0, 1)
        .File(u"a/b", 1, 1)
        .File(u"", 2, 1)
        .File(std::u16string(u"\0hidden", 7), 3, 1)
        .File(u"ctl\x01", 4, 1)
        .File(u"ok.txt", 5, 1)
        .Data("123456");
    Mounted m(raw.b);
    std::map<std::u16string, std::string> expected = {{u"ok.txt", "6"}};
    EXPECT_EQ(m.Tree(), expected);
}

TEST(ResourceArchive, BadEntriesFailToOpenAndTheRestStayReadable)
{
    std::vector<uint8_t> good = Deflate("good compressed data");
    std::vector<uint8_t> corrupt = Deflate("data that will be damaged");
    corrupt[corrupt.size() / 2] ^= 0x55;
    std::vector<uint8_t> exact = Deflate("exact");
    // The blobs follow one another in the order listed, so each offset is the sum of the blob
    // sizes before it. exact is stored three times, for longer, shorter and huge, and "abc" is
    // plainhuge's 3 stored bytes.
    uint32_t o1 = uint32_t(good.size()), o2 = o1 + uint32_t(corrupt.size()), o3 = o2 + uint32_t(exact.size());
    uint32_t o4 = o3 + uint32_t(exact.size()), o5 = o4 + uint32_t(exact.size()), o6 = o5 + 3;
    Raw raw;
    raw.Root(7)
        .File(u"good", 0, 20, true)
        .File(u"corrupt", o1, 25, true)
        .File(u"longer", o2, 6, true)          // says 6 bytes; the data unpacks to 5
        .File(u"shorter", o3, 4, true)         // says 4 bytes; the data unpacks to 5
        .File(u"huge", o4, 0xFFFFFFFF, true)   // no allocation of 4 GB from a tiny entry
        .File(u"plainhuge", o5, 0x7FFFFFFF)    // more bytes than it stores
        .File(u"last", o6, 4)
        .Data(good)
        .Data(corrupt)
        .Data(exact)
        .Data(exact)
        .Data(exact)
        .Data("abc")
        .Data("tail");
    Mounted m(raw.b);
    ASSERT_EQ(m.fs->archiveCount, 1u);
    // A compressed entry must unpack to exactly its declared size, and a plain one cannot claim
    // more than it stores. Each is opened twice, so the second open must fail the same way, while
    // good and last still read.
    for (const char16_t* bad : {u"corrupt", u"longer", u"shorter", u"huge", u"plainhuge"}) {
        EXPECT_EQ(ReadEntry(m.root, bad), std::nullopt) << Narrow(bad);
        EXPECT_EQ(ReadEntry(m.root, bad), std::nullopt) << Narrow(bad);
    }
    EXPECT_EQ(ReadEntry(m.root, u"good"), "good compressed data");
    EXPECT_EQ(ReadEntry(m.root, u"last"), "tail");
}

TEST(ResourceArchive, EveryTruncationIsRefusedOrReadsTrueBytes)
{
    QdfWriter writer;
    writer.AddFile(u"a.txt", std::vector<uint8_t>(100, 'a'), false);
    writer.AddFile(u"sub\\b.bin", std::vector<uint8_t>(300, 'b'), true);
    writer.AddFile(u"sub\\c.txt", std::vector<uint8_t>(50, 'c'), false);
    std::vector<uint8_t> whole = writer.Build();
    const std::map<std::u16string, std::string> full = {
        {u"a.txt", std::string(100, 'a')}, {u"sub\\", ""}, {u"sub\\b.bin", std::string(300, 'b')},
        {u"sub\\c.txt", std::string(50, 'c')}};
    EXPECT_EQ(Mounted(whole).Tree(), full);
    // Every prefix, from empty to one byte short, is mounted. Any path that shows must be one of
    // the real four, and any readable contents must be exact.
    for (size_t cut = 0; cut < whole.size(); cut++) {
        Mounted m(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        for (const auto& [path, contents] : m.Tree()) {
            auto it = full.find(path);
            ASSERT_NE(it, full.end()) << cut;
            if (contents != "<unreadable>") {
                EXPECT_EQ(contents, it->second) << cut << " " << Narrow(path);
            }
        }
        if (cut < whole.size() - 50) { // the last entry lies wholly in the tail
            EXPECT_EQ(m.fs->archiveCount, 0u) << cut;
        }
    }
}

TEST(ResourceArchive, AnArchiveChangedAfterMountingGivesNoStaleBytes)
{
    QdfWriter writer;
    writer.AddFile(u"a.txt", std::vector<uint8_t>(100, 'a'), false);
    Mounted m(writer.Build());
    std::vector<uint8_t> shorter = writer.Build();
    shorter.resize(shorter.size() - 10);
    // The archive is rewritten 10 bytes shorter after mounting. Opening a.txt must then fail
    // instead of returning the bytes from before.
    m.folder.Write("a.qdf", shorter);
    EXPECT_EQ(ReadEntry(m.root, u"a.txt"), std::nullopt);
}

TEST(ResourceArchive, EntrySizeChecks)
{
    // A plain entry may declare at most its stored size. A compressed one may declare a large
    // multiple (1000 to 1000000 passes) but not 0xFFFFFFFF from 10 bytes.
    EXPECT_TRUE(ResourceArchive::SizesPlausible(false, 10, 10));
    EXPECT_TRUE(ResourceArchive::SizesPlausible(false, 10, 3));
    EXPECT_FALSE(ResourceArchive::SizesPlausible(false, 10, 11));
    EXPECT_TRUE(ResourceArchive::SizesPlausible(true, 1000, 1000000));
    EXPECT_FALSE(ResourceArchive::SizesPlausible(true, 10, 0xFFFFFFFFu));
}
