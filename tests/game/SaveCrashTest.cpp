// A process killed while it saves never leaves a damaged file: whatever moment SIGKILL lands,
// "Users.dat" and "Records.dat" load whole as either their old or their new contents.
#include "game/BestTimes.h"
#include "game/UserList.h"
#include "tests/game/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Content a has three profiles and three times; content b is larger, so that writing it takes
// longer than a and a cut would show.
void Fill(UserList& list, BestTimes& table, bool b)
{
    const int n = b ? 40 : 3;
    for (int i = 0; i < n; i++) {
        std::u16string name = u"Player " + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26);
        UserProfile* profile = list.Add(UserList::NewUser(name.c_str()));
        profile->volume = b ? 0.25f : 0.75f;
        for (int p = 0; p < (b ? 4 : 1); p++) {
            PackProgress* entry = UserProfile::NewProgress(b ? u"Pack B" : u"Pack A");
            entry->levelsDone = uint32_t(i + p);
            entry->skipped = {1, 2};
            profile->AddProgress(entry);
        }
        table.Insert(BestTimes::NewEntry(name.c_str(), b ? u"B\\level.lev" : u"A\\level.lev", float(i)));
    }
}

Bytes UserBytes(const UserList& list)
{
    return SaveBytes([&](StreamWriter& w) { return list.SaveTo(w); });
}

Bytes TimeBytes(const BestTimes& table)
{
    return SaveBytes([&](StreamWriter& w) { return table.SaveTo(w); });
}

TEST(SaveCrash, AKilledSaverLeavesTheOldOrTheNewFileWhole)
{
    ScratchFolder scratch;
    UserList usersA, usersB;
    BestTimes timesA, timesB;
    Fill(usersA, timesA, false);
    Fill(usersB, timesB, true);
    const Bytes userFiles[2] = {UserBytes(usersA), UserBytes(usersB)};
    const Bytes timeFiles[2] = {TimeBytes(timesA), TimeBytes(timesB)};
    {
        auto tree = scratch.Tree();
        ASSERT_TRUE(usersA.Save(tree->GetRoot()));
        ASSERT_TRUE(timesA.Save(tree->GetRoot()));
    }

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pause(0, 15000);  // microseconds before the kill
    constexpr int ROUNDS = 30;
    for (int round = 0; round < ROUNDS; round++) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Save b and a in turn until killed; tell the parent once the first pair is saved.
            close(ready[0]);
            auto tree = scratch.Tree();
            for (int i = 0;; i++) {
                bool b = i % 2 == 0;
                (b ? usersB : usersA).Save(tree->GetRoot());
                (b ? timesB : timesA).Save(tree->GetRoot());
                if (i == 0 && write(ready[1], "s", 1) != 1)
                    _exit(1);
            }
        }
        close(ready[1]);
        char started;
        ASSERT_EQ(read(ready[0], &started, 1), 1);  // the kill lands among the saves
        close(ready[0]);
        usleep(useconds_t(pause(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto tree = scratch.Tree();
        UserList users;
        users.Load(tree->GetRoot());
        BestTimes times;
        times.Load(tree->GetRoot());
        EXPECT_FALSE(users.NeedsBackup()) << "round " << round;
        EXPECT_FALSE(times.NeedsBackup()) << "round " << round;
        Bytes u = UserBytes(users), t = TimeBytes(times);
        EXPECT_TRUE(u == userFiles[0] || u == userFiles[1]) << "round " << round;
        EXPECT_TRUE(t == timeFiles[0] || t == timeFiles[1]) << "round " << round;
        EXPECT_EQ(ReadFileBytes(scratch.GameFile("Users.dat")), u);
    }
}

}
