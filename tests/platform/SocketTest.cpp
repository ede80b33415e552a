// The socket layer against servers on the loopback address only.
#include "platform/Socket.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SocketInterrupts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;

// Bytes that differ from their neighbours, so a lost or doubled block shows.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    return bytes;
}

// A loopback listener that never accepts, with room for backlog connections; its port.
int Listener(int backlog, uint16_t& port)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, backlog), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port = ntohs(address.sin_port);
    return listener;
}

// Receives until the peer closes (or a receive fails): what came, and the last result.
std::string ReceiveAll(TcpSocket& socket, SocketResult& result)
{
    std::string got;
    uint8_t buffer[16];
    size_t received = 0;
    while ((result = socket.Receive(buffer, received, Deadline::After(5000))) == SocketResult::Ok)
        got.append(reinterpret_cast<const char*>(buffer), received);
    return got;
}

} // namespace

TEST(Socket, ParsesOnlyStrictDottedIPv4)
{
    struct Case {
        const char* text;
        bool valid;
        uint32_t address;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 0x7F000001},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF}, // a real address, not a failure marker
        {"10.200.3.45", true, 0x0AC8032D},
        {"", false, 0},
        {"localhost", false, 0},
        {"127.1", false, 0},
        {"127.0.0", false, 0},
        {"127.0.0.1.", false, 0},
        {"127.0.0.1.5", false, 0},
        {"256.0.0.1", false, 0},
        {"1.2.3.1000", false, 0},
        {"01.2.3.4", false, 0},
        {"0x7f.0.0.1", false, 0},
        {" 127.0.0.1", false, 0},
        {"127.0.0.1 ", false, 0},
        {"127..0.1", false, 0},
        {"-1.0.0.1", false, 0},
        {"1.2.3.4:80", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t address = 0xDEADBEEF;
        EXPECT_EQ(ParseIPv4Address(c.text, address), c.valid) << c.text;
        EXPECT_EQ(address, c.valid ? c.address : 0xDEADBEEF) << c.text;
    }
}

TEST(Socket, ConnectToClosedPortFailsAndClosesTheSocket)
{
    TcpSocket socket;
    EXPECT_EQ(socket.Connect(LOOPBACK, UnusedLoopbackPort(), Deadline::After(2000)), SocketResult::Failed);
    EXPECT_FALSE(socket.IsOpen());
    uint8_t byte = 0;
    size_t received = 0;
    EXPECT_EQ(socket.SendAll({&byte, 1}, Deadline::After(100)), SocketResult::Failed);
    EXPECT_EQ(socket.Receive({&byte, 1}, received, Deadline::After(100)), SocketResult::Failed);
}

// A listener whose accept queue is full drops new connection requests, so connecting waits.
TEST(Socket, ConnectTimesOutWhenThePeerNeverAnswers)
{
    uint16_t port = 0;
    int listener = Listener(0, port);
    std::vector<TcpSocket> fillers(8);
    bool timedOut = false;
    for (size_t i = 0; i < fillers.size() && !timedOut; i++) {
        SocketResult result = fillers[i].Connect(LOOPBACK, port, Deadline::After(200));
        timedOut = result == SocketResult::TimedOut;
        EXPECT_TRUE(result == SocketResult::Ok || timedOut);
        EXPECT_EQ(fillers[i].IsOpen(), !timedOut);
    }
    EXPECT_TRUE(timedOut);
    close(listener);
}

TEST(Socket, SendAllDeliversEveryByteOfALargeBuffer)
{
    // Far beyond the socket buffers: sends are partial and must be continued.
    const auto data = Pattern(8 << 20);
    LoopbackServer server({.readBytes = data.size(), .end = ServerScript::End::Close});
    ASSERT_NE(server.Port(), 0);
    TcpSocket socket;
    ASSERT_EQ(socket.Connect(LOOPBACK, server.Port(), Deadline::After(2000)), SocketResult::Ok);
    EXPECT_EQ(socket.SendAll(data, Deadline::After(20000)), SocketResult::Ok);
    uint8_t byte = 0;
    size_t received = 0;
    EXPECT_EQ(socket.Receive({&byte, 1}, received, Deadline::After(5000)), SocketResult::Closed);
    socket.Close();
    const std::string& got = server.Finish();
    ASSERT_EQ(got.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(got.data())));
}

TEST(Socket, SendToAPeerThatNeverReadsTimesOut)
{
    // The client's close cannot reach a server whose window is full: the server only waits
    // out a hold longer than the client's time-out.
    const std::vector<uint8_t> data(64 << 20, 0x55); // more than both socket buffers hold
    LoopbackServer server({.end = ServerScript::End::Hold, .readAfterReply = false, .holdMs = 1500});
    ASSERT_NE(server.Port(), 0);
    TcpSocket socket;
    ASSERT_EQ(socket.Connect(LOOPBACK, server.Port(), Deadline::After(2000)), SocketResult::Ok);
    EXPECT_EQ(socket.SendAll(data, Deadline::After(300)), SocketResult::TimedOut);
    socket.Close();
    server.Finish();
}

// Without MSG_NOSIGNAL the second send to a reset peer raises SIGPIPE and ends this test
// program.
TEST(Socket, SendToAClosedPeerFailsWithoutASignal)
{
    LoopbackServer server({.end = ServerScript::End::Abort});
    ASSERT_NE(server.Port(), 0);
    TcpSocket socket;
    ASSERT_EQ(socket.Connect(LOOPBACK, server.Port(), Deadline::After(2000)), SocketResult::Ok);
    server.Finish();
    uint8_t byte = 'x';
    size_t received = 0;
    EXPECT_EQ(socket.Receive({&byte, 1}, received, Deadline::After(5000)), SocketResult::Closed);
    SocketResult result = SocketResult::Ok;
    for (int i = 0; i < 200 && result == SocketResult::Ok; i++) {
        result = socket.SendAll({&byte, 1}, Deadline::After(1000));
        if (result == SocketResult::Ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the reset is on its way
    }
    EXPECT_EQ(result, SocketResult::Failed);
}

TEST(Socket, ReceiveReportsDataTimeOutAndClose)
{
    LoopbackServer server({.segments = {"ab", "c"}, .end = ServerScript::End::Close});
    ASSERT_NE(server.Port(), 0);
    TcpSocket socket;
    ASSERT_EQ(socket.Connect(LOOPBACK, server.Port(), Deadline::After(2000)), SocketResult::Ok);
    SocketResult result;
    const std::string got = ReceiveAll(socket, result);
    EXPECT_EQ(result, SocketResult::Closed);
    EXPECT_EQ(got, "abc");
    socket.Close();
    server.Finish();

    LoopbackServer silent({.end = ServerScript::End::Hold});
    ASSERT_NE(silent.Port(), 0);
    ASSERT_EQ(socket.Connect(LOOPBACK, silent.Port(), Deadline::After(2000)), SocketResult::Ok);
    uint8_t buffer[16];
    size_t received = 0;
    EXPECT_EQ(socket.Receive(buffer, received, Deadline::After(200)), SocketResult::TimedOut);
    EXPECT_EQ(received, 0u);
    socket.Close();
    silent.Finish();
    EXPECT_TRUE(silent.ClientClosedFirst());
}


TEST(Socket, ARaisedCancelSignalEndsEveryWaitAtOnce)
{
    // A connect that hangs (the listener's queue is full) and a receive from a peer that never
    // answers, each with the signal raised by another thread while it waits, or before.
    uint16_t fullPort = 0, quietPort = 0;
    const int full = Listener(0, fullPort);
    const int quiet = Listener(8, quietPort);
    std::vector<TcpSocket> fillers(8);
    for (TcpSocket& filler : fillers)
        filler.Connect(LOOPBACK, fullPort, Deadline::After(100));
    for (bool connecting : {true, false}) {
        for (bool raisedBefore : {false, true}) {
            SCOPED_TRACE(std::string(connecting ? "connect, " : "receive, ") + (raisedBefore ? "raised before" : "raised while waiting"));
            CancelSignal signal;
            ASSERT_GE(signal.Handle(), 0);
            TcpSocket socket;
            if (!connecting) {
                ASSERT_EQ(socket.Connect(LOOPBACK, quietPort, Deadline::After(2000)), SocketResult::Ok);
            }
            socket.WatchCancel(&signal);
            std::thread raiser;
            if (raisedBefore)
                signal.Raise();
            else
                raiser = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    signal.Raise();
                });
            // 20 s deadlines: only the signal can end these waits within the test.
            if (connecting) {
                EXPECT_EQ(socket.Connect(LOOPBACK, fullPort, Deadline::After(20000)), SocketResult::Failed);
                EXPECT_FALSE(socket.IsOpen());
            } else {
                uint8_t buffer[16];
                size_t received = 0;
                EXPECT_EQ(socket.Receive(buffer, received, Deadline::After(20000)), SocketResult::Failed);
                EXPECT_EQ(received, 0u);
            }
            if (raiser.joinable())
                raiser.join();
        }
    }
    close(full);
    close(quiet);
}

namespace {

std::atomic<int> caught{0};
void Caught(int) { caught++; }

// Sends this thread a signal with a handler (and no restart of interrupted calls) every
// millisecond while it lives.
class SignalRain {
public:
    SignalRain() : target(pthread_self())
    {
        struct sigaction action{};
        action.sa_handler = Caught;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &saved);
        rain = std::thread([this] {
            while (!stop) {
                pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~SignalRain()
    {
        stop = true;
        rain.join();
        sigaction(SIGUSR1, &saved, nullptr);
    }
    SignalRain(const SignalRain&) = delete;
    SignalRain& operator=(const SignalRain&) = delete;

private:
    pthread_t target;
    struct sigaction saved{};
    std::atomic<bool> stop{false};
    std::thread rain;
};

} // namespace

// Signals caught while the client waits (for room to send, for the reply's pieces) end its
// waits early; each wait goes on to its deadline, and every byte goes and comes whole.
TEST(Socket, SignalsDuringTheWaitsLoseNoByteAndNoWait)
{
    const auto data = Pattern(8 << 20);
    LoopbackServer server({.readBytes = data.size(), .segments = {"ab", "c", "de"}, .end = ServerScript::End::Close});
    ASSERT_NE(server.Port(), 0);
    TcpSocket socket;
    std::string got;
    SocketResult result = SocketResult::Failed;
    caught = 0;
    {
        SignalRain rain;
        ASSERT_EQ(socket.Connect(LOOPBACK, server.Port(), Deadline::After(2000)), SocketResult::Ok);
        EXPECT_EQ(socket.SendAll(data, Deadline::After(20000)), SocketResult::Ok);
        got = ReceiveAll(socket, result);
    }
    EXPECT_GT(caught.load(), 0);
    EXPECT_EQ(result, SocketResult::Closed);
    EXPECT_EQ(got, "abcde");
    socket.Close();
    const std::string& sent = server.Finish();
    ASSERT_EQ(sent.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(sent.data())));
}

// A connect, send, receive or wait that a signal interrupts is made again (an interrupted
// connect goes on by itself and is waited for): nothing is lost and nothing fails.
TEST(Socket, InterruptedCallsAreMadeAgain)
{
    const auto data = Pattern(8 << 20);
    // The reply's second piece comes 50 ms after its first: the client waits for it.
    LoopbackServer server({.readBytes = data.size(), .segments = {"re", "ply"}, .end = ServerScript::End::Close});
    ASSERT_NE(server.Port(), 0);
    TcpSocket socket;
    InterruptNextSocketCalls(SocketCall::Connect, 1);
    ASSERT_EQ(socket.Connect(LOOPBACK, server.Port(), Deadline::After(2000)), SocketResult::Ok);
    EXPECT_EQ(InterruptedSocketCalls(SocketCall::Connect), 1);
    InterruptNextSocketCalls(SocketCall::Send, 3);
    EXPECT_EQ(socket.SendAll(data, Deadline::After(20000)), SocketResult::Ok);
    EXPECT_EQ(InterruptedSocketCalls(SocketCall::Send), 3);
    InterruptNextSocketCalls(SocketCall::Receive, 3);
    InterruptNextSocketCalls(SocketCall::Poll, 3);
    SocketResult result;
    const std::string got = ReceiveAll(socket, result);
    EXPECT_EQ(InterruptedSocketCalls(SocketCall::Receive), 3);
    EXPECT_EQ(InterruptedSocketCalls(SocketCall::Poll), 3);
    EXPECT_EQ(result, SocketResult::Closed);
    EXPECT_EQ(got, "reply");
    socket.Close();
    EXPECT_EQ(server.Finish().size(), data.size());
}
