#include "game/NetReply.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); i++) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of a "Content-Length" header, or false when it is not a plain number.
// Values beyond the reply limit are clamped: they cannot complete a reply anyway.
bool ParseLength(std::string_view value, size_t& length)
{
    size_t pos = 0;
    while (pos < value.size() && IsBlank(value[pos]))
        pos++;
    size_t start = pos;
    size_t result = 0;
    while (pos < value.size() && IsDigit(value[pos])) {
        result = std::min<size_t>(result * 10 + size_t(value[pos] - '0'), REPLY_MAX_BYTES + 1);
        pos++;
    }
    if (pos == start)
        return false;
    while (pos < value.size() && IsBlank(value[pos]))
        pos++;
    if (pos != value.size())
        return false;
    length = result;
    return true;
}

// The status of a whole status line at the start of text: "HTTP/", the version (digits "."
// digits), a blank, three digits, then the line's end or a blank and the reason; 0 for anything
// else.
int StatusOf(std::string_view text)
{
    size_t lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos)
        return 0;
    std::string_view line = text.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    constexpr std::string_view protocol = "HTTP/";
    if (!line.starts_with(protocol))
        return 0;
    size_t pos = protocol.size();
    auto digits = [&] {
        size_t start = pos;
        while (pos < line.size() && IsDigit(line[pos]))
            pos++;
        return pos > start;
    };
    if (!digits() || pos >= line.size() || line[pos++] != '.' || !digits())
        return 0;
    std::string_view rest = line.substr(pos);
    if (rest.size() < 4 || rest[0] != ' ' || !IsDigit(rest[1]) || !IsDigit(rest[2]) || !IsDigit(rest[3])
        || (rest.size() > 4 && rest[4] != ' '))
        return 0;
    return (rest[1] - '0') * 100 + (rest[2] - '0') * 10 + (rest[3] - '0');
}

} // namespace

size_t NetReply::Append(std::span<const uint8_t> bytes)
{
    size_t count = std::min(bytes.size(), Room());
    if (count == 0)
        return 0;
    memcpy(data.data() + size, bytes.data(), count);
    size += count;
    if (headerEnd == 0)
        FindHeaderEnd();
    return count;
}

// Looks for the end of the header block (an empty line, LF or CR LF) and a
// "Content-Length" among the header lines before it; the status line is skipped.
void NetReply::FindHeaderEnd()
{
    std::string_view text(reinterpret_cast<const char*>(data.data()), size);
    size_t lineStart = 0;
    bool haveLength = false;
    size_t length = 0;
    for (bool statusLine = true;; statusLine = false) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            return; // headers not complete yet
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (!statusLine && (line.empty() || line == "\r"))
            break;
        constexpr std::string_view key = "content-length:";
        if (!statusLine && !haveLength && StartsWithNoCase(line, key))
            haveLength = ParseLength(line.substr(key.size()), length);
    }
    headerEnd = lineStart;
    if (haveLength)
        bodyEnd = std::min(lineStart + length, REPLY_MAX_BYTES + 1);
}

bool NetReply::IsComplete() const { return size == REPLY_MAX_BYTES || (bodyEnd != 0 && size >= bodyEnd); }

bool NetReply::IsWhole() const
{
    if (headerEnd == 0)
        return false; // the headers never ended
    if (size == REPLY_MAX_BYTES)
        return true; // as much as is ever read
    return bodyEnd != 0 ? size >= bodyEnd : closed;
}

std::span<const uint8_t> NetReply::Bytes() const
{
    size_t end = bodyEnd != 0 ? std::min(size, bodyEnd) : size;
    return {data.data(), end};
}

int NetReply::Status() const { return StatusOf(std::string_view(reinterpret_cast<const char*>(data.data()), size)); }

NetAnswer NetReply::Judge(bool zeroAccepts) const
{
    const int status = Status();
    if (!IsWhole() || status == 0)
        return NetAnswer::NoAnswer;
    if (status != 200)
        return NetAnswer::ServiceError;
    auto bytes = Bytes();
    return (bytes.back() == '0') == zeroAccepts ? NetAnswer::Accepted : NetAnswer::Refused;
}

NetAnswer NetReply::LoginAnswer() const { return Judge(false); }

NetAnswer NetReply::UploadAnswer() const { return Judge(true); }

bool NetReply::LoginAccepted() const { return LoginAnswer() == NetAnswer::Accepted; }

bool NetReply::UploadSucceeded() const { return UploadAnswer() == NetAnswer::Accepted; }
