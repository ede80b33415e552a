// Every file the game writes, crash-tested: for each one, each call its save makes (creating the
// temporary, owner, bits, writes, flushes, syncs, the close, the rename, the folder's open and
// sync) is refused in turn, and the save must end with the old file whole or the new file whole,
// never anything else, no temporary left, the tree showing what the disk holds, and the failure
// reported with the refused call's reason. The table of every refusal is printed.
#include "tests/foundation/VfsTestSupport.h"
#include "tests/game/SessionFixture.h"

#include "foundation/MemoryStream.h"
#include "foundation/StreamWriter.h"
#include "game/BestTimes.h"
#include "game/ReplaySession.h"
#include "game/UserList.h"
#include "platform/FileFaults.h"
#include "tests/support/FileSizeLimit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

namespace {

using Content = std::optional<std::string>; // nothing: no file

// A reason of its own for each kind of call, so that the reason told shows which call failed.
int ReasonFor(FileCall call)
{
    switch (call) {
    case FileCall::CREATE: return EACCES;
    case FileCall::CHOWN: return EPERM;
    case FileCall::CHMOD: return EROFS;
    case FileCall::WRITE: return ENOSPC;
    case FileCall::FLUSH: return EDQUOT;
    case FileCall::SYNC: return EIO;
    case FileCall::CLOSE: return EFBIG;
    case FileCall::RENAME: return EXDEV;
    case FileCall::FOLDER_OPEN: return EMFILE;
    case FileCall::FOLDER_SYNC: return EINVAL;
    default: return 0;
    }
}

// One file the game writes and how a save of it goes.
struct Target {
    std::string name;
    // Puts the old state back, on disk and in the tree.
    std::function<void()> restore;
    // Saves: 0, or the errno the game took as the reason.
    std::function<int()> save;
    // The files the save touches, each with what it held before and what a whole save leaves.
    struct File {
        const char16_t* path;
        Content old;
        Content saved;
    };
    std::vector<File> files;
};

class SaveFaults : public SessionTest {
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
        int error = 0;
        if (!session->saveNotices.Take(file, error))
            return 0;
        session->saveNotices.Note(file, 0);
        return error;
    }

    Content OnDisk(const char16_t* path)
    {
        std::string relative = WideString(path).ToUtf8();
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return folder.folder.Exists(relative) ? Content(folder.folder.Read(relative)) : std::nullopt;
    }
    // Puts the bytes (or no file) at path, on disk and in the tree.
    void Put(const char16_t* path, const Content& bytes)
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

} // namespace

TEST_F(SaveFaults, EveryRefusedCallOfEverySaveLeavesTheOldFileOrTheNewOneWhole)
{
    VfsFolder* root = folder.Root();
    auto riders = [](std::initializer_list<const char16_t*> names) {
        auto list = std::make_unique<UserList>();
        for (const char16_t* name : names)
            list->Add(UserList::NewUser(name));
        return list;
    };
    const std::string oldUsers = Saved(*riders({u"Ann"}));
    const std::string newUsers = Saved(*riders({u"Ann", u"Bob"}));
    BestTimes times;
    times.Insert(BestTimes::NewEntry(u"Ann", u"Pack\\01.lev", 4321));
    const std::string newTimes = Saved(times);
    const std::string damagedUsers = newUsers + std::string("\x07\0\0", 3);

    ASSERT_EQ(Run(300), 0);
    const std::string oldReplay = OnDisk(u"Replays\\LastReplay.rep").value_or("");
    ASSERT_EQ(Run(500), 0);
    const std::string newReplay = OnDisk(u"Replays\\LastReplay.rep").value_or("");
    ASSERT_NE(oldReplay, newReplay);

    UserList damaged;
    std::vector<Target> targets = {
        {"Users.dat",
         [&] { Put(u"Users.dat", oldUsers); },
         [&] {
             auto list = riders({u"Ann", u"Bob"});
             return list->Save(root) ? 0 : list->SaveError();
         },
         {{u"Users.dat", oldUsers, newUsers}}},
        {"Records.dat (a new file)",
         [&] { Put(u"Records.dat", std::nullopt); },
         [&] { return times.Save(root) ? 0 : times.SaveError(); },
         {{u"Records.dat", std::nullopt, newTimes}}},
        {"Replays\\LastReplay.rep",
         [&] { Put(u"Replays\\LastReplay.rep", oldReplay); },
         [&] { return Run(500); },
         {{u"Replays\\LastReplay.rep", oldReplay, newReplay}}},
        {"a saved replay (a new file)",
         [&] {
             Put(u"Replays\\LastReplay.rep", newReplay);
             Put(u"Replays\\mine.rep", std::nullopt);
         },
         [&] {
             session->SaveLastReplayAs(WideString(u"mine"));
             return ToldReason();
         },
         {{u"Replays\\mine.rep", std::nullopt, newReplay}}},
        {"Users.dat that did not load whole, and its .bak copy",
         [&] {
             Put(u"Users.dat.bak", std::nullopt);
             Put(u"Users.dat", damagedUsers);
             damaged.Load(root);
             ASSERT_TRUE(damaged.NeedsBackup());
         },
         [&] { return damaged.Save(root) ? 0 : damaged.SaveError(); },
         {{u"Users.dat", damagedUsers, newUsers}, {u"Users.dat.bak", std::nullopt, damagedUsers}}},
    };

    uint32_t injected = 0;
    std::vector<std::string> table;
    for (Target& target : targets) {
        SCOPED_TRACE(target.name);
        // A whole save first: the calls it makes, and what it leaves.
        target.restore();
        ResetFileFaults();
        ASSERT_EQ(target.save(), 0);
        uint32_t calls[size_t(FileCall::COUNT)];
        for (size_t k = 0; k < size_t(FileCall::COUNT); k++)
            calls[k] = FileCallCount(FileCall(k));
        for (const Target::File& file : target.files)
            EXPECT_EQ(OnDisk(file.path), file.saved) << WideString(file.path).ToUtf8();
        EXPECT_GT(calls[size_t(FileCall::WRITE)], 0u);
        EXPECT_GT(calls[size_t(FileCall::FOLDER_SYNC)], 0u);

        for (size_t k = 0; k < size_t(FileCall::COUNT); k++) {
            const FileCall call = FileCall(k);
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

                // A refused owner change alone is no failure; any other is, with its own reason.
                EXPECT_EQ(error, call == FileCall::CHOWN ? 0 : ReasonFor(call));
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
                if (call == FileCall::CHOWN) {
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
