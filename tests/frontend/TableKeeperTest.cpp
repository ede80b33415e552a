// The profiles' file kept in step with the list: written at each change, a stream of changes at
// most once a second, and a write that the system refuses reported, the old file kept whole and
// written at the next change or at shut-down once the obstacle is gone.
#include "frontend/TableKeeper.h"

#include "foundation/MemoryStream.h"
#include "foundation/StreamWriter.h"
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/BestTimes.h"
#include "game/SaveNotices.h"
#include "game/UserList.h"
#include "platform/FileFaults.h"
#include "platform/Files.h"
#include "tests/game/RecordTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What a list holds, as the keeper compares it (the passwords in the clear).
std::vector<uint8_t> ContentOf(const UserList& list)
{
    MemoryStream buffer;
    buffer.AllocateGrowable();
    StreamWriter writer(&buffer, true);
    EXPECT_TRUE(list.WriteContent(writer));
    return std::vector<uint8_t>(buffer.GetBuffer(), buffer.GetBuffer() + buffer.Tell());
}

// XDG_DATA_HOME in a folder of the test's own while it lives, for the sealed password's key.
class KeyFolder {
public:
    KeyFolder()
    {
        const char* old = getenv("XDG_DATA_HOME");
        hadOld = old != nullptr;
        if (old)
            previous = old;
        setenv("XDG_DATA_HOME", folder.disk.c_str(), 1);
    }
    ~KeyFolder()
    {
        if (hadOld)
            setenv("XDG_DATA_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    TempFolder folder;
    std::string previous;
    bool hadOld = false;
};

// A table of bytes that counts how often it is written out for comparison, and its changes.
class CountingTable final : public RecordFile {
public:
    CountingTable() : RecordFile(u"Counted.dat") {}
    void Init() override { Load(); }
    bool Shutdown() override { return Save(); }
    void Clear() override
    {
        bytes.clear();
        revision++;
    }
    bool WriteContent(StreamWriter& writer) const override
    {
        serialised++;
        return SaveTo(writer);
    }
    uint64_t Revision() const override { return revision; }
    void Append(uint8_t byte)
    {
        bytes.push_back(byte);
        revision++;
    }

    mutable uint32_t serialised = 0;

private:
    RecordRead ReadRecord(StreamReader& reader) override
    {
        uint8_t byte;
        if (!ReadField(reader, byte))
            return RecordRead::Bad;
        bytes.push_back(byte);
        return RecordRead::Kept;
    }
    uint32_t RecordCount() const override { return uint32_t(bytes.size()); }
    bool WriteRecord(StreamWriter& writer, uint32_t at) const override { return WriteField(writer, bytes[at]); }

    std::vector<uint8_t> bytes;
    uint64_t revision = 1;
};

class TableKeeperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppContext::Instance(true);
        *AppContext::Instance()->fileSystem = MountProgramFolder(folder.disk.string()).release();
    }
    void TearDown() override
    {
        ResetFileFaults();
        AppContext::Instance(true);
    }

    std::vector<uint8_t> File() const { return ReadFileBytes(folder.Disk("Users.dat")); }
    // The volume and the practice byte of the first record on disk, read by the layout.
    float VolumeOnDisk() const
    {
        const std::vector<uint8_t> bytes = File();
        if (bytes.size() < 8)
            return -1;
        return std::bit_cast<float>(uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16
                                    | uint32_t(bytes[7]) << 24);
    }
    int PracticeOnDisk() const
    {
        const std::vector<uint8_t> bytes = File();
        return bytes.size() > 12 ? bytes[12] : -1;
    }

    // What a check came to: its result, whether it tried a save, and what it said on stderr.
    struct Checked {
        bool ok;
        bool tried;
        std::string said;
    };
    static Checked CheckAt(TableKeeper& keeper, uint32_t nowMs)
    {
        const uint32_t creates = FileCallCount(FileCall::Create);
        StderrCapture err;
        const bool ok = keeper.Check(nowMs, false);
        return {ok, FileCallCount(FileCall::Create) != creates, err.Text()};
    }

    // A check whose write the system refuses: reported on stderr with the file's name and the
    // reason, and the folder stays as it was (the old file whole, no temporary left behind).
    void ExpectRefused(TableKeeper& keeper, uint32_t nowMs)
    {
        const std::vector<std::string> names = folder.Names();
        const std::vector<uint8_t> old = File();
        FileSizeLimit limit(8);
        StderrCapture failure;
        EXPECT_FALSE(keeper.Check(nowMs, false));
        EXPECT_THAT(failure.Text(), ::testing::HasSubstr("cannot save Users.dat: File too large"));
        EXPECT_EQ(File(), old);
        EXPECT_EQ(folder.Names(), names);
    }

    TempFolder folder;
    UserList users;
};

} // namespace

TEST_F(TableKeeperTest, AChangeIsWrittenAtOnceAStreamAtMostOnceASecond)
{
    TableKeeper keeper(users);
    keeper.Baseline();
    UserProfile* rider = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        uint32_t nowMs;
        bool streaming;
        float volumeOnDisk;  // -1: no file
        int practiceOnDisk;
    };
    const Step steps[] = {
        {"nothing changed: no file", [] {}, 0, false, -1, -1},
        {"a new profile", [&] { rider = users.Add(UserList::NewUser(u"rider")); }, 10, false, 1.0f, 0},
        {"a drag starts", [&] { rider->volume = 0.5f; }, 20, true, 1.0f, 0},
        {"the drag goes on", [&] { rider->volume = 0.25f; }, 1009, true, 1.0f, 0},
        {"a second after the last write", [&] { rider->volume = 0.125f; }, 1010, true, 0.125f, 0},
        {"held back again", [&] { rider->volume = 0.75f; }, 1500, true, 0.125f, 0},
        {"the drag ended", [] {}, 1510, false, 0.75f, 0},
        {"a tap right after", [&] { rider->practiceMode = 1; }, 1520, false, 0.75f, 1},
        {"unchanged while held", [] {}, 5000, true, 0.75f, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_TRUE(keeper.Check(step.nowMs, step.streaming));
        EXPECT_EQ(VolumeOnDisk(), step.volumeOnDisk);
        EXPECT_EQ(PracticeOnDisk(), step.practiceOnDisk);
    }
    // What a save of the list writes, byte for byte.
    const std::vector<uint8_t> kept = File();
    ASSERT_TRUE(users.Save());
    EXPECT_EQ(File(), kept);
}

TEST_F(TableKeeperTest, ARefusedWriteIsReportedKeepsTheOldFileAndIsTriedAgainAtTheNextChange)
{
    UserProfile* rider = users.Add(UserList::NewUser(u"rider"));
    ASSERT_TRUE(users.Save());
    TableKeeper keeper(users);
    keeper.Baseline();

    rider->volume = 0.5f;
    ExpectRefused(keeper, 0);
    {
        // The same content is not tried again at every check.
        StderrCapture quiet;
        EXPECT_TRUE(keeper.Check(10, false));
        EXPECT_EQ(quiet.Text(), "");
    }
    // The obstacle is gone: the next change writes everything.
    rider->practiceMode = 1;
    EXPECT_TRUE(keeper.Check(20, false));
    EXPECT_EQ(VolumeOnDisk(), 0.5f);
    EXPECT_EQ(PracticeOnDisk(), 1);

    // A shut-down save that is refused says so.
    rider->volume = 0.25f;
    {
        FileSizeLimit limit(8);
        EXPECT_FALSE(users.Shutdown());
        EXPECT_EQ(users.SaveError(), Reason(Reason::System, EFBIG));
    }
    UserList reread;
    reread.Load();
    ASSERT_EQ(reread.Count(), 1u);
    EXPECT_EQ(reread.At(0)->volume, 0.5f);
}

TEST_F(TableKeeperTest, TheShutDownSaveWritesWhatARefusedWriteLeftBehind)
{
    UserProfile* rider = users.Add(UserList::NewUser(u"rider"));
    TableKeeper keeper(users);
    keeper.Baseline();
    rider->volume = 0.25f;
    ExpectRefused(keeper, 0);
    EXPECT_TRUE(users.Shutdown());
    EXPECT_EQ(users.SaveError(), Reason());
    EXPECT_EQ(VolumeOnDisk(), 0.25f);
}

// A write the disk refuses (it is full) is tried again every few seconds while nothing changes,
// and at once after a later change; once space returns, the next try puts everything on disk with
// no other change. The player is told once until a save succeeds, or until the change refused is
// undone (the file then holds the table again, and nothing is tried); stderr tells each change
// refused, never a try again. Changes that bring back what the refused write held wait for the
// next try.
TEST_F(TableKeeperTest, ARefusedWriteIsTriedAgainUntilSpaceReturnsAndToldOnce)
{
    UserProfile* rider = users.Add(UserList::NewUser(u"rider"));
    ASSERT_TRUE(users.Save());
    SaveNotices notices;
    TableKeeper keeper(users, &notices);
    keeper.Baseline();
    constexpr uint32_t period = TableKeeper::RETRY_PERIOD_MS;
    auto fillDisk = [] { InjectFileFault(FileCall::Write, 0, ENOSPC); };
    struct Step {
        const char* what;
        std::function<void()> act;  // what changes before the check: the table, or the disk
        uint32_t nowMs;
        bool tried;                 // a save was tried
        bool refused;
        bool said;                  // stderr tells the failure
        bool toldPlayer;            // a notice waits for the player
        int practiceOnDisk;
        float volumeOnDisk;
    };
    const Step steps[] = {
        {"the disk is full: a change refused",
         [&] {
             fillDisk();
             rider->practiceMode = 1;
         },
         1000, true, true, true, true, 0, 1.0f},
        {"too soon to try again", [] {}, 1000 + period - 1, false, false, false, false, 0, 1.0f},
        {"tried again, refused", [] {}, 1000 + period, true, true, false, false, 0, 1.0f},
        {"a later change: tried at once, refused", [&] { rider->volume = 0.5f; }, 1000 + period + 10, true, true,
         true, false, 0, 1.0f},
        {"changes that leave the table as the refused write had it: not tried before its time",
         [&] {
             rider->volume = 0.25f;
             rider->volume = 0.5f;
         },
         1000 + period + 20, false, false, false, false, 0, 1.0f},
        {"too soon after that try", [] {}, 1000 + 2 * period + 9, false, false, false, false, 0, 1.0f},
        {"tried again, refused again", [] {}, 1000 + 2 * period + 10, true, true, false, false, 0, 1.0f},
        {"space returns: too soon still", [] { ResetFileFaults(); }, 1000 + 3 * period + 9, false, false, false,
         false, 0, 1.0f},
        {"tried again: written", [] {}, 1000 + 3 * period + 10, true, false, false, false, 1, 0.5f},
        {"nothing left to try", [] {}, 1000 + 6 * period, false, false, false, false, 1, 0.5f},
        {"the disk full again: a change refused, told after the save",
         [&] {
             fillDisk();
             rider->showSky = 0;
         },
         1000 + 6 * period + 10, true, true, true, true, 1, 0.5f},
        {"the change undone", [&] { rider->showSky = 1; }, 1000 + 6 * period + 20, false, false, false, false, 1,
         0.5f},
        {"nothing to try after the undo", [] {}, 1000 + 9 * period, false, false, false, false, 1, 0.5f},
        {"a change refused after the undo: told again", [&] { rider->showSky = 0; }, 1000 + 9 * period + 10, true,
         true, true, true, 1, 0.5f},
    };
    ResetFileFaults();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const Checked checked = CheckAt(keeper, step.nowMs);
        EXPECT_EQ(checked.ok, !step.refused);
        EXPECT_EQ(checked.tried, step.tried);
        EXPECT_EQ(checked.said.find("cannot save Users.dat: No space left on device") != std::string::npos, step.said)
            << checked.said;
        std::u16string file;
        Reason error;
        EXPECT_EQ(notices.Take(file, error), step.toldPlayer);
        if (step.toldPlayer) {
            EXPECT_EQ(file, u"Users.dat");
            EXPECT_EQ(error, Reason(Reason::System, ENOSPC));
        }
        EXPECT_FALSE(notices.Take(file, error));
        EXPECT_EQ(PracticeOnDisk(), step.practiceOnDisk);
        EXPECT_EQ(VolumeOnDisk(), step.volumeOnDisk);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Users.dat"});
    }
}

// A table that counts its changes is written out for comparison only after one: checks without
// a change (every frame of an idle menu) serialise nothing and write nothing.
TEST_F(TableKeeperTest, ChecksWithoutAChangeSerialiseNothing)
{
    CountingTable table;
    table.Append(1);
    TableKeeper keeper(table);
    keeper.Baseline();
    struct Step {
        const char* what;
        std::function<void()> change;
        uint32_t serialised;  // in all, since the baseline
        uint32_t creates;     // files written, in all
    };
    const Step steps[] = {
        {"no change", [] {}, 0, 0},
        {"a change", [&] { table.Append(2); }, 1, 1},
        {"no change since", [] {}, 1, 1},
        {"a change of the revision alone", [&] { table.Append(3); table.Clear(); table.Append(1); table.Append(2); }, 2, 1},
        {"no change after it", [] {}, 2, 1},
    };
    const uint32_t baseline = table.serialised;
    ResetFileFaults();
    uint32_t frame = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (int i = 0; i < 1000; i++)
            EXPECT_TRUE(keeper.Check(frame += 13, false));
        EXPECT_EQ(table.serialised - baseline, step.serialised);
        EXPECT_EQ(FileCallCount(FileCall::Create), step.creates);
    }
    EXPECT_EQ(ReadFileBytes(folder.Disk("Counted.dat")), (std::vector<uint8_t>{1, 2}));
}

// Every kind of change of what "Users.dat" holds is counted, so that the check after it writes
// the file; a check after no change writes nothing (the file, taken away, stays away).
TEST_F(TableKeeperTest, EveryKindOfProfileChangeIsCountedAndWrittenAtTheNextCheck)
{
    KeyFolder keys;
    const TestLevels pack(10, u"Pack"), other(10, u"Other");
    UserProfile* ann = users.Add(UserList::NewUser(u"Ann"));
    UserProfile* bob = users.Add(UserList::NewUser(u"Bob"));
    UserProfile* cid = nullptr;
    ann->CompleteLevel(pack, u"Pack", 0);
    ann->CompleteLevel(other, u"Other", 0);
    ASSERT_TRUE(users.Save());
    TableKeeper keeper(users);
    keeper.Baseline();
    PackProgress* progress = ann->FindProgress(u"Pack");
    struct Change {
        std::string what;
        std::function<void()> change;
    };
    std::vector<Change> changes = {
        {"the volume", [&] { ann->SetVolume(0.5f); }},
        {"the volume, stored as it is", [&] { ann->volume = 0.25f; }},
        {"the volume to 0", [&] { ann->volume = 0.0f; }},
        {"the volume to -0", [&] { ann->volume = -0.0f; }},
        {"the sky", [&] { ann->showSky = 0; }},
        {"the menu sounds", [&] { ann->menuSounds = 0; }},
        {"the game sound", [&] { ann->gameSound = 0; }},
        {"thirty draws", [&] { ann->thirtyDraws = 1; }},
        {"the pictures", [&] { ann->showPictures = 0; }},
        {"practice", [&] { ann->practiceMode = 1; }},
        {"the image pack", [&] { ann->SetImagePack(u"winter"); }},
        {"the image pack taken away", [&] { ann->imagePack.Clear(); }},
        {"the current profile moved first", [&] { users.SetCurrent(bob); users.MoveCurrentFirst(); }},
        {"the current profile, chosen before, moved first", [&] { users.MoveCurrentFirst(); }},
        {"the login", [&] { users.SetOnlineLogin(u"bob1"); }},
        {"the password", [&] { users.SetOnlinePassword(u"secret"); }},
        {"the password alone, of the same length", [&] { users.SetOnlinePassword(u"secreT"); }},
        {"the password field as read", [&] { bob->password.Clear(); bob->sealedPassword.Set(u"kept"); }},
        {"the name", [&] { ann->name.Set(u"Anna"); }},
        {"a finished level", [&] { ann->CompleteLevel(pack, u"Pack", 1); }},
        {"a skipped level", [&] { ann->SkipLevel(pack, u"Pack", 2); }},
        {"a skipped level finished", [&] { ann->CompleteLevel(pack, u"Pack", 2); }},
        {"the current level", [&] { progress->currentLevel = 7; }},
        {"the frontier", [&] { progress->levelsDone = 9; }},
        {"the skipped levels", [&] { progress->skipped = std::vector<int32_t>{4}; }},
        {"the pack's name", [&] { progress->packName.Set(u"Pack2"); }},
        {"the progress of another pack moved first", [&] { ann->MoveProgressFirst(other); }},
        {"a new pack's progress", [&] { ann->AddProgress(UserProfile::NewProgress(u"Third")); }},
        {"a pack's progress removed", [&] { ann->RemoveProgress(ann->FindProgress(u"Third")); }},
        {"a new profile", [&] { cid = users.Add(UserList::NewUser(u"Cid")); }},
        {"a profile removed", [&] { users.Remove(cid); }},
        {"the first profile removed, the last moved in", [&] { users.Remove(users.At(0)); }},
        {"the list emptied", [&] { users.Clear(); }},
        {"the file loaded again", [&] { users.Load(); }},
    };
    for (int slot = 0; slot < 6; slot++)
        changes.insert(changes.begin(), {"key slot " + std::to_string(slot), [&, slot] { ann->keys[slot] = KEY_SHIFT; }});
    UserList reread;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        if (c.what == "the current profile, chosen before, moved first") {
            users.SetCurrent(users.At(1));  // no change of the file: looked at and found none
            ASSERT_TRUE(keeper.Check(0, false));
        }
        const std::vector<uint8_t> before = ContentOf(users);
        const uint64_t revision = users.Revision();
        if (c.what == "the file loaded again") {
            // Another program's file, which the list reads anew.
            UserList elsewhere;
            elsewhere.Add(UserList::NewUser(u"Dot"));
            ASSERT_TRUE(elsewhere.Save());
        }
        c.change();
        ASSERT_NE(ContentOf(users), before) << "the case changes nothing";
        EXPECT_NE(users.Revision(), revision);
        EXPECT_TRUE(keeper.Check(0, false));
        reread.Load();
        EXPECT_EQ(ContentOf(reread), ContentOf(users));

        fs::remove(folder.Disk("Users.dat"));
        EXPECT_TRUE(keeper.Check(0, false));
        EXPECT_FALSE(fs::exists(folder.Disk("Users.dat")));
        ASSERT_TRUE(users.Save());
    }
}

// The best times count their changes, so the keeper looks at their content only after one; a
// refused time or a selection changes nothing, and what changed is on disk at once.
TEST_F(TableKeeperTest, BestTimesAreWrittenAtEveryChangeAndLookedAtOnlyAfterOne)
{
    BestTimes times;
    TableKeeper keeper(times);
    keeper.Baseline();
    const fs::path file = folder.Disk("Records.dat");
    uint64_t revision = times.Revision();
    EXPECT_TRUE(keeper.Check(0, false));
    EXPECT_FALSE(fs::exists(file));

    for (int i = 0; i < 10; i++)
        ASSERT_NE(times.Insert(BestTimes::NewEntry(u"Ann", u"Beginner\\01.lev", 1000.0f + float(i))), nullptr);
    EXPECT_NE(times.Revision(), revision);
    EXPECT_TRUE(keeper.Check(0, false));
    ASSERT_TRUE(fs::exists(file));
    const uintmax_t size = fs::file_size(file);

    revision = times.Revision();
    EXPECT_EQ(times.Insert(BestTimes::NewEntry(u"Bob", u"Beginner\\01.lev", 5000.0f)), nullptr);  // slower than the tenth
    times.Select(u"Beginner\\01.lev");
    EXPECT_EQ(times.Revision(), revision);

    times.Remove(times.SelectedAt(0));
    EXPECT_NE(times.Revision(), revision);
    EXPECT_TRUE(keeper.Check(0, false));
    EXPECT_LT(fs::file_size(file), size);
}

// A folder that refuses the temporary file: the reason told is the open's (a link puts /sys,
// which refuses new files to root too, where the program folder was), not that of cleaning up.
TEST_F(TableKeeperTest, TheReasonToldIsTheOneOfTheCallThatFailed)
{
    users.Add(UserList::NewUser(u"rider"));
    TableKeeper keeper(users);
    keeper.Baseline();
    users.At(0)->volume = 0.5f;
    const fs::path moved = folder.disk.string() + ".moved";
    fs::rename(folder.disk, moved);
    std::error_code failed;
    fs::create_directory_symlink("/sys/kernel", folder.disk, failed);
    const std::string probe = (folder.disk / "probe.tmp").string();
    const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int expected = errno;
    std::string said;
    if (!failed && fd < 0 && expected != ENOENT) {
        StderrCapture err;
        EXPECT_FALSE(keeper.Check(0, false));
        said = err.Text();
    } else if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
    }
    fs::remove(folder.disk);
    fs::rename(moved, folder.disk);
    if (failed || fd >= 0 || expected == ENOENT)
        GTEST_SKIP() << "no folder here refuses new files";
    EXPECT_EQ(users.SaveError(), Reason(Reason::System, expected));
    EXPECT_THAT(said, ::testing::HasSubstr(std::string("cannot save Users.dat: ") + strerror(expected)));
    EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr(strerror(ENOENT))));
}

// What the reason told names is what is wrong with the file: a link to a device is no regular
// file, a link to a folder is a folder, a file the player may not read is refused. A file that
// cannot be read is told as not read with no copy of it named: it cannot be copied, and it stays
// as it was. Each case runs in a child: as an unprivileged user when the tests run as root, who
// reads every file.
TEST_F(TableKeeperTest, TheReasonToldOfAFileThatCannotBeSavedIsTheTrueOne)
{
    struct Case {
        const char* name;
        std::function<void()> place; // puts Users.dat
        Reason error;
        const char* told;
        bool unread; // told as not read, with no copy
    } cases[] = {
        {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", folder.Disk("Users.dat")); },
         Reason::NotRegularFile, "Not a regular file", false},
        {"a link to a folder",
         [&] {
             fs::create_directory(folder.Disk("elsewhere"));
             fs::create_directory_symlink(folder.Disk("elsewhere"), folder.Disk("Users.dat"));
         },
         {Reason::System, EISDIR}, "Is a directory", false},
        {"a file of mode 000",
         [&] {
             UserList one;
             one.Add(UserList::NewUser(u"rider"));
             ASSERT_TRUE(one.Save((*AppContext::Instance()->fileSystem)->GetRoot()));
             fs::permissions(folder.Disk("Users.dat"), fs::perms::none);
         },
         {Reason::System, EACCES}, "Permission denied", true},
    };
    fs::permissions(folder.disk, fs::perms::all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder.disk))
            fs::remove_all(entry.path());
        c.place();
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Loads the file and saves a change; stderr says what was told, then the reason.
            dup2(out[1], 2);
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(64);
            std::unique_ptr<VirtualFileSystem> tree = MountProgramFolder(folder.disk.string());
            UserList list;
            list.Load(tree->GetRoot());
            *AppContext::Instance()->fileSystem = tree.get();
            SaveNotices notices;
            TableKeeper keeper(list, &notices);
            keeper.Baseline();
            keeper.KeepDamaged();
            list.Add(UserList::NewUser(u"new rider"));
            keeper.Check(0, false);
            std::u16string file, kept;
            if (notices.TakeDamaged(file, kept))
                fprintf(stderr, "damaged, copy \"%s\"\n", WideString(kept).ToUtf8().c_str());
            Reason error;
            notices.Take(file, error);
            fprintf(stderr, "notice %s, save %s\n", ReasonText(error), ReasonText(list.SaveError()));
            _exit(0);
        }
        close(out[1]);
        std::string said;
        char chunk[512];
        for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
            said.append(chunk, size_t(n));
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 64)
            GTEST_SKIP() << "running as root, and cannot become the unprivileged user 65534";
        ASSERT_EQ(WEXITSTATUS(status), 0) << said;
        EXPECT_EQ(std::string(ReasonText(c.error)), c.told);
        EXPECT_THAT(said, ::testing::HasSubstr(std::string("cannot save Users.dat: ") + c.told));
        EXPECT_THAT(said, ::testing::EndsWith(std::string("notice ") + c.told + ", save " + c.told + "\n"));
        if (c.unread) {
            EXPECT_THAT(said, ::testing::HasSubstr("Users.dat could not be read whole; no copy of it is kept\n"));
            EXPECT_THAT(said, ::testing::HasSubstr("damaged, copy \"\"\n"));
        } else {
            EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("could not be read")));
        }
        EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("kept in")));
        for (Reason wrong : {Reason(Reason::System, EISDIR), Reason(Reason::System, ENOENT),
                             Reason(Reason::System, EACCES), Reason(Reason::NotRegularFile)})
            if (wrong != c.error) {
                EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr(ReasonText(wrong))));
            }
    }
}

// A file that did not load whole is kept beside itself at once and told once, naming the copy;
// when the disk refuses the copy, no copy is named (the file stays as it was), and the failed
// save is told too. A file that loaded whole is neither written nor told.
TEST_F(TableKeeperTest, AFileThatDidNotLoadWholeIsKeptAtOnceAndToldWithItsCopy)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> tail; // after one whole record
        bool refused;
        const char16_t* kept; // null: nothing told; empty: no copy
    } cases[] = {
        {"loaded whole", {}, false, nullptr},
        {"cut short", {1, 2, 3}, false, u"Users.dat.bak"},
        {"cut short, the copy refused", {1, 2, 3}, true, u""},
    };
    UserList one;
    one.Add(UserList::NewUser(u"rider"));
    VfsFolder* root = (*AppContext::Instance()->fileSystem)->GetRoot();
    ASSERT_TRUE(one.Save(root));
    const std::vector<uint8_t> whole = File();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->DeleteFile(WideString(u"Users.dat.bak"));
        std::vector<uint8_t> bytes = whole;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        folder.Write("Users.dat", bytes);
        users.Load(root);
        SaveNotices notices;
        TableKeeper keeper(users, &notices);
        keeper.Baseline();
        std::string said;
        {
            std::unique_ptr<FileSizeLimit> limit(c.refused ? new FileSizeLimit(8) : nullptr);
            StderrCapture err;
            keeper.KeepDamaged();
            said = err.Text();
        }
        std::u16string file, kept;
        EXPECT_EQ(notices.TakeDamaged(file, kept), c.kept != nullptr);
        EXPECT_FALSE(notices.TakeDamaged(file, kept));
        Reason error;
        EXPECT_EQ(notices.Take(file, error), c.refused);
        if (c.refused) {
            EXPECT_EQ(error, Reason(Reason::System, EFBIG));
        }
        EXPECT_EQ(File(), c.refused || !c.kept ? bytes : whole);
        EXPECT_EQ(folder.Exists("Users.dat.bak"), c.kept && !c.refused);
        if (!c.kept) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_THAT(said, ::testing::HasSubstr(*c.kept ? "Users.dat could not be read whole; what it held is kept in "
                                                             + WideString(c.kept).ToUtf8() + "\n"
                                                       : std::string("Users.dat could not be read whole; no copy of it is kept\n")));
        if (!c.refused) {
            EXPECT_EQ(ReadFileBytes(folder.Disk("Users.dat.bak")), bytes);
        }
    }
}

// A file not read whole whose copy the full disk refused waits for it: tried again after each
// change, even one that puts the table back as it was read, and every few seconds; once space
// returns, the copy holds the damaged bytes and the file the sound records, and the copy is told.
TEST_F(TableKeeperTest, AFileNotReadWholeWhoseCopyTheDiskRefusedIsKeptOnceSpaceReturns)
{
    UserList one;
    one.Add(UserList::NewUser(u"rider"));
    VfsFolder* root = (*AppContext::Instance()->fileSystem)->GetRoot();
    ASSERT_TRUE(one.Save(root));
    const std::vector<uint8_t> whole = File();
    std::vector<uint8_t> damaged = whole;
    damaged.insert(damaged.end(), {1, 2, 3});
    folder.Write("Users.dat", damaged);
    users.Load(root);
    SaveNotices notices;
    TableKeeper keeper(users, &notices);
    keeper.Baseline();
    InjectFileFault(FileCall::Write, 0, ENOSPC);
    std::u16string file, kept;
    {
        StderrCapture err;
        keeper.KeepDamaged();
        EXPECT_THAT(err.Text(), ::testing::HasSubstr("Users.dat could not be read whole; no copy of it is kept\n"));
        ASSERT_TRUE(notices.TakeDamaged(file, kept));
        EXPECT_EQ(kept, u"");
    }
    struct Step {
        const char* what;
        std::function<void()> act;
        uint32_t nowMs;
        bool refused;
    };
    const Step steps[] = {
        {"a change refused", [&] { users.At(0)->practiceMode = 1; }, 10, true},
        {"the change undone, refused", [&] { users.At(0)->practiceMode = 0; }, 20, true},
        {"space returns", [] { ResetFileFaults(); }, 20 + TableKeeper::RETRY_PERIOD_MS, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const Checked checked = CheckAt(keeper, step.nowMs);
        EXPECT_EQ(checked.ok, !step.refused);
        EXPECT_TRUE(checked.tried);
        EXPECT_EQ(File(), step.refused ? damaged : whole);
        EXPECT_EQ(checked.said.find("kept in Users.dat.bak\n") != std::string::npos, !step.refused) << checked.said;
        EXPECT_EQ(notices.TakeDamaged(file, kept), !step.refused);
        if (!step.refused) {
            EXPECT_EQ(kept, u"Users.dat.bak");
        }
    }
    EXPECT_EQ(ReadFileBytes(folder.Disk("Users.dat.bak")), damaged);
    EXPECT_FALSE(users.NeedsBackup());
}
