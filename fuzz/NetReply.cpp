// Replies of the online service, arriving in segments of any size.
#include "game/NetReply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each segment is a length byte followed by that many reply bytes.
    NetReply reply;
    size_t pos = 0;
    while (pos < size && !reply.IsComplete()) {
        size_t length = data[pos++];
        if (length > size - pos)
            length = size - pos;
        size_t room = reply.Room();
        size_t taken = reply.Append({data + pos, length});
        if (taken > room || (taken < length && taken != room))
            __builtin_trap();
        pos += length;
    }
    auto bytes = reply.Bytes();
    if (bytes.size() > REPLY_MAX_BYTES)
        __builtin_trap();
    // Judged as the connection stood when the input ran out, then after the server's close: a
    // whole reply of status 200 is exactly one of the two verdicts, any other reply neither; a
    // close keeps a whole reply's verdict and adds nothing to a complete one.
    const bool wholeBefore = reply.IsWhole(), completeBefore = reply.IsComplete();
    const NetAnswer loginBefore = reply.LoginAnswer();
    for (int closed = 0; closed < 2; closed++) {
        if (closed)
            reply.EndByClose();
        bool login = reply.LoginAccepted(), upload = reply.UploadSucceeded();
        if (reply.IsWhole() && reply.StatusOk() ? (login == upload) : (login || upload))
            __builtin_trap();
    }
    if ((wholeBefore && (!reply.IsWhole() || reply.LoginAnswer() != loginBefore))
        || (completeBefore && reply.IsWhole() != wholeBefore))
        __builtin_trap();
    return 0;
}
