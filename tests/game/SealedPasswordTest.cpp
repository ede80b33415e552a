// The online password in "Users.dat": sealed with the user's key, never stored in the clear, and
// "no password" whenever the key at hand cannot open it.
#include "game/SealedPassword.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/UserList.h"
#include "tests/game/RecordTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/Says.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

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

    WriteFileBytes(scratch.KeyFile(), key);
    UserList list;
    Reload(list);
    ASSERT_NE(list.OnlinePassword(), nullptr);
    EXPECT_EQ(std::u16string(list.OnlinePassword()), PASSWORD);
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

// What a Remember against a key that cannot be used leaves: the line said on stderr (once for two
// saves), the notices waiting for the menu, and the file's bytes.
struct UnkeptPassword {
    std::string said;
    std::vector<std::pair<std::u16string, std::u16string>> notices;
    Bytes users;
};

UnkeptPassword RememberTwice(const ScratchFolder& scratch)
{
    UnkeptPassword result;
    GameSession* session = AppContext::Instance()->session;
    std::u16string key, reason;
    while (session->saveNotices.TakeUnkeptPassword(key, reason)) {
    }
    auto tree = scratch.Tree();
    UserList list;
    list.Load(tree->GetRoot());
    list.SetCurrent(list.FindByName(u"Ann"));
    StderrCapture err;
    // Saved first as it was read, then twice after a new password is remembered, for Ann and for
    // a rider who had none.
    list.Save(tree->GetRoot());
    list.SetOnlinePassword(u"hunter3");
    list.SetCurrent(list.Add(UserList::NewUser(u"Bob")));
    list.SetOnlinePassword(u"hunter4");
    list.Save(tree->GetRoot());
    list.Save(tree->GetRoot());
    result.said = err.Text();
    while (session->saveNotices.TakeUnkeptPassword(key, reason))
        result.notices.push_back({key, reason});
    result.users = ReadFileBytes(scratch.GameFile("Users.dat"));
    return result;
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
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string reason;
    } cases[] = {
        {"XDG_DATA_HOME a file", [&] { std::filesystem::remove_all(data); WriteFileBytes(data, {1}); }, strerror(ENOTDIR)},
        {"XDG_DATA_HOME a link loop", [&] { std::filesystem::remove_all(data); std::filesystem::create_symlink(data, data); },
         strerror(ELOOP)},
        {"brambleton a file", [&] { fresh(); std::filesystem::remove(folder); WriteFileBytes(folder, {1}); },
         strerror(ENOTDIR)},
        {"secret.key a folder", [&] { fresh(); std::filesystem::create_directory(key); }, strerror(EISDIR)},
        {"secret.key a link loop", [&] { fresh(); std::filesystem::create_symlink(key, key); }, strerror(ELOOP)},
        {"secret.key 5 bytes long", [&] { fresh(); WriteFileBytes(key, Bytes(5, 5)); }, "it holds 5 bytes, not a key's 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(scratch.GameFile("Users.dat"), saved);
        c.arrange();
        const UnkeptPassword result = RememberTwice(scratch);
        EXPECT_EQ(result.said, Says("key ") + key.string() + " cannot be used, the password is not stored: "
                                   + c.reason + "\n");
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
    const std::string expected = Says("key ") + scratch.KeyFile().string()
        + " cannot be used, the password is not stored: " + strerror(EACCES) + "\n";
    const int failed = AsUnprivileged([&] {
        const UnkeptPassword result = RememberTwice(scratch);
        return (result.said != expected) | (result.notices.size() != 1) << 1
            | Contains(result.users, Utf16Bytes(u"hunter")) << 2
            | (result.users.size() <= saved.size() || !std::equal(saved.begin(), saved.end(), result.users.begin())) << 3
            | std::filesystem::exists(scratch.DataDir() / "brambleton") << 4;
    });
    EXPECT_EQ(failed, 0);
}

}
