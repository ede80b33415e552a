// The online client: request bytes, reply judging and failures, against test servers on the
// loopback address only.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "game/NetClient.h"
#include "game/NetReply.h"
#include "game/NetRequest.h"
#include "tests/support/FramedReplies.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ReplyVerdicts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* const LOOPBACK = "127.0.0.1";

std::string Text(const LoginFrame& frame) { return {reinterpret_cast<const char*>(frame.data()), frame.size()}; }
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The frame as a reader of the wire format sees it: the text, then zeros up to 100 bytes.
std::string Frame(const std::string& text) { return text + std::string(LOGIN_FRAME_BYTES - text.size(), '\0'); }

std::vector<uint8_t> SmallReplay() { return {'P', 'Z', 'R', 0x11, 0x00, 0xFF, 0x30, 0x0A}; }

// The output of a script run by Debian's Python, decoded from hex.
std::string Python(const std::string& script)
{
    std::string command = "/usr/bin/python3 -c '" + script + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string hex;
    char buffer[4096];
    size_t count;
    while (pipe && (count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        hex.append(buffer, count);
    if (!pipe || pclose(pipe) != 0)
        return "python failed";
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

OnlineSettings LoopbackSettings(uint16_t port, uint32_t timeoutMs = 10000)
{
    OnlineSettings settings;
    settings.port = port;
    settings.timeoutMs = timeoutMs;
    return settings;
}

std::vector<uint8_t> UploadRequest(std::u16string_view login, std::u16string_view password,
    const std::vector<uint8_t>& replay)
{
    std::vector<uint8_t> request;
    EXPECT_TRUE(BuildUploadRequest(login, password, "localhost", replay, request));
    return request;
}

} // namespace

TEST(NetClient, TakesPortHostNameAndTimeOutFromTheContext)
{
    const OnlineSettings defaults;
    EXPECT_EQ(defaults.port, 80);
    EXPECT_STREQ(defaults.hostName, "localhost");
    EXPECT_EQ(defaults.timeoutMs, 10000u);

    LoopbackServer server({.readBytes = 100, .segments = {"HTTP/1.1 200 OK\nContent-Length: 1\n\n1"}});
    ASSERT_NE(server.Port(), 0);
    AppContext::Instance()->online.port = server.Port();
    AppContext::Instance()->online.hostName = "brambleton.test";
    {
        NetClient client;
        ASSERT_TRUE(client.Connect(AppContext::Instance()->online.serverAddress));
        EXPECT_TRUE(client.Login(u"abc", u"wxyz"));
    }
    AppContext::Instance(true);
    EXPECT_EQ(server.Finish(), Frame("GET /LoginTest.ashx?MUser=abc&Pass=wxyz HTTP/1.1\nHost: brambleton.test\n\n"));
}

TEST(NetRequest, LoginFramesAreTheTextThenZerosTo100Bytes)
{
    struct Case {
        std::u16string login, password;
        const char* host;
        std::string text; // empty: refused
    };
    const std::string base = "GET /LoginTest.ashx?MUser=&Pass= HTTP/1.1\nHost: localhost\n\n";
    const Case cases[] = {
        {u"abc", u"wxyz", "localhost", "GET /LoginTest.ashx?MUser=abc&Pass=wxyz HTTP/1.1\nHost: localhost\n\n"},
        // '&' and ' ' cannot add parameters or break the request line; above U+00FF only
        // the low byte goes out: U+0141 as 'A', U+263A as ':' (%3A).
        {u"a&b c\u0141", u"p\u263A&x=1", "localhost",
            "GET /LoginTest.ashx?MUser=a%26b%20cA&Pass=p%3A%26x%3D1 HTTP/1.1\nHost: localhost\n\n"},
        {u"-._~Zz09", u"\n\r%\u00FF\u0100", "srv",
            "GET /LoginTest.ashx?MUser=-._~Zz09&Pass=%0A%0D%25%FF%00 HTTP/1.1\nHost: srv\n\n"},
        {u"", u"", "localhost", base},
        // The text may take 99 bytes, leaving one zero byte; 100 is refused.
        {std::u16string(40, u'a'), u"", "localhost",
            "GET /LoginTest.ashx?MUser=" + std::string(40, 'a') + "&Pass= HTTP/1.1\nHost: localhost\n\n"},
        {std::u16string(41, u'a'), u"", "localhost", ""},
        {u"", std::u16string(14, u'&'), "localhost", ""},
        {u"abc", std::u16string(5000, u'x'), "localhost", ""},
        {u"abc", u"wxyz", "", ""},
        {u"abc", u"wxyz", "local host", ""},
        {u"abc", u"wxyz", "localhost\nX: 1", ""},
    };
    for (const Case& c : cases) {
        LoginFrame frame;
        frame.fill(0xEE);
        bool built = BuildLoginRequest(c.login, c.password, c.host, frame);
        EXPECT_EQ(built, !c.text.empty()) << c.text;
        EXPECT_EQ(Text(frame), c.text.empty() ? std::string(LOGIN_FRAME_BYTES, '\0') : Frame(c.text));
    }
    EXPECT_EQ(base.size() + 40, LOGIN_FRAME_BYTES - 1);
}

TEST(NetRequest, UploadAnnouncesTheBodySizeAndRefusesAnOverlongHead)
{
    // A 5000-byte replay with a two-character login and password: 8 + 2 * 4 + 5000.
    std::vector<uint8_t> request;
    ASSERT_TRUE(BuildUploadRequest(u"ab", u"cd", "localhost", std::vector<uint8_t>(5000, 7), request));
    const std::string head = "POST /RemoteReplayUpload.ashx  HTTP/1.1\nHost: localhost\n"
                             "Content-Type: multipart/form-data\nContent-Length: 5016\n\n";
    EXPECT_EQ(Text(request).substr(0, head.size()), head);
    EXPECT_EQ(request.size(), head.size() + 5016);

    // Header text (108 bytes + the digits of the body size), 8 length bytes and the strings
    // must fit in 500 bytes.
    struct Case {
        size_t units, replaySize;
        bool fits;
    };
    const Case cases[] = {
        {190, 0, true},     // 111 + 8 + 380 = 499
        {190, 1000, true},  // 112 + 8 + 380 = 500
        {191, 0, false},    // 111 + 8 + 382 = 501
        {191, 1000, false},
        {5000, 0, false},
        {0, 0, true},
    };
    for (const Case& c : cases) {
        std::u16string login(c.units / 2, u'l'), password(c.units - c.units / 2, u'p');
        request.assign(3, 1);
        EXPECT_EQ(BuildUploadRequest(login, password, "localhost", std::vector<uint8_t>(c.replaySize), request), c.fits)
            << c.units << " units, " << c.replaySize << " bytes";
        EXPECT_EQ(request.empty(), !c.fits);
    }
    EXPECT_FALSE(BuildUploadRequest(u"ab", u"cd", "bad\rhost", SmallReplay(), request));
}

TEST(NetClient, LoginSendsExactlyTheHundredByteFrame)
{
    struct Case {
        std::u16string login, password;
        std::string text;
    };
    const Case cases[] = {
        {u"abc", u"wxyz", "GET /LoginTest.ashx?MUser=abc&Pass=wxyz HTTP/1.1\nHost: localhost\n\n"},
        {u"a&b c\u0141", u"wxyz", "GET /LoginTest.ashx?MUser=a%26b%20cA&Pass=wxyz HTTP/1.1\nHost: localhost\n\n"},
    };
    for (const Case& c : cases) {
        LoopbackServer server({.readBytes = 100, .segments = {"HTTP/1.1 200 OK\nContent-Length: 1\n\n1"}});
        ASSERT_NE(server.Port(), 0);
        {
            NetClient client(LoopbackSettings(server.Port()));
            ASSERT_TRUE(client.Connect(LOOPBACK));
            EXPECT_TRUE(client.Login(WideString(c.login), WideString(c.password)));
        }
        const std::string& sent = server.Finish();
        EXPECT_EQ(sent.size(), 100u);
        EXPECT_EQ(sent, Frame(c.text));
        EXPECT_TRUE(server.ClientClosedFirst());
    }
}

TEST(NetClient, UploadSendsHeadersLengthsStringsAndTheReplay)
{
    const WideString login(u"ab\u0141"), password(u"c d");
    const auto replay = SmallReplay();
    // The oracle: Python's struct and UTF-16 codec.
    const std::string expected = Python(
        "import struct\n"
        "login, password = \"ab\\u0141\", \"c d\"\n"
        "replay = bytes([0x50, 0x5A, 0x52, 0x11, 0x00, 0xFF, 0x30, 0x0A])\n"
        "body = struct.pack(\"<I\", len(login)) + login.encode(\"utf-16-le\")\n"
        "body += struct.pack(\"<I\", len(password)) + password.encode(\"utf-16-le\") + replay\n"
        "head = \"POST /RemoteReplayUpload.ashx  HTTP/1.1\\nHost: localhost\\n\"\n"
        "head += \"Content-Type: multipart/form-data\\nContent-Length: %d\\n\\n\" % len(body)\n"
        "print((head.encode() + body).hex())\n");
    ASSERT_NE(expected, "python failed");
    EXPECT_NE(expected.find("Content-Length: 28\n\n"), std::string::npos);

    // The replay file comes through a reader, as the menu hands it over.
    MemoryStream file;
    ASSERT_EQ(file.Attach(replay.data(), uint32_t(replay.size())), 0);
    StreamReader reader(&file, true);
    LoopbackServer server({.readBytes = expected.size(), .segments = {"HTTP/1.1 200 OK\nContent-Length: 1\n\n0"}});
    ASSERT_NE(server.Port(), 0);
    {
        NetClient client(LoopbackSettings(server.Port()));
        ASSERT_TRUE(client.Connect(LOOPBACK));
        EXPECT_TRUE(client.UploadReplay(login, password, &reader));
    }
    EXPECT_EQ(server.Finish(), expected);
}

TEST(NetClient, UploadFromAReaderThatComesShortSendsNothing)
{
    const auto replay = SmallReplay();
    MemoryStream file;
    ASSERT_EQ(file.Attach(replay.data(), uint32_t(replay.size())), 0);
    StreamReader reader(&file, true);
    ASSERT_EQ(reader.Seek(1, STREAM_SEEK_BEGIN), 0); // GetSize bytes are no longer there
    LoopbackServer server({.end = ServerScript::End::Hold});
    ASSERT_NE(server.Port(), 0);
    {
        NetClient client(LoopbackSettings(server.Port()));
        ASSERT_TRUE(client.Connect(LOOPBACK));
        EXPECT_FALSE(client.UploadReplay(u"abc", u"wxyz", &reader));
        EXPECT_FALSE(client.UploadReplay(u"abc", u"wxyz", static_cast<StreamReader*>(nullptr)));
    }
    EXPECT_EQ(server.Finish(), "");
}

namespace {

struct ReplyCase {
    const char* name;
    std::vector<std::string> segments;
    ServerScript::End end;
    bool loginAccepted, uploadSucceeded;
    uint32_t timeoutMs = 10000;
    size_t readBytes = SIZE_MAX; // SIZE_MAX: the whole request
};

// 500 bytes ending in '0', then more that must not be read.
const std::string filler500 = "HTTP/1.1 200 OK\n\n" + std::string(500 - 17 - 1, 'x') + "0";

// Bytes of no service at all, ending in the verdict byte given.
std::string Garbage(char last)
{
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 700; i++) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(char(state >> 16));
    }
    bytes[REPLY_MAX_BYTES - 1] = last;
    return bytes;
}

const ReplyCase replyCases[] = {
    {"accepted", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n1"}, ServerScript::End::Hold, true, false},
    {"refused", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n0"}, ServerScript::End::Hold, false, true},
    {"headers ended by CR LF",
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\ncontent-length:  1\r\n\r\n0"}, ServerScript::End::Hold,
        false, true},
    {"empty", {}, ServerScript::End::Close, false, false},
    {"headers and body in separate segments", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n", "0"},
        ServerScript::End::Hold, false, true},
    {"a header split over segments", {"HTTP/1.1 200 OK\nContent-Le", "ngth: 2\n\n1", "0"},
        ServerScript::End::Hold, false, true},
    {"no length, ended by the close", {"HTTP/1.0 200 OK\n\n1", "0"}, ServerScript::End::Close, false, true},
    // A reply cut short is no answer, however it was cut.
    {"no length, ended by a reset", {"HTTP/1.0 200 OK\n\n1"}, ServerScript::End::Abort, false, false, 10000, 10},
    {"bytes after the announced body", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n0\n"}, ServerScript::End::Hold,
        false, true},
    // Without a length the body runs to the close, which must come within the 500 bytes.
    {"a reply that goes on past 500 bytes", {filler500 + "111"}, ServerScript::End::Hold, false, false},
    {"500 bytes, then the close", {filler500}, ServerScript::End::Close, false, true},
    {"never answers", {}, ServerScript::End::Hold, false, false, 300},
    {"time-out after part of the body", {"HTTP/1.1 200 OK\nContent-Length: 5\n\n1"}, ServerScript::End::Hold,
        false, false, 1000}, // long enough for the server thread to answer first
    {"body cut by a close, ending in 1", {"HTTP/1.1 200 OK\nContent-Length: 1000\n\n1"}, ServerScript::End::Close,
        false, false},
    {"body cut by a close, ending in 0", {"HTTP/1.1 200 OK\nContent-Length: 1000\n\n0"}, ServerScript::End::Close,
        false, false},
    {"body cut by a stall, ending in 0", {"HTTP/1.1 200 OK\nContent-Length: 1000\n\n0"}, ServerScript::End::Hold,
        false, false, 1000},
    {"body cut by a reset", {"HTTP/1.1 200 OK\nContent-Length: 2\n\n1"}, ServerScript::End::Reset, false, false},
    {"whole, then a reset", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n1"},
        ServerScript::End::Reset, true, false},
    {"headers that never end, trickled", {"HTTP/1.1 200 OK\n", "X: 1\n", "X: 2\n", "X: 3\n", "X: 4\n", "X: 5\n",
        "X: 6\n", "X: 7\n", "X: 8\n", "X: 9\n", "X: 0\n"}, ServerScript::End::Hold, false, false, 300},
    {"headers that do not end within 500 bytes", {"HTTP/1.1 200 OK\n" + std::string(600, 'x') + "\n\n0"},
        ServerScript::End::Hold, false, false},
    {"headers that end only at the close", {"HTTP/1.1 200 OK\nX: 1\n1"}, ServerScript::End::Close, false, false},
    {"a whole server error ending in 0", {"HTTP/1.1 500 Internal Server Error\nContent-Length: 1\n\n0"},
        ServerScript::End::Hold, false, false},
    {"closes at once", {}, ServerScript::End::Abort, false, false, 10000, 0},
    // Judged by the status line as well as the last byte: only the service's own answer, status
    // 200, counts.
    {"Ok200Then1", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n1"}, ServerScript::End::Close, true, false},
    {"Ok200Then0", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n0"}, ServerScript::End::Close, false, true},
    {"Ok200WithCrLfAndNoReason", {"HTTP/1.0 200\r\n\r\n1"}, ServerScript::End::Close, true, false},
    {"NotFound404Then1", {"HTTP/1.1 404 Not Found\nContent-Length: 1\n\n1"}, ServerScript::End::Close, false, false},
    {"NotFound404Then0", {"HTTP/1.1 404 Not Found\nContent-Length: 1\n\n0"}, ServerScript::End::Close, false, false},
    {"ProxyErrorPage",
        {"HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/html\r\nContent-Length: 24\r\n\r\n<html>Bad Gateway</html>"},
        ServerScript::End::Close, false, false},
    {"NoStatusLineThen1", {"1"}, ServerScript::End::Close, false, false},
    {"NoStatusLineThen0", {"0"}, ServerScript::End::Close, false, false},
    {"HeadersWithoutStatusLine", {"Content-Length: 1\n\n0"}, ServerScript::End::Close, false, false},
    {"StatusOf2000", {"HTTP/1.1 2000 OK\n\n0"}, ServerScript::End::Close, false, false},
    {"StatusLineCutShort", {"HTTP/1.1 200"}, ServerScript::End::Close, false, false},
    {"NoVersion", {"HTTP/ 200 OK\n\n0"}, ServerScript::End::Close, false, false},
    {"GarbageEndingIn1", {Garbage('1')}, ServerScript::End::Close, false, false},
    {"GarbageEndingIn0", {Garbage('0')}, ServerScript::End::Close, false, false},
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// The bytes of the request the case sends: a login or an upload of replay.
size_t RequestSize(bool isLogin, const std::vector<uint8_t>& replay)
{
    LoginFrame frame;
    EXPECT_TRUE(BuildLoginRequest(u"abc", u"wxyz", "localhost", frame));
    return isLogin ? frame.size() : UploadRequest(u"abc", u"wxyz", replay).size();
}

// Logs in or uploads replay through a client of the server's port and checks the answer.
void ExpectAnswer(uint16_t port, uint32_t timeoutMs, bool isLogin, const std::vector<uint8_t>& replay,
                  bool loginAccepted, bool uploadSucceeded)
{
    NetClient client(LoopbackSettings(port, timeoutMs));
    ASSERT_TRUE(client.Connect(LOOPBACK));
    if (isLogin)
        EXPECT_EQ(client.Login(u"abc", u"wxyz"), loginAccepted);
    else
        EXPECT_EQ(client.UploadReplay(u"abc", u"wxyz", replay), uploadSucceeded);
}

} // namespace

// One test per reply and request, so that the cases with time-outs run side by side.
struct RepliesTo : ::testing::TestWithParam<std::tuple<ReplyCase, bool>> {};

TEST_P(RepliesTo, LoginAndUploadAreJudged)
{
    const auto& [c, isLogin] = GetParam();
    const auto replay = SmallReplay();
    const size_t readBytes = c.readBytes == SIZE_MAX ? RequestSize(isLogin, replay) : c.readBytes;
    LoopbackServer server({.readBytes = readBytes, .segments = c.segments, .end = c.end});
    ASSERT_NE(server.Port(), 0);
    ExpectAnswer(server.Port(), c.timeoutMs, isLogin, replay, c.loginAccepted, c.uploadSucceeded);
    server.Finish();
    // The client ended the reply itself: it did not wait for the server to give up.
    if (c.end == ServerScript::End::Hold) {
        EXPECT_TRUE(server.ClientClosedFirst());
    }
}

// The case's name in letters and digits, then the request.
std::string ReplyCaseName(const ::testing::TestParamInfo<std::tuple<ReplyCase, bool>>& info)
{
    std::string name;
    bool upper = true;
    for (const char* p = std::get<0>(info.param).name; *p; p++) {
        if (!std::isalnum(static_cast<unsigned char>(*p))) {
            upper = true;
            continue;
        }
        name += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
        upper = false;
    }
    return name + (std::get<1>(info.param) ? "_Login" : "_Upload");
}

INSTANTIATE_TEST_SUITE_P(NetClient, RepliesTo, ::testing::Combine(::testing::ValuesIn(replyCases), ::testing::Bool()),
                         ReplyCaseName);

// What became of each request, as the menu tells it: the service's yes or no, an error of the
// service with its status, or no answer at all.
TEST(NetClient, TellsAnErrorOfTheServiceFromNoAnswer)
{
    struct Case {
        const char* name;
        std::vector<std::string> segments; // empty with End::Hold and a null name: no server
        ServerScript::End end;
        NetAnswer login, upload;
        int status = 0;
        uint32_t timeoutMs = 300;
    };
    const Case cases[] = {
        {"whole, ending in 1", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n1"}, ServerScript::End::Hold,
            NetAnswer::Accepted, NetAnswer::Refused},
        {"whole, ending in 0", {"HTTP/1.1 200 OK\nContent-Length: 1\n\n0"}, ServerScript::End::Hold,
            NetAnswer::Refused, NetAnswer::Accepted},
        {"body cut by a close", {"HTTP/1.1 200 OK\nContent-Length: 1000\n\n1"}, ServerScript::End::Close,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"body cut by a stall to the time-out", {"HTTP/1.1 200 OK\nContent-Length: 1000\n\n0"},
            ServerScript::End::Hold, NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"headers that never end", {"HTTP/1.1 200 OK\n", "X: 1\n", "X: 2\n", "X: 3\n", "X: 4\n", "X: 5\n",
            "X: 6\n", "X: 7\n", "X: 8\n", "X: 9\n"}, ServerScript::End::Hold, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"500", {"HTTP/1.1 500 Internal Server Error\nContent-Length: 1\n\n1"}, ServerScript::End::Hold,
            NetAnswer::ServiceError, NetAnswer::ServiceError, 500},
        {"503 without a length, ended by the close", {"HTTP/1.0 503 Service Unavailable\n\nbusy"},
            ServerScript::End::Close, NetAnswer::ServiceError, NetAnswer::ServiceError, 503},
        {"500 cut by a close", {"HTTP/1.1 500 Oops\nContent-Length: 10\n\n1"}, ServerScript::End::Close,
            NetAnswer::ServiceError, NetAnswer::ServiceError, 500},
        {"a reset", {"HTTP/1.1 200 OK\nContent-Length: 2\n\n1"}, ServerScript::End::Reset, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"not HTTP", {"0"}, ServerScript::End::Close, NetAnswer::NoAnswer, NetAnswer::NoAnswer},
    };
    const auto replay = SmallReplay();
    for (const Case& c : cases) {
        for (bool isLogin : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (isLogin ? ", login" : ", upload"));
            LoopbackServer server({.readBytes = RequestSize(isLogin, replay), .segments = c.segments, .end = c.end});
            ASSERT_NE(server.Port(), 0);
            NetClient client(LoopbackSettings(server.Port(), c.timeoutMs));
            ASSERT_TRUE(client.Connect(LOOPBACK));
            EXPECT_EQ(isLogin ? client.LoginAnswer(u"abc", u"wxyz") : client.UploadAnswer(u"abc", u"wxyz", replay),
                      isLogin ? c.login : c.upload);
            EXPECT_EQ(client.ErrorStatus(), c.status);
        }
    }
    // No server: no connection, nothing sent.
    NetClient offline(LoopbackSettings(UnusedLoopbackPort()));
    EXPECT_FALSE(offline.Connect(LOOPBACK));
    EXPECT_EQ(offline.LoginAnswer(u"abc", u"wxyz"), NetAnswer::NotSent);
    EXPECT_EQ(offline.ErrorStatus(), 0);
}

// Replies framed as HTTP/1.1 allows and forbids, through the client: each is judged as soon as
// it is whole or cannot become whole, never after a wait for the time-out.
TEST(NetClient, ReadsRepliesAsHttp11FramesThem)
{
    const auto replay = SmallReplay();
    for (const FramedReply& c : FramedReplies()) {
        for (bool isLogin : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (isLogin ? ", login" : ", upload"));
            LoopbackServer server({.readBytes = RequestSize(isLogin, replay), .segments = c.segments, .end = c.end});
            ASSERT_NE(server.Port(), 0);
            {
                NetClient client(LoopbackSettings(server.Port()));
                ASSERT_TRUE(client.Connect(LOOPBACK));
                EXPECT_EQ(isLogin ? client.LoginAnswer(u"abc", u"wxyz") : client.UploadAnswer(u"abc", u"wxyz", replay),
                          isLogin ? c.login : c.upload);
                EXPECT_EQ(client.ErrorStatus(), c.status);
            }
            server.Finish();
            if (c.end == ServerScript::End::Hold) {
                EXPECT_TRUE(server.ClientClosedFirst());
            }
        }
    }
}

// The same replies read by the reply alone, whole and a byte at a time: how the bytes come
// changes nothing, and neither does a close after an end.
TEST(NetReply, TheVerdictDoesNotHangOnHowTheBytesCome)
{
    for (const FramedReply& c : FramedReplies()) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (const std::string& segment : c.segments)
            bytes += segment;
        const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
        NetReply whole, trickled;
        whole.Append({first, bytes.size()});
        for (size_t i = 0; i < bytes.size() && !trickled.IsComplete(); i++)
            trickled.Append({first + i, 1});
        for (NetReply* reply : {&whole, &trickled}) {
            if (c.end == ServerScript::End::Close)
                reply->EndByClose();
            EXPECT_TRUE(reply->IsComplete());
            EXPECT_EQ(reply->LoginAnswer(), c.login);
            EXPECT_EQ(reply->UploadAnswer(), c.upload);
            if (c.status) {
                EXPECT_EQ(reply->Status(), c.status);
            }
        }
        const bool wasWhole = whole.IsWhole();
        whole.EndByClose();
        EXPECT_EQ(whole.IsWhole(), wasWhole);
        EXPECT_EQ(whole.LoginAnswer(), c.login);
    }
}

// Chunk lines, field lines and status lines as the grammar has them, and just outside it.
TEST(NetReply, DecodesChunksAndRefusesWhatTheGrammarDoesNot)
{
    struct Case {
        std::string bytes; // the server closes after them
        NetAnswer login;
        std::string body;  // decoded, when whole
    };
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const Case cases[] = {
        {chunked + "5\r\nhello\r\nA\r\n1234567890\r\n0\r\n\r\n", NetAnswer::Refused, "hello1234567890"},
        {chunked + "5\nhello\n0\n\n", NetAnswer::Accepted, "hello"}, // lines ended by LF alone
        {chunked + "00005\r\nhello\r\n000\r\n\r\n", NetAnswer::Accepted, "hello"},
        {chunked + "1;name\r\n1\r\n0;last=\"a \\\" b\"\r\n\r\n", NetAnswer::Accepted, "1"},
        {chunked + "1\t;\tname\t=\tvalue\r\n1\r\n0\r\n\r\n", NetAnswer::Accepted, "1"},
        {chunked + "1\r\n1\r\n0\r\nA: 1\r\nB: 2\r\n\r\n", NetAnswer::Accepted, "1"},
        {chunked + "0\r\n\r\n", NetAnswer::NoAnswer, ""},            // an empty body
        {chunked + "1 \r\n1\r\n0\r\n\r\n", NetAnswer::NoAnswer, ""}, // a blank with no extension
        {chunked + "1;\r\n1\r\n0\r\n\r\n", NetAnswer::NoAnswer, ""},  // an extension without a name
        {chunked + "1;a=\"b\r\n1\r\n0\r\n\r\n", NetAnswer::NoAnswer, ""}, // a quote left open
        {chunked + "1;a=b c\r\n1\r\n0\r\n\r\n", NetAnswer::NoAnswer, ""},
        {chunked + "-1\r\n1\r\n0\r\n\r\n", NetAnswer::NoAnswer, ""},
        {chunked + "1\r\n1\r0\r\n\r\n", NetAnswer::NoAnswer, ""},      // a CR alone after the data
        {chunked + "1\r\n00\r\n\r\n", NetAnswer::NoAnswer, ""},       // data without its line end, then a last chunk
        {chunked + "1\r\n1X0\r\n\r\n", NetAnswer::NoAnswer, ""},      // another byte in place of the line end
        {chunked + "1\r\n1\r\n;end\r\n\r\n", NetAnswer::NoAnswer, ""}, // a size line without digits
        {chunked + "1\r\n10\r\n\r\n", NetAnswer::NoAnswer, ""},        // data past its size that reads as a last chunk
        {chunked + "1\r\n1\r\n0\r\nno colon\r\n\r\n", NetAnswer::NoAnswer, ""},
        {chunked + "1\r\n1\r\n0\r\n", NetAnswer::NoAnswer, ""},         // the empty line never came
        {chunked + "1\r\n1\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", NetAnswer::Accepted, "1"}, // what follows is not read
        {"HTTP/1.1 200 OK\nTransfer-Encoding: ,chunked,\n\n1\n1\n0\n\n", NetAnswer::Accepted, "1"},
        {"HTTP/1.1 200 OK\nTransfer-Encoding: chunked\nTransfer-Encoding: chunked\n\n1\n1\n0\n\n",
            NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 200 OK\nTransfer-Encoding:\n\n1", NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 200 OK\nTransfer-Encoding: chunked;x=1\n\n1\n1\n0\n\n", NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 200 OK\nTransfer-Encoding:\n chunked\n\n1\n1\n0\n\n", NetAnswer::Accepted, "1"}, // folded
        {"HTTP/1.1 200 OK\nX-A: 1\n folded\nContent-Length: 1\n\n1", NetAnswer::Accepted, "1"},
        {"HTTP/1.1 200 OK\n folded\nContent-Length: 1\n\n1", NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 200 OK\nContent-Length : 1\n\n1", NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 200 OK\ncontent-length:1\n\n0", NetAnswer::Refused, "0"},
        {"HTTP/1.1 200 OK\nContent-Length: 001\n\n1", NetAnswer::Accepted, "1"},
        {"HTTP/1.1 200 OK\nContent-Length: 1,\n\n1", NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 200 OK\nContent-Length:\n\n1", NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 200 OK\nContent-Length: 1\nContent-Length: 01\n\n1", NetAnswer::Accepted, "1"},
        {"HTTP/1.1 200 OK\nX: a\rb\nContent-Length: 1\n\n1", NetAnswer::NoAnswer, ""}, // a CR inside a line
        {std::string("HTTP/1.1 200 OK\nX: a\0b\nContent-Length: 1\n\n1", 43), NetAnswer::NoAnswer, ""},
        {"HTTP/1.0 200 OK\n\n1", NetAnswer::Accepted, "1"},
        {"HTTP/1.1 200\n\n1", NetAnswer::Accepted, "1"},
        {"HTTP/2.0 200 OK\n\n1", NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 600 Odd\n\n1", NetAnswer::NoAnswer, ""},
        {"HTTP/1.1 304 Not Modified\nContent-Length: 5\n\n", NetAnswer::ServiceError, ""},
        {"HTTP/1.1 100 Continue\n\nHTTP/1.1 102 Processing\n\nHTTP/1.1 200 OK\n\n1", NetAnswer::Accepted, "1"},
        {"HTTP/1.1 100 Continue\nContent-Length: 3\n\nHTTP/1.1 200 OK\n\n1", NetAnswer::Accepted, "1"},
        {"HTTP/1.1 100 Continue\n\n\nHTTP/1.1 200 OK\n\n1", NetAnswer::NoAnswer, ""},
        // 101 hands the connection to another protocol: what follows is no reply of this one.
        {"HTTP/1.1 101 Switching Protocols\nUpgrade: x\n\nHTTP/1.1 200 OK\nContent-Length: 1\n\n1", NetAnswer::NoAnswer, ""},
        // An error's head is the answer; its page is not read.
        {"HTTP/1.1 404 Not Found\nContent-Length: 900\n\n<html>", NetAnswer::ServiceError, ""},
        {"HTTP/1.1 502 Bad Gateway\nTransfer-Encoding: gzip\n\n\x01", NetAnswer::ServiceError, ""},
        {"HTTP/1.1 100 Continue\n\nHTTP/1.1 503 Busy\n\n", NetAnswer::ServiceError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        NetReply reply;
        reply.Append({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()});
        reply.EndByClose();
        EXPECT_EQ(reply.LoginAnswer(), c.login);
        if (reply.IsWhole()) {
            EXPECT_EQ(std::string(reply.Body().begin(), reply.Body().end()), c.body);
        }
    }
}

TEST(NetReply, IsWholeOnlyWithEndedHeadersAndTheWholeBody)
{
    struct Case {
        std::string bytes;
        bool closed, whole;
        int status;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\nContent-Length: 3\n\n10", false, false, 200},
        {"HTTP/1.1 200 OK\nContent-Length: 3\n\n10", true, false, 200},
        {"HTTP/1.1 200 OK\nContent-Length: 3\n\n100", false, true, 200},
        {"HTTP/1.1 200 OK\nContent-Length: 0\n\n", false, true, 200},
        {"HTTP/1.1 200 OK\n\n10", false, false, 200},
        {"HTTP/1.1 200 OK\n\n10", true, true, 200},
        {"HTTP/1.1 200 OK\r\n\r\n", true, true, 200},
        {"HTTP/1.1 200 OK\nX: 1\n", true, false, 200},
        {"HTTP/1.1 200 OK\nX: 1\r\n", true, false, 200},
        {"HTTP/1.1 404 Not Found\n\n", true, true, 404},
        {"HTTP/1.1 404 Not Found\n\n<html>", false, true, 404}, // an error is whole with its head
        {"HTTP/1.1 404 Not Found\nX: 1\n", false, false, 404},
        // No status line of HTTP/1.x: nothing can be framed.
        {"HTTP/1.1 99 Low\n\n", true, false, 0},
        {"HTTP/1.1 2000\n\n", true, false, 0},
        {"HTTP/1.1 200OK\n\n", true, false, 0},
        // Headers that end at the cap leave a body that runs to the close: whole only once it
        // has come.
        {"HTTP/1.1 200 OK\nX: " + std::string(479, 'x') + "\n\n", false, false, 200},
        {"HTTP/1.1 200 OK\nX: " + std::string(479, 'x') + "\n\n", true, true, 200},
        {"HTTP/1.1 200 OK\nX: " + std::string(480, 'x') + "\n\n", true, false, 200}, // they do not end
        {"HTTP/1.1 200 OK\nContent-Length: 900\n\n" + std::string(470, '1'), false, false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        NetReply reply;
        reply.Append({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()});
        if (c.closed)
            reply.EndByClose();
        EXPECT_EQ(reply.IsWhole(), c.whole);
        EXPECT_EQ(reply.Status(), c.status);
    }
}

TEST(NetReply, TakesAtMost500BytesAndCutsAfterTheAnnouncedBody)
{
    NetReply reply;
    const std::string head = "HTTP/1.1 200 OK\nContent-Length: 3\n\n";
    EXPECT_EQ(reply.Append({reinterpret_cast<const uint8_t*>(head.data()), head.size()}), head.size());
    EXPECT_FALSE(reply.IsComplete());
    EXPECT_FALSE(LoginAccepted(reply)); // a reply cut short is no answer
    EXPECT_EQ(reply.LoginAnswer(), NetAnswer::NoAnswer);
    const std::string body = "100xyz";
    reply.Append({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
    EXPECT_TRUE(reply.IsComplete());
    EXPECT_EQ(std::string(reply.Body().begin(), reply.Body().end()), "100");
    EXPECT_TRUE(UploadSucceeded(reply));

    NetReply full;
    const std::string big(700, '0');
    EXPECT_EQ(full.Append({reinterpret_cast<const uint8_t*>(big.data()), big.size()}), REPLY_MAX_BYTES);
    EXPECT_TRUE(full.IsComplete());
    EXPECT_EQ(full.Room(), 0u);
    EXPECT_EQ(full.Append({reinterpret_cast<const uint8_t*>(big.data()), 1}), 0u);

    NetReply empty;
    EXPECT_FALSE(LoginAccepted(empty));
    EXPECT_FALSE(UploadSucceeded(empty));
}

TEST(NetClient, RefusesBadAddressesAndRequestsBeforeSendingAnything)
{
    // Texts that are no dotted IPv4 address fail before any socket is made.
    NetClient offline(LoopbackSettings(UnusedLoopbackPort()));
    for (const char* address : {"", "localhost", "127.1", "256.0.0.1", "127.0.0.1:80", "0x7f000001"})
        EXPECT_FALSE(offline.Connect(address)) << address;
    EXPECT_FALSE(offline.Login(u"abc", u"wxyz"));
    EXPECT_FALSE(offline.UploadReplay(u"abc", u"wxyz", SmallReplay()));
    // Nothing listens: refused.
    EXPECT_FALSE(offline.Connect(LOOPBACK));
    EXPECT_FALSE(offline.Login(u"abc", u"wxyz"));

    // A login or password too long for its frame: nothing reaches the server.
    LoopbackServer server({.end = ServerScript::End::Hold});
    ASSERT_NE(server.Port(), 0);
    {
        NetClient client(LoopbackSettings(server.Port()));
        ASSERT_TRUE(client.Connect(LOOPBACK));
        EXPECT_TRUE(client.Connect(LOOPBACK)); // already connected
        EXPECT_FALSE(client.Login(WideString(std::u16string(41, u'a')), u""));
        EXPECT_FALSE(client.UploadReplay(u"abc", WideString(std::u16string(200, u'p')), SmallReplay()));
    }
    EXPECT_EQ(server.Finish(), "");
    EXPECT_TRUE(server.Accepted());
}

TEST(NetClient, LargeUploadToAServerThatClosesAtOnceFailsWithoutASignal)
{
    LoopbackServer server({.end = ServerScript::End::Abort});
    ASSERT_NE(server.Port(), 0);
    NetClient client(LoopbackSettings(server.Port()));
    ASSERT_TRUE(client.Connect(LOOPBACK));
    server.Finish();
    EXPECT_FALSE(client.UploadReplay(u"abc", u"wxyz", std::vector<uint8_t>(32 << 20, 0x55)));
}
