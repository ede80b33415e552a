// Every file the game writes, crash-tested: for each one, each call its save makes (creating the
// temporary, owner, bits, writes, flushes, syncs, the closes, the rename, the folder's open, sync
// and close) is refused in turn, and the save must end with the old file whole or the new file
// whole, never anything else, no temporary left, the tree showing what the disk holds, and the
// failure reported with the refused call's reason. The table of every refusal is printed.
#include "tests/foundation/VfsTestSupport.h"
#include "tests/game/SessionFixture.h"

#include "foundation/MemoryStream.h"
#include "foundation/StreamWriter.h"
#include "game/BestTimes.h"
#include "game/ReplaySession.h"
#include "game/SavedTables.h"
#include "game/UserList.h"
#include "platform/FileFaults.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SystemCallLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace {

using Content = std::optional<std::string>; // nothing: no file

// A reason of its own for each kind of call, so that the reason told shows which call failed.
int ReasonFor(FileCall call)
{
    switch (call) {
    case FileCall::Create: return EACCES;
    case FileCall::Chown: return EPERM;
    case FileCall::Chmod: return EROFS;
    case FileCall::Write: return ENOSPC;
    case FileCall::Flush: return EDQUOT;
    case FileCall::Sync: return EIO;
    case FileCall::Close: return EFBIG;
    case FileCall::Rename: return EXDEV;
    case FileCall::FolderOpen: return EMFILE;
    case FileCall::FolderSync: return EINVAL;
    case FileCall::ReadClose: return ESTALE;
    case FileCall::FolderClose: return ENOLINK;
    case FileCall::Link: return EMLINK;
    case FileCall::Unlink: return EBUSY;
    case FileCall::MakeFolder: return ENOTDIR;
    case FileCall::RemoveFolder: return ENOTEMPTY;
    case FileCall::ReadOpen: return EACCES;
    default: return 0;
    }
}

// A refused owner change, or a refused close of what was only read or of a folder already
// synced, loses nothing: the save goes on.
bool Harmless(FileCall call)
{
    return call == FileCall::Chown || call == FileCall::ReadClose || call == FileCall::FolderClose;
}

// The errno of a reason the system gave, 0 for none, -1 for any other.
int ErrnoOf(Reason why) { return !why ? 0 : why.code == Reason::System ? why.error : -1; }

// One file the game writes and how a save of it goes.
struct Target {
    std::string name;
    // Puts the old state back, on disk and in the tree.
    std::function<void()> restore;
    // Saves: 0, or the errno the game took as the reason.
    std::function<int()> save;
    // The files the save touches, each with what it held before and what a whole save leaves.
    struct File {
        std::u16string path;
        Content old;
        Content saved;
    };
    std::vector<File> files;
};

class SessionSaves : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        WriteLevel("Maps\\Pack\\01.lev", RoomLevel("start 2 1.6\nfood 5 1.4\n"));
        Start();
        session->SetPack(u"Pack");
        session->SelectLevel(0);
        session->UseLastReplay();
    }
    void TearDown() override
    {
        ResetFileFaults();
        SessionTest::TearDown();
    }

    // A run of the level ended at timeMs: its recording is written to the last replay.
    int Run(float timeMs)
    {
        session->StartLevel();
        ctx->raceTimeMs = timeMs;
        session->EndLevel();
        return ToldReason();
    }
    // The reason of the failed replay save waiting to be told, 0 when none waits; the next
    // failure will be told again.
    int ToldReason()
    {
        std::u16string file;
        Reason error;
        if (!session->saveNotices.Take(file, error))
            return 0;
        session->saveNotices.Note(file, {});
        return ErrnoOf(error);
    }

    static std::string Relative(const std::u16string& path)
    {
        std::string relative = WideString(path).ToUtf8();
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return relative;
    }
    Content OnDisk(const std::u16string& path)
    {
        const std::string relative = Relative(path);
        return folder.folder.Exists(relative) ? Content(folder.folder.Read(relative)) : std::nullopt;
    }
    // Puts the bytes (or no file) at path, on disk and in the tree.
    void Put(const std::u16string& path, const Content& bytes)
    {
        VfsFolder* root = folder.Root();
        if (bytes) {
            const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
            ASSERT_EQ(root->ReplaceFile(WideString(path), data, bytes->size()), 0);
        } else {
            root->DeleteFile(WideString(path));
            ASSERT_FALSE(OnDisk(path));
        }
    }
    std::vector<std::string> Temporaries()
    {
        std::vector<std::string> found;
        for (const char* sub : {"", "Replays"})
            for (const std::string& name : folder.folder.Names(sub))
                if (name.rfind(".~", 0) == 0)
                    found.push_back(std::string(sub) + "/" + name);
        return found;
    }
};

// The bytes a table saves.
template <class Table>
std::string Saved(const Table& table)
{
    MemoryStream memory;
    memory.AllocateGrowable();
    StreamWriter writer(&memory, true);
    EXPECT_TRUE(table.SaveTo(writer));
    return std::string(reinterpret_cast<const char*>(memory.GetBuffer()), size_t(memory.Tell()));
}

std::unique_ptr<UserList> Riders(std::initializer_list<const char16_t*> names)
{
    auto list = std::make_unique<UserList>();
    for (const char16_t* name : names)
        list->Add(UserList::NewUser(name));
    return list;
}

// An older and a newer content of a saved table's file.
struct Sample {
    std::string older, newer;
};

// A sample of every saved table, by file name: each table the game saves needs one here.
std::map<std::string, Sample> Samples()
{
    BestTimes older, newer;
    older.Insert(BestTimes::NewEntry(u"Ann", u"Pack\\01.lev", 5000));
    newer.Insert(BestTimes::NewEntry(u"Ann", u"Pack\\01.lev", 4321));
    newer.Insert(BestTimes::NewEntry(u"Bob", u"Pack\\02.lev", 6789));
    return {
        {"Users.dat", {Saved(*Riders({u"Ann"})), Saved(*Riders({u"Ann", u"Bob"}))}},
        {"Records.dat", {Saved(older), Saved(newer)}},
    };
}

// Fills table with the records of bytes.
void Fill(RecordFile& table, const std::string& bytes)
{
    table.Clear();
    MemoryStream memory;
    ASSERT_EQ(memory.Attach(bytes.data(), uint32_t(bytes.size())), 0);
    StreamReader reader(&memory, true);
    ASSERT_TRUE(table.LoadFrom(reader));
}

// Every kind of save: each saved table replacing its file, making it, and replacing a file that
// did not load whole after keeping its copy; the last replay, and a replay saved under a name (a
// copy).
class SaveFaults : public SessionSaves {
protected:
    void SetUp() override
    {
        SessionSaves::SetUp();
        ASSERT_EQ(Run(300), 0);
        oldReplay = OnDisk(u"Replays\\LastReplay.rep").value_or("");
        ASSERT_EQ(Run(500), 0);
        newReplay = OnDisk(u"Replays\\LastReplay.rep").value_or("");
        ASSERT_NE(oldReplay, newReplay);

        VfsFolder* root = folder.Root();
        const std::map<std::string, Sample> samples = Samples();
        for (const SavedTable& saved : SavedTables()) {
            const std::u16string file = saved.fileName;
            const std::string name = WideString(file).ToUtf8();
            const auto sample = samples.find(name);
            ASSERT_NE(sample, samples.end()) << name << " is saved by the game, but has no sample here";
            RecordFile* table = saved.in(*ctx);
            ASSERT_NE(table, nullptr);
            const std::string older = sample->second.older, newer = sample->second.newer;
            const std::string damaged = newer + std::string("\x07\0\0", 3);
            ASSERT_NE(older, newer);
            auto save = [table, root] { return ErrnoOf(table->Save(root) ? Reason() : table->SaveError()); };
            targets.push_back({name,
                               [this, file, older, table, newer] {
                                   Put(file, older);
                                   Fill(*table, newer);
                               },
                               save,
                               {{file, older, newer}}});
            targets.push_back({name + " (a new file)",
                               [this, file, table, newer] {
                                   Put(file, std::nullopt);
                                   Fill(*table, newer);
                               },
                               save,
                               {{file, std::nullopt, newer}}});
            targets.push_back({name + " that did not load whole, and its .bak copy",
                               [this, file, damaged, table, root] {
                                   Put(file + u".bak", std::nullopt);
                                   Put(file, damaged);
                                   table->Load(root);
                                   ASSERT_TRUE(table->NeedsBackup());
                               },
                               save,
                               {{file, damaged, newer}, {file + u".bak", std::nullopt, damaged}}});
        }
        targets.insert(targets.end(), {
            {"Replays\\LastReplay.rep",
             [this] { Put(u"Replays\\LastReplay.rep", oldReplay); },
             [this] { return Run(500); },
             {{u"Replays\\LastReplay.rep", oldReplay, newReplay}}},
            {"a saved replay (a new file)",
             [this] {
                 Put(u"Replays\\LastReplay.rep", newReplay);
                 Put(u"Replays\\mine.rep", std::nullopt);
             },
             [this] {
                 session->SaveLastReplayAs(WideString(u"mine"));
                 return ToldReason();
             },
             {{u"Replays\\mine.rep", std::nullopt, newReplay}}},
        });
    }

    std::string oldReplay, newReplay;
    std::vector<Target> targets;
};

} // namespace

TEST_F(SaveFaults, EveryRefusedCallOfEverySaveLeavesTheOldFileOrTheNewOneWhole)
{
    VfsFolder* root = folder.Root();
    uint32_t injected = 0;
    std::vector<std::string> table;
    for (Target& target : targets) {
        SCOPED_TRACE(target.name);
        // A whole save first: the calls it makes, and what it leaves.
        target.restore();
        ResetFileFaults();
        ASSERT_EQ(target.save(), 0);
        uint32_t calls[size_t(FileCall::Count)];
        for (size_t k = 0; k < size_t(FileCall::Count); k++)
            calls[k] = FileCallCount(FileCall(k));
        for (const Target::File& file : target.files)
            EXPECT_EQ(OnDisk(file.path), file.saved) << WideString(file.path).ToUtf8();
        EXPECT_GT(calls[size_t(FileCall::Write)], 0u);
        EXPECT_GT(calls[size_t(FileCall::FolderSync)], 0u);

        for (size_t k = 0; k < size_t(FileCall::Count); k++) {
            const FileCall call = FileCall(k);
            // The run's only read is of its level: refused, no run starts and nothing is saved.
            if (call == FileCall::ReadOpen && target.name == "Replays\\LastReplay.rep")
                continue;
            for (uint32_t nth = 1; nth <= calls[k]; nth++) {
                const std::string row = target.name + " | " + FileCallName(call) + " #" + std::to_string(nth);
                SCOPED_TRACE(row);
                target.restore();
                ResetFileFaults();
                InjectFileFault(call, nth, ReasonFor(call));
                int error = 0;
                {
                    StderrCapture quiet;
                    error = target.save();
                }
                EXPECT_EQ(InjectedFileFailures(), 1u);
                injected += InjectedFileFailures();
                ResetFileFaults();

                // A harmless refusal alone is no failure; any other is, with its own reason.
                EXPECT_EQ(error, Harmless(call) ? 0 : ReasonFor(call));
                std::string outcome;
                bool allNew = true;
                for (const Target::File& file : target.files) {
                    const Content now = OnDisk(file.path);
                    const bool isOld = now == file.old, isNew = now == file.saved;
                    EXPECT_TRUE(isOld || isNew) << WideString(file.path).ToUtf8() << " holds neither";
                    allNew = allNew && isNew;
                    outcome += std::string(outcome.empty() ? "" : ", ") + (isNew ? "new" : isOld ? "old" : "DAMAGED");
                    // The tree shows what the disk holds.
                    EXPECT_EQ(ReadEntry(root, file.path), now) << WideString(file.path).ToUtf8();
                }
                if (Harmless(call)) {
                    EXPECT_TRUE(allNew);
                }
                // The damaged file is replaced only once its copy is whole beside it.
                if (target.files.size() == 2 && OnDisk(target.files[0].path) == target.files[0].saved) {
                    EXPECT_EQ(OnDisk(target.files[1].path), target.files[1].saved);
                }
                const std::vector<std::string> left = Temporaries();
                EXPECT_EQ(left, std::vector<std::string>{});
                table.push_back(row + " | " + outcome + " | " + (left.empty() ? "no temporary" : "TEMPORARY LEFT")
                                + " | " + (error != 0 ? strerror(error) : "saved"));
            }
        }
    }
    printf("file | refused call | outcome | temporaries | reason told\n");
    for (const std::string& row : table)
        printf("%s\n", row.c_str());
    printf("%u refusals injected in %zu saves\n", injected, table.size());
    EXPECT_EQ(injected, table.size());
}

// The calls that make a save last reach the system itself: for every kind of save, each file it
// writes has its temporary synced, holding every byte, before the rename that puts it in place,
// and its folder synced after that rename. Each of those calls refused by the system fails the
// save with the system's reason, leaving the old file or the new one whole and no temporary.
TEST_F(SaveFaults, EverySaveSyncsItsTemporaryBeforeItsRenameAndItsFolderAfter)
{
    using Kind = SystemCall::Kind;
    for (Target& target : targets) {
        SCOPED_TRACE(target.name);
        target.restore();
        std::vector<SystemCall> calls;
        {
            SystemCallLog log;
            ASSERT_EQ(target.save(), 0);
            calls = log.Calls();
        }
        // Each file checked on its own, so that every save that misses a call shows.
        for (const Target::File& file : target.files) [&] {
            SCOPED_TRACE(WideString(file.path).ToUtf8());
            const std::string disk = SystemCallLog::Canonical(folder.folder.Disk(Relative(file.path)).string());
            auto isRename = [&](const SystemCall& call) { return call.kind == Kind::Rename && call.to == disk; };
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(), isRename), 1);
            const auto rename = std::find_if(calls.begin(), calls.end(), isRename);
            ASSERT_NE(rename, calls.end()) << "never renamed into place";
            EXPECT_EQ(rename->result, 0);
            const auto sync = std::find_if(calls.begin(), rename, [&](const SystemCall& call) {
                return call.kind == Kind::FileSync && call.path == rename->path;
            });
            ASSERT_NE(sync, rename) << "the temporary was not synced before its rename";
            EXPECT_EQ(sync->result, 0);
            EXPECT_EQ(sync->size, int64_t(file.saved.value_or("").size())) << "synced before its last byte";
            const std::string where = disk.substr(0, disk.rfind('/'));
            const auto folderSync = std::find_if(rename, calls.end(), [&](const SystemCall& call) {
                return call.kind == Kind::FolderSync && call.path == where;
            });
            ASSERT_NE(folderSync, calls.end()) << "the folder was not synced after the rename";
            EXPECT_EQ(folderSync->result, 0);
        }();
        const struct {
            Kind kind;
            int error;
        } refusals[] = {{Kind::FileSync, EIO}, {Kind::Rename, EXDEV}, {Kind::FolderSync, EINVAL}};
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(SystemCallName(refusal.kind));
            target.restore();
            int error = 0;
            {
                SystemCallLog log;
                log.Refuse(refusal.kind, refusal.error);
                StderrCapture quiet;
                error = target.save();
            }
            EXPECT_EQ(error, refusal.error);
            for (const Target::File& file : target.files) {
                const Content now = OnDisk(file.path);
                EXPECT_TRUE(now == file.old || now == file.saved) << WideString(file.path).ToUtf8() << " holds neither";
            }
            EXPECT_EQ(Temporaries(), std::vector<std::string>{});
        }
    }
}
