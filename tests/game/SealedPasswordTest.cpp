// The online password in "Users.dat": sealed with the user's key, never stored in the clear, and
// "no password" whenever the key at hand cannot open it.
#include "game/SealedPassword.h"
#include "game/UserList.h"
#include "tests/game/RecordTestSupport.h"

#include <gtest/gtest.h>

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

}
