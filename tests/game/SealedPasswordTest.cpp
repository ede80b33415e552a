// The online password in "Users.dat": sealed with the user's key, never stored in the clear, and
// "no password" whenever the key at hand cannot open it.
#include "game/SealedPassword.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/PasswordNotices.h"
#include "game/SaveNotices.h"
#include "game/UserList.h"
#include "tests/game/RecordTestSupport.h"
#include "tests/support/ChildCoverage.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/Says.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char16_t PASSWORD[] = u"hunter2-\u00c4\u00d6";

struct SealedPasswords : ::testing::Test {
    // Saves one profile with a login and the password.
    void SaveProfile(const char16_t* password = PASSWORD)
    {
        auto tree = scratch.Tree();
        UserList list;
        list.SetCurrent(list.Add(UserList::NewUser(u"Ann")));
        list.SetOnlineLogin(u"ann77");
        list.SetOnlinePassword(password);
        ASSERT_TRUE(list.Save(tree->GetRoot()));
    }

    // Loads the saved file and makes its first profile current.
    void Reload(UserList& list)
    {
        auto tree = scratch.Tree();
        list.Load(tree->GetRoot());
        ASSERT_EQ(list.Count(), 1u);
        EXPECT_FALSE(list.NeedsBackup());
        list.SetCurrent(list.At(0));
    }

    Bytes Users() const { return ReadFileBytes(scratch.GameFile("Users.dat")); }

    // With key as the key file again, the saved file opens to the password.
    void ExpectOpensWith(const Bytes& key)
    {
        WriteFileBytes(scratch.KeyFile(), key);
        UserList list;
        Reload(list);
        ASSERT_NE(list.OnlinePassword(), nullptr);
        EXPECT_EQ(std::u16string(list.OnlinePassword()), PASSWORD);
    }

    ScratchFolder scratch;
};

TEST_F(SealedPasswords, TheClearTextIsNowhereInTheFileAndTheKeyIsPrivate)
{
    SaveProfile();
    Bytes users = Users();
    EXPECT_FALSE(Contains(users, Utf16Bytes(PASSWORD)));
    EXPECT_FALSE(Contains(users, Utf16Bytes(u"hunter")));
    EXPECT_FALSE(Contains(users, Bytes{'h', 'u', 'n', 't'}));
    EXPECT_TRUE(Contains(users, Utf16Bytes(u"ann77")));

    struct stat info;
    ASSERT_EQ(stat(scratch.KeyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    ASSERT_EQ(stat(scratch.KeyFile().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    UserList list;
    Reload(list);
    ASSERT_NE(list.OnlinePassword(), nullptr);
    EXPECT_EQ(std::u16string(list.OnlinePassword()), PASSWORD);
    EXPECT_EQ(std::u16string(list.OnlineLogin()), u"ann77");
}

TEST_F(SealedPasswords, AMissingKeyGivesNoPasswordAndTheFieldIsKeptForTheRightKey)
{
    SaveProfile();
    Bytes saved = Users();
    Bytes key = ReadFileBytes(scratch.KeyFile());
    std::filesystem::remove(scratch.KeyFile());
    {
        UserList list;
        Reload(list);
        EXPECT_EQ(list.OnlinePassword(), nullptr);
        EXPECT_EQ(std::u16string(list.OnlineLogin()), u"ann77");
        auto tree = scratch.Tree();
        ASSERT_TRUE(list.Save(tree->GetRoot()));
    }
    EXPECT_EQ(Users(), saved);  // the sealed field went back as it was
    EXPECT_FALSE(std::filesystem::exists(scratch.KeyFile()));

    ExpectOpensWith(key);
}

TEST_F(SealedPasswords, AWrongOrDamagedKeyGivesNoPassword)
{
    SaveProfile();
    const Bytes otherKey(32, 0x5A);
    const struct {
        const char* what;
        Bytes key;
    } keys[] = {{"another key", otherKey}, {"a short key", Bytes(31, 1)}, {"a long key", Bytes(33, 1)},
                {"an empty key file", {}}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        WriteFileBytes(scratch.KeyFile(), k.key);
        UserList list;
        Reload(list);
        EXPECT_EQ(list.OnlinePassword(), nullptr);
    }
}

// A field the key at hand cannot open gives way to a new password that the key seals.
TEST_F(SealedPasswords, ANewPasswordSealedWithTheKeyAtHandReplacesAFieldItCouldNotOpen)
{
    SaveProfile();
    WriteFileBytes(scratch.KeyFile(), Bytes(32, 9));  // another key
    {
        UserList list;
        Reload(list);
        EXPECT_EQ(list.OnlinePassword(), nullptr);
        list.SetOnlinePassword(u"fresh");
        auto tree = scratch.Tree();
        ASSERT_TRUE(list.Save(tree->GetRoot()));
    }
    EXPECT_FALSE(Contains(Users(), Utf16Bytes(u"fresh")));
    UserList list;
    Reload(list);
    ASSERT_NE(list.OnlinePassword(), nullptr);
    EXPECT_EQ(std::u16string(list.OnlinePassword()), u"fresh");
}

TEST_F(SealedPasswords, AKeyFileThatIsNotAKeyIsNeverReplacedAndNothingIsStoredInTheClear)
{
    std::filesystem::create_directories(scratch.KeyFile().parent_path());
    WriteFileBytes(scratch.KeyFile(), Bytes(7, 7));
    SaveProfile();
    EXPECT_EQ(ReadFileBytes(scratch.KeyFile()), Bytes(7, 7));
    EXPECT_FALSE(Contains(Users(), Utf16Bytes(u"hunter")));
    UserList list;
    Reload(list);
    EXPECT_EQ(list.OnlinePassword(), nullptr);
}

TEST_F(SealedPasswords, AChangedSealedFieldGivesNoPassword)
{
    SaveProfile();
    Bytes users = Users();
    // Find the field by its marker.
    Bytes mark = Utf16Bytes(u"\xFDD0\xFDD1");
    auto at = std::search(users.begin(), users.end(), mark.begin(), mark.end());
    ASSERT_NE(at, users.end());
    at[10] ^= 0x01;  // inside the nonce
    WriteFileBytes(scratch.GameFile("Users.dat"), users);
    UserList list;
    Reload(list);
    EXPECT_EQ(list.OnlinePassword(), nullptr);
}

TEST_F(SealedPasswords, EmptyPasswordsAndPasswordsOfAnyLengthRoundTrip)
{
    for (const char16_t* password : {u"", u"a", u"\xD83D\xDE00 long password with a surrogate pair"}) {
        SaveProfile(password);
        UserList list;
        Reload(list);
        ASSERT_NE(list.OnlinePassword(), nullptr);
        EXPECT_EQ(std::u16string(list.OnlinePassword()), password);
    }
}

TEST(SealedPasswordField, ClearFieldsPassThroughAndNoFieldIsNoPassword)
{
    CountedText out;
    EXPECT_EQ(OpenPassword(CountedText(), out), PasswordField::Absent);
    EXPECT_FALSE(out.IsSet());
    EXPECT_EQ(OpenPassword(CountedText(u"guest"), out), PasswordField::Clear);
    EXPECT_TRUE(out.Equals(u"guest"));
    CountedText onlyMark;
    onlyMark.SetUnits(std::u16string(u"\xFDD0\xFDD1", 2) + u'\0');
    EXPECT_TRUE(IsSealedPassword(onlyMark));
    EXPECT_EQ(OpenPassword(onlyMark, out), PasswordField::Unopened);
    EXPECT_FALSE(out.IsSet());
}

// A password sealed once, at the last start or in this session, stays in the file when its key
// can no longer be used: the next start with that key opens it.
TEST_F(SealedPasswords, ThePasswordSealedLastStaysWhenItsKeyCannotBeUsedLater)
{
    const struct {
        const char* what;
        Bytes keyAtLoad;               // empty: the key the password was saved with
        const char16_t* newPassword;   // remembered before the first save, or none
        const char16_t* opened;        // what the key at load opens after both saves
    } cases[] = {
        {"opened at load", {}, nullptr, PASSWORD},
        {"sealed anew over a field the key did not open", Bytes(32, 9), u"fresh", u"fresh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(scratch.DataDir());
        SaveProfile();
        if (!c.keyAtLoad.empty())
            WriteFileBytes(scratch.KeyFile(), c.keyAtLoad);
        const Bytes key = ReadFileBytes(scratch.KeyFile());
        {
            StderrCapture err;
            UserList list;
            Reload(list);
            if (c.newPassword)
                list.SetOnlinePassword(c.newPassword);
            auto tree = scratch.Tree();
            ASSERT_TRUE(list.Save(tree->GetRoot()));
            std::filesystem::remove(scratch.KeyFile());
            std::filesystem::create_directory(scratch.KeyFile());  // the key cannot be used now
            list.SetOnlineLogin(u"ann78");
            list.Save(tree->GetRoot());
        }
        EXPECT_FALSE(Contains(Users(), Utf16Bytes(u"fresh")));
        EXPECT_FALSE(Contains(Users(), Utf16Bytes(PASSWORD)));
        std::filesystem::remove(scratch.KeyFile());
        WriteFileBytes(scratch.KeyFile(), key);
        UserList list;
        Reload(list);
        EXPECT_EQ(std::u16string(list.OnlineLogin()), u"ann78");
        ASSERT_NE(list.OnlinePassword(), nullptr);
        EXPECT_EQ(std::u16string(list.OnlinePassword()), c.opened);
    }
}

// A password sealed over a field the key could not open takes its place for good: once the
// password is forgotten, the old field is not stored again either.
TEST_F(SealedPasswords, AForgottenPasswordLeavesNoOlderFieldBehind)
{
    SaveProfile();
    const Bytes key = ReadFileBytes(scratch.KeyFile());
    WriteFileBytes(scratch.KeyFile(), Bytes(32, 9));  // another key
    {
        UserList list;
        Reload(list);
        list.SetOnlinePassword(u"fresh");
        auto tree = scratch.Tree();
        ASSERT_TRUE(list.Save(tree->GetRoot()));
        list.SetOnlinePassword(nullptr);
        ASSERT_TRUE(list.Save(tree->GetRoot()));
    }
    WriteFileBytes(scratch.KeyFile(), key);  // the key of the first password
    UserList list;
    Reload(list);
    EXPECT_EQ(list.OnlinePassword(), nullptr);
}

// What a Remember against a key that cannot be used leaves: the lines said on stderr (once for
// two saves), the notices waiting for the menu, and the file's bytes.
struct UnkeptPassword {
    std::string said;
    std::vector<std::pair<std::u16string, std::u16string>> notices;
    Bytes users;
};

UnkeptPassword RememberTwice(const ScratchFolder& scratch)
{
    UnkeptPassword result;
    SaveNotices saveNotices;
    PasswordNotices told;
    auto tree = scratch.Tree();
    StderrCapture err;
    UserList list;
    list.Load(tree->GetRoot());
    list.SetCurrent(list.FindByName(u"Ann"));
    told.Follow(list, &saveNotices);
    // Saved first as it was read, then twice after a new password is remembered, for Ann and for
    // a rider who had none.
    list.Save(tree->GetRoot());
    told.Follow(list, &saveNotices);
    list.SetOnlinePassword(u"hunter3");
    list.SetCurrent(list.Add(UserList::NewUser(u"Bob")));
    list.SetOnlinePassword(u"hunter4");
    told.Follow(list, &saveNotices);
    list.Save(tree->GetRoot());
    list.Save(tree->GetRoot());
    told.Follow(list, &saveNotices);
    result.said = err.Text();
    std::u16string key, reason;
    while (saveNotices.TakeUnkeptPassword(key, reason))
        result.notices.push_back({key, reason});
    result.users = ReadFileBytes(scratch.GameFile("Users.dat"));
    return result;
}

// The lines of a start whose key does not open Ann's stored password and of a Remember it cannot
// seal.
std::string UnopenedLine(const std::filesystem::path& key, const std::string& reason)
{
    return Says("key ") + key.string() + " cannot open the stored password of Ann: " + reason + "\n";
}
std::string UnsealedLine(const std::filesystem::path& key, const std::string& reason)
{
    return Says("key ") + key.string() + " cannot be used, the password is not stored: " + reason + "\n";
}

// A remembered password whose key cannot be used is told once, with the key's path and why, on
// stderr and to the menu; it is never stored in the clear, and the stored field that the key
// could not open goes back as it was.
TEST_F(SealedPasswords, AKeyThatCannotBeUsedIsToldOnceAndNothingIsStoredInTheClear)
{
    SaveProfile();
    const Bytes saved = Users();
    const std::filesystem::path data = scratch.DataDir(), folder = data / "brambleton", key = scratch.KeyFile();
    auto fresh = [&] {
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(folder);
    };
    const Bytes goodKey = ReadFileBytes(key);
    const std::string link = "it is a symbolic link; the key must be a plain file";
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string reason;
    } cases[] = {
        {"XDG_DATA_HOME a file", [&] { std::filesystem::remove_all(data); WriteFileBytes(data, {1}); },
         data.string() + " is a file, not a folder"},
        {"XDG_DATA_HOME a pipe", [&] { std::filesystem::remove_all(data); ASSERT_EQ(mkfifo(data.c_str(), 0600), 0); },
         data.string() + " is not a folder"},
        {"XDG_DATA_HOME a link loop", [&] { std::filesystem::remove_all(data); std::filesystem::create_symlink(data, data); },
         strerror(ELOOP)},
        {"brambleton a file", [&] { fresh(); std::filesystem::remove(folder); WriteFileBytes(folder, {1}); },
         folder.string() + " is a file, not a folder"},
        {"secret.key a folder", [&] { fresh(); std::filesystem::create_directory(key); }, strerror(EISDIR)},
        {"secret.key a link loop", [&] { fresh(); std::filesystem::create_symlink(key, key); }, link},
        {"secret.key a pipe", [&] { fresh(); ASSERT_EQ(mkfifo(key.c_str(), 0600), 0); }, "Not a regular file"},
        {"secret.key 5 bytes long", [&] { fresh(); WriteFileBytes(key, Bytes(5, 5)); }, "it holds 5 bytes, not a key's 32"},
        {"secret.key a link to the good key", [&] {
             fresh();
             WriteFileBytes(folder / "real.key", goodKey);
             std::filesystem::create_symlink("real.key", key);
         }, link},
        {"brambleton a link to a file", [&] {
             fresh();
             std::filesystem::remove(folder);
             WriteFileBytes(data / "plain", {1});
             std::filesystem::create_symlink("plain", folder);
         }, folder.string() + " is a file, not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(scratch.GameFile("Users.dat"), saved);
        c.arrange();
        const UnkeptPassword result = RememberTwice(scratch);
        EXPECT_EQ(result.said, UnopenedLine(key, c.reason) + UnsealedLine(key, c.reason));
        ASSERT_EQ(result.notices.size(), 1u);
        EXPECT_EQ(result.notices[0].first, std::u16string(WideString::FromUtf8(key.string()).View()));
        EXPECT_EQ(result.notices[0].second, std::u16string(WideString::FromUtf8(c.reason).View()));
        EXPECT_FALSE(Contains(result.users, Utf16Bytes(u"hunter")));
        // Ann's record is the one saved with the good key, byte for byte; Bob's follows it.
        ASSERT_GT(result.users.size(), saved.size());
        EXPECT_EQ(Bytes(result.users.begin(), result.users.begin() + long(saved.size())), saved);
        EXPECT_TRUE(Contains(result.users, Utf16Bytes(u"Bob")));
        // A key file that was there is never replaced.
        std::error_code unreachable;
        EXPECT_EQ(std::filesystem::is_regular_file(std::filesystem::symlink_status(key, unreachable)),
                  c.reason.rfind("it holds", 0) == 0);
        EXPECT_EQ(std::filesystem::is_symlink(std::filesystem::symlink_status(key, unreachable)), c.reason == link);
    }
}

// The same for a folder that the user may not write into, as a user without privileges.
TEST_F(SealedPasswords, AKeyFolderThatCannotBeWrittenIsToldOnce)
{
    SaveProfile();
    const Bytes saved = Users();
    std::filesystem::remove_all(scratch.DataDir());
    std::filesystem::create_directory(scratch.DataDir());
    for (const std::filesystem::path& open : {scratch.path, scratch.GameDir(), scratch.GameFile("Users.dat")})
        chmod(open.c_str(), 0777);
    chmod(scratch.DataDir().c_str(), 0555);
    const std::string expected = UnopenedLine(scratch.KeyFile(), strerror(ENOENT)) + UnsealedLine(scratch.KeyFile(), strerror(EACCES));
    const int failed = AsUnprivileged([&] {
        const UnkeptPassword result = RememberTwice(scratch);
        return (result.said != expected) | (result.notices.size() != 1) << 1
            | Contains(result.users, Utf16Bytes(u"hunter")) << 2
            | (result.users.size() <= saved.size() || !std::equal(saved.begin(), saved.end(), result.users.begin())) << 3
            | std::filesystem::exists(scratch.DataDir() / "brambleton") << 4;
    });
    EXPECT_EQ(failed, 0);
}

// A password opened at load is stored as it was read when the key breaks before the first save:
// the field goes back byte for byte, and the key, restored, opens it.
TEST_F(SealedPasswords, APasswordOpenedAtLoadStaysWhenTheKeyBreaksBeforeTheFirstSave)
{
    SaveProfile();
    const Bytes saved = Users(), key = ReadFileBytes(scratch.KeyFile());
    {
        UserList list;
        Reload(list);
        ASSERT_NE(list.OnlinePassword(), nullptr);
        std::filesystem::remove(scratch.KeyFile());
        std::filesystem::create_directory(scratch.KeyFile());
        list.SetOnlinePassword(PASSWORD);  // the same password: nothing to seal
        auto tree = scratch.Tree();
        ASSERT_TRUE(list.Save(tree->GetRoot()));
    }
    EXPECT_EQ(Users(), saved);
    std::filesystem::remove(scratch.KeyFile());
    ExpectOpensWith(key);
}

// A key that breaks, serves again and breaks again the same way is told each time it breaks; the
// password remembered again while it serves is sealed at once, a change of the table.
TEST_F(SealedPasswords, AKeyThatBreaksAgainIsToldAgainAndARememberOnceItServesSealsAtOnce)
{
    SaveProfile();
    const Bytes key = ReadFileBytes(scratch.KeyFile());
    auto breakKey = [&] {
        std::filesystem::remove(scratch.KeyFile());
        std::filesystem::create_directory(scratch.KeyFile());
    };
    auto mendKey = [&] {
        std::filesystem::remove(scratch.KeyFile());
        WriteFileBytes(scratch.KeyFile(), key);
    };
    UserList list;
    Reload(list);
    PasswordNotices told;
    SaveNotices notices;
    StderrCapture err;
    breakKey();
    list.SetOnlinePassword(u"first");
    told.Follow(list, &notices);
    EXPECT_TRUE(list.Current()->passwordUnsealed);
    mendKey();
    const uint64_t before = list.Revision();
    list.SetOnlinePassword(u"first");  // remembered again: sealed now
    EXPECT_NE(list.Revision(), before);
    EXPECT_FALSE(list.Current()->passwordUnsealed);
    told.Follow(list, &notices);
    breakKey();
    list.SetOnlinePassword(u"second");
    told.Follow(list, &notices);
    const std::string line = UnsealedLine(scratch.KeyFile(), strerror(EISDIR));
    EXPECT_EQ(err.Text(), line + line);
    std::u16string path, reason;
    int count = 0;
    while (notices.TakeUnkeptPassword(path, reason))
        count++;
    EXPECT_EQ(count, 2);
    mendKey();
    auto tree = scratch.Tree();
    ASSERT_TRUE(list.Save(tree->GetRoot()));
    UserList reread;
    Reload(reread);
    EXPECT_EQ(std::u16string(reread.OnlinePassword()), u"second");
}

// A key that stays unusable is told again only when why changes: the same reason once, a new
// one with its own words.
TEST_F(SealedPasswords, AKeyThatFailsAnotherWayIsToldAgainWithTheNewReason)
{
    SaveProfile();
    UserList list;
    Reload(list);
    PasswordNotices told;
    SaveNotices notices;
    StderrCapture err;
    std::filesystem::remove(scratch.KeyFile());
    std::filesystem::create_directory(scratch.KeyFile());
    for (const char16_t* password : {u"first", u"second"}) {
        list.SetOnlinePassword(password);
        told.Follow(list, &notices);
    }
    std::filesystem::remove(scratch.KeyFile());
    WriteFileBytes(scratch.KeyFile(), Bytes(5, 5));
    list.SetOnlinePassword(u"third");
    told.Follow(list, &notices);
    EXPECT_EQ(err.Text(), UnsealedLine(scratch.KeyFile(), strerror(EISDIR))
                  + UnsealedLine(scratch.KeyFile(), "it holds 5 bytes, not a key's 32"));
    std::u16string path, reason;
    std::vector<std::u16string> reasons;
    while (notices.TakeUnkeptPassword(path, reason))
        reasons.push_back(reason);
    EXPECT_EQ(reasons, (std::vector<std::u16string>{std::u16string(WideString::FromUtf8(strerror(EISDIR)).View()),
                                                    u"it holds 5 bytes, not a key's 32"}));
}

// A stored password the key at hand does not open is told at load, with the key, why and whose,
// for each layout of a key that no longer serves; the field stays byte for byte and the key,
// restored, opens it.
TEST_F(SealedPasswords, AStoredPasswordTheKeyDoesNotOpenIsToldAtLoadWithWhyAndWhose)
{
    SaveProfile();
    const Bytes saved = Users(), key = ReadFileBytes(scratch.KeyFile());
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string reason;
    } cases[] = {
        {"no key", [&] {}, strerror(ENOENT)},
        {"a key cut to 16 bytes", [&] { WriteFileBytes(scratch.KeyFile(), Bytes(key.begin(), key.begin() + 16)); },
         "it holds 16 bytes, not a key's 32"},
        {"32 other bytes", [&] { WriteFileBytes(scratch.KeyFile(), Bytes(32, 3)); }, "it is not the key that sealed it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(scratch.KeyFile());
        c.arrange();
        StderrCapture err;
        UserList list;
        Reload(list);
        PasswordNotices told;
        told.Follow(list, nullptr);
        told.Follow(list, nullptr);
        EXPECT_EQ(err.Text(), UnopenedLine(scratch.KeyFile(), c.reason));
        KeyProblem reason;
        EXPECT_TRUE(list.StoredPasswordUnopened(&reason));
        EXPECT_EQ(reason.Text(), c.reason);
        EXPECT_EQ(list.OnlinePassword(), nullptr);
        list.SetOnlineLogin(u"ann78");
        auto tree = scratch.Tree();
        ASSERT_TRUE(list.Save(tree->GetRoot()));
        Bytes now = Users();
        EXPECT_TRUE(Contains(now, Utf16Bytes(u"ann78")));
        // The password field, after the fixed part, "Ann", "default" and "ann77" with their NULs and
        // before the progress count, as it was.
        const Bytes field(saved.begin() + 54 + 2 * (4 + 8 + 6), saved.end() - 4);
        EXPECT_TRUE(Contains(now, field));
        // The key, restored, opens it now: it is the rider's password again.
        std::filesystem::remove(scratch.KeyFile());
        WriteFileBytes(scratch.KeyFile(), key);
        EXPECT_FALSE(list.StoredPasswordUnopened(&reason));
        ASSERT_NE(list.OnlinePassword(), nullptr);
        EXPECT_EQ(std::u16string(list.OnlinePassword()), PASSWORD);
        WriteFileBytes(scratch.GameFile("Users.dat"), saved);
    }
}

// With neither XDG_DATA_HOME nor a home folder (no HOME, and a user the system has no entry
// for), a password cannot be stored: told with where the key would be, nothing in the clear.
TEST_F(SealedPasswords, NoDataFolderKnownStoresNoPasswordAndSaysSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a user the system does not know";
    for (const std::filesystem::path& open : {scratch.path, scratch.GameDir()})
        chmod(open.c_str(), 0777);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("XDG_DATA_HOME");
        unsetenv("HOME");
        constexpr uid_t STRANGER = 3999999;
        if (setgroups(0, nullptr) != 0 || setgid(STRANGER) != 0 || setuid(STRANGER) != 0)
            _exit(64);
        StderrCapture err;
        UserList list;
        list.SetCurrent(list.Add(UserList::NewUser(u"Ann")));
        list.SetOnlinePassword(u"hunter");
        PasswordNotices told;
        SaveNotices notices;
        told.Follow(list, &notices);
        auto tree = scratch.Tree();
        const bool saved = list.Save(tree->GetRoot());
        std::u16string key, reason;
        const bool noted = notices.TakeUnkeptPassword(key, reason);
        const std::string expected = Says("key $XDG_DATA_HOME/brambleton/secret.key cannot be used, the "
                                     "password is not stored: neither XDG_DATA_HOME nor a home folder is known\n");
        const Bytes users = ReadFileBytes(scratch.GameFile("Users.dat"));
        const int failed = (err.Text() != expected) | !saved << 1 | !noted << 2
            | Contains(users, Utf16Bytes(u"hunter")) << 3 | (list.OnlinePassword() == nullptr) << 4;
        WriteChildCoverage();
        _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}

// The riders page tells a rider's unopened password once: not before it is unopened (a rider
// looked at while the password opened, or had none, is told once it does not open), and whether
// it is unopened is asked only while it was not told.
TEST(PasswordNoticesOfTheRidersPage, AnUnopenedPasswordIsShownOnceAndNotBeforeItIsUnopened)
{
    PasswordNotices notices;
    int asked = 0;
    auto unopened = [&asked](bool is) { return [&asked, is] { asked++; return is; }; };
    EXPECT_FALSE(notices.FirstShownUnopened(u"ann", unopened(false)));
    EXPECT_TRUE(notices.FirstShownUnopened(u"ann", unopened(true)));
    EXPECT_FALSE(notices.FirstShownUnopened(u"ann", unopened(true)));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(notices.FirstShownUnopened(u"bob", unopened(true)));  // each rider has their own
}
