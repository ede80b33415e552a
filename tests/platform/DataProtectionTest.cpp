#include "platform/DataProtection.h"
#include "platform/FileFaults.h"
#include "tests/support/SystemCallLog.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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

// A new key is private and on the disk, all 32 bytes of it, before it is linked into place; each
// folder made for it is on the disk in its parent before anything goes into it, and the link is
// on the disk before the key is used.
TEST_F(ProtectionHome, TheKeyAndEveryFolderMadeForItAreOnTheDiskBeforeItIsUsed)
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

    const auto parentOf = [](const std::string& path) { return path.substr(0, path.rfind('/')); };
    const auto folderSync = std::find_if(link, calls.end(), [&](const SystemCall& call) {
        return call.kind == Kind::FolderSync && call.path == parentOf(key);
    });
    ASSERT_NE(folderSync, calls.end()) << "the key's folder was not synced after the link";
    EXPECT_EQ(folderSync->result, 0);

    // Both folders are new here: each one's parent is synced after it is made and before the next
    // step, the next folder or the key.
    const std::string made[] = {parentOf(parentOf(key)), parentOf(key)};
    auto next = calls.begin();
    for (const std::string& folder : made) {
        SCOPED_TRACE(folder);
        const auto mkdir = std::find_if(next, link, [&](const SystemCall& call) {
            return call.kind == Kind::MakeFolder && call.path == folder && call.result == 0;
        });
        ASSERT_NE(mkdir, link) << "not made before the link";
        const auto parentSync = std::find_if(mkdir, link, [&](const SystemCall& call) {
            return call.kind == Kind::FolderSync && call.path == parentOf(folder);
        });
        ASSERT_NE(parentSync, link) << "its parent was not synced after it was made";
        EXPECT_EQ(parentSync->result, 0);
        next = parentSync;
    }
    for (auto call = next; call != link; ++call)
        EXPECT_NE(call->kind, Kind::MakeFolder) << call->path << " made after the last parent sync";
}

// Every call of a first seal refused in turn: the seal fails (a refused removal of the temporary
// alone fails nothing), and what it leaves is no key or a whole private one, never a temporary
// beside it save where its removal was refused, and no new folder that its parent does not hold
// on the disk; the next seal works and its bytes open.
TEST_F(ProtectionHome, EveryRefusedCallOfAFirstSealFailsItAndLeavesNoKeyOrAWholeOne)
{
    const std::filesystem::path key = folder / "xdg" / "brambleton" / "secret.key";
    auto fresh = [&] { std::filesystem::remove_all(folder / "xdg"); };
    ResetFileFaults();
    Seal("s");
    uint32_t calls[size_t(FileCall::Count)];
    for (size_t k = 0; k < size_t(FileCall::Count); k++)
        calls[k] = FileCallCount(FileCall(k));
    EXPECT_EQ(calls[size_t(FileCall::MakeFolder)], 2u);
    EXPECT_EQ(calls[size_t(FileCall::FolderSync)], 3u);
    EXPECT_EQ(calls[size_t(FileCall::FolderClose)], 3u);
    for (FileCall call : {FileCall::Create, FileCall::Chmod, FileCall::Write, FileCall::Sync, FileCall::Close,
                          FileCall::Link, FileCall::Unlink, FileCall::ReadClose})
        EXPECT_EQ(calls[size_t(call)], 1u) << FileCallName(call);
    EXPECT_EQ(calls[size_t(FileCall::Read)], 2u);  // the key read back, and its end
    uint32_t refused = 0;
    for (size_t k = 0; k < size_t(FileCall::Count); k++) {
        const FileCall call = FileCall(k);
        for (uint32_t nth = 1; nth <= calls[k]; nth++) {
            SCOPED_TRACE(std::string(FileCallName(call)) + " #" + std::to_string(nth));
            fresh();
            ResetFileFaults();
            InjectFileFault(call, nth, EIO);
            std::vector<uint8_t> sealed;
            const bool made = ProtectData("s", 1, sealed);
            refused += InjectedFileFailures();
            ResetFileFaults();
            // Nothing is lost by a refused close of the key read back or of a synced folder.
            EXPECT_EQ(made,
                      call == FileCall::Unlink || call == FileCall::ReadClose || call == FileCall::FolderClose);
            struct stat info;
            if (lstat(key.c_str(), &info) == 0) {
                EXPECT_TRUE(S_ISREG(info.st_mode));
                EXPECT_EQ(info.st_mode & 07777, 0600u);
                EXPECT_EQ(info.st_size, 32);
            }
            size_t beside = 0;
            if (std::filesystem::exists(key.parent_path())) {
                for (const auto& entry : std::filesystem::directory_iterator(key.parent_path()))
                    beside += entry.path() != key;
            }
            EXPECT_EQ(beside, call == FileCall::Unlink ? 1u : 0u);
            // The first two folder syncs are those of the new folders' parents.
            const bool making = call == FileCall::MakeFolder || call == FileCall::FolderOpen
                || call == FileCall::FolderSync;
            EXPECT_EQ(std::filesystem::exists(folder / "xdg"), !(making && nth == 1));
            EXPECT_EQ(std::filesystem::exists(key.parent_path()), !(making && nth <= 2));
            const std::vector<uint8_t> again = Seal("again");
            std::vector<uint8_t> opened;
            EXPECT_TRUE(UnprotectData(again.data(), again.size(), opened));
        }
    }
    EXPECT_EQ(refused, 21u);
}

// A new folder whose parent could not be synced is taken away again; where that removal is
// refused too, the seal still fails with the sync's reason, the empty folder stays, and the next
// seal makes the key in it.
TEST_F(ProtectionHome, ANewFolderWhoseRemovalIsRefusedStaysEmptyAndTheNextSealUsesIt)
{
    ResetFileFaults();
    InjectFileFault(FileCall::FolderSync, 1, EIO);
    InjectFileFault(FileCall::RemoveFolder, 1, EBUSY);
    std::vector<uint8_t> sealed;
    errno = 0;
    EXPECT_FALSE(ProtectData("s", 1, sealed));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(FileCallCount(FileCall::RemoveFolder), 1u);
    EXPECT_EQ(InjectedFileFailures(), 2u);
    ResetFileFaults();
    ASSERT_TRUE(std::filesystem::is_directory(folder / "xdg"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "xdg"));
    const std::vector<uint8_t> again = Seal("again");
    std::vector<uint8_t> opened;
    EXPECT_TRUE(UnprotectData(again.data(), again.size(), opened));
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

// A key file whose reading is refused part way, or that gives more than it said it holds, is
// told as not read whole, and opens nothing.
TEST_F(ProtectionHome, AKeyThatCannotBeReadWholeOpensNothingAndSaysSo)
{
    const std::vector<uint8_t> sealed = Seal("s");
    for (uint32_t nth : {1u, 2u}) {
        SCOPED_TRACE(nth);
        ResetFileFaults();
        InjectFileFault(FileCall::Read, nth, EIO);
        std::vector<uint8_t> opened;
        KeyProblem problem;
        EXPECT_FALSE(UnprotectData(sealed.data(), sealed.size(), opened, &problem));
        EXPECT_EQ(problem.Text(), "it could not be read whole");
        EXPECT_TRUE(opened.empty());
        ResetFileFaults();
    }
}

// Why a sealed field does not open: the key's own problem, another key, or a field cut short.
TEST_F(ProtectionHome, WhatDoesNotOpenSaysWhy)
{
    const std::vector<uint8_t> sealed = Seal("secret");
    const std::filesystem::path key = folder / "xdg" / "brambleton" / "secret.key";
    const std::vector<uint8_t> good = ReadFileBytes(key);
    auto write = [&](const std::vector<uint8_t>& bytes) {
        std::filesystem::remove(key);
        std::ofstream(key, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    };
    const struct {
        const char* what;
        std::function<void()> arrange;
        size_t size;
        std::string reason;
    } cases[] = {
        {"no key", [&] { std::filesystem::remove(key); }, sealed.size(), strerror(ENOENT)},
        {"a key cut to 16 bytes", [&] { write(std::vector<uint8_t>(good.begin(), good.begin() + 16)); }, sealed.size(),
         "it holds 16 bytes, not a key's 32"},
        {"another key", [&] { write(std::vector<uint8_t>(32, 7)); }, sealed.size(), "it is not the key that sealed it"},
        {"a field cut short", [&] { write(good); }, PROTECTED_OVERHEAD - 1, "what was sealed is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        std::vector<uint8_t> opened;
        KeyProblem problem;
        EXPECT_FALSE(UnprotectData(sealed.data(), c.size, opened, &problem));
        EXPECT_EQ(problem.Text(), c.reason);
    }
}

}
