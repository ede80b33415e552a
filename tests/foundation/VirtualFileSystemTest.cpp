#include "foundation/FileStream.h"
#include "foundation/StreamWriter.h"
#include "foundation/VirtualFileSystem.h"
#include "platform/FileFaults.h"
#include "tests/foundation/VfsTestSupport.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PlainHeap.h"
#include "tests/support/Says.h"
#include "tests/support/SystemCallLog.h"
#include "tests/support/Unprivileged.h"
#include "tools/QdfWriter.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A program folder of loose files and folders merged with archives at three depths, with file
// times chosen for every side of the clash rule.
class FileTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        QdfWriter base;
        base.AddFile(u"images\\logo.pzi", Bytes("archive logo"), true);
        base.AddFile(u"images\\old.pzi", Bytes("archive old"), false);
        base.AddFile(u"images\\same.pzi", Bytes("archive same"), true);
        base.AddFile(u"images\\only.pzi", Bytes("only in the archive"), false);
        base.AddFile(u"readme.txt", Bytes("archive readme"), false);
        base.AddFile(u"Maps\\Pack1\\l1.lev", Bytes("level one from the archive"), true);
        Write("base.qdf", base, 10);

        WriteLoose("images/logo.pzi", "loose logo", 20); // newer than the archive: wins
        WriteLoose("images/old.pzi", "loose old", 0);    // older: the archive wins
        WriteLoose("images/same.pzi", "loose same", 10); // equal, added after base.qdf: wins
        WriteLoose("images/eq.pzi", "loose eq", 10);     // equal, z.qdf is added after it: loses
        WriteLoose("readme.txt", "loose readme", 10);
        WriteLoose("Maps/Pack1/l2.lev", "level two", 0);
        WriteLoose("UPPER.QDF", "not an archive", 0);
        std::filesystem::create_directories(folder.Disk("emptydir"));

        QdfWriter late;
        late.AddFile(u"images\\eq.pzi", Bytes("archive eq"), false);
        late.AddFile(u"zz.txt", Bytes("from z"), true);
        Write("z.qdf", late, 10);

        QdfWriter deep;
        deep.AddFile(u"x\\y.lev", Bytes("deep level"), true);
        Write("Maps/Pack2/deep/inner.qdf", deep, 5);

        ASSERT_EQ(fs.Init(folder.Program().c_str()), 0);
        root = fs.GetRoot();
    }

    void Write(std::string_view path, const QdfWriter& archive, int time)
    {
        folder.Write(path, archive.Build());
        folder.SetTime(path, time);
    }
    void WriteLoose(std::string_view path, std::string_view text, int time)
    {
        folder.Write(path, text);
        folder.SetTime(path, time);
    }
    std::optional<std::string> Read(const std::u16string& path) { return ReadEntry(root, path); }

    TempFolder folder;
    VirtualFileSystem fs;
    VfsFolder* root = nullptr;
};

} // namespace

TEST_F(FileTree, MergesLooseFilesAndArchivesAtEveryDepth)
{
    std::map<std::u16string, std::string> expected = {
        {u"Maps\\", ""},
        {u"Maps\\Pack1\\", ""},
        {u"Maps\\Pack1\\l1.lev", "level one from the archive"},
        {u"Maps\\Pack1\\l2.lev", "level two"},
        {u"Maps\\Pack2\\", ""},
        {u"Maps\\Pack2\\deep\\", ""},
        {u"Maps\\Pack2\\deep\\x\\", ""},
        {u"Maps\\Pack2\\deep\\x\\y.lev", "deep level"},
        {u"UPPER.QDF", "not an archive"},
        {u"emptydir\\", ""},
        {u"images\\", ""},
        {u"images\\eq.pzi", "archive eq"},
        {u"images\\logo.pzi", "loose logo"},
        {u"images\\old.pzi", "archive old"},
        {u"images\\only.pzi", "only in the archive"},
        {u"images\\same.pzi", "loose same"},
        {u"readme.txt", "loose readme"},
        {u"zz.txt", "from z"},
    };
    EXPECT_EQ(ListTree(root), expected);
    EXPECT_EQ(fs.archiveCount, 3u);
    EXPECT_EQ(root->FindFolder(u"images")->GetFiles()->Count(), 5u);
}

TEST_F(FileTree, EntriesKnowWhereTheirDataLies)
{
    VfsFile* logo = root->FindFile(u"images\\logo.pzi");
    EXPECT_EQ(logo->GetArchiveNumber(), 0u);
    EXPECT_EQ(logo->GetSize(), 10u);
    VfsFile* only = root->FindFile(u"images\\only.pzi");
    // Archives are numbered in scan order: "Maps" sorts before "base.qdf".
    EXPECT_EQ(only->GetArchiveNumber(), 2u);
    EXPECT_FALSE(only->IsCompressed());
    EXPECT_EQ(only->GetStoredSize(), only->GetSize());
    VfsFile* zz = root->FindFile(u"zz.txt");
    EXPECT_EQ(zz->GetArchiveNumber(), 3u);
    EXPECT_TRUE(zz->IsCompressed());
    EXPECT_EQ(zz->GetFullPath(), std::u16string_view(u"zz.txt"));
    EXPECT_EQ(root->FindFile(u"Maps\\Pack2\\deep\\x\\y.lev")->GetArchiveNumber(), 1u);
    EXPECT_EQ(fs.GetArchivePath(1), std::u16string_view(folder.ProgramPath("Maps/Pack2/deep/inner.qdf")));
    EXPECT_EQ(fs.GetArchiveDataStart(9), -1);
}

TEST_F(FileTree, PathsMatchExactly)
{
    const char16_t* misses[] = {
        u"Images\\logo.pzi", u"images\\LOGO.pzi", u"maps\\Pack1\\l1.lev", u"Maps\\Pack9\\l1.lev",
        u"images\\\\logo.pzi", u"\\images\\logo.pzi", u"images\\logo.pzi\\", u"", u"images",
        u"UPPER.qdf", u"base.qdf",
    };
    for (const char16_t* path : misses)
        EXPECT_EQ(root->FindFile(path), nullptr) << Narrow(path);
    EXPECT_NE(root->FindFile(u"images\\logo.pzi"), nullptr);
    EXPECT_EQ(root->FindFolder(u""), nullptr);
    EXPECT_EQ(root->FindFolder(u"Maps\\Missing\\Sub"), nullptr);
    EXPECT_EQ(root->FindFolder(u"images\\"), nullptr);
    VfsFolder* pack = root->FindFolder(u"Maps\\Pack1");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetPath(), std::u16string_view(u"Maps\\Pack1"));
    EXPECT_TRUE(root->GetPath().IsEmpty());
    EXPECT_EQ(ReadEntry(pack, u"l2.lev"), "level two");
}

TEST_F(FileTree, SecondInitChangesNothing)
{
    EXPECT_EQ(fs.Init(nullptr), IO_ERR_ALREADY_INITIALISED);
    EXPECT_EQ(fs.GetRoot(), root);
    EXPECT_EQ(fs.archiveCount, 3u);
}

TEST_F(FileTree, OpenWriteCreatesTheFolderAndTheEntry)
{
    StreamWriter* w = root->OpenWrite(u"Replays\\LastReplay.rep", FILE_MODE_CREATE);
    ASSERT_NE(w, nullptr);
    VfsFile* entry = root->FindFile(u"Replays\\LastReplay.rep");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetSize(), 0u);
    EXPECT_EQ(entry->GetArchiveNumber(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Disk("Replays")));
    EXPECT_EQ(w->WriteString(u"PZR"), 0);
    DeleteStreamWriter(w);
    EXPECT_EQ(folder.Read("Replays/LastReplay.rep"), std::string("P\0Z\0R\0\0\0", 8));
    EXPECT_EQ(Read(u"Replays\\LastReplay.rep"), std::string("P\0Z\0R\0\0\0", 8));
}

TEST_F(FileTree, OpenWriteRefusesModesThatCannotCreate)
{
    EXPECT_EQ(root->OpenWrite(u"new.dat", FILE_MODE_READ_WRITE), nullptr);
    EXPECT_EQ(root->OpenWrite(u"new.dat", FILE_MODE_OVERWRITE), nullptr);
    EXPECT_EQ(root->OpenWrite(u"readme.txt", FILE_MODE_READ_WRITE), nullptr);
    EXPECT_FALSE(folder.Exists("new.dat"));
    EXPECT_EQ(root->FindFile(u"new.dat"), nullptr);
}

TEST_F(FileTree, WritingAnArchiveEntryMakesADiskFileInItsPlace)
{
    std::string archiveBefore = folder.Read("base.qdf");
    StreamWriter* w = root->OpenWrite(u"images\\only.pzi", FILE_MODE_CREATE);
    ASSERT_NE(w, nullptr);
    w->Write("rewritten", 9);
    DeleteStreamWriter(w);
    EXPECT_EQ(folder.Read("images/only.pzi"), "rewritten");
    EXPECT_EQ(root->FindFile(u"images\\only.pzi")->GetArchiveNumber(), 0u);
    EXPECT_EQ(Read(u"images\\only.pzi"), "rewritten");
    EXPECT_EQ(folder.Read("base.qdf"), archiveBefore);
}

TEST_F(FileTree, DeletesDiskAndArchiveEntries)
{
    EXPECT_EQ(root->DeleteFile(u"Maps\\Pack1\\l2.lev"), 0);
    EXPECT_FALSE(folder.Exists("Maps/Pack1/l2.lev"));
    EXPECT_EQ(root->FindFile(u"Maps\\Pack1\\l2.lev"), nullptr);

    EXPECT_EQ(root->DeleteFile(u"images\\only.pzi"), 0);
    EXPECT_EQ(root->FindFile(u"images\\only.pzi"), nullptr);
    EXPECT_EQ(root->DeleteFile(u"images\\only.pzi"), IO_ERR_FAILED);
    // The archive entry that hid an older loose file took nothing from the disk with it.
    EXPECT_EQ(root->DeleteFile(u"images\\old.pzi"), 0);
    EXPECT_EQ(folder.Read("images/old.pzi"), "loose old");

    fs.Reset();
    ASSERT_EQ(fs.Init(folder.Program().c_str()), 0);
    root = fs.GetRoot();
    EXPECT_EQ(Read(u"images\\only.pzi"), "only in the archive");
    EXPECT_EQ(Read(u"images\\old.pzi"), "archive old");
    EXPECT_EQ(root->FindFile(u"Maps\\Pack1\\l2.lev"), nullptr);
}

TEST_F(FileTree, CopiesArchiveEntriesToDisk)
{
    EXPECT_EQ(root->CopyFile(u"Maps\\Pack1\\l1.lev", u"Replays\\copy.lev"), 0);
    EXPECT_EQ(folder.Read("Replays/copy.lev"), "level one from the archive");
    EXPECT_EQ(Read(u"Replays\\copy.lev"), "level one from the archive");
    EXPECT_EQ(root->CopyFile(u"missing.lev", u"Replays\\never.lev"), IO_ERR_IO_FAILED);
    EXPECT_FALSE(folder.Exists("Replays/never.lev"));
    EXPECT_EQ(root->FindFile(u"Replays\\never.lev"), nullptr);

    // Larger than one chunk, and exactly two chunks.
    for (size_t size : {size_t(40000), size_t(32768)}) {
        std::string big(size, '\0');
        for (size_t i = 0; i < big.size(); i++)
            big[i] = char(i * 13);
        folder.Write("big.bin", big);
        VirtualFileSystem again;
        ASSERT_EQ(again.Init(folder.Program().c_str()), 0);
        EXPECT_EQ(again.GetRoot()->CopyFile(u"big.bin", u"big2.bin"), 0);
        EXPECT_EQ(folder.Read("big2.bin"), big);
    }
}

TEST_F(FileTree, ACopyThatFailsLeavesTheTargetAsItWas)
{
    ASSERT_TRUE(root->FindFile(u"images\\logo.pzi"));
    std::filesystem::remove(folder.Disk("images/logo.pzi")); // the source vanished after the scan
    EXPECT_EQ(root->CopyFile(u"images\\logo.pzi", u"readme.txt"), IO_ERR_IO_FAILED);
    EXPECT_EQ(folder.Read("readme.txt"), "loose readme");
    EXPECT_EQ(root->OpenRead(u"images\\logo.pzi"), nullptr); // no dead reader handed out
}

// An archive removed, turned into a folder or cut short after it was mounted: its entries stay
// listed but open to nothing (and copy to nothing), the other archive and the loose files read
// on, and the entries read again once the archive is back.
TEST_F(FileTree, AnArchiveGoneOrUnreadableAfterTheScanOpensNoEntryOfIt)
{
    const std::string archive = folder.Read("base.qdf");
    struct Case {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"removed", [&] { std::filesystem::remove(folder.Disk("base.qdf")); }},
        {"a folder in its place",
         [&] {
             std::filesystem::remove(folder.Disk("base.qdf"));
             std::filesystem::create_directory(folder.Disk("base.qdf"));
         }},
        {"cut to its first bytes", [&] { std::filesystem::resize_file(folder.Disk("base.qdf"), 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        for (const char16_t* entry : {u"images\\only.pzi", u"images\\old.pzi", u"Maps\\Pack1\\l1.lev"}) {
            SCOPED_TRACE(Narrow(entry));
            ASSERT_NE(root->FindFile(entry), nullptr);
            StreamReader* reader = root->OpenRead(entry);
            EXPECT_EQ(reader, nullptr);
            DeleteStreamReader(reader);
            EXPECT_EQ(root->CopyFile(entry, u"copy.bin"), IO_ERR_IO_FAILED);
            EXPECT_FALSE(folder.Exists("copy.bin"));
            EXPECT_EQ(root->FindFile(u"copy.bin"), nullptr);
        }
        EXPECT_EQ(Read(u"zz.txt"), "from z");
        EXPECT_EQ(Read(u"images\\logo.pzi"), "loose logo");
        std::filesystem::remove_all(folder.Disk("base.qdf"));
        folder.Write("base.qdf", archive);
        EXPECT_EQ(Read(u"images\\only.pzi"), "only in the archive");
    }
}

// A delete the disk refuses while the file stays (a read-only "Replays", as a user without
// privileges sees it) fails and keeps the entry, which still reads; a file that another program
// removed already is deleted from the tree.
TEST(FileTreeDelete, ADeleteTheDiskRefusesKeepsTheEntryWhileTheFileStays)
{
    using std::filesystem::perms;
    TempFolder folder;
    folder.Write("Replays/run.rep", "run");
    folder.Write("Replays/gone.rep", "gone");
    const perms open = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;
    std::filesystem::permissions(folder.disk, open);
    std::filesystem::permissions(folder.Disk("Replays"), open & ~perms::owner_write);
    auto check = [&] {
        VirtualFileSystem fs;
        if (fs.Init(folder.Program().c_str()) != 0)
            return 1;
        VfsFolder* root = fs.GetRoot();
        if (!root->FindFile(u"Replays\\gone.rep") || ::unlink(folder.Disk("Replays/gone.rep").c_str()) == 0)
            return 2; // the folder must refuse this user
        int failed = 0;
        failed |= (root->DeleteFile(u"Replays\\run.rep") != IO_ERR_IO_FAILED) << 2;
        failed |= (root->FindFile(u"Replays\\run.rep") == nullptr) << 3;
        failed |= (ReadEntry(root, u"Replays\\run.rep") != std::optional<std::string>("run")) << 4;
        return failed;
    };
    EXPECT_EQ(AsUnprivileged(check), 0);
    std::filesystem::permissions(folder.Disk("Replays"), perms::owner_all);
    EXPECT_EQ(folder.Read("Replays/run.rep"), "run");

    VirtualFileSystem fs;
    ASSERT_EQ(fs.Init(folder.Program().c_str()), 0);
    std::filesystem::remove(folder.Disk("Replays/gone.rep"));
    EXPECT_EQ(fs.GetRoot()->DeleteFile(u"Replays\\gone.rep"), 0);
    EXPECT_EQ(fs.GetRoot()->FindFile(u"Replays\\gone.rep"), nullptr);
}

// Names on the disk that no path of the tree could name (control characters in them) are left
// out of the tree, files and folders alike, with everything below them; the rest is listed.
TEST(FileTreeScan, NamesThatCannotBePathsAreLeftOut)
{
    TempFolder folder;
    folder.Write("kept.txt", "k");
    folder.Write("Maps/01.lev", "l");
    for (const char* bad : {"bell\x07.lev", "tab\tname.txt", "line\nbreak", "del\x7f", "ctl\x01dir/inner.txt",
                            "Maps/esc\x1b.lev"})
        folder.Write(bad, "x");
    VirtualFileSystem fs;
    ASSERT_EQ(fs.Init(folder.Program().c_str()), 0);
    const std::map<std::u16string, std::string> expected = {
        {u"kept.txt", "k"}, {u"Maps\\", ""}, {u"Maps\\01.lev", "l"}};
    EXPECT_EQ(ListTree(fs.GetRoot()), expected);
}

// Copies and replacements the disk refuses, over an old file and to a new name: the reason is
// the refused call's, the old file and the tree stay as they were, and no file is left behind.
TEST_F(FileTree, RefusedCopiesAndReplacementsLeaveTheFilesAndTheTreeAsTheyWere)
{
    const std::string big(20000, 'b');
    folder.Write("big.bin", big);
    // The folder of a new file is made before its bytes are written, and may stay.
    std::filesystem::create_directories(folder.Disk("Replays"));
    VirtualFileSystem again;
    ASSERT_EQ(again.Init(folder.Program().c_str()), 0);
    VfsFolder* top = again.GetRoot();
    const std::vector<uint8_t> bytes(big.begin(), big.end());
    struct Case {
        const char* name;
        const char16_t* target;
        std::function<int()> write; // the errno it gave, 0 for success
    } cases[] = {
        {"copy over an old file", u"readme.txt", [&] { return top->CopyFile(u"big.bin", u"readme.txt") == 0 ? 0 : errno; }},
        {"copy to a new name", u"Replays\\new.bin", [&] { return top->CopyFile(u"big.bin", u"Replays\\new.bin") == 0 ? 0 : errno; }},
        {"replacement of an old file", u"readme.txt", [&] { return top->ReplaceFile(u"readme.txt", bytes.data(), bytes.size()); }},
        {"replacement under a new name", u"fresh.bin", [&] { return top->ReplaceFile(u"fresh.bin", bytes.data(), bytes.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool listed = top->FindFile(c.target) != nullptr;
        const std::vector<std::string> names = folder.Names(), replays = folder.Names("Replays");
        int error = 0;
        {
            FileSizeLimit limit(1000);
            error = c.write();
        }
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(folder.Read("readme.txt"), "loose readme");
        EXPECT_EQ(folder.Names(), names);
        EXPECT_EQ(folder.Names("Replays"), replays);
        EXPECT_EQ(top->FindFile(c.target) != nullptr, listed);
        // Without the limit the same write goes through.
        EXPECT_EQ(c.write(), 0);
        EXPECT_EQ(ReadEntry(top, c.target), big);
        folder.Write("readme.txt", "loose readme");
    }
}

// A name that no disk file can have (half a surrogate pair) is refused for that reason, not for
// one that an earlier call left behind (the folders made on the way are there already).
TEST_F(FileTree, ANameNoFileCanHaveIsRefusedForThatReason)
{
    std::filesystem::create_directories(folder.Disk("Replays"));
    VirtualFileSystem again;
    ASSERT_EQ(again.Init(folder.Program().c_str()), 0);
    VfsFolder* top = again.GetRoot();
    const std::vector<uint8_t> bytes = Bytes("saved");
    const WideString half(u"Replays\\a\xD800" u"b.rep");
    const std::vector<std::string> replays = folder.Names("Replays");
    errno = EEXIST;
    EXPECT_EQ(top->ReplaceFile(half, bytes.data(), bytes.size()), EILSEQ);
    errno = EEXIST;
    EXPECT_EQ(top->CopyFile(u"readme.txt", half), IO_ERR_IO_FAILED);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_EQ(top->FindFile(half), nullptr);
    EXPECT_EQ(folder.Names("Replays"), replays);
}

// A save of a file that lives only in an archive, refused by the disk at any of its calls, leaves
// the archive's entry in the tree and readable, and nothing on disk; the next save that goes
// through puts the disk file in its place.
TEST_F(FileTree, ARefusedSaveOfAnArchivedFileLeavesItReadable)
{
    const std::vector<uint8_t> bytes = Bytes("saved over the archive");
    struct Case {
        const char* name;
        FileCall call; // COUNT: refused by a file size limit instead
        bool copy;
        int error;
    } cases[] = {
        {"a replacement past the size limit", FileCall::Count, false, EFBIG},
        {"a replacement whose sync fails", FileCall::Sync, false, EIO},
        {"a replacement whose rename fails", FileCall::Rename, false, EXDEV},
        {"a replacement whose temporary cannot be made", FileCall::Create, false, EACCES},
        {"a copy past the size limit", FileCall::Count, true, EFBIG},
        {"a copy whose close fails", FileCall::Close, true, ENOSPC},
        {"a copy whose rename fails", FileCall::Rename, true, EXDEV},
    };
    folder.Write("source.bin", std::string(bytes.begin(), bytes.end()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualFileSystem tree;
        ASSERT_EQ(tree.Init(folder.Program().c_str()), 0);
        VfsFolder* top = tree.GetRoot();
        const auto before = ListTree(top);
        int error = 0;
        {
            std::unique_ptr<FileSizeLimit> limit(c.call == FileCall::Count ? new FileSizeLimit(8) : nullptr);
            if (c.call != FileCall::Count)
                InjectFileFault(c.call, 1, c.error);
            errno = 0;
            error = c.copy ? (top->CopyFile(u"source.bin", u"images\\only.pzi") == 0 ? 0 : errno)
                           : top->ReplaceFile(u"images\\only.pzi", bytes.data(), bytes.size());
            ResetFileFaults();
        }
        EXPECT_EQ(error, c.error);
        ASSERT_NE(top->FindFile(u"images\\only.pzi"), nullptr);
        EXPECT_NE(top->FindFile(u"images\\only.pzi")->GetArchiveNumber(), 0u);
        EXPECT_EQ(ReadEntry(top, u"images\\only.pzi"), "only in the archive");
        EXPECT_EQ(ListTree(top), before);
        EXPECT_EQ(folder.Names("images"), (std::vector<std::string>{"eq.pzi", "logo.pzi", "old.pzi", "same.pzi"}));

        EXPECT_EQ(top->ReplaceFile(u"images\\only.pzi", bytes.data(), bytes.size()), 0);
        EXPECT_EQ(top->FindFile(u"images\\only.pzi")->GetArchiveNumber(), 0u);
        EXPECT_EQ(ReadEntry(top, u"images\\only.pzi"), "saved over the archive");
        std::filesystem::remove(folder.Disk("images/only.pzi"));
    }
}

// A rename the disk refuses fails the save and leaves the old file; a folder sync it refuses
// fails the save too, with the new file in place (and listed) but not known to last. The reason
// is the refused call's.
TEST_F(FileTree, AFailedRenameOrFolderSyncFailsTheSave)
{
    const std::vector<uint8_t> bytes = Bytes("new bytes");
    struct Case {
        const char* name;
        FileCall call;
        int error;
        const char16_t* target;
        bool copy;
        std::optional<std::string> after; // what the target holds then (nothing: not listed)
    } cases[] = {
        {"a refused rename over an old file", FileCall::Rename, EXDEV, u"readme.txt", false, "loose readme"},
        {"a refused rename of a new file", FileCall::Rename, EXDEV, u"fresh.bin", false, std::nullopt},
        {"a refused rename of a copy", FileCall::Rename, EXDEV, u"Replays\\copy.bin", true, std::nullopt},
        {"a refused folder sync over an old file", FileCall::FolderSync, EIO, u"readme.txt", false, "new bytes"},
        {"a refused folder sync of a new file", FileCall::FolderSync, EIO, u"fresh.bin", false, "new bytes"},
        {"a refused folder sync of a copy", FileCall::FolderSync, EIO, u"Replays\\copy.bin", true, "new bytes"},
        {"a folder that cannot be opened", FileCall::FolderOpen, EMFILE, u"readme.txt", false, "new bytes"},
    };
    folder.Write("source.bin", std::string(bytes.begin(), bytes.end()));
    std::filesystem::create_directories(folder.Disk("Replays"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("readme.txt", "loose readme");
        std::filesystem::remove(folder.Disk("fresh.bin"));
        std::filesystem::remove(folder.Disk("Replays/copy.bin"));
        VirtualFileSystem tree;
        ASSERT_EQ(tree.Init(folder.Program().c_str()), 0);
        VfsFolder* top = tree.GetRoot();
        InjectFileFault(c.call, 1, c.error);
        errno = 0;
        const int error = c.copy ? (top->CopyFile(u"source.bin", c.target) == 0 ? 0 : errno)
                                 : top->ReplaceFile(c.target, bytes.data(), bytes.size());
        EXPECT_EQ(InjectedFileFailures(), 1u);
        ResetFileFaults();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ReadEntry(top, c.target), c.after);
        EXPECT_EQ(top->FindFile(c.target) != nullptr, c.after.has_value());
        for (const char* sub : {"", "Replays"})
            for (const std::string& name : folder.Names(sub))
                EXPECT_NE(name.rfind(".~", 0), 0u) << name;
    }
}

// A copy of a private file made under a new name stays private; a copy over an old file keeps
// that file's bits; a copy of an archive's entry gets the default ones.
TEST_F(FileTree, ACopyIsNoMoreOpenThanItsSourceAndAReplacedTargetKeepsItsBits)
{
    auto bits = [&](std::string_view path) {
        return unsigned(std::filesystem::status(folder.Disk(path)).permissions() & std::filesystem::perms::mask);
    };
    const mode_t savedMask = umask(022);
    folder.Write("private.dat", "secret");
    std::filesystem::permissions(folder.Disk("private.dat"), std::filesystem::perms(0600));
    folder.Write("shared.dat", "old");
    std::filesystem::permissions(folder.Disk("shared.dat"), std::filesystem::perms(0664));
    VirtualFileSystem tree;
    ASSERT_EQ(tree.Init(folder.Program().c_str()), 0);
    VfsFolder* top = tree.GetRoot();
    std::vector<SystemCall> calls;
    {
        SystemCallLog log;
        EXPECT_EQ(top->CopyFile(u"private.dat", u"private.dat.bak"), 0);
        EXPECT_EQ(top->CopyFile(u"private.dat", u"shared.dat"), 0);
        EXPECT_EQ(top->CopyFile(u"images\\only.pzi", u"from the archive.pzi"), 0);
        calls = log.Calls();
    }
    umask(savedMask);
    // Each copy's temporary is private from its creation until it is given its bits: no one else
    // can open it in between and read the bytes written later.
    int temporaries = 0;
    for (const SystemCall& call : calls) {
        if (call.kind == SystemCall::Kind::ModeChange && call.path.find("/.~") != std::string::npos) {
            temporaries++;
            EXPECT_EQ(call.before, 0600u) << call.path << " was " << std::oct << call.before;
        }
    }
    EXPECT_EQ(temporaries, 3);
    EXPECT_EQ(folder.Read("private.dat.bak"), "secret");
    EXPECT_EQ(bits("private.dat.bak"), 0600u);
    EXPECT_EQ(folder.Read("shared.dat"), "secret");
    EXPECT_EQ(bits("shared.dat"), 0664u);
    EXPECT_EQ(bits("from the archive.pzi"), 0644u);
}

TEST(FileTreePaths, TraversalThroughOutsideNamesIsRefused)
{
    TempFolder outer;
    outer.Write("game/readme.txt", "inside");
    outer.Write("victim", "outside");
    VirtualFileSystem fs;
    ASSERT_EQ(fs.Init(outer.ProgramPath("game").c_str()), 0);
    VfsFolder* root = fs.GetRoot();
    const char16_t* bad[] = {u"..\\x", u"a/b", u"", u"Replays\\..\\..\\x", u"..\\victim", u"\\abs",
                             u"Replays\\", u"Replays\\\\x", u".\\x", u"tab\tname"};
    for (const char16_t* name : bad) {
        StreamWriter* w = root->OpenWrite(name, FILE_MODE_CREATE);
        EXPECT_EQ(w, nullptr) << Narrow(name);
        DeleteStreamWriter(w);
        EXPECT_EQ(fs.CreateDiskFile(name, FILE_MODE_CREATE), nullptr) << Narrow(name);
        EXPECT_EQ(root->DeleteFile(name), IO_ERR_FAILED) << Narrow(name);
        EXPECT_EQ(root->CopyFile(u"readme.txt", name), IO_ERR_IO_FAILED) << Narrow(name);
    }
    EXPECT_EQ(fs.DeleteDiskFile(u"..\\victim"), IO_ERR_INVALID);
    EXPECT_EQ(outer.Read("victim"), "outside");
    EXPECT_EQ(outer.Names(), (std::vector<std::string>{"game", "victim"}));
    EXPECT_EQ(outer.Names("game"), std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(ListTree(root).size(), 1u);
}

TEST(FileTreeScan, FollowsNoLinkIntoALoop)
{
    TempFolder folder;
    folder.Write("a/file.txt", "x");
    std::filesystem::create_directory_symlink(folder.disk, folder.Disk("a/up"));
    std::filesystem::create_directory_symlink(folder.Disk("a"), folder.Disk("b"));
    VirtualFileSystem fs;
    ASSERT_EQ(fs.Init(folder.Program().c_str()), 0);
    std::map<std::u16string, std::string> expected = {{u"a\\", ""}, {u"a\\file.txt", "x"}};
    EXPECT_EQ(ListTree(fs.GetRoot()), expected);
}

TEST(FileTreeScan, RootPathGetsItsBackslash)
{
    TempFolder folder;
    folder.Write("f.txt", "x");
    VirtualFileSystem fs;
    std::u16string path = folder.Program();
    path.pop_back();
    ASSERT_EQ(fs.Init(path.c_str()), 0);
    EXPECT_EQ(ReadEntry(fs.GetRoot(), u"f.txt"), "x");
    EXPECT_EQ(fs.GetRootPath().View().back(), u'\\');
}

// A disk path becomes the program path with '\' between components and at the end, with or
// without a '/' at its end; a disk path holding a '\' is refused.
TEST(FileTreeScan, MountingADiskPath)
{
    TempFolder folder;
    folder.Write("sub/f.txt", "x");
    for (const std::string& disk : {folder.disk.string(), folder.disk.string() + "/"}) {
        std::unique_ptr<VirtualFileSystem> fs = MountProgramFolder(disk);
        ASSERT_TRUE(fs) << disk;
        EXPECT_EQ(fs->GetRootPath().View(), std::u16string_view(folder.Program())) << disk;
        EXPECT_EQ(ReadEntry(fs->GetRoot(), u"sub\\f.txt"), "x") << disk;
    }
    EXPECT_FALSE(MountProgramFolder(folder.disk.string() + "\\sub"));
    EXPECT_FALSE(MountProgramFolder("/tmp/\xff"));
    std::unique_ptr<VirtualFileSystem> own = MountProgramFolder("");
    ASSERT_TRUE(own);
    EXPECT_NE(own->GetRoot()->FindFile(u"test_foundation"), nullptr);
}

TEST(FileTreeScan, DefaultRootIsTheProgramFolder)
{
    VirtualFileSystem* fs = nullptr;
    ASSERT_TRUE(CreateVirtualFileSystem(&fs));
    std::u16string exe = RunningProgramPath();
    EXPECT_EQ(fs->GetRootPath().View(), std::u16string_view(exe).substr(0, exe.rfind(u'\\') + 1));
    EXPECT_NE(fs->GetRoot()->FindFile(u"test_foundation"), nullptr);
    DestroyVirtualFileSystem(&fs);
    EXPECT_EQ(fs, nullptr);
    DestroyVirtualFileSystem(&fs);
}

TEST(FileTreePaths, HelpersSplitPathsAndNames)
{
    EXPECT_EQ(GetDirectoryPart(u"a\\b/c.txt"), std::u16string_view(u"a\\b/"));
    EXPECT_EQ(GetDirectoryPart(u"c.txt"), std::u16string_view(u""));
    EXPECT_EQ(VirtualFileSystem::GetExtension(u"a.b.qdf"), std::u16string_view(u".qdf"));
    EXPECT_EQ(VirtualFileSystem::GetExtension(u"noext"), std::u16string_view(u""));
    EXPECT_EQ(VirtualFileSystem::CompareFileTimes(2, 1), -1);
    EXPECT_EQ(VirtualFileSystem::CompareFileTimes(1, 2), 1);
    EXPECT_EQ(VirtualFileSystem::CompareFileTimes(~0ull, ~0ull), 0);
    WideString first;
    EXPECT_TRUE(VfsFolder::SplitFirstComponent(u"Maps\\Pack1\\x", first));
    EXPECT_EQ(first, std::u16string_view(u"Maps"));
    EXPECT_FALSE(VfsFolder::SplitFirstComponent(u"x", first));
}

TEST(FileTreeLists, RemovingTheCursorNodeKeepsTheIterationAlive)
{
    FileList list;
    for (const char16_t* name : {u"a", u"b", u"c"})
        list.Append(new VfsFile(WideString(name)));
    list.Rewind();
    list.Next();
    EXPECT_EQ(list.RemoveByName(u"b"), 0);
    EXPECT_EQ(list.Current()->Name(), std::u16string_view(u"c"));
    EXPECT_EQ(list.RemoveByName(u"c"), 0);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.Next(), 255);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.RemoveByName(u"zz"), IO_ERR_FAILED);
    auto* replacement = new VfsFile(WideString(u"a"));
    EXPECT_EQ(list.Replace(replacement), replacement);
    VfsFile stranger(WideString(u"q"));
    EXPECT_EQ(list.Replace(&stranger), nullptr);
    list.Append(new VfsFile(WideString(u"d")));
    list.SeekLast();
    EXPECT_EQ(list.Current()->Name(), std::u16string_view(u"d"));
}

// An entry whose name the index has no room for is not appended: the list stays whole and
// usable, and the entry stays the caller's.
TEST(FileTreeLists, AnAppendWithoutRoomForTheNameLeavesTheListAsItWas)
{
    if (!PLAIN_HEAP)
        GTEST_SKIP() << "the sanitizer's allocator ends the process when it runs out";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A name of 128 M units that lives outside the heap, so that only its copy into the index
    // needs room.
    struct Named {
        std::u16string_view name;
        struct Text {
            std::u16string_view name;
            std::u16string_view View() const { return name; }
        };
        Text Name() const { return {name}; }
    };
    EXPECT_EXIT(
        {
            const size_t units = size_t(128) << 20;
            void* pages = mmap(nullptr, units * 2, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED)
                _exit(2);
            OwnedList<Named> list;
            list.Append(new Named{u"a"});
            struct rlimit cap;
            getrlimit(RLIMIT_AS, &cap);
            cap.rlim_cur = rlim_t(AddressSpace() + (uint64_t(64) << 20));
            if (setrlimit(RLIMIT_AS, &cap) != 0)
                _exit(3);
            Named* huge = new Named{std::u16string_view(static_cast<const char16_t*>(pages), units)};
            const bool refused = list.Append(huge) == nullptr;
            const bool whole = list.Count() == 1 && list.head == list.tail && list.head->next == nullptr
                && list.FindByName(u"a") == list.head->item && !list.FindByName(huge->name);
            delete huge;
            const bool usable = list.Append(new Named{u"b"}) && list.Count() == 2 && list.FindByName(u"b");
            _exit(refused && whole && usable ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The name index beside a folder's list gives what a walk along the list gives, whatever was
// appended (names repeated, names differing only in case), removed, replaced or renamed before.
TEST(FileTreeLists, LookupsByNameGiveTheFirstOfTheListInOrder)
{
    const char16_t* const names[] = {u"a", u"A", u"b", u"a.lev", u"A.lev", u"", u"ab"};
    auto walk = [](const FileList& list, std::u16string_view name) -> VfsFile* {
        for (FileList::Node* node = list.head; node; node = node->next)
            if (node->item->Name().View() == name)
                return node->item;
        return nullptr;
    };
    for (uint32_t seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        VfsFolder folder(WideString(u"Maps"));
        FileList& list = *folder.GetFiles();
        std::vector<VfsFile*> strangers;  // entries of the folder that are not in its list
        uint32_t state = seed;
        auto next = [&](uint32_t n) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % n;
        };
        for (int step = 0; step < 400; step++) {
            const WideString name(names[next(std::size(names))]);
            switch (next(6)) {
            case 0:
            case 1:
                list.Append(new VfsFile(&folder, 0, 0, 0, uint32_t(step), name));
                break;
            case 2: {
                VfsFile* first = walk(list, name.View());
                EXPECT_EQ(list.RemoveByName(name.View()), first ? 0 : IO_ERR_FAILED);
                break;
            }
            case 3: {
                auto* entry = new VfsFile(&folder, 0, 0, 0, uint32_t(step), name);
                if (!list.Replace(entry))
                    delete entry;
                break;
            }
            case 4: {
                // A listed entry renamed, the n-th in list order.
                const uint32_t n = list.Count() ? next(list.Count()) : 0;
                FileList::Node* node = list.head;
                for (uint32_t i = 0; node && i < n; i++)
                    node = node->next;
                if (node)
                    node->item->SetName(name);
                break;
            }
            default: {
                // An entry of the folder that is not in its list, renamed: the list does not change.
                strangers.push_back(new VfsFile(&folder, 0, 0, 0, 0, name));
                strangers.back()->SetName(WideString(names[next(std::size(names))]));
                break;
            }
            }
            for (const char16_t* probe : names)
                ASSERT_EQ(list.FindByName(probe), walk(list, probe)) << "step " << step;
            uint32_t count = 0;
            for (FileList::Node* node = list.head; node; node = node->next)
                count++;
            ASSERT_EQ(list.Count(), count);
        }
        for (VfsFile* stranger : strangers)
            delete stranger;
        list.Clear();
        EXPECT_EQ(list.FindByName(u"a"), nullptr);
        list.Append(new VfsFile(&folder, 0, 0, 0, 0, WideString(u"a")));
        EXPECT_NE(list.FindByName(u"a"), nullptr);
    }
}

// The reader that refuses a file says why, each cause its own: nothing there, a folder in its
// place, the system's refusal of the open (a permission, as a user without privileges meets a
// file of mode 000; the read-open seam for the same refusal under root), a disk file gone since
// the scan, and an archive entry whose bytes do not unpack.
TEST(FileTreeRead, EachRefusedOpenSaysItsOwnReason)
{
    using std::filesystem::perms;
    TempFolder folder;
    folder.Write("Maps/locked.lev", "l");
    folder.Write("Maps/gone.lev", "g");
    folder.Write("Maps/fine.lev", "f");
    std::filesystem::create_directories(folder.Disk("Maps/folder.lev"));
    QdfWriter writer;
    ASSERT_TRUE(writer.AddFile(u"Packed\\bad.lev", std::vector<uint8_t>(64, 'x'), true));
    std::vector<uint8_t> archive = writer.Build();
    archive.back() ^= 0xFF;  // the last bytes are the zlib stream's check
    archive[archive.size() - 10] ^= 0xFF;
    folder.Write("base.qdf", std::string(archive.begin(), archive.end()));
    const perms open = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;
    for (const char* path : {"", "Maps", "Maps/folder.lev"})
        std::filesystem::permissions(folder.Disk(path), open);
    for (const char* path : {"Maps/gone.lev", "Maps/fine.lev", "base.qdf"})
        std::filesystem::permissions(folder.Disk(path), perms::owner_read | perms::group_read | perms::others_read);
    std::filesystem::permissions(folder.Disk("Maps/locked.lev"), perms::none);

    VirtualFileSystem fs;
    ASSERT_EQ(fs.Init(folder.Program().c_str()), 0);
    std::filesystem::remove(folder.Disk("Maps/gone.lev"));
    auto reasonOf = [&](const char16_t* path) {
        Reason why(Reason::TooDeep);  // anything the read must replace
        std::unique_ptr<StreamReader> reader(fs.GetRoot()->OpenRead(WideString(path), &why));
        return reader ? Reason() : why;
    };
    const struct {
        const char16_t* path;
        Reason why;
    } cases[] = {
        {u"Maps\\fine.lev", Reason()},
        {u"Maps\\none.lev", Reason::NotThere},
        {u"Nowhere\\none.lev", Reason::NotThere},
        {u"Maps\\folder.lev", Reason(Reason::System, EISDIR)},
        {u"Maps\\gone.lev", Reason::NotThere},
        {u"Packed\\bad.lev", Reason::DamagedInArchive},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReasonText(reasonOf(c.path)), std::string(ReasonText(c.why))) << WideString(c.path).ToUtf8();

    // Mode 000 as another user sees it, and the same refusal through the seam where root reads it.
    EXPECT_EQ(AsUnprivileged([&] { return reasonOf(u"Maps\\locked.lev") == Reason(Reason::System, EACCES) ? 0 : 1; }), 0);
    InjectFileFault(FileCall::ReadOpen, 1, EACCES);
    EXPECT_EQ(ReasonText(reasonOf(u"Maps\\fine.lev")), std::string("Permission denied"));
    ResetFileFaults();
    EXPECT_EQ(ReasonText(reasonOf(u"Maps\\fine.lev")), std::string("none"));

    // An archive gone since it was mounted: to the reader its entries are not there, as a disk
    // file gone since the scan.
    std::filesystem::remove(folder.Disk("base.qdf"));
    EXPECT_EQ(reasonOf(u"Packed\\bad.lev"), Reason(Reason::NotThere));
    // One gone between the scan and its mount is told so, in the same words.
    folder.Write("base.qdf", std::string(archive.begin(), archive.end()));
    VirtualFileSystem again;
    std::string said;
    {
        StderrCapture err;
        InjectFileFault(FileCall::ReadOpen, 1, ENOENT);
        ASSERT_EQ(again.Init(folder.Program().c_str()), 0);
        ResetFileFaults();
        said = err.Text();
    }
    EXPECT_EQ(said, Says("archive base.qdf cannot be read: the file is not there\n"));
}
