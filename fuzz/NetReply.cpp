// Replies of the online service, arriving in segments of any size.
#include "game/NetReply.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool SameReading(const NetReply& a, const NetReply& b)
{
    return a.IsComplete() == b.IsComplete() && a.IsWhole() == b.IsWhole() && a.Status() == b.Status()
        && a.LoginAnswer() == b.LoginAnswer() && a.UploadAnswer() == b.UploadAnswer()
        && a.Body().size() == b.Body().size() && memcmp(a.Body().data(), b.Body().data(), a.Body().size()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each segment is a length byte followed by that many reply bytes.
    NetReply reply;
    std::vector<uint8_t> taken;
    bool past = false; // bytes were offered past the limit
    size_t pos = 0;
    while (pos < size && !reply.IsComplete()) {
        size_t length = data[pos++];
        if (length > size - pos)
            length = size - pos;
        size_t room = reply.Room();
        size_t count = reply.Append({data + pos, length});
        if (count > room || (count < length && count != room))
            __builtin_trap();
        taken.insert(taken.end(), data + pos, data + pos + count);
        past = past || count < length;
        pos += length;
    }
    // The decoded body is never longer than what was taken.
    if (reply.Body().size() > taken.size() || taken.size() > REPLY_MAX_BYTES)
        __builtin_trap();

    // The same bytes in one piece read the same.
    NetReply whole;
    taken.push_back(0);
    whole.Append({taken.data(), taken.size() - (past ? 0 : 1)});
    if (!SameReading(reply, whole))
        __builtin_trap();

    // A whole reply of status 200 with a body is exactly one of the two verdicts, any other
    // reply neither; a close keeps what was complete and adds nothing to it.
    const NetReply before = reply;
    for (int closed = 0; closed < 2; closed++) {
        if (closed)
            reply.EndByClose();
        bool login = reply.LoginAnswer() == NetAnswer::Accepted, upload = reply.UploadAnswer() == NetAnswer::Accepted;
        if (reply.IsWhole() && reply.Status() == 200 && !reply.Body().empty() ? (login == upload) : (login || upload))
            __builtin_trap();
        if (!reply.IsComplete() && closed)
            __builtin_trap();
        // Any other whole status is an error of the service, however the page goes on.
        if (reply.IsWhole() && reply.Status() != 200
            && (reply.LoginAnswer() != NetAnswer::ServiceError || reply.UploadAnswer() != NetAnswer::ServiceError))
            __builtin_trap();
    }
    if ((before.IsComplete() && !SameReading(before, reply)) || (before.IsWhole() && !reply.IsWhole()))
        __builtin_trap();
    return 0;
}
