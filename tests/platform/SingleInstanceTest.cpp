#include "HeadlessFixture.h"

#include "platform/SingleInstance.h"

#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A folder name no other test process uses.
std::string UniqueFolder(const char* tag)
{
    return std::string("/nonexistent/brambleton-instance-") + tag + "-" + std::to_string(getpid());
}

// Connects to the instance socket and sends bytes; false when nobody listens.
bool SendRaw(const std::string& name, const std::string& bytes)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, name.data(), name.size());
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
              send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    close(fd);
    return ok;
}

} // namespace

TEST(SingleInstanceName, FromClassUserAndFolder)
{
    std::string a = SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_0BF3465F", 1000, "/opt/game");
    EXPECT_EQ(a.rfind("BRAMBLETON_FRAMEWORK_0BF3465F.1000.", 0), 0u) << a;
    EXPECT_EQ(a.size(), std::string("BRAMBLETON_FRAMEWORK_0BF3465F.1000.").size() + 16);
    EXPECT_NE(a, SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_0BF3465F", 1001, "/opt/game"));
    EXPECT_NE(a, SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_0BF3465F", 1000, "/opt/game2"));
    EXPECT_NE(a, SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_00000001", 1000, "/opt/game"));
    EXPECT_EQ(a, SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_0BF3465F", 1000, "/opt/game"));
}

TEST(SingleInstanceRequest, OnlyTheWholeWordRaises)
{
    struct Case {
        const char* bytes;
        size_t size;
        bool raise;
    };
    const Case cases[] = {
        {"raise", 5, true}, {"raise\n", 6, false}, {"rais", 4, false}, {"", 0, false},
        {"RAISE", 5, false}, {"raise\0", 6, false}, {"xaise", 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRaiseRequest(reinterpret_cast<const uint8_t*>(c.bytes), c.size), c.raise) << c.bytes;
    EXPECT_FALSE(IsRaiseRequest(nullptr, 5));
}

using SingleInstanceClaim = HeadlessTest;

TEST_F(SingleInstanceClaim, SecondClaimAsksTheFirstToRaise)
{
    std::string folder = UniqueFolder("second");
    SingleInstance first;
    ASSERT_TRUE(first.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    EXPECT_TRUE(first.Claimed());
    WindowHandle window = MakeWindow();
    first.SetWindow(window);

    SingleInstance second;
    EXPECT_FALSE(second.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    EXPECT_FALSE(second.Claimed());
    // Another folder or class is another program.
    SingleInstance other;
    EXPECT_TRUE(other.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder + "x"));

    PollInstanceRequests();
    EXPECT_EQ(first.RaiseRequests(), 1);
    EXPECT_EQ(headless.raises, 1);
    EXPECT_EQ(other.RaiseRequests(), 0);
}

TEST_F(SingleInstanceClaim, RequestBeforeTheWindowWaitsForIt)
{
    std::string folder = UniqueFolder("early");
    SingleInstance first;
    ASSERT_TRUE(first.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    SingleInstance second;
    EXPECT_FALSE(second.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    first.Poll();
    EXPECT_EQ(first.RaiseRequests(), 1);
    EXPECT_EQ(headless.raises, 0);
    first.SetWindow(MakeWindow());
    EXPECT_EQ(headless.raises, 1);
}

TEST_F(SingleInstanceClaim, OtherBytesAreIgnored)
{
    std::string folder = UniqueFolder("bytes");
    SingleInstance first;
    ASSERT_TRUE(first.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    first.SetWindow(MakeWindow());
    std::string name = SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_TEST", uint32_t(getuid()), folder);
    ASSERT_TRUE(SendRaw(name, "hello"));
    ASSERT_TRUE(SendRaw(name, std::string(100, 'r')));
    ASSERT_TRUE(SendRaw(name, "raise raise"));
    first.Poll();
    EXPECT_EQ(first.RaiseRequests(), 0);
    ASSERT_TRUE(SendRaw(name, "raise"));
    first.Poll();
    EXPECT_EQ(first.RaiseRequests(), 1);
    EXPECT_EQ(headless.raises, 1);
}

TEST_F(SingleInstanceClaim, ReleasedNameCanBeClaimedAgain)
{
    std::string folder = UniqueFolder("release");
    SingleInstance first;
    ASSERT_TRUE(first.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    first.Release();
    SingleInstance second;
    EXPECT_TRUE(second.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
}

TEST_F(SingleInstanceClaim, NoFolderMeansTheExecutablesFolder)
{
    std::string className = "BRAMBLETON_FRAMEWORK_TEST_" + std::to_string(getpid());
    char program[4096];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    ASSERT_GT(length, 0);
    std::string folder(program, size_t(length));
    folder.erase(folder.rfind('/'));
    SingleInstance first;
    ASSERT_TRUE(first.Acquire(className, ""));
    SingleInstance second;
    EXPECT_FALSE(second.Acquire(className, folder));
    SingleInstance third;
    EXPECT_FALSE(third.Acquire(className, folder + "/."));  // the same folder, written otherwise
}
