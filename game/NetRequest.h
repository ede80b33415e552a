#pragma once
// The two requests of the online service, byte for byte. Lines end with LF alone.
//   login:  "GET /LoginTest.ashx?MUser=<login>&Pass=<password> HTTP/1.1\n"
//           "Host: <host>\n" "\n", zero-padded to one frame of exactly 100 bytes.
//   upload: "POST /RemoteReplayUpload.ashx  HTTP/1.1\n" "Host: <host>\n"
//           "Content-Type: multipart/form-data\n" "Content-Length: <body size>\n" "\n"
//           then the body: u32 L, L UTF-16LE units of the login, u32 P, P units of the
//           password, every byte of the replay file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t LOGIN_FRAME_BYTES = 100;
// Upload header text plus the two lengths and the two strings must fit in this.
constexpr size_t UPLOAD_HEAD_BYTES = 500;

using LoginFrame = std::array<uint8_t, LOGIN_FRAME_BYTES>;

// Appends the low byte of every unit of text, percent-encoding each byte that is not an
// ASCII letter, digit, '-', '.', '_' or '~' as "%XX" (upper-case hex).
void AppendPercentEncoded(std::u16string_view text, std::string& out);

// Builds the login frame. False, with the frame zeroed, when the text would not leave at
// least one zero byte in the frame or the host name is not one header token.
bool BuildLoginRequest(std::u16string_view login, std::u16string_view password,
    std::string_view hostName, LoginFrame& frame);

// Builds the whole upload request. False, with request emptied, when header, lengths and
// strings exceed UPLOAD_HEAD_BYTES or the host name is not one header token.
bool BuildUploadRequest(std::u16string_view login, std::u16string_view password,
    std::string_view hostName, std::span<const uint8_t> replay, std::vector<uint8_t>& request);

// A host name goes into a header line as it stands: printable ASCII, no blanks.
bool IsHeaderToken(std::string_view text);

// The login a host name must leave room for: a name and a password of this many letters or
// digits each.
constexpr size_t LOGIN_ROOM_UNITS = 8;
// True when the requests can carry the host name: one header token that leaves room in the
// login frame for the login above.
bool HostNameFits(std::string_view hostName);
// The longest host name HostNameFits takes.
size_t LongestHostName();

// Overwrites bytes that held a password so they do not linger in freed memory.
void WipeBytes(std::span<uint8_t> bytes);
