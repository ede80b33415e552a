#include "game/NetReply.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// How far one piece of the reply could be read.
enum class Step {
    Done,   // read whole
    More,   // its end has not come yet
    Broken, // it is not what HTTP/1.1 allows
};

// Numbers past this cannot fit in the reply; larger ones are held at it.
constexpr size_t TOO_LARGE = REPLY_MAX_BYTES + 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit, or -1.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Optional white space between the parts of a field or a chunk line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A character of a token: a field name, a transfer coding, a chunk extension.
bool IsTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c)
        || (c != '\0' && std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size()
        && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) { return LowerAscii(a) == b; });
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

size_t SkipBlanks(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        pos++;
    return pos;
}

// Moves pos past a token; false when none starts there.
bool SkipToken(std::string_view text, size_t& pos)
{
    const size_t start = pos;
    while (pos < text.size() && IsTokenChar(text[pos]))
        pos++;
    return pos > start;
}

// Moves pos past a quoted string ('"', text and backslash pairs, '"'); false when none is there.
bool SkipQuoted(std::string_view text, size_t& pos)
{
    if (pos >= text.size() || text[pos] != '"')
        return false;
    for (size_t at = pos + 1; at < text.size(); at++) {
        auto c = uint8_t(text[at]);
        if (c == '"') {
            pos = at + 1;
            return true;
        }
        if (c == '\\')
            c = uint8_t(++at < text.size() ? text[at] : 0);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
    }
    return false;
}

// Calls take with every element of the comma-separated lists in values, blanks trimmed; stops
// with false when take returns false.
template <class Take>
bool ForEachElement(const std::vector<std::string>& values, Take take)
{
    for (std::string_view rest : values) {
        for (;;) {
            const size_t comma = rest.find(',');
            if (!take(TrimBlanks(rest.substr(0, comma))))
                return false;
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    return true;
}

// The length the "Content-Length" values give: every element of them the same decimal number
// (a repeated value is one value). False for an empty or non-numeric element or values that
// differ.
bool ContentLength(const std::vector<std::string>& values, size_t& length)
{
    bool seen = false;
    return ForEachElement(values, [&](std::string_view element) {
        if (element.empty())
            return false;
        size_t number = 0;
        for (char c : element) {
            if (!IsDigit(c))
                return false;
            number = std::min(number * 10 + size_t(c - '0'), TOO_LARGE);
        }
        if (seen && number != length)
            return false;
        seen = true;
        length = number;
        return true;
    });
}

// True when the "Transfer-Encoding" values name "chunked" alone, the one coding read here.
bool ChunkedAlone(const std::vector<std::string>& values)
{
    int chunked = 0;
    return ForEachElement(values, [&](std::string_view element) {
               if (element.empty())
                   return true; // empty list elements count for nothing
               chunked++;
               return EqualsNoCase(element, "chunked");
           })
        && chunked == 1;
}

// The size on a chunk's first line: hexadecimal digits, then any chunk extensions (";" name,
// optionally "=" and a token or a quoted string, blanks allowed around ";" and "="). Sizes past
// the limit are held at TOO_LARGE. False for anything else.
bool ChunkSize(std::string_view line, size_t& size)
{
    size_t pos = 0;
    size = 0;
    for (int digit; pos < line.size() && (digit = HexValue(line[pos])) >= 0; pos++)
        size = std::min(size * 16 + size_t(digit), TOO_LARGE);
    if (pos == 0)
        return false;
    while (pos < line.size()) {
        pos = SkipBlanks(line, pos);
        if (pos >= line.size() || line[pos] != ';')
            return false;
        pos = SkipBlanks(line, pos + 1);
        if (!SkipToken(line, pos))
            return false;
        const size_t after = SkipBlanks(line, pos);
        if (after < line.size() && line[after] == '=') {
            pos = SkipBlanks(line, after + 1);
            if (!SkipToken(line, pos) && !SkipQuoted(line, pos))
                return false;
        }
    }
    return true;
}

// The status of a status line: "HTTP/1.", a digit, a blank, three digits 100..599, then the
// line's end or a blank and the reason; 0 for anything else. minor is the version's last digit.
int StatusOf(std::string_view line, int& minor)
{
    if (line.size() < 12 || !line.starts_with("HTTP/1.") || !IsDigit(line[7]) || line[8] != ' '
        || !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) || (line.size() > 12 && line[12] != ' '))
        return 0;
    minor = line[7] - '0';
    const int code = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return code >= 100 && code <= 599 ? code : 0;
}

// Reads lines and bytes off the received text in order.
class Reader {
public:
    explicit Reader(std::string_view text) : text(text) {}

    // The next line without its end (LF, or CR LF). Broken as soon as it holds a NUL or a CR
    // not followed by LF.
    Step Line(std::string_view& line)
    {
        for (size_t at = pos; at < text.size(); at++) {
            const char c = text[at];
            if (c == '\0' || (c == '\r' && at + 1 < text.size() && text[at + 1] != '\n'))
                return Step::Broken;
            if (c == '\n') {
                line = text.substr(pos, at - pos);
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                pos = at + 1;
                return Step::Done;
            }
        }
        return Step::More;
    }
    // The line end that must follow a chunk's data: LF or CR LF and nothing before it.
    Step LineEnd()
    {
        const size_t at = pos < text.size() && text[pos] == '\r' ? pos + 1 : pos;
        if (at >= text.size())
            return Step::More;
        if (text[at] != '\n')
            return Step::Broken;
        pos = at + 1;
        return Step::Done;
    }
    // The next count bytes.
    Step Take(size_t count, std::string_view& bytes)
    {
        if (text.size() - pos < count)
            return Step::More;
        bytes = text.substr(pos, count);
        pos += count;
        return Step::Done;
    }
    // The bytes not read yet.
    std::string_view Rest() const { return text.substr(pos); }
    // How many bytes have been read.
    size_t Offset() const { return pos; }

private:
    std::string_view text;
    size_t pos = 0;
};

// The values of the fields that frame a body, a fold joined to its field by a blank.
struct Framing {
    std::vector<std::string> lengths; // "Content-Length"
    std::vector<std::string> codings; // "Transfer-Encoding"
};

// Reads field lines up to the empty line that ends them, keeping the framing fields' values in
// framing (when given). A line led by a blank continues the field before it.
Step ReadFields(Reader& reader, Framing* framing)
{
    bool anyField = false;
    std::string* open = nullptr; // the framing value a folded line continues
    for (;;) {
        std::string_view line;
        const Step step = reader.Line(line);
        if (step != Step::Done)
            return step;
        if (line.empty())
            return Step::Done;
        if (IsBlank(line[0])) {
            if (!anyField)
                return Step::Broken; // white space before the first field
            if (open)
                *open += " " + std::string(line);
            continue;
        }
        size_t nameEnd = 0;
        if (!SkipToken(line, nameEnd) || nameEnd >= line.size() || line[nameEnd] != ':')
            return Step::Broken;
        anyField = true;
        open = nullptr;
        const std::string_view name = line.substr(0, nameEnd), value = line.substr(nameEnd + 1);
        std::vector<std::string>* values = !framing ? nullptr
            : EqualsNoCase(name, "content-length")   ? &framing->lengths
            : EqualsNoCase(name, "transfer-encoding") ? &framing->codings
                                                      : nullptr;
        if (values) {
            values->emplace_back(value);
            open = &values->back();
        }
    }
}

// What reading a reply finds: the final status, and the body decoded so far.
struct ReplyParts {
    int status = 0;
    bool untilClose = false; // the body runs to the close
    uint8_t* body = nullptr; // room for REPLY_MAX_BYTES
    size_t bodySize = 0;

    void Keep(std::string_view bytes)
    {
        memcpy(body + bodySize, bytes.data(), bytes.size());
        bodySize += bytes.size();
    }
};

// A chunked body: chunks up to the last, of size 0, then the trailer fields and the empty line.
Step ReadChunks(Reader& reader, ReplyParts& parts)
{
    for (;;) {
        std::string_view line, bytes;
        size_t chunk = 0;
        Step step = reader.Line(line);
        if (step != Step::Done)
            return step;
        if (!ChunkSize(line, chunk))
            return Step::Broken;
        if (chunk == 0)
            return ReadFields(reader, nullptr);
        if (chunk > REPLY_MAX_BYTES - reader.Offset())
            return Step::Broken; // it cannot fit
        if ((step = reader.Take(chunk, bytes)) != Step::Done)
            return step;
        parts.Keep(bytes);
        if ((step = reader.LineEnd()) != Step::Done)
            return step;
    }
}

// Interim replies, then the final reply's head and its body; closed tells whether the server
// has closed after the bytes the reader holds.
Step ReadReply(Reader& reader, bool closed, ReplyParts& parts)
{
    for (;;) {
        std::string_view line;
        Step step = reader.Line(line);
        if (step != Step::Done)
            return step;
        int minor = 0;
        const int code = StatusOf(line, minor);
        if (code == 0 || code == 101)
            return Step::Broken; // not HTTP/1.x, or it would leave HTTP on this connection
        if (code >= 200)
            parts.status = code;
        Framing framing;
        if ((step = ReadFields(reader, &framing)) != Step::Done)
            return step;
        if (code < 200)
            continue; // an interim reply: the final one follows
        if (code != 200)
            return Step::Done; // an error of the service: its head is all there is to judge
        if (!framing.codings.empty()) {
            // Only chunks are decoded; a length beside them, or chunks in HTTP/1.0, leave the
            // body's end in doubt.
            if (minor == 0 || !framing.lengths.empty() || !ChunkedAlone(framing.codings))
                return Step::Broken;
            return ReadChunks(reader, parts);
        }
        if (!framing.lengths.empty()) {
            size_t length = 0;
            std::string_view bytes;
            if (!ContentLength(framing.lengths, length) || length > REPLY_MAX_BYTES - reader.Offset())
                return Step::Broken;
            if ((step = reader.Take(length, bytes)) == Step::Done)
                parts.Keep(bytes);
            return step;
        }
        parts.untilClose = true;
        parts.Keep(reader.Rest());
        return closed ? Step::Done : Step::More;
    }
}

} // namespace

size_t NetReply::Append(std::span<const uint8_t> bytes)
{
    const size_t count = std::min(bytes.size(), Room());
    if (count > 0)
        memcpy(data.data() + size, bytes.data(), count);
    size += count;
    if (count < bytes.size())
        overflowed = true;
    if (count > 0 || overflowed)
        Frame();
    return count;
}

void NetReply::EndByClose()
{
    closed = true;
    Frame();
}

bool NetReply::IsComplete() const { return state != State::Partial; }

void NetReply::Frame()
{
    Reader reader(std::string_view(reinterpret_cast<const char*>(data.data()), size));
    ReplyParts parts{.body = body.data()};
    const Step step = ReadReply(reader, closed, parts);
    status = parts.status;
    untilClose = parts.untilClose;
    bodySize = parts.bodySize;
    state = step == Step::Done ? State::Whole : step == Step::Broken ? State::Broken : State::Partial;
    // What is cut short stays so: by the close, by bytes past the limit, or by a full buffer
    // that only the close could still end. A body that runs to the close and went past the
    // limit does not fit, whenever the close comes.
    if (state == State::Partial && (closed || overflowed || (size == REPLY_MAX_BYTES && !untilClose)))
        state = State::Broken;
    if (untilClose && overflowed)
        state = State::Broken;
}

NetAnswer NetReply::Judge(bool zeroAccepts) const
{
    if (!IsWhole())
        return NetAnswer::NoAnswer;
    if (status != 200)
        return NetAnswer::ServiceError;
    if (bodySize == 0)
        return NetAnswer::NoAnswer;
    return (body[bodySize - 1] == '0') == zeroAccepts ? NetAnswer::Accepted : NetAnswer::Refused;
}

NetAnswer NetReply::LoginAnswer() const { return Judge(false); }

NetAnswer NetReply::UploadAnswer() const { return Judge(true); }
