#include "HeadlessFixture.h"

#include "platform/SingleInstance.h"
#include "tests/support/NextCall.h"
#include "tests/support/Says.h"
#include "tests/support/Unprivileged.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Set, the kernel's list of sockets cannot be asked for: netlink sockets are refused.
std::atomic<bool> refuseNetlink = false;

} // namespace

extern "C" int socket(int domain, int type, int protocol)
{
    static const auto next = NextCall<int (*)(int, int, int)>("socket");
    if (domain == AF_NETLINK && refuseNetlink) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    return next(domain, type, protocol);
}

namespace {

// A folder name no other test process uses.
std::string UniqueFolder(const char* tag)
{
    return std::string("/nonexistent/brambleton-instance-") + tag + "-" + std::to_string(getpid());
}

sockaddr_un Address(const std::string& name, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, name.data(), name.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// A socket connected to the instance socket, or -1; a non-blocking one fails at once on a full
// queue.
int Connect(const std::string& name, int flags = 0)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | flags, 0);
    socklen_t length;
    sockaddr_un address = Address(name, length);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Connects to the instance socket and sends bytes; false when nobody listens.
bool SendRaw(const std::string& name, const std::string& bytes)
{
    int fd = Connect(name);
    bool ok = fd >= 0 && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    if (fd >= 0)
        close(fd);
    return ok;
}

// True when the instance has closed its end of the connection.
bool ClosedByInstance(int fd)
{
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Runs an action on another thread when the guarded scope has not ended within the time, so that
// a call that would block for ever returns and the test can fail instead of hanging.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::function<void()> onExpiry)
        : thread([this, limit, onExpiry] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!ended.wait_for(lock, limit, [this] { return over; })) {
                  fired = true;
                  onExpiry();
              }
          })
    {
    }
    ~Watchdog() { Stop(); }
    // Ends the watch; true when the action had to run.
    bool Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            over = true;
        }
        ended.notify_one();
        if (thread.joinable())
            thread.join();
        return fired;
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    bool fired = false;
    std::thread thread;
};

// Serves the waiting requests. Should a read wait for a peer that sends nothing, the peers' ends
// are shut after a while so that it returns: false then.
bool PollWithoutWaiting(SingleInstance& instance, const std::vector<int>& peers)
{
    Watchdog watchdog(std::chrono::seconds(5), [&] {
        for (int fd : peers)
            shutdown(fd, SHUT_RDWR);
    });
    instance.Poll();
    return !watchdog.Stop();
}

constexpr int WAITING_PEERS = 8;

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

// One socket of the kernel's list as netlink carries it: its state, its name (none when empty)
// and its user.
std::vector<uint8_t> DiagSocket(uint8_t state, const std::string& name, uint32_t uid)
{
    std::vector<uint8_t> body = {AF_UNIX, SOCK_STREAM, state, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto attribute = [&](uint16_t type, const void* value, size_t size) {
        const uint16_t length = uint16_t(4 + size);
        body.insert(body.end(), {uint8_t(length), uint8_t(length >> 8), uint8_t(type), uint8_t(type >> 8)});
        body.insert(body.end(), static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
        body.resize((body.size() + 3) / 4 * 4);
    };
    if (!name.empty())
        attribute(0, name.data(), name.size()); // UNIX_DIAG_NAME
    attribute(7, &uid, sizeof uid);             // UNIX_DIAG_UID
    const uint32_t length = uint32_t(16 + body.size());
    std::vector<uint8_t> message = {uint8_t(length), uint8_t(length >> 8), 0, 0, 20, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

TEST(SingleInstanceHolder, TheKernelsListGivesTheListenerOfTheName)
{
    const std::string name = std::string(1, '\0') + "BRAMBLETON_FRAMEWORK_TEST.0.1";
    const std::vector<uint8_t> done = {20, 0, 0, 0, 3, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    constexpr uint8_t ESTABLISHED = 1, CLOSED = 7, LISTENING = 10;
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> parts;
        DiagReply read;
        NameHolder::State state;
        uint32_t uid;
    };
    const Case cases[] = {
        {"a listener among its accepted connections", {DiagSocket(ESTABLISHED, name, 5), DiagSocket(LISTENING, name, 7),
             DiagSocket(ESTABLISHED, name, 5), done}, DiagReply::DONE, NameHolder::LISTENING, 7},
        {"bound only",
            {DiagSocket(CLOSED, name + "x", 3), DiagSocket(CLOSED, name, 9), DiagSocket(CLOSED, "", 8), done},
            DiagReply::DONE, NameHolder::BOUND, 9},
        {"not there", {DiagSocket(LISTENING, name.substr(0, name.size() - 1), 3), done}, DiagReply::DONE,
            NameHolder::NONE, 0},
        {"more to come", {DiagSocket(CLOSED, name, 4)}, DiagReply::MORE, NameHolder::BOUND, 4},
        {"cut short", {DiagSocket(CLOSED, name, 4), {1, 2, 3}}, DiagReply::BAD, NameHolder::BOUND, 4},
        {"an error", {{20, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xF3, 0xFF, 0xFF, 0xFF}}, DiagReply::BAD,
            NameHolder::NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> reply;
        for (const std::vector<uint8_t>& part : c.parts)
            reply.insert(reply.end(), part.begin(), part.end());
        NameHolder holder;
        holder.state = NameHolder::NONE;
        EXPECT_EQ(ReadUnixDiagReply(reply.data(), reply.size(), name, holder), c.read);
        EXPECT_EQ(holder.state, c.state);
        EXPECT_EQ(holder.uid, c.uid);
    }
    // An attribute that runs past its message.
    std::vector<uint8_t> overrun = DiagSocket(CLOSED, name, 4);
    overrun[32] = 0xFF;
    NameHolder holder;
    holder.state = NameHolder::NONE;
    EXPECT_EQ(ReadUnixDiagReply(overrun.data(), overrun.size(), name, holder), DiagReply::BAD);
    EXPECT_EQ(holder.state, NameHolder::NONE);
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

class SingleInstanceClaim : public HeadlessTest {
protected:
    // Claims the name of a folder of its own for the instance, with a window to raise; returns
    // the socket name.
    std::string ClaimWithWindow(SingleInstance& instance, const char* tag)
    {
        std::string folder = UniqueFolder(tag);
        EXPECT_TRUE(instance.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
        instance.SetWindow(MakeWindow());
        return SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_TEST", uint32_t(getuid()), folder);
    }
};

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

TEST_F(SingleInstanceClaim, AnotherUsersConnectionsAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    SingleInstance first;
    std::string name = ClaimWithWindow(first, "stranger");
    ASSERT_TRUE(first.Claimed());
    // The waiting connections of the instance's own user keep their places.
    std::vector<int> waiting(WAITING_PEERS);
    for (int& fd : waiting)
        ASSERT_GE(fd = Connect(name), 0);
    ASSERT_TRUE(PollWithoutWaiting(first, waiting));

    // The name is open to anyone: another user connects and asks for a raise, several times.
    int result = AsUnprivileged([&] {
        for (int i = 0; i < 3; i++)
            if (!SendRaw(name, "raise"))
                return 1;
        return 0;
    });
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(PollWithoutWaiting(first, waiting));
    EXPECT_EQ(first.RaiseRequests(), 0);
    EXPECT_EQ(headless.raises, 0);
    for (int fd : waiting) {
        EXPECT_FALSE(ClosedByInstance(fd));
        close(fd);
    }

    ASSERT_TRUE(SendRaw(name, "raise"));
    first.Poll();
    EXPECT_EQ(first.RaiseRequests(), 1);
    EXPECT_EQ(headless.raises, 1);
}

TEST_F(SingleInstanceClaim, MoreWaitingConnectionsPushTheOldestOut)
{
    SingleInstance first;
    std::string name = ClaimWithWindow(first, "crowd");
    ASSERT_TRUE(first.Claimed());
    // Connections that send nothing, served in two rounds so that none waits in the queue.
    constexpr int COUNT = WAITING_PEERS + 4;
    std::vector<int> idle(COUNT);
    for (int i = 0; i < COUNT; i++) {
        ASSERT_GE(idle[i] = Connect(name), 0) << i;
        if (i == COUNT / 2) {
            ASSERT_TRUE(PollWithoutWaiting(first, idle));
        }
    }
    ASSERT_TRUE(PollWithoutWaiting(first, idle));
    for (int i = 0; i < COUNT; i++)
        EXPECT_EQ(ClosedByInstance(idle[i]), i < COUNT - WAITING_PEERS) << i;

    // A raise request still finds its place, and pushes the next oldest out.
    ASSERT_TRUE(SendRaw(name, "raise"));
    ASSERT_TRUE(PollWithoutWaiting(first, idle));
    EXPECT_EQ(first.RaiseRequests(), 1);
    EXPECT_EQ(headless.raises, 1);
    for (int i = 0; i < COUNT; i++) {
        EXPECT_EQ(ClosedByInstance(idle[i]), i <= COUNT - WAITING_PEERS) << i;
        close(idle[i]);
    }
}

TEST_F(SingleInstanceClaim, ConnectionThatNeverSendsHoldsNothingUp)
{
    SingleInstance first;
    std::string name = ClaimWithWindow(first, "silent");
    ASSERT_TRUE(first.Claimed());
    int silent = Connect(name);
    int partial = Connect(name);
    ASSERT_GE(silent, 0);
    ASSERT_GE(partial, 0);
    ASSERT_EQ(send(partial, "rai", 3, MSG_NOSIGNAL), 3);
    ASSERT_TRUE(SendRaw(name, "raise"));
    ASSERT_TRUE(PollWithoutWaiting(first, {silent, partial})) << "the instance waited for a peer that sends nothing";
    EXPECT_EQ(first.RaiseRequests(), 1);
    EXPECT_EQ(headless.raises, 1);

    // The request that came in parts is served once it is whole; the silent one is still waited for.
    ASSERT_EQ(send(partial, "se", 2, MSG_NOSIGNAL), 2);
    shutdown(partial, SHUT_WR);
    ASSERT_TRUE(PollWithoutWaiting(first, {silent}));
    EXPECT_EQ(first.RaiseRequests(), 2);
    EXPECT_TRUE(ClosedByInstance(partial));
    EXPECT_FALSE(ClosedByInstance(silent));
    close(partial);
    close(silent);
}

TEST_F(SingleInstanceClaim, LaterInstanceGivesUpWhenTheQueueIsFull)
{
    std::string folder = UniqueFolder("queue");
    SingleInstance first;
    ASSERT_TRUE(first.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    std::string name = SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_TEST", uint32_t(getuid()), folder);
    // The first instance is busy and accepts nothing: the connections wait in a short queue.
    std::vector<int> queued;
    for (int fd; queued.size() < 64 && (fd = Connect(name, SOCK_NONBLOCK)) >= 0;)
        queued.push_back(fd);
    EXPECT_GT(queued.size(), 0u);
    EXPECT_LE(queued.size(), size_t(WAITING_PEERS + 1));

    SingleInstance second;
    {
        // Should the later instance wait for ever, the first one empties its queue.
        Watchdog watchdog(std::chrono::seconds(10), [&] { first.Poll(); });
        EXPECT_FALSE(second.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
        EXPECT_FALSE(watchdog.Stop()) << "the later instance waited for a busy one";
    }
    EXPECT_FALSE(second.Claimed());
    for (int fd : queued)
        close(fd);
    first.Poll();
    EXPECT_EQ(first.RaiseRequests(), 0);
}

// How a socket that is not our running game holds the instance name.
enum class Hold { LISTENS, BINDS_ONLY, FULL_QUEUE };

// Holds the name with a socket of its own, on a thread of this process or, as another user, in
// a child process of that user (run as root), until End, which tells whether bytes reached it.
class NameHolderProcess {
public:
    NameHolderProcess(const std::string& name, Hold hold, bool otherUser)
    {
        if (pipe(ready) != 0 || pipe(go) != 0)
            return;
        holder = std::thread([this, name, hold, otherUser] {
            std::vector<int> opened; // closed once the name is let go
            auto keep = [&] {
                socklen_t length;
                sockaddr_un address = Address(name, length);
                int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                opened.push_back(fd);
                if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
                    return 2;
                if (hold != Hold::BINDS_ONLY && listen(fd, hold == Hold::FULL_QUEUE ? 0 : 8) != 0)
                    return 2;
                // Its own connections, never accepted, fill the queue.
                for (int peer; hold == Hold::FULL_QUEUE && (peer = Connect(name, SOCK_NONBLOCK)) >= 0;)
                    opened.push_back(peer);
                char byte = 0;
                if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1)
                    return 3;
                if (hold == Hold::BINDS_ONLY)
                    return 0;
                for (int peer; (peer = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0; close(peer))
                    if (recv(peer, &byte, 1, 0) > 0)
                        return 1;
                return 0;
            };
            auto keepAndClose = [&] {
                const int kept = keep();
                for (int fd : opened)
                    if (fd >= 0)
                        close(fd);
                return kept;
            };
            result = otherUser ? AsUnprivileged([&] {
                alarm(10); // a holder left waiting ends, and the test with it
                return keepAndClose();
            }) : keepAndClose();
            close(ready[1]); // a holder that never held the name ends the wait for it
        });
        char byte = 0;
        holding = read(ready[0], &byte, 1) == 1;
    }
    ~NameHolderProcess() { End(); }
    // Lets the holder go; 0 when nothing reached it, 1 bytes, 2 or more it could not hold the name.
    int End()
    {
        if (holder.joinable()) {
            char byte = 0;
            if (write(go[1], &byte, 1) != 1)
                result = 4;
            holder.join();
            for (int fd : {ready[0], go[0], go[1]})
                close(fd);
        }
        return result;
    }

    bool holding = false;

private:
    int ready[2] = {-1, -1};
    int go[2] = {-1, -1};
    int result = -1;
    std::thread holder;
};

// A start past a holder of the name that is not our running game: the program runs without the
// check, says why in one line naming the holder so, and sends the holder nothing.
void ExpectAStartPast(const char* tag, Hold hold, bool otherUser, const std::string& named)
{
    SCOPED_TRACE(tag);
    const std::string folder = UniqueFolder(tag);
    const std::string name = SingleInstance::SocketName("BRAMBLETON_FRAMEWORK_TEST", uint32_t(getuid()), folder);
    NameHolderProcess holder(name, hold, otherUser);
    ASSERT_TRUE(holder.holding) << holder.End();
    SingleInstance mine;
    ::testing::internal::CaptureStderr();
    const bool runs = mine.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(holder.End(), 0) << "the holder was sent a request";
    EXPECT_TRUE(runs);
    EXPECT_FALSE(mine.Claimed());
    EXPECT_EQ(said, Says("the name that keeps this game to one instance is held by " + named +
                         "; starting without that check\n"));
}

const std::string OTHER_USER = "another user's socket (uid " + std::to_string(UNPRIVILEGED_ID) + ")";

// A name held by anything but our own running game never stops a start, at once.
TEST_F(SingleInstanceClaim, ANameNotHeldByOurRunningGameNeverStopsAStart)
{
    if (geteuid() == 0) { // only root can be another user
        ExpectAStartPast("listens", Hold::LISTENS, true, OTHER_USER);
        ExpectAStartPast("binds", Hold::BINDS_ONLY, true, OTHER_USER);
        ExpectAStartPast("full", Hold::FULL_QUEUE, true, OTHER_USER);
    }
    ExpectAStartPast("mute", Hold::BINDS_ONLY, false, "a socket of this user that takes no connections");
}

// Where the kernel does not list its sockets, the holder is asked: our own game still raises its
// window, and nothing else stops a start.
TEST_F(SingleInstanceClaim, WithoutTheKernelsListOnlyOurRunningGameStopsAStart)
{
    refuseNetlink = true;
    const std::string unknown = ", of a user the system does not tell";
    if (geteuid() == 0) {
        ExpectAStartPast("listens", Hold::LISTENS, true, OTHER_USER);
        ExpectAStartPast("binds", Hold::BINDS_ONLY, true, "a socket that takes no connections" + unknown);
        ExpectAStartPast("full", Hold::FULL_QUEUE, true, "a socket that does not answer" + unknown);
    }
    ExpectAStartPast("mute", Hold::BINDS_ONLY, false, "a socket that takes no connections" + unknown);
    std::string folder = UniqueFolder("unlisted");
    SingleInstance first;
    ASSERT_TRUE(first.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    first.SetWindow(MakeWindow());
    SingleInstance second;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(second.Acquire("BRAMBLETON_FRAMEWORK_TEST", folder));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    refuseNetlink = false;
    first.Poll();
    EXPECT_EQ(first.RaiseRequests(), 1);
    EXPECT_EQ(headless.raises, 1);
}
