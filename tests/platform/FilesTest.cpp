#include "platform/Files.h"
#include "platform/StaleReplacements.h"
#include "platform/FileFaults.h"
#include "platform/Reason.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/SystemCallLog.h"
#include "tests/support/Unprivileged.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Slurp(PlatformFile& file)
{
    std::string out;
    char buffer[64];
    for (int64_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    return out;
}

} // namespace

TEST(PathCheck, RefusesEveryUnsafeComponent)
{
    struct Case {
        std::u16string path;
        bool safe;
    } cases[] = {
        {u"LastReplay.rep", true},
        {u"Replays\\My run.rep", true},
        {u"Maps\\Pack1\\level1.lev", true},
        {u"...", true},
        {u"..a", true},
        {u"", false},
        {u"..", false},
        {u".", false},
        {u"..\\x", false},
        {u"Replays\\..\\..\\x", false},
        {u"a\\.\\b", false},
        {u"a/b", false},
        {u"/etc/passwd", false},
        {u"\\abs", false},
        {u"trailing\\", false},
        {u"double\\\\slash", false},
        {u"bell\x07", false},
        {u"tab\tname", false},
        {u"del\x7f", false},
        {std::u16string(u"nul\0x", 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << std::string(c.path.begin(), c.path.end());
    EXPECT_FALSE(IsSafePathComponent(u"a\\b"));
    EXPECT_TRUE(IsSafePathComponent(u"\u65e5\u672c.rep"));
}

TEST(DiskPath, TurnsBackslashesIntoSlashesAtTheBoundaryOnly)
{
    std::string disk;
    ASSERT_TRUE(ToDiskPath(u"\\tmp\\a b\\\u00e9.txt", disk));
    EXPECT_EQ(disk, "/tmp/a b/\xc3\xa9.txt");
    EXPECT_FALSE(ToDiskPath(std::u16string(u"a\0b", 3), disk));
    EXPECT_FALSE(ToDiskPath(u"\xd800", disk));
    std::u16string program;
    ASSERT_TRUE(FromDiskPath("/tmp/x/y", program));
    EXPECT_EQ(program, u"\\tmp\\x\\y");
    EXPECT_FALSE(FromDiskPath("/tmp/a\\b", program));
    EXPECT_FALSE(FromDiskPath("/tmp/\xff", program));
}

TEST(PlatformFile, WrittenFileAppearsWholeOnlyOnClose)
{
    TempFolder folder;
    folder.Write("f.dat", "old contents");
    auto file = PlatformFile::Create(folder.ProgramPath("f.dat"), false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Write("new", 3), 3);
    EXPECT_EQ(file->Size(), 3);
    EXPECT_EQ(folder.Read("f.dat"), "old contents"); // untouched until the close
    EXPECT_EQ(folder.Names().size(), 2u);            // the target and the temporary beside it
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(folder.Read("f.dat"), "new");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"f.dat"});
}

TEST(PlatformFile, FileDroppedBeforeCloseLeavesTheOldOne)
{
    TempFolder folder;
    folder.Write("f.dat", "old");
    {
        auto file = PlatformFile::Create(folder.ProgramPath("f.dat"), false);
        ASSERT_TRUE(file);
        file->Write("half", 4);
    }
    EXPECT_EQ(folder.Read("f.dat"), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"f.dat"});
}

TEST(PlatformFile, ReadWriteFileSeeksAndReadsBack)
{
    TempFolder folder;
    auto file = PlatformFile::Create(folder.ProgramPath("rw.dat"), true);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Write("abcdef", 6), 6);
    EXPECT_EQ(file->Seek(2, FILE_ORIGIN_BEGIN), 2);
    char two[2];
    EXPECT_EQ(file->Read(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "cd");
    EXPECT_EQ(file->Write("XY", 2), 2); // switching from reading to writing
    EXPECT_EQ(file->Seek(-1, FILE_ORIGIN_END), 5);
    EXPECT_EQ(file->Tell(), 5);
    EXPECT_EQ(file->Seek(-10, FILE_ORIGIN_CURRENT), -1);
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(folder.Read("rw.dat"), "abcdXY");
}

TEST(PlatformFile, RefusesWhatIsNotARegularFile)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Disk("sub"));
    EXPECT_FALSE(PlatformFile::Create(folder.ProgramPath("sub"), false));
    EXPECT_FALSE(PlatformFile::OpenRead(folder.ProgramPath("sub")));
    EXPECT_FALSE(PlatformFile::OpenRead(folder.ProgramPath("missing")));
    EXPECT_FALSE(PlatformFile::Create(folder.ProgramPath("missing\\x"), false));
    folder.Write("r.txt", "read me");
    auto reader = PlatformFile::OpenRead(folder.ProgramPath("r.txt"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Write("x", 1), -1);
    EXPECT_EQ(Slurp(*reader), "read me");
    EXPECT_TRUE(reader->Close());
    EXPECT_FALSE(reader->Close());
}

TEST(PlatformFile, CloseRetriesARenameThatFailed)
{
    TempFolder folder;
    auto file = PlatformFile::Create(folder.ProgramPath("late.dat"), false);
    ASSERT_TRUE(file);
    file->Write("late", 4);
    std::filesystem::create_directory(folder.Disk("late.dat")); // something else took the name
    EXPECT_FALSE(file->Close());
    std::filesystem::remove(folder.Disk("late.dat"));
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(folder.Read("late.dat"), "late");
}

// However the refusal of a write shows (at once, at a flush, at a seek, or only when closing),
// the file is never renamed over its target, not even by a second close: the old file stays
// whole and no temporary is left behind.
TEST(PlatformFile, AFileWithAFailedWriteIsNeverRenamedHoweverOftenClosed)
{
    const std::string big(10000, 'n');
    struct Case {
        const char* name;
        std::function<void(PlatformFile&)> write;
    } cases[] = {
        {"a write past the limit", [&](PlatformFile& f) { EXPECT_EQ(f.Write(big.data(), big.size()), -1); }},
        {"refused only at the close", [](PlatformFile& f) { EXPECT_EQ(f.Write("0123456789012345678901234", 25), 25); }},
        {"refused at a flush, then more written",
         [](PlatformFile& f) {
             f.Write("0123456789012345678901234", 25);
             EXPECT_FALSE(f.Flush());
             // The stream dropped what it held: this flush may well pass.
             f.Write("x", 1);
             f.Flush();
         }},
        {"refused at a seek",
         [](PlatformFile& f) {
             f.Write("0123456789012345678901234", 25);
             EXPECT_EQ(f.Seek(0, FILE_ORIGIN_BEGIN), -1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Write("t.dat", "old");
        auto file = PlatformFile::Create(folder.ProgramPath("t.dat"), true);
        ASSERT_TRUE(file);
        {
            FileSizeLimit limit(16);
            c.write(*file);
            errno = 0;
            EXPECT_FALSE(file->Close());
            EXPECT_EQ(errno, EFBIG);
        }
        EXPECT_FALSE(file->Close());
        EXPECT_EQ(file->Error(), EFBIG);
        file.reset();
        EXPECT_EQ(folder.Read("t.dat"), "old");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"t.dat"});
    }
}

// A folder that refuses new files: the reason given is the open's, not that of cleaning up
// after it. /sys refuses files to root as well; a link puts it where the folder should be.
TEST(PlatformFile, ACreateThatTheFolderRefusesGivesTheOpensReason)
{
    TempFolder folder;
    std::error_code failed;
    std::filesystem::create_directory_symlink("/sys/kernel", folder.Disk("refusing"), failed);
    const std::string probe = folder.Disk("refusing/probe.tmp").string();
    const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int expected = errno;
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
    }
    if (failed || fd >= 0 || expected == ENOENT)
        GTEST_SKIP() << "no folder here refuses new files";
    errno = 0;
    EXPECT_FALSE(PlatformFile::Create(folder.ProgramPath("refusing/t.dat"), false));
    EXPECT_EQ(errno, expected) << strerror(errno);
}

// What is no regular file is refused for reading and for replacing with the reason of what it is.
TEST(PlatformFile, WhatIsNoRegularFileIsRefusedWithItsOwnReason)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Disk("folder"));
    std::filesystem::create_symlink("/dev/null", folder.Disk("device"));
    std::filesystem::create_directory_symlink(folder.Disk("folder"), folder.Disk("folder link"));
    ASSERT_EQ(mkfifo(folder.Disk("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool read; // a fifo would block a read until a writer came
        int error;
    } cases[] = {
        {"device", true, ERROR_NOT_REGULAR_FILE},
        {"fifo", false, ERROR_NOT_REGULAR_FILE},
        {"folder", true, EISDIR},
        {"folder link", true, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        if (c.read) {
            EXPECT_FALSE(PlatformFile::OpenRead(folder.ProgramPath(c.name)));
            EXPECT_EQ(errno, c.error);
        }
        errno = 0;
        EXPECT_FALSE(PlatformFile::Create(folder.ProgramPath(c.name), false));
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_STREQ(ReasonText(Reason::OfError(ERROR_NOT_REGULAR_FILE)), "Not a regular file");
    EXPECT_STREQ(ReasonText(Reason::OfError(EISDIR)), strerror(EISDIR));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"device", "fifo", "folder", "folder link"}));
}

TEST(Folders, ListingIsSortedByUtf16UnitsAndHoldsOnlyFilesAndFolders)
{
    TempFolder folder;
    // U+E000, U+FF71 and U+FFFD sort after the surrogates of U+1F600 in UTF-16, before them in
    // UTF-8.
    for (const char* name : {"b", "B", "a", "\xef\xbf\xbd", "\xef\xbd\xb1", "\xf0\x9f\x98\x80", "\xee\x80\x80", "\xc3\xa9", "Z"})
        folder.Write(name, "x");
    std::filesystem::create_directory(folder.Disk("dir"));
    folder.Write("bad\xff", "x");   // not UTF-8
    folder.Write("back\\slash", "x"); // a name the program could not address
    folder.Write(".~123-4.tmp", "x"); // a replacement a crash left behind
    folder.Write(".~123-4.tmp", "x");  // a replacement left behind by a crash
    std::filesystem::create_symlink(folder.Disk("nowhere"), folder.Disk("dangling"));
    std::filesystem::create_symlink(folder.Disk("a"), folder.Disk("link"));
    ASSERT_EQ(mkfifo(folder.Disk("fifo").c_str(), 0600), 0);

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(folder.Program(), entries));
    std::vector<std::u16string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    std::vector<std::u16string> expected = {u"B", u"Z", u"a", u"b", u"dir", u"link", u"\u00e9", u"\U0001F600", u"\ue000", u"\uff71", u"\ufffd"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(entries[4].info.kind, FileKind::Folder);
    EXPECT_EQ(entries[5].info.kind, FileKind::File);
    EXPECT_FALSE(ListFolder(folder.ProgramPath("missing"), entries));
}

TEST(Folders, MakeRemoveAndTimes)
{
    TempFolder folder;
    EXPECT_TRUE(MakeFolder(folder.ProgramPath("new")));
    EXPECT_FALSE(MakeFolder(folder.ProgramPath("new")));
    EXPECT_FALSE(RemoveFile(folder.ProgramPath("new"))); // folders are never removed as files
    folder.Write("f", "x");
    const uint64_t t = 1600000000ull * 1000000000ull + 123456789;
    ASSERT_TRUE(SetFileModificationTime(folder.ProgramPath("f"), t));
    EXPECT_EQ(FileModificationTime(folder.ProgramPath("f")), t);
    EXPECT_EQ(FileModificationTime(folder.ProgramPath("missing")), 0u);
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(folder.ProgramPath("f"), info));
    EXPECT_EQ(info.kind, FileKind::File);
    EXPECT_EQ(info.size, 1u);
    EXPECT_TRUE(RemoveFile(folder.ProgramPath("f")));
    EXPECT_FALSE(RemoveFile(folder.ProgramPath("f")));
    EXPECT_TRUE(std::filesystem::exists(folder.Disk("new")));
}

TEST(Folders, RunningProgramPathNamesThisTest)
{
    std::u16string path = RunningProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), u'\\');
    EXPECT_EQ(path.substr(path.rfind(u'\\') + 1), u"test_platform");
}

// The id of a process that ran and has ended (its parent reaped it).
static pid_t EndedProcess()
{
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

namespace {

struct StaleCase {
    std::string name;
    bool kept;
};

// Names in a folder that the sweep of stale replacements meets, and whether it keeps them; dead
// is the id of an ended process.
std::vector<StaleCase> StaleCases(const std::string& dead)
{
    const std::string live = std::to_string(getpid()), parent = std::to_string(getppid());
    return {
        {".~" + dead + "-0.tmp", false},
        {".~" + dead + "-17.tmp", false},
        {".~" + live + "-0.tmp", true},     // this process is writing it
        {".~" + parent + "-3.tmp", true},   // another running process
        {"Users.dat", true},
        {"." + dead + "-0.tmp", true},      // not one of our names
        {".~" + dead + "-0.tmpx", true},
        {".~" + dead + ".tmp", true},
        {".~" + dead + "-.tmp", true},
        {".~-0.tmp", true},
        {".~0" + dead + "-0.tmp", true},
        {".~" + dead + "-0x1.tmp", true},
        {"x.~" + dead + "-0.tmp", true},
        {".~99999999999-0.tmp", true},
    };
}

} // namespace

TEST(Folders, StaleReplacementsOfEndedProcessesAreRemovedAndNothingElse)
{
    TempFolder folder;
    const std::string dead = std::to_string(EndedProcess());
    const std::vector<StaleCase> cases = StaleCases(dead);
    for (const StaleCase& c : cases)
        folder.Write(c.name, "x");
    // A folder and a link with a dead process's name are not files we wrote.
    std::filesystem::create_directory(folder.Disk(".~" + dead + "-5.tmp"));
    std::filesystem::create_symlink(folder.Disk("Users.dat"), folder.Disk(".~" + dead + "-6.tmp"));
    // Only the folder given is cleaned, not the ones below it.
    std::filesystem::create_directory(folder.Disk("Replays"));
    folder.Write("Replays/.~" + dead + "-1.tmp", "x");

    EXPECT_EQ(RemoveStaleReplacements(folder.Program()), 2);
    for (const StaleCase& c : cases)
        EXPECT_EQ(std::filesystem::exists(folder.Disk(c.name)), c.kept) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder.Disk(".~" + dead + "-5.tmp")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Disk(".~" + dead + "-6.tmp")));
    EXPECT_TRUE(std::filesystem::exists(folder.Disk("Replays/.~" + dead + "-1.tmp")));
    EXPECT_EQ(RemoveStaleReplacements(folder.ProgramPath("Replays")), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.Disk("Replays/.~" + dead + "-1.tmp")));
    EXPECT_EQ(RemoveStaleReplacements(folder.ProgramPath("missing")), 0);
}

// A file replaced through a symbolic link makes its temporaries in the folder of the link's
// target: that folder is swept as the program folder is, and only when the file is a link.
TEST(Folders, StaleReplacementsAreRemovedWhereTheLinksOfAFileLead)
{
    TempFolder folder;
    const std::string dead = std::to_string(EndedProcess());
    const std::vector<StaleCase> cases = StaleCases(dead);
    struct Link {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, its content
        const char* swept; // the folder whose temporaries go; null: none
    } links[] = {
        {"an absolute link", {{"game/Users.dat", folder.Disk("far/Users.dat").string()}}, "far"},
        {"a relative link", {{"game/Users.dat", "../far/Users.dat"}}, "far"},
        {"a link to no file yet", {{"game/Users.dat", "../far/none.dat"}}, "far"},
        {"a chain of two links",
         {{"game/Users.dat", "../near/Users.dat"}, {"near/Users.dat", "../far/Users.dat"}}, "far"},
        {"a link into the same folder", {{"game/Users.dat", "Users.real"}}, "game"},
        {"no link", {}, nullptr},
    };
    for (const Link& l : links) {
        SCOPED_TRACE(l.name);
        std::filesystem::remove_all(folder.disk);
        for (const char* sub : {"game", "near", "far"}) {
            std::filesystem::create_directories(folder.Disk(sub));
            for (const StaleCase& c : cases)
                folder.Write(std::string(sub) + "/" + c.name, "x");
        }
        folder.Write("far/Users.dat", "far");
        folder.Write("game/Users.real", "real");
        if (l.links.empty())
            folder.Write("game/Users.dat", "here");
        for (const auto& [link, target] : l.links) {
            std::filesystem::remove(folder.Disk(link));
            std::filesystem::create_symlink(target, folder.Disk(link));
        }
        EXPECT_EQ(RemoveStaleReplacementsAtLinkTarget(folder.ProgramPath("game/Users.dat")), l.swept ? 2 : 0);
        for (const char* sub : {"game", "near", "far"})
            for (const StaleCase& c : cases)
                EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(folder.Disk(std::string(sub) + "/" + c.name))),
                          c.kept || !l.swept || std::string(sub) != l.swept)
                    << sub << "/" << c.name;
        EXPECT_EQ(folder.Read("far/Users.dat"), "far");
        EXPECT_EQ(folder.Read("game/Users.real"), "real");
    }
    EXPECT_EQ(RemoveStaleReplacementsAtLinkTarget(folder.ProgramPath("game/missing.dat")), 0);
}

// A stale temporary that another user's process left is that user's to remove: the sweep of the
// program folder and that of a link's target folder both keep it, and remove this user's own.
TEST(Folders, StaleReplacementsOfAnotherUserAreKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempFolder folder;
    const std::string dead = std::to_string(EndedProcess());
    const std::string ours = ".~" + dead + "-1.tmp", theirs = ".~" + dead + "-2.tmp";
    struct Sweep {
        const char* name;
        const char* where; // the folder swept
        std::function<int()> sweep;
    } sweeps[] = {
        {"the program folder", "game", [&] { return RemoveStaleReplacements(folder.ProgramPath("game")); }},
        {"a link's target folder", "far",
         [&] { return RemoveStaleReplacementsAtLinkTarget(folder.ProgramPath("game/Records.dat")); }},
    };
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.name);
        std::filesystem::remove_all(folder.disk);
        std::filesystem::create_directories(folder.Disk("game"));
        std::filesystem::create_directories(folder.Disk("far"));
        std::filesystem::create_symlink("../far/Records.dat", folder.Disk("game/Records.dat"));
        const std::string where = std::string(s.where) + "/";
        folder.Write(where + ours, "x");
        folder.Write(where + theirs, "x");
        ASSERT_EQ(chown(folder.Disk(where + theirs).c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0);
        EXPECT_EQ(s.sweep(), 1);
        EXPECT_FALSE(std::filesystem::exists(folder.Disk(where + ours)));
        EXPECT_TRUE(std::filesystem::exists(folder.Disk(where + theirs)));
    }
}

namespace {

// Replaces the file at path with bytes through PlatformFile: true when the close succeeded.
bool Replace(const std::u16string& path, std::string_view bytes)
{
    auto file = PlatformFile::Create(path, false);
    return file && file->Write(bytes.data(), bytes.size()) == int64_t(bytes.size()) && file->Close();
}

mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Names in a folder that are replacement temporaries.
std::vector<std::string> Temporaries(const TempFolder& folder, std::string_view relative = "")
{
    std::vector<std::string> found;
    for (const std::string& name : folder.Names(relative))
        if (name.rfind(".~", 0) == 0)
            found.push_back(name);
    return found;
}

// Sets the umask while it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : saved(umask(mask)) {}
    ~Umask() { umask(saved); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved;
};

} // namespace

// A replaced file keeps its permission bits whatever the umask; a new one gets the default
// bits less the umask.
TEST(PlatformFile, AReplacementKeepsTheOldBitsAndANewFileGetsTheDefault)
{
    struct Case {
        const char* name;
        mode_t old; // 0: no old file
        mode_t mask;
        mode_t expected;
    } cases[] = {
        {"a private file stays private", 0600, 022, 0600},
        {"a private file under a private umask", 0600, 077, 0600},
        {"group-readable", 0640, 077, 0640},
        {"wider than the umask allows", 0666, 077, 0666},
        {"read-only for everyone", 0444, 022, 0444},
        {"set-group-id and executable", 02750, 022, 02750},
        {"a new file under umask 022", 0, 022, 0644},
        {"a new file under umask 077", 0, 077, 0600},
        {"a new file under umask 002", 0, 002, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.old != 0) {
            folder.Write("Users.dat", "old");
            ASSERT_EQ(chmod(folder.Disk("Users.dat").c_str(), c.old), 0);
            ASSERT_EQ(ModeOf(folder.Disk("Users.dat")), c.old); // the set-group-id bit may be refused
        }
        {
            Umask mask(c.mask);
            ASSERT_TRUE(Replace(folder.ProgramPath("Users.dat"), "new"));
        }
        EXPECT_EQ(folder.Read("Users.dat"), "new");
        EXPECT_EQ(ModeOf(folder.Disk("Users.dat")), c.expected) << std::oct << ModeOf(folder.Disk("Users.dat"));
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Users.dat"});
    }
}

// A write by a process that may not keep them clears the set-id bits; a replaced set-id file
// gets them back after its last byte is written. Seen twice: in the bits the code asks of the
// kernel once the temporary holds every byte (whoever runs the tests), and on the disk after a
// replacement by an unprivileged user (root keeps the bits when it writes).
TEST(PlatformFile, ASetIdReplacementGetsItsBitsBackAfterItsLastWrite)
{
    const std::string bytes = "the new bytes of a set-id file";
    const mode_t modes[] = {02750, 04755, 06711, 02070};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        TempFolder folder;
        std::filesystem::permissions(folder.Disk(""), std::filesystem::perms::all);
        const std::string disk = SystemCallLog::Canonical(folder.Disk("set-id.dat").string());
        // 0, or 1 when the bits on the disk are not the old ones after a replacement, 2 when the
        // replacement failed, 4 when the old file could not be given the bits.
        auto replaced = [&] {
            return (chmod(disk.c_str(), mode) != 0 || ModeOf(disk) != mode ? 4 : 0)
                | (Replace(folder.ProgramPath("set-id.dat"), bytes) ? 0 : 2) | (ModeOf(disk) == mode ? 0 : 1);
        };

        folder.Write("set-id.dat", "old");
        std::vector<SystemCall> calls;
        {
            SystemCallLog log;
            ASSERT_EQ(replaced(), 0);
            calls = log.Calls();
        }
        auto rename = std::find_if(calls.begin(), calls.end(), [&](const SystemCall& call) {
            return call.kind == SystemCall::Kind::Rename && call.to == disk;
        });
        ASSERT_NE(rename, calls.end());
        auto last = std::find_if(std::make_reverse_iterator(rename), calls.rend(), [&](const SystemCall& call) {
            return call.kind == SystemCall::Kind::ModeChange && call.path == rename->path;
        });
        ASSERT_NE(last, calls.rend()) << "the temporary never got its bits";
        EXPECT_EQ(last->mode, mode) << std::oct << last->mode;
        EXPECT_EQ(last->size, int64_t(bytes.size())) << "the bits were set before the last write";

        std::filesystem::remove(disk);
        folder.Write("set-id.dat", "old");
        if (geteuid() == 0) {
            ASSERT_EQ(chown(disk.c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0); // the user's own file
        }
        EXPECT_EQ(AsUnprivileged(replaced), 0);
    }
}

// The owner and group of a replaced file stay: any owner when the process may give files away
// (root), else its own with the file's group.
TEST(PlatformFile, AReplacementKeepsTheOwnerAndGroupItMaySet)
{
    TempFolder folder;
    folder.Write("f.dat", "old");
    const bool mayGiveAway = geteuid() == 0;
    if (mayGiveAway) {
        ASSERT_EQ(chown(folder.Disk("f.dat").c_str(), 12345, 23456), 0);
    }
    struct stat before{};
    ASSERT_EQ(stat(folder.Disk("f.dat").c_str(), &before), 0);
    ASSERT_TRUE(Replace(folder.ProgramPath("f.dat"), "new"));
    struct stat after{};
    ASSERT_EQ(stat(folder.Disk("f.dat").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file took the old one's place
    if (mayGiveAway) {
        EXPECT_EQ(after.st_uid, 12345u);
    }
}

// A path that is a symbolic link (or a chain of them, absolute or relative) is replaced at the
// file the links lead to, in that file's folder; the links stay links.
TEST(PlatformFile, AReplacementThroughLinksReplacesTheTargetAndKeepsTheLinks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it holds (created in order)
        const char* target; // where the bytes must end up, below the folder
    } cases[] = {
        {"an absolute link to another folder", {{"game/Users.dat", "@elsewhere/Users.dat"}}, "elsewhere/Users.dat"},
        {"a relative link", {{"game/Users.dat", "../elsewhere/Users.dat"}}, "elsewhere/Users.dat"},
        {"a chain of two links",
         {{"synced/Users.dat", "../elsewhere/Users.dat"}, {"game/Users.dat", "@synced/Users.dat"}},
         "elsewhere/Users.dat"},
        {"a link to a file not there yet", {{"game/Users.dat", "../elsewhere/fresh.dat"}}, "elsewhere/fresh.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Write("elsewhere/Users.dat", "old");
        ASSERT_EQ(chmod(folder.Disk("elsewhere/Users.dat").c_str(), 0600), 0);
        std::filesystem::create_directories(folder.Disk("game"));
        std::filesystem::create_directories(folder.Disk("synced"));
        for (const auto& [link, to] : c.links) {
            const std::string held = to[0] == '@' ? folder.Disk(to.substr(1)).string() : to;
            std::filesystem::create_symlink(held, folder.Disk(link));
        }
        ASSERT_TRUE(Replace(folder.ProgramPath("game/Users.dat"), "new"));
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(folder.Disk(link))) << link;
        }
        EXPECT_EQ(folder.Read(c.target), "new");
        EXPECT_EQ(folder.Read("game/Users.dat"), "new");
        if (std::string(c.target) == "elsewhere/Users.dat") {
            EXPECT_EQ(ModeOf(folder.Disk(c.target)), 0600u);
        }
        for (const char* sub : {"game", "synced", "elsewhere"})
            EXPECT_EQ(Temporaries(folder, sub), std::vector<std::string>{}) << sub;
    }
    // A loop of links is no file: nothing is made.
    TempFolder folder;
    std::filesystem::create_symlink("b", folder.Disk("a"));
    std::filesystem::create_symlink("a", folder.Disk("b"));
    errno = 0;
    EXPECT_FALSE(PlatformFile::Create(folder.ProgramPath("a"), false));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a", "b"}));
}

// Every call of a replacement the system refuses: the close (or the create) fails with that
// call's reason, and the target is the old file or, once renamed, the new one; a refused owner
// change alone fails nothing. No temporary is left behind.
TEST(PlatformFile, EveryRefusedCallOfAReplacementFailsItWithItsReason)
{
    struct Case {
        FileCall call;
        bool published;   // the new file is in place all the same
        bool failsCreate; // the refusal shows at Create
    } cases[] = {
        {FileCall::Create, false, true},      {FileCall::Chown, true, false},
        {FileCall::Chmod, false, true},       {FileCall::Write, false, false},
        {FileCall::Flush, false, false},      {FileCall::Sync, false, false},
        {FileCall::Close, false, false},      {FileCall::Rename, false, false},
        {FileCall::FolderOpen, true, false}, {FileCall::FolderSync, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FileCallName(c.call));
        TempFolder folder;
        folder.Write("t.dat", "old");
        ResetFileFaults();
        InjectFileFault(c.call, 1, ENOSPC);
        errno = 0;
        auto file = PlatformFile::Create(folder.ProgramPath("t.dat"), false);
        EXPECT_EQ(file == nullptr, c.failsCreate);
        if (!file) {
            EXPECT_EQ(errno, ENOSPC);
        } else {
            file->Write("new", 3);
            errno = 0;
            const bool closed = file->Close();
            const int reason = errno;
            EXPECT_EQ(closed, c.call == FileCall::Chown);
            EXPECT_EQ(file->Published(), c.published);
            if (!closed) {
                EXPECT_EQ(reason, ENOSPC);
                EXPECT_EQ(file->Error(), ENOSPC);
                // Only a refused rename may be tried again; every other failure is final.
                EXPECT_EQ(file->Close(), c.call == FileCall::Rename);
            }
        }
        EXPECT_EQ(InjectedFileFailures(), 1u);
        ResetFileFaults();
        file.reset();
        EXPECT_EQ(folder.Read("t.dat"), c.published || c.call == FileCall::Rename ? "new" : "old");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"t.dat"});
    }
}

// A replacement's temporary is private from the moment it is made until it gets the old file's
// bits, whatever the umask: no one else can open it in between and read what is written later.
TEST(PlatformFile, AReplacementsTemporaryIsPrivateUntilItGetsTheOldBits)
{
    for (const mode_t mask : {mode_t(0), mode_t(022)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        TempFolder folder;
        folder.Write("Users.dat", "old");
        ASSERT_EQ(chmod(folder.Disk("Users.dat").c_str(), 0600), 0);
        std::vector<SystemCall> calls;
        {
            Umask umasked(mask);
            SystemCallLog log;
            ASSERT_TRUE(Replace(folder.ProgramPath("Users.dat"), "new"));
            calls = log.Calls();
        }
        const auto first = std::find_if(calls.begin(), calls.end(), [](const SystemCall& call) {
            return call.kind == SystemCall::Kind::ModeChange && call.path.find("/.~") != std::string::npos;
        });
        ASSERT_NE(first, calls.end()) << "the temporary was never given its bits";
        EXPECT_EQ(first->before, 0600u) << std::oct << first->before;
        EXPECT_EQ(first->mode, 0600u);
        EXPECT_EQ(ModeOf(folder.Disk("Users.dat")), 0600u);
    }
}

// A temporary's name that is taken already (one a killed process of the same id left) is never
// written over: the replacement takes the next free name, so no old tail ends up in the file,
// and the file that held the name keeps its bytes.
TEST(PlatformFile, ATakenTemporaryNameIsPassedOverAndKeptWhole)
{
    TempFolder folder;
    folder.Write("Users.dat", "old");
    // The name of the temporary the next replacement would take, learnt from this one's rename.
    std::string used;
    {
        SystemCallLog log;
        ASSERT_TRUE(Replace(folder.ProgramPath("Users.dat"), "first"));
        for (const SystemCall& call : log.Calls())
            if (call.kind == SystemCall::Kind::Rename)
                used = call.path.substr(call.path.rfind('/') + 1);
    }
    const std::string prefix = ".~" + std::to_string(getpid()) + "-";
    ASSERT_EQ(used.rfind(prefix, 0), 0u) << used;
    const unsigned serial = unsigned(std::stoul(used.substr(prefix.size())));
    const std::string tail = "a stale temporary, much longer than the new bytes";
    std::vector<std::string> taken;
    for (unsigned next = serial + 1; next <= serial + 3; next++) {
        taken.push_back(prefix + std::to_string(next) + ".tmp");
        folder.Write(taken.back(), tail);
    }
    ASSERT_TRUE(Replace(folder.ProgramPath("Users.dat"), "new"));
    EXPECT_EQ(folder.Read("Users.dat"), "new");
    for (const std::string& name : taken)
        EXPECT_EQ(folder.Read(name), tail) << name;
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(Temporaries(folder), taken);
}

// A temporary given up (a refused bit change at the create, a refused write, a file dropped
// before its close) whose removal the system refuses stays behind, for the start-up sweep of the
// next run, and the save is told the first refusal's reason; the target keeps its old bytes.
TEST(PlatformFile, AGivenUpTemporaryWhoseRemovalIsRefusedIsLeftForTheSweep)
{
    struct Case {
        const char* name;
        FileCall refused; // the call that gives the temporary up; none for a file dropped
        bool dropped;     // the file is destroyed without a close
    } cases[] = {
        {"a refused bit change at the create", FileCall::Chmod, false},
        {"a refused write", FileCall::Write, false},
        {"a file dropped before its close", FileCall::Count, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Write("t.dat", "old");
        ResetFileFaults();
        if (c.refused != FileCall::Count)
            InjectFileFault(c.refused, 1, ENOSPC);
        InjectFileFault(FileCall::Unlink, 1, EBUSY);
        errno = 0;
        auto file = PlatformFile::Create(folder.ProgramPath("t.dat"), false);
        if (c.refused == FileCall::Chmod) {
            EXPECT_FALSE(file);
            EXPECT_EQ(errno, ENOSPC);
        } else {
            ASSERT_TRUE(file);
            const bool wrote = file->Write("new", 3) == 3;
            EXPECT_EQ(wrote, c.refused != FileCall::Write);
            if (!c.dropped) {
                EXPECT_FALSE(file->Close());
                EXPECT_EQ(errno, ENOSPC);
            }
            file.reset();
        }
        EXPECT_EQ(FileCallCount(FileCall::Unlink), 1u);
        EXPECT_EQ(InjectedFileFailures(), c.refused != FileCall::Count ? 2u : 1u);
        ResetFileFaults();
        EXPECT_EQ(folder.Read("t.dat"), "old");
        const std::vector<std::string> left = Temporaries(folder);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(IsReplacementTemporary(left[0])) << left[0];
        EXPECT_EQ(left[0].rfind(".~" + std::to_string(getpid()) + "-", 0), 0u) << left[0];
    }
}
