#pragma once
// The reply of the online service, gathered over as many receives as it takes. A reply is
// complete once 500 bytes have arrived or the body announced by "Content-Length" is whole
// (an HTTP/1.1 server keeps the connection open, so its close cannot be awaited); a close or
// a time-out of the connection also ends it. The verdict rests on the status line, which must
// say 200, and the last byte of the reply: anything else (an error page of a proxy, bytes of
// some other service) is a failure.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr size_t REPLY_MAX_BYTES = 500;

// How a request fared with the service.
enum class NetAnswer {
    Accepted, // status 200 and the verdict byte says yes
    Refused,  // status 200 and the verdict byte says no: the service itself said no
    NoAnswer, // nothing came, or not the service's own answer (another status, no status line)
    NotSent,  // not connected, or the request could not be built: nothing was sent
};

class NetReply {
public:
    // Takes received bytes up to the 500-byte limit; returns how many were taken.
    size_t Append(std::span<const uint8_t> bytes);
    // True when no more bytes are wanted.
    bool IsComplete() const;
    // Free space left for the next receive.
    size_t Room() const { return REPLY_MAX_BYTES - size; }
    // The reply as judged: everything received, cut after the announced body.
    std::span<const uint8_t> Bytes() const;
    // True when the reply starts with a whole HTTP status line of status 200.
    bool StatusOk() const;
    // A login is accepted by a reply of status 200 that does not end in '0'.
    bool LoginAccepted() const;
    // An upload succeeded when the reply is of status 200 and ends in '0'.
    bool UploadSucceeded() const;
    // The login's verdict: Accepted, Refused (status 200 ending in '0') or NoAnswer.
    NetAnswer LoginAnswer() const;
    // The upload's verdict: Accepted (status 200 ending in '0'), Refused or NoAnswer.
    NetAnswer UploadAnswer() const;

private:
    void FindBodyEnd();
    // NoAnswer unless the status is 200; then Accepted exactly when the last byte being '0'
    // is what zeroAccepts asks for.
    NetAnswer Judge(bool zeroAccepts) const;

    std::array<uint8_t, REPLY_MAX_BYTES> data{};
    size_t size = 0;
    size_t bodyEnd = 0; // offset just past the announced body; 0 = not known (yet)
};
