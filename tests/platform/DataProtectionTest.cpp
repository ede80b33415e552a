#include "platform/DataProtection.h"
#include "tests/support/SystemCallLog.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A scratch folder that is XDG_DATA_HOME and HOME for the test's duration.
struct ProtectionHome : ::testing::Test {
    void SetUp() override
    {
        folder = scratch.disk;
        const char* home = std::getenv("HOME");
        savedHome = home ? home : "";
        setenv("HOME", (folder / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", savedHome.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    TempFolder scratch;
    std::filesystem::path folder;
    std::string savedHome;
};

std::vector<uint8_t> Seal(const std::string& text)
{
    std::vector<uint8_t> sealed;
    EXPECT_TRUE(ProtectData(text.data(), text.size(), sealed));
    return sealed;
}

TEST_F(ProtectionHome, SealedBytesOpenAgainAndDifferEveryTime)
{
    for (std::string text : {"", "x", "a longer secret of some bytes"}) {
        std::vector<uint8_t> a = Seal(text), b = Seal(text);
        EXPECT_EQ(a.size(), text.size() + PROTECTED_OVERHEAD);
        EXPECT_NE(a, b);  // a fresh nonce each time
        std::vector<uint8_t> opened;
        ASSERT_TRUE(UnprotectData(a.data(), a.size(), opened));
        EXPECT_EQ(std::string(opened.begin(), opened.end()), text);
    }
}

TEST_F(ProtectionHome, ChangedOrShortSealedBytesDoNotOpen)
{
    std::vector<uint8_t> sealed = Seal("secret");
    std::vector<uint8_t> opened;
    for (size_t i = 0; i < sealed.size(); i++) {
        std::vector<uint8_t> changed = sealed;
        changed[i] ^= 0x80;
        EXPECT_FALSE(UnprotectData(changed.data(), changed.size(), opened)) << i;
        EXPECT_TRUE(opened.empty());
    }
    EXPECT_FALSE(UnprotectData(sealed.data(), PROTECTED_OVERHEAD - 1, opened));
    EXPECT_FALSE(UnprotectData(sealed.data(), sealed.size() - 1, opened));
}

TEST_F(ProtectionHome, TheKeyIsMadeOnlyBySealingWithMode0600)
{
    const std::filesystem::path key = folder / "xdg" / "brambleton" / "secret.key";
    EXPECT_EQ(SecretKeyPath(), key.string());
    std::vector<uint8_t> opened;
    uint8_t junk[PROTECTED_OVERHEAD] = {};
    EXPECT_FALSE(UnprotectData(junk, sizeof junk, opened));
    EXPECT_FALSE(std::filesystem::exists(key));  // opening never makes a key
    Seal("s");
    struct stat info;
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    EXPECT_EQ(std::filesystem::directory_iterator(key.parent_path())->path(), key);  // no temporary left
}

// A new key is private and on the disk, all 32 bytes of it, before it is linked into place.
TEST_F(ProtectionHome, TheKeyIsSyncedWholeBeforeItIsLinkedIntoPlace)
{
    const std::string key = SystemCallLog::Canonical(SecretKeyPath());
    std::vector<SystemCall> calls;
    {
        SystemCallLog log;
        Seal("s");
        calls = log.Calls();
    }
    using Kind = SystemCall::Kind;
    const auto link = std::find_if(calls.begin(), calls.end(), [&](const SystemCall& call) {
        return call.kind == Kind::Link && call.to == key;
    });
    ASSERT_NE(link, calls.end());
    EXPECT_EQ(link->result, 0);
    auto before = [&](Kind kind) {
        return std::find_if(calls.begin(), link, [&](const SystemCall& call) {
            return call.kind == kind && call.path == link->path;
        });
    };
    const auto sync = before(Kind::FileSync), mode = before(Kind::ModeChange);
    ASSERT_NE(sync, link) << "the key was not synced before its link";
    EXPECT_EQ(sync->result, 0);
    EXPECT_EQ(sync->size, 32);
    ASSERT_NE(mode, link);
    EXPECT_EQ(mode->mode, 0600u);
    EXPECT_LT(mode, sync);
}

TEST_F(ProtectionHome, KeyPathFollowsTheDataHomeRules)
{
    EXPECT_EQ(SecretKeyPath(), (folder / "xdg" / "brambleton" / "secret.key").string());
    setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    EXPECT_EQ(SecretKeyPath(), (folder / "home" / ".local/share/brambleton/secret.key").string());
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SecretKeyPath(), (folder / "home" / ".local/share/brambleton/secret.key").string());
    Seal("s");
    EXPECT_TRUE(std::filesystem::exists(folder / "home" / ".local/share/brambleton/secret.key"));
}

}
