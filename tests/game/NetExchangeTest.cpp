// The online exchange on its own thread: the bytes it sends, the stages and results it reports,
// and that abandoning it closes its connection at once, against loopback servers only.
#include "game/NetExchange.h"
#include "game/NetRequest.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Settings left at their defaults except the port, which points the exchange at this test's
// loopback server.
OnlineSettings Loopback(uint16_t port)
{
    OnlineSettings settings;
    settings.port = port;
    return settings;
}

// Polls until the exchange has reached at least the stage (or 20 s have passed).
NetStage WaitFor(const NetExchange& exchange, NetStage stage)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (exchange.Stage() < stage && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Returns the stage actually reached, which can lie past the one awaited, so a caller's
    // equality check also fails when the exchange ran further; after the 20 s limit it shows where
    // the exchange stuck.
    return exchange.Stage();
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

} // namespace

TEST(NetExchange, SendsTheRequestBytesAndReportsTheVerdict)
{
    // The zero and 0xFF bytes make the sent upload match only if the whole replay goes out
    // unchanged.
    const std::vector<uint8_t> replay = {'P', 'Z', 'R', 0, 0xFF, '0'};
    LoginFrame frame;
    ASSERT_TRUE(BuildLoginRequest(u"ann", u"p w", "localhost", frame));
    std::vector<uint8_t> upload;
    ASSERT_TRUE(BuildUploadRequest(u"ann", u"p w", "localhost", replay, upload));
    struct Case {
        const char* name;
        bool isUpload;
        const char* reply;
        NetAnswer answer;
    };
    // The body digit means opposite things for the two kinds: a login is accepted on '1', an
    // upload on '0', and a 500 status gives ServiceError whatever the body says.
    const Case cases[] = {
        {"login accepted", false, "HTTP/1.1 200 OK\nContent-Length: 1\n\n1", NetAnswer::Accepted},
        {"login refused", false, "HTTP/1.1 200 OK\nContent-Length: 1\n\n0", NetAnswer::Refused},
        {"login, a server error", false, "HTTP/1.1 500 Oops\nContent-Length: 1\n\n1", NetAnswer::ServiceError},
        {"upload accepted", true, "HTTP/1.1 200 OK\nContent-Length: 1\n\n0", NetAnswer::Accepted},
        {"upload refused", true, "HTTP/1.1 200 OK\nContent-Length: 1\n\n1", NetAnswer::Refused},
        {"upload, a server error", true, "HTTP/1.1 500 Oops\nContent-Length: 1\n\n0", NetAnswer::ServiceError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t requestSize = c.isUpload ? upload.size() : frame.size();
        // The server reads exactly the request's length before it sends the reply, so it needs the
        // size of this case's request.
        LoopbackServer server({.readBytes = requestSize, .segments = {c.reply}});
        ASSERT_NE(server.Port(), 0);
        auto exchange = c.isUpload
            ? NetExchange::StartUpload(Loopback(server.Port()), "127.0.0.1", u"ann", u"p w", replay, false)
            : NetExchange::StartLogin(Loopback(server.Port()), "127.0.0.1", u"ann", u"p w");
        ASSERT_EQ(WaitFor(*exchange, NetStage::Finished), NetStage::Finished);
        EXPECT_TRUE(exchange->Result().connected);
        EXPECT_EQ(exchange->Result().answer, c.answer);
        // Only a service error is expected to record its status, 500 here; accepted and refused
        // replies leave it 0.
        EXPECT_EQ(exchange->Result().status, c.answer == NetAnswer::ServiceError ? 500 : 0);
        const std::string sent = server.Finish();
        EXPECT_EQ(sent, c.isUpload ? Text(upload) : std::string(frame.begin(), frame.end()));
    }
}

TEST(NetExchange, WithoutAServerOrAReadableReplayNothingIsSent)
{
    // Nothing listens on this port, so the connection fails: connected stays false and nothing is
    // sent.
    auto offline = NetExchange::StartLogin(Loopback(UnusedLoopbackPort()), "127.0.0.1", u"ann", u"pw");
    ASSERT_EQ(WaitFor(*offline, NetStage::Finished), NetStage::Finished);
    EXPECT_FALSE(offline->Result().connected);
    EXPECT_EQ(offline->Result().answer, NetAnswer::NotSent);

    LoopbackServer server({.end = ServerScript::End::Hold});
    // With an empty replay and the last argument true, the exchange is expected to connect yet
    // send nothing.
    auto unreadable = NetExchange::StartUpload(Loopback(server.Port()), "127.0.0.1", u"ann", u"pw", {}, true);
    ASSERT_EQ(WaitFor(*unreadable, NetStage::Finished), NetStage::Finished);
    EXPECT_TRUE(unreadable->Result().connected);
    EXPECT_EQ(unreadable->Result().answer, NetAnswer::NotSent);
    // The exchange is destroyed before the server's bytes are collected, so its connection is gone
    // first.
    unreadable.reset();
    EXPECT_EQ(server.Finish(), "");
}

TEST(NetExchange, AbandonedWhileWaitingItClosesItsConnectionAtOnce)
{
    // The server waits 5 s for the close; the client's own time-out is 10 s.
    LoopbackServer server({.readBytes = LOGIN_FRAME_BYTES, .end = ServerScript::End::Hold, .holdMs = 5000});
    ASSERT_NE(server.Port(), 0);
    auto exchange = NetExchange::StartLogin(Loopback(server.Port()), "127.0.0.1", u"ann", u"pw");
    ASSERT_EQ(WaitFor(*exchange, NetStage::Connected), NetStage::Connected);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the frame is sent, the reply awaited
    // Still Connected 200 ms later: the frame went out and the exchange is blocked waiting for a
    // reply.
    EXPECT_EQ(exchange->Stage(), NetStage::Connected);
    // A close that waited for the 10 s time-out would come after the server's 5 s hold ends, and
    // ClientClosedFirst would then be false.
    exchange.reset();
    // The whole login frame arrived before the exchange was abandoned.
    EXPECT_EQ(server.Finish().size(), LOGIN_FRAME_BYTES);
    EXPECT_TRUE(server.ClientClosedFirst());
}
