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
    // A reply of status 200 that is not empty is exactly one of the two verdicts; any other
    // reply neither.
    bool login = reply.LoginAccepted(), upload = reply.UploadSucceeded();
    if (!bytes.empty() && reply.StatusOk() ? (login == upload) : (login || upload))
        __builtin_trap();
    return 0;
}
