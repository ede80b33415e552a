#pragma once
// The reply of the online service, gathered over as many receives as it takes and read as
// HTTP/1.1 frames it. Interim replies (status 1xx) are passed over to the final one. A final
// reply of any status but 200 is an error of the service as soon as its status line and field
// lines have ended within the 500 bytes read, however long its page runs. A reply of status 200
// is an answer only when whole within the 500 bytes: its body runs to the length its
// "Content-Length" announces, is decoded from chunks when its transfer coding is "chunked", or
// runs to the server's close when it has neither. A reply cut short by a close, a time-out or a
// reset, a 200 that would go on past 500 bytes, Content-Length values that differ or are not
// plain numbers, a transfer coding other than "chunked" alone (or both headers at once), a
// malformed chunk and bytes of some other service are no answer. A 200's verdict is the last
// byte of its (decoded) body, which must be there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr size_t REPLY_MAX_BYTES = 500;

// How a request fared with the service.
enum class NetAnswer {
    Accepted,     // status 200 and the verdict byte says yes
    Refused,      // status 200 and the verdict byte says no: the service itself said no
    ServiceError, // the whole head of a reply of another status: the service answered with an error
    NoAnswer,     // nothing whole came, or not an HTTP reply at all
    NotSent,      // not connected, or the request could not be built: nothing was sent
    TooLong,      // nothing was sent: the name and the password do not fit the request beside the host name
};

class NetReply {
public:
    // Takes received bytes up to the 500-byte limit; returns how many were taken. Bytes offered
    // past the limit mean the reply does not fit: it is complete, and whole only if it was so.
    size_t Append(std::span<const uint8_t> bytes);
    // The server closed the connection: a reply without a length ends here.
    void EndByClose();
    // True when no more bytes are wanted: the reply is whole, cannot become whole, or filled the
    // 500 bytes (a reply that runs to the close then waits only for the close).
    bool IsComplete() const;
    // True when the final reply is whole (an error's head, or a 200 with its body): only then
    // is it an answer.
    bool IsWhole() const { return state == State::Whole; }
    // Free space left for the next receive.
    size_t Room() const { return REPLY_MAX_BYTES - size; }
    // The body of a final reply of status 200 as far as it has come, decoded from its chunks;
    // an error's page is not read.
    std::span<const uint8_t> Body() const { return {body.data(), bodySize}; }
    // The final reply's status (200..599: interim replies are passed over); 0 while its status
    // line has not come, and for bytes
    // that are no HTTP/1.x reply.
    int Status() const { return status; }
    // The login's verdict: Accepted, Refused (status 200 ending in '0'), ServiceError or NoAnswer.
    NetAnswer LoginAnswer() const;
    // The upload's verdict: Accepted (status 200 ending in '0'), Refused, ServiceError or NoAnswer.
    NetAnswer UploadAnswer() const;

    // How far the reply has been read.
    enum class State {
        Partial, // more bytes may make it whole
        Whole,   // the final reply has ended
        Broken,  // no more bytes can make it whole
    };

private:
    // Reads the bytes so far afresh.
    void Frame();
    // NoAnswer unless whole with a status; ServiceError unless the status is 200; NoAnswer for
    // an empty body; then Accepted exactly when the last byte being '0' is what zeroAccepts asks.
    NetAnswer Judge(bool zeroAccepts) const;

    std::array<uint8_t, REPLY_MAX_BYTES> data{};
    size_t size = 0;
    bool closed = false;     // the server closed the connection after these bytes
    bool overflowed = false; // bytes came past the limit
    State state = State::Partial;
    bool untilClose = false; // the final reply's body runs to the close
    int status = 0;
    std::array<uint8_t, REPLY_MAX_BYTES> body{};
    size_t bodySize = 0;
};
