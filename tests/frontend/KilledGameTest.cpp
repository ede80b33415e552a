// The game killed (SIGKILL) right after a player's change: a finished run, a new rider, a changed
// option, a captured key. Each run is a forked child driving the whole program over the headless
// back end; the parent kills it once the change shows in memory and then reads the files on disk.
#include "tests/frontend/JourneyFixture.h"

#include "game/BestTimes.h"
#include "gui/MessageBox.h"
#include "platform/FileFaults.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
        | uint32_t(bytes[at + 3]) << 24;
}

// The offsets at which two byte strings differ (and every offset past the shorter one).
std::vector<size_t> Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            at.push_back(i);
    return at;
}

// The first button among the widget's descendants, in tree order.
ImageButton* FirstButton(Widget* widget)
{
    for (uint32_t i = 1; i <= widget->ChildCount(); i++) {
        Widget* child = widget->ChildAt(i);
        if (auto* button = dynamic_cast<ImageButton*>(child))
            return button;
        if (ImageButton* below = FirstButton(child))
            return below;
    }
    return nullptr;
}

class KilledGame : public MenuJourney {
protected:
    // The step that copies the files as they are on disk now, right before the change.
    void KeepFilesBefore(std::string name, std::function<bool()> ready, std::function<void()> change)
    {
        Add(std::move(name), std::move(ready), [this, change] {
            for (const char* file : {"Users.dat", "Records.dat"})
                if (fs::exists(folder.disk / file))
                    fs::copy_file(folder.disk / file, folder.disk / (std::string(file) + ".before"));
            change();
        });
    }

    // Runs the steps in a forked child, which stops and says so once changed holds (checked in
    // the frame after each step); the parent then kills it. "" when it was killed there, else
    // what went wrong.
    std::string RunAndKill(std::function<bool()> changed)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return "no pipe";
        fflush(nullptr);
        const pid_t child = fork();
        if (child < 0)
            return "no fork";
        if (child == 0) {
            close(pipeFds[0]);
            Add("changed", changed, [&] {
                const char ready = 'k';
                (void)!write(pipeFds[1], &ready, 1);
                for (;;)
                    pause();
            });
            const std::string stuck = "stuck at " + Run();
            (void)!write(pipeFds[1], stuck.data(), stuck.size());
            _exit(1);
        }
        close(pipeFds[1]);
        std::string said;
        char chunk[256];
        ssize_t n = read(pipeFds[0], chunk, 1);
        if (n == 1 && chunk[0] == 'k')
            kill(child, SIGKILL);
        else
            while (n > 0) {
                said.append(chunk, size_t(n));
                n = read(pipeFds[0], chunk, sizeof chunk);
            }
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!said.empty() || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return said.empty() ? "not killed" : said;
        return "";
    }

    // The files read back by the game.
    void ReadBack(UserList& users, BestTimes& times)
    {
        std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
        users.Load(fileSystem->GetRoot());
        times.Load(fileSystem->GetRoot());
        EXPECT_FALSE(users.NeedsBackup());
        EXPECT_FALSE(times.NeedsBackup());
    }

    void MenuWithRider(std::function<void()> act)
    {
        WriteProfile(u"rider");
        Add("menu with the rider", [this] { return InMenu() && Menu()->playPageButton->visible; }, std::move(act));
    }

    UserProfile* Player() const { return AppContext::Instance()->userList->Current(); }
    std::vector<uint8_t> Before(const char* file) const { return ReadFileBytes(folder.disk / (std::string(file) + ".before")); }
    std::vector<uint8_t> Now(const char* file) const { return ReadFileBytes(folder.disk / file); }
};

} // namespace

TEST_F(KilledGame, AfterAFinishedRunTheProgressAndTheBestTimeAreOnDisk)
{
    MenuWithRider([this] { TapWidget(Menu()->playPageButton); });
    Add("play page", [this] { return Showing(&MenuScreen::playPage); }, [this] { TapWidget(Menu()->playButton); });
    KeepFilesBefore("riding", [this] { return Playing(); }, [this] { Ride(Solution("Beginner", "01.txt")); });
    ASSERT_EQ(RunAndKill([this] {
        return Showing(&MenuScreen::levelCompletePage);
    }), "");

    const std::vector<uint8_t> before = Before("Users.dat");
    const std::vector<uint8_t> now = Now("Users.dat");
    EXPECT_FALSE(fs::exists(folder.disk / "Records.dat.before"));
    // The profile's fixed part and texts (name "rider", image pack "default") are as they were;
    // only the progress after them changed.
    ASSERT_GE(before.size(), 54u);
    const size_t texts = 54 + 2 * (U32At(before, 14) + U32At(before, 18) + U32At(before, 22) + U32At(before, 26));
    ASSERT_GE(now.size(), texts);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(texts), now.begin()));
    EXPECT_NE(before, now);

    UserList users;
    BestTimes times;
    ReadBack(users, times);
    ASSERT_EQ(users.Count(), 1u);
    const int32_t at = users.At(0)->FindProgressIndex(u"Beginner");
    ASSERT_GE(at, 0);
    EXPECT_EQ(users.At(0)->ProgressAt(uint32_t(at))->levelsDone, 1u);
    EXPECT_EQ(users.At(0)->ProgressAt(uint32_t(at))->currentLevel, 1u);
    ASSERT_EQ(times.Count(), 1u);
    EXPECT_EQ(std::u16string(times.At(0)->name.Text()), u"rider");
    EXPECT_EQ(std::u16string(times.At(0)->key.Text()), u"Beginner\\01.lev");
    EXPECT_GT(times.At(0)->timeMs, 0.0f);
    // One record and nothing else: 32 bytes, then the name and the key with their NULs.
    const std::vector<uint8_t> records = Now("Records.dat");
    ASSERT_GE(records.size(), 32u);
    EXPECT_EQ(records.size(), 32 + 2 * (U32At(records, 24) + U32At(records, 28)));
}

TEST_F(KilledGame, AfterANewRiderTheProfileIsOnDisk)
{
    Add("first start", [this] { return InMenu(); }, [this] { TapPageButton(2); });
    Add("users page", [this] { return Showing(&MenuScreen::usersPage); },
        [this] { TapWidget(Menu()->newUserButton); });
    KeepFilesBefore("typing", [this] { return Showing(&MenuScreen::usersPage) && !GuiManager::GetInstance()->IsAnimating(); },
                    [this] {
                        for (int key : {int('R'), int('I'), int('D'), int('E'), int('R'), KEY_ENTER})
                            TapKey(Menu()->keyboard, key);
                    });
    ASSERT_EQ(RunAndKill([this] { return Player() && std::u16string(Player()->name.Text()) == u"rider"; }), "");

    EXPECT_FALSE(fs::exists(folder.disk / "Users.dat.before"));
    EXPECT_FALSE(fs::exists(folder.disk / "Records.dat"));
    UserList users;
    BestTimes times;
    ReadBack(users, times);
    ASSERT_EQ(users.Count(), 1u);
    const UserProfile* rider = users.At(0);
    // A new profile's defaults.
    EXPECT_EQ(std::u16string(rider->name.Text()), u"rider");
    EXPECT_EQ(rider->volume, 1.0f);
    EXPECT_THAT(rider->keys, ::testing::ElementsAre(KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1));
    EXPECT_EQ(rider->showSky, 1);
    EXPECT_EQ(rider->menuSounds, 1);
    EXPECT_EQ(rider->gameSound, 1);
    EXPECT_EQ(rider->thirtyDraws, 0);
    EXPECT_EQ(rider->showPictures, 1);
    EXPECT_EQ(rider->practiceMode, 0);
    EXPECT_FALSE(rider->login.IsSet());
    EXPECT_FALSE(rider->password.IsSet());
    EXPECT_EQ(times.Count(), 0u);
}

TEST_F(KilledGame, AfterAChangedOptionOnlyItsByteChangedOnDisk)
{
    MenuWithRider([this] { TapWidget(Menu()->optionsPageButton); });
    KeepFilesBefore("options page", [this] { return Showing(&MenuScreen::optionsPage); },
                    [this] { TapWidget(Menu()->practiceCheck); });
    ASSERT_EQ(RunAndKill([this] { return Player() && Player()->practiceMode == 1; }), "");

    // Offset 12 of the record is the practice byte.
    const std::vector<uint8_t> now = Now("Users.dat");
    EXPECT_THAT(Differences(Before("Users.dat"), now), ::testing::ElementsAre(12u));
    ASSERT_GT(now.size(), 12u);
    EXPECT_EQ(now[12], 1);
    UserList users;
    BestTimes times;
    ReadBack(users, times);
    ASSERT_EQ(users.Count(), 1u);
    EXPECT_EQ(users.At(0)->practiceMode, 1);
}

TEST_F(KilledGame, AfterACapturedKeyOnlyItsCodeChangedOnDisk)
{
    MenuWithRider([this] { TapWidget(Menu()->optionsPageButton); });
    Add("options page", [this] { return Showing(&MenuScreen::optionsPage); }, [this] {
        TapWidget(FirstButton(Menu()->optionsPage)); // the controls page's button
    });
    // keyBoxes[3] sets slot 0, lean left.
    KeepFilesBefore("controls page", [this] { return Showing(&MenuScreen::controlsPage); }, [this] {
        TapWidget(Menu()->keyBoxes[3]);
        Press(KEY_RIGHT);
    });
    ASSERT_EQ(RunAndKill([this] { return Player() && Player()->keys[0] == KEY_RIGHT; }), "");

    // The six key codes start at offset 30; slot 0 is the first.
    const std::vector<uint8_t> now = Now("Users.dat");
    const std::vector<uint8_t> before = Before("Users.dat");
    ASSERT_GE(now.size(), 34u);
    EXPECT_EQ(U32At(before, 30), 37u);
    EXPECT_EQ(U32At(now, 30), 39u);
    for (size_t at : Differences(before, now))
        EXPECT_TRUE(at >= 30 && at < 34) << at;
    UserList users;
    BestTimes times;
    ReadBack(users, times);
    ASSERT_EQ(users.Count(), 1u);
    EXPECT_THAT(users.At(0)->keys, ::testing::ElementsAre(KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1));
}

// Sky turned off while the disk is full: refused and told, then tried again every few seconds
// without a word; once space returns, the next try puts it on disk with no other change and no
// quit (the game is killed then). The player saw one box, stderr one line.
TEST_F(KilledGame, AChangeRefusedOnAFullDiskIsOnDiskOnceSpaceReturns)
{
    TempFolder logs;
    const fs::path said = logs.disk / "stderr.txt";
    int boxes = 0;
    auto answerBoxes = [&boxes] {
        if (MessageBox* box = GuiManager::GetInstance()->Popup()) {
            boxes++;
            box->OnOk(nullptr);
        }
    };
    MenuWithRider([this] { TapWidget(Menu()->optionsPageButton); });
    KeepFilesBefore("options page", [this] { return Showing(&MenuScreen::optionsPage); }, [this, &said] {
        const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(out, 2);
        close(out);
        InjectFileFault(FileCall::Write, 0, ENOSPC);
        TapWidget(Menu()->backgroundCheck);
    });
    Add("refused, then tried twice more", [&] {
        answerBoxes();
        return FileCallCount(FileCall::Create) >= 3;
    }, [] { ResetFileFaults(); });
    ASSERT_EQ(RunAndKill([&, this] {
        answerBoxes();
        const std::vector<uint8_t> now = Now("Users.dat");
        const bool onDisk = now.size() > 10 && now[10] == 0;
        if (onDisk)
            fprintf(stderr, "boxes %d\n", boxes);
        return onDisk;
    }), "");

    const std::vector<uint8_t> bytes = ReadFileBytes(said);
    const std::string told(bytes.begin(), bytes.end());
    EXPECT_THAT(told, ::testing::EndsWith("boxes 1\n"));
    const std::string line = "cannot save Users.dat: No space left on device\n";
    const size_t first = told.find(line);
    EXPECT_NE(first, std::string::npos) << told;
    EXPECT_EQ(told.find(line, first + 1), std::string::npos) << told;
    // Offset 10 of the record is the sky byte.
    EXPECT_THAT(Differences(Before("Users.dat"), Now("Users.dat")), ::testing::ElementsAre(10u));
    UserList users;
    BestTimes times;
    ReadBack(users, times);
    ASSERT_EQ(users.Count(), 1u);
    EXPECT_EQ(users.At(0)->showSky, 0);
}

// The login or the password alone, stored with the remember button: only that text's length and
// its field are new on disk (the password's sealed, so its bytes are the key's), and the game
// reads it back.
class KilledOnlineField : public KilledGame {
protected:
    // Types text into the box of the Riders page and stores it; lengthAt: the offset of its
    // length in the record, whose field follows the texts stored before it.
    void StoreAlone(EditBox* MenuScreen::*box, const char16_t* text, size_t lengthAt,
                    const ProfileText UserProfile::*field)
    {
        MenuWithRider([this] { TapPageButton(2); });
        KeepFilesBefore("users page", [this] { return Showing(&MenuScreen::usersPage); }, [this, box, text] {
            (Menu()->*box)->SetText(WideString(text));
            TapWidget(Menu()->storeLoginButton);
        });
        ASSERT_EQ(RunAndKill([this, field, text] { return Player() && (Player()->*field).Equals(text); }), "");

        const std::vector<uint8_t> before = Before("Users.dat");
        const std::vector<uint8_t> now = Now("Users.dat");
        ASSERT_GE(before.size(), 54u);
        ASSERT_EQ(U32At(before, lengthAt), 0u);
        size_t texts = 54;
        for (size_t at = 14; at < lengthAt; at += 4)
            texts += 2 * U32At(before, at);
        ASSERT_GE(now.size(), 54u);
        const size_t added = 2 * U32At(now, lengthAt);
        ASSERT_GT(added, 0u);
        ASSERT_EQ(now.size(), before.size() + added);
        const long length = long(lengthAt);
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + length, now.begin()));
        EXPECT_TRUE(std::equal(before.begin() + length + 4, before.begin() + long(texts), now.begin() + length + 4));
        EXPECT_TRUE(std::equal(before.begin() + long(texts), before.end(), now.begin() + long(texts + added)));
        UserList users;
        BestTimes times;
        ReadBack(users, times);
        ASSERT_EQ(users.Count(), 1u);
        EXPECT_TRUE((users.At(0)->*field).Equals(text));
    }
};

TEST_F(KilledOnlineField, AfterAStoredLoginOnlyTheLoginChangedOnDisk)
{
    StoreAlone(&MenuScreen::loginBox, u"rider1", 22, &UserProfile::login);
}

TEST_F(KilledOnlineField, AfterAStoredPasswordOnlyThePasswordFieldChangedOnDisk)
{
    StoreAlone(&MenuScreen::passwordBox, u"secret", 26, &UserProfile::password);
}
