#pragma once
// Replies of a service framed in the ways HTTP/1.1 allows and forbids, each with what it answers
// to a login and to an upload. A reply led by interim replies, chunks, a length the game cannot
// read, lengths that differ, no body at all or an error page longer than what is read; the
// connection is then closed or held open.
#include "game/NetReply.h"
#include "tests/support/LoopbackServer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct FramedReply {
    const char* name;
    std::vector<std::string> segments; // sent apart, 50 ms between them
    ServerScript::End end;
    NetAnswer login, upload;
    int status = 0; // the status an error of the service tells
};

// A reply whose Content-Length is 600: its body ends in '0', a refusal, and the byte at the
// 500-byte cap is 'x'.
inline std::string LengthPastTheCap()
{
    const std::string head = "HTTP/1.1 200 OK\nContent-Length: 600\n\n";
    std::string reply = head + std::string(599, 'y') + "0";
    reply[REPLY_MAX_BYTES - 1] = 'x';
    return reply;
}

// A reply of 501 bytes, with a length that says so or without one: the byte at the cap is '0',
// the body's last byte '1' (a refused upload).
inline std::string ReplyOf501Bytes(bool withLength)
{
    const std::string head = withLength ? "HTTP/1.1 200 OK\nContent-Length: 464\n\n" : "HTTP/1.1 200 OK\n\n";
    std::string reply = head + std::string(501 - head.size(), 'y');
    reply[REPLY_MAX_BYTES - 1] = '0';
    reply.back() = '1';
    return reply;
}

// How an error page's end is told.
enum class PageEnd { Length, Close, Chunks };

// An error page of exactly total bytes, head and page, in the ways servers send them: with its
// length, running to the close, or in chunks of 256 bytes and a shorter last one.
inline std::string ErrorPage(const std::string& statusLine, PageEnd end, size_t total)
{
    std::string head = statusLine + "\r\nServer: test\r\nContent-Type: text/html;charset=utf-8\r\n";
    auto page = [](size_t size) {
        const std::string text = "<p>The server could not do what was asked.</p>\n";
        std::string bytes;
        while (bytes.size() < size)
            bytes += text;
        return bytes.substr(0, size);
    };
    if (end == PageEnd::Close)
        return head + "Connection: close\r\n\r\n" + page(total - head.size() - 23);
    if (end == PageEnd::Length) {
        head += "Content-Length: ";
        // The digits of the length count towards the total too.
        for (size_t digits = 1; digits < 6; digits++) {
            const size_t length = total - head.size() - digits - 4;
            if (std::to_string(length).size() == digits)
                return head + std::to_string(length) + "\r\n\r\n" + page(length);
        }
        return "";
    }
    std::string reply = head + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string last = "0\r\n\r\n";
    while (total - reply.size() - last.size() > 300)
        reply += "100\r\n" + page(256) + "\r\n";
    const size_t left = total - reply.size() - last.size();
    for (size_t digits = 1; digits < 4; digits++) {
        char size[8];
        snprintf(size, sizeof size, "%zx", left - digits - 4);
        if (strlen(size) == digits)
            return reply + size + "\r\n" + page(left - digits - 4) + "\r\n" + last;
    }
    return "";
}

inline const std::vector<FramedReply>& FramedReplies()
{
    using End = ServerScript::End;
    const std::string chunked = "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n";
    static const std::vector<FramedReply> replies = {
        {"a length past the cap, the byte at the cap not 0", {LengthPastTheCap()}, End::Hold, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"501 bytes, the byte at the cap 0", {ReplyOf501Bytes(true)}, End::Hold, NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"501 bytes without a length, then the close", {ReplyOf501Bytes(false)}, End::Close,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"Content-Length 0", {"HTTP/1.1 200 OK\nContent-Length: 0\n\n"}, End::Hold, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"headers, then the close", {"HTTP/1.1 200 OK\n\n"}, End::Close, NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"chunked 0, then the close", {chunked + "1\r\n0\r\n0\r\n\r\n"}, End::Close, NetAnswer::Refused,
            NetAnswer::Accepted},
        {"chunked 1, kept open", {chunked + "1\r\n1\r\n0\r\n\r\n"}, End::Hold, NetAnswer::Accepted, NetAnswer::Refused},
        {"chunks in pieces, with extensions and trailers",
            {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3;a=\"x;y\"\r\nab", "0\r\n", "1 ; b\r\n1\r\n",
                "0\r\nX-Check: 0\r\n\r\n"},
            End::Hold, NetAnswer::Accepted, NetAnswer::Refused},
        {"chunks ended by the close before the last chunk", {chunked + "1\r\n0\r\n"}, End::Close, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"a chunk longer than its size", {chunked + "1\r\n10\r\n0\r\n\r\n"}, End::Hold, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"a chunk size that is not hexadecimal", {chunked + "g\r\n1\r\n0\r\n\r\n"}, End::Close, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"a chunk larger than the cap", {chunked + "fffffffffffffffffff1\r\n1\r\n0\r\n\r\n"}, End::Hold,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"chunks and a length", {"HTTP/1.1 200 OK\nContent-Length: 6\nTransfer-Encoding: chunked\n\n1\r\n1\r\n0\r\n\r\n"},
            End::Hold, NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"a coding that is not read", {"HTTP/1.1 200 OK\nTransfer-Encoding: gzip, chunked\n\n1\r\n1\r\n0\r\n\r\n"},
            End::Close, NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"chunks in HTTP/1.0", {"HTTP/1.0 200 OK\nTransfer-Encoding: chunked\n\n1\r\n1\r\n0\r\n\r\n"}, End::Close,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"100 Continue, then a whole 200 ending in 1", {"HTTP/1.1 100 Continue\n\nHTTP/1.1 200 OK\nContent-Length: 1\n\n1"},
            End::Hold, NetAnswer::Accepted, NetAnswer::Refused},
        {"100 Continue and 103 apart, then a whole 200 ending in 0",
            {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n",
                "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n0"},
            End::Hold, NetAnswer::Refused, NetAnswer::Accepted},
        {"100 Continue, then the close", {"HTTP/1.1 100 Continue\n\n"}, End::Close, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"101 Switching Protocols", {"HTTP/1.1 101 Switching Protocols\n\n1"}, End::Close, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"Content-Length 1 and Content-Length 5", {"HTTP/1.1 200 OK\nContent-Length: 1\nContent-Length: 5\n\n10000"},
            End::Close, NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"a length repeated alike", {"HTTP/1.1 200 OK\nContent-Length: 1\nContent-Length: 1, 1\n\n0"}, End::Hold,
            NetAnswer::Refused, NetAnswer::Accepted},
        {"a length that is not a number", {"HTTP/1.1 200 OK\nContent-Length: +1\n\n1"}, End::Close,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"a length past 2^64", {"HTTP/1.1 200 OK\nContent-Length: 18446744073709551617\n\n1"}, End::Hold,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"a length folded onto a second line", {"HTTP/1.1 200 OK\nContent-Length: 1\n 5\n\n10000"}, End::Close,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"a blank line without a status line", {"\r\nHTTP/1.1 200 OK\nContent-Length: 1\n\n1"}, End::Hold,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"a header line without a colon", {"HTTP/1.1 200 OK\nContent-Length 1\n\n1"}, End::Close, NetAnswer::NoAnswer,
            NetAnswer::NoAnswer},
        {"204 No Content", {"HTTP/1.1 204 No Content\nContent-Length: 1\n\n"}, End::Hold, NetAnswer::ServiceError,
            NetAnswer::ServiceError, 204},
        // An error's head is the answer, however long its page.
        {"a 404 page of 520 bytes with its length", {ErrorPage("HTTP/1.0 404 File not found", PageEnd::Length, 520)},
            End::Hold, NetAnswer::ServiceError, NetAnswer::ServiceError, 404},
        {"a 503 page of 529 bytes to the close", {ErrorPage("HTTP/1.1 503 Service Unavailable", PageEnd::Close, 529)},
            End::Close, NetAnswer::ServiceError, NetAnswer::ServiceError, 503},
        {"a 500 page of 2,000 bytes in chunks", {ErrorPage("HTTP/1.1 500 Internal Server Error", PageEnd::Chunks, 2000)},
            End::Hold, NetAnswer::ServiceError, NetAnswer::ServiceError, 500},
        {"a 400 page of exactly 500 bytes, held open", {ErrorPage("HTTP/1.1 400 Bad Request", PageEnd::Close, 500)},
            End::Hold, NetAnswer::ServiceError, NetAnswer::ServiceError, 400},
        {"a 200 page of 520 bytes with its length", {ErrorPage("HTTP/1.1 200 OK", PageEnd::Length, 520)}, End::Hold,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"an error cut short in its page", {"HTTP/1.1 500 Oops\nContent-Length: 10\n\n1"}, End::Close,
            NetAnswer::ServiceError, NetAnswer::ServiceError, 500},
        {"an error whose head passes the 500 bytes", {"HTTP/1.1 404 Not Found\nX: " + std::string(480, 'x') + "\n\n"},
            End::Hold, NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"an error whose head is cut by the close", {"HTTP/1.1 404 Not Found\nX: 1\n"}, End::Close,
            NetAnswer::NoAnswer, NetAnswer::NoAnswer},
        {"an error page in chunks", {"HTTP/1.1 502 Bad Gateway\nTransfer-Encoding: chunked\n\n2\r\nno\r\n0\r\n\r\n"},
            End::Hold, NetAnswer::ServiceError, NetAnswer::ServiceError, 502},
    };
    return replies;
}
