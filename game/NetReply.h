#pragma once
// The reply of the online service, gathered over as many receives as it takes. Only a whole
// reply is an answer: a status line and header lines ended by an empty line, then the body to
// the length its "Content-Length" announces or, without one, to the server's close. At most
// 500 bytes are taken: a reply whose headers have ended is whole once it fills them (what lies
// beyond is never read). A reply cut short by a time-out or a reset, or whose headers never end,
// is no answer. A whole reply's verdict rests on its status, which must say 200, and its last
// byte; any other status is an error of the service, and a reply without a status line (bytes
// of some other service) is no answer either.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr size_t REPLY_MAX_BYTES = 500;

// How a request fared with the service.
enum class NetAnswer {
    Accepted,     // status 200 and the verdict byte says yes
    Refused,      // status 200 and the verdict byte says no: the service itself said no
    ServiceError, // a whole reply of another status: the service answered with an error
    NoAnswer,     // nothing whole came, or not an HTTP reply at all
    NotSent,      // not connected, or the request could not be built: nothing was sent
};

class NetReply {
public:
    // Takes received bytes up to the 500-byte limit; returns how many were taken.
    size_t Append(std::span<const uint8_t> bytes);
    // The server closed the connection: a reply without a length ends here.
    void EndByClose() { closed = true; }
    // True when no more bytes are wanted: the announced body is whole or 500 bytes arrived.
    bool IsComplete() const;
    // True when the reply is whole (see above): only then is it an answer.
    bool IsWhole() const;
    // Free space left for the next receive.
    size_t Room() const { return REPLY_MAX_BYTES - size; }
    // The reply as judged: everything received, cut after the announced body.
    std::span<const uint8_t> Bytes() const;
    // The status of the reply's status line ("HTTP/" digits "." digits, a blank, three digits,
    // then the line's end or a blank); 0 when there is no such line (yet).
    int Status() const;
    // True when the reply starts with a whole HTTP status line of status 200.
    bool StatusOk() const { return Status() == 200; }
    // A login is accepted by a whole reply of status 200 that does not end in '0'.
    bool LoginAccepted() const;
    // An upload succeeded when the reply is whole, of status 200 and ends in '0'.
    bool UploadSucceeded() const;
    // The login's verdict: Accepted, Refused (status 200 ending in '0'), ServiceError or NoAnswer.
    NetAnswer LoginAnswer() const;
    // The upload's verdict: Accepted (status 200 ending in '0'), Refused, ServiceError or NoAnswer.
    NetAnswer UploadAnswer() const;

private:
    void FindHeaderEnd();
    // NoAnswer unless whole and of a status; ServiceError unless the status is 200; then
    // Accepted exactly when the last byte being '0' is what zeroAccepts asks for.
    NetAnswer Judge(bool zeroAccepts) const;

    std::array<uint8_t, REPLY_MAX_BYTES> data{};
    size_t size = 0;
    size_t headerEnd = 0; // offset just past the empty line that ends the headers; 0 = not (yet)
    size_t bodyEnd = 0;   // offset just past the announced body; 0 = no length announced
    bool closed = false;  // the server closed the connection after these bytes
};
