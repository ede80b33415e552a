/*
 * Builds the bytes of the service's two requests: the login as a zero-padded frame whose
 * percent-encoded texts must leave at least one trailing zero byte, the upload as header text
 * followed by two length-prefixed UTF-16LE strings and the replay bytes. Both builders refuse a
 * host name that is not one header token before building anything. HostNameFits and
 * LongestHostName probe the login builder to learn which host names leave room for a login.
 */
#include "game/NetRequest.h"

#include <string.h>

namespace {

bool IsUnreserved(uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// Overwrites the text's bytes before clearing it, so the built request text does not stay readable
// in the string's buffer.
void WipeText(std::string& text)
{
    WipeBytes({reinterpret_cast<uint8_t*>(text.data()), text.size()});
    text.clear();
}

// Little-endian, low byte first: 5 becomes 05 00 00 00.
void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void AppendUtf16(std::vector<uint8_t>& out, std::u16string_view text)
{
    // The prefix counts UTF-16 units, not bytes, and each unit follows low byte first.
    AppendU32(out, uint32_t(text.size()));
    for (char16_t unit : text) {
        out.push_back(uint8_t(unit));
        out.push_back(uint8_t(unit >> 8));
    }
}

} // namespace

bool IsHeaderToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        // Rejects control bytes, space, DEL and every byte from 0x80 up.
        if (uint8_t(c) <= 0x20 || uint8_t(c) >= 0x7F)
            return false;
    }
    return true;
}

void WipeBytes(std::span<uint8_t> bytes)
{
    if (!bytes.empty())
        explicit_bzero(bytes.data(), bytes.size());
}

void AppendPercentEncoded(std::u16string_view text, std::string& out)
{
    static const char hex[] = "0123456789ABCDEF";
    for (char16_t unit : text) {
        uint8_t byte = uint8_t(unit);
        if (IsUnreserved(byte)) {
            out.push_back(char(byte));
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
    }
}

bool BuildLoginRequest(std::u16string_view login, std::u16string_view password,
    std::string_view hostName, LoginFrame& frame)
{
    frame.fill(0);
    if (!IsHeaderToken(hostName))
        return false;
    // Each unit is at most three bytes once encoded: refuse before building what cannot fit.
    if (login.size() + password.size() > LOGIN_FRAME_BYTES)
        return false;
    std::string text = "GET /LoginTest.ashx?MUser=";
    AppendPercentEncoded(login, text);
    text += "&Pass=";
    AppendPercentEncoded(password, text);
    text += " HTTP/1.1\nHost: ";
    text += hostName;
    text += "\n\n";
    // Strictly less than the frame size, so at least one zero byte of the frame follows the text.
    bool fits = text.size() < LOGIN_FRAME_BYTES;
    if (fits)
        memcpy(frame.data(), text.data(), text.size());
    WipeText(text);
    return fits;
}

bool BuildUploadRequest(std::u16string_view login, std::u16string_view password,
    std::string_view hostName, std::span<const uint8_t> replay, std::vector<uint8_t>& request)
{
    WipeBytes(request);
    request.clear();
    if (!IsHeaderToken(hostName) || login.size() + password.size() > UPLOAD_HEAD_BYTES)
        return false;
    // Two u32 lengths, two bytes per unit, then the replay: a 3-unit login, a 4-unit password and
    // a 10-byte replay give 8 + 14 + 10 = 32.
    uint64_t bodySize = 8 + 2 * uint64_t(login.size() + password.size()) + replay.size();
    std::string header = "POST /RemoteReplayUpload.ashx  HTTP/1.1\nHost: ";
    header += hostName;
    header += "\nContent-Type: multipart/form-data\nContent-Length: ";
    header += std::to_string(bodySize);
    header += "\n\n";
    // Only the head is held to UPLOAD_HEAD_BYTES; the replay's size is not limited here.
    size_t headSize = header.size() + 8 + 2 * (login.size() + password.size());
    if (headSize > UPLOAD_HEAD_BYTES)
        return false;
    request.reserve(headSize + replay.size());
    request.assign(header.begin(), header.end());
    AppendUtf16(request, login);
    AppendUtf16(request, password);
    request.insert(request.end(), replay.begin(), replay.end());
    return true;
}

bool HostNameFits(std::string_view hostName)
{
    // Letters need no encoding, so the fixed text of 50 bytes plus 16 letters leaves the host name
    // at most 33 bytes below the 100-byte frame.
    const std::u16string room(LOGIN_ROOM_UNITS, u'a');
    LoginFrame frame;
    return BuildLoginRequest(room, room, hostName, frame);
}

size_t LongestHostName()
{
    size_t length = 0;
    // Grows an all-'a' name one byte at a time until it no longer fits; with the login text above
    // this stops at 33.
    while (HostNameFits(std::string(length + 1, 'a')))
        length++;
    return length;
}
