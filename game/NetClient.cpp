/*
 * Runs one request to the online service: Connect opens the socket, LoginAnswer or UploadAnswer
 * builds the request, Exchange sends it and feeds the reply into a NetReply, and Judged keeps the
 * status of a service error. The bool Login and UploadReplay wrap those answers, and request bytes
 * are wiped once the exchange ends.
 */
#include "game/NetClient.h"

#include "foundation/StreamReader.h"
#include "game/NetReply.h"
#include "game/NetRequest.h"

#include <algorithm>
#include <vector>

namespace {

std::string_view HostName(const OnlineSettings& settings)
{
    return settings.hostName ? settings.hostName : "";
}

// Why a request could not be built: with a host name fit for the header, only the name and the
// password can have made it too long.
NetAnswer Unbuilt(const OnlineSettings& settings)
{
    // A host name that is not a header token keeps any request from being built, so that case is
    // NotSent rather than TooLong.
    return IsHeaderToken(HostName(settings)) ? NetAnswer::TooLong : NetAnswer::NotSent;
}

} // namespace

NetClient::NetClient() : NetClient(AppContext::Instance()->online) { }

NetClient::NetClient(const OnlineSettings& settings) : settings(settings) { }

bool NetClient::Connect(std::string_view address)
{
    if (connected)
        return true;
    uint32_t host = 0;
    if (!ParseIPv4Address(address, host))
        return false;
    connected = socket.Connect(host, settings.port, Deadline::After(settings.timeoutMs)) == SocketResult::Ok;
    return connected;
}

bool NetClient::Exchange(std::span<const uint8_t> request, NetReply& reply)
{
    if (socket.SendAll(request, Deadline::After(settings.timeoutMs)) != SocketResult::Ok)
        return false;
    // One deadline covers the whole receive loop, so a reply trickling in over many receives still
    // ends after timeoutMs.
    Deadline receiveBy = Deadline::After(settings.timeoutMs);
    std::array<uint8_t, REPLY_MAX_BYTES> buffer;
    while (!reply.IsComplete()) {
        // With the 500 bytes taken, one more receive only tells a body that runs to the close
        // whether it has ended: a byte means it does not fit.
        size_t received = 0;
        const SocketResult result =
            socket.Receive({buffer.data(), std::max<size_t>(reply.Room(), 1)}, received, receiveBy);
        // A close marks the end for a reply that runs to the close and, not being Ok, also ends
        // the loop.
        if (result == SocketResult::Closed)
            reply.EndByClose();
        if (result != SocketResult::Ok)
            break; // a time-out or a reset leaves the reply cut short: judging tells
        reply.Append({buffer.data(), received});
    }
    // Once the request is sent the result is true even for a cut-short reply; the reply's own
    // answer tells that failure.
    return true;
}

NetAnswer NetClient::Judged(const NetReply& reply, NetAnswer answer)
{
    if (answer == NetAnswer::ServiceError)
        status = reply.Status();
    return answer;
}

NetAnswer NetClient::LoginAnswer(const WideString& login, const WideString& password)
{
    // Reset first, so a status never outlives the answer it came with.
    status = 0;
    if (!connected)
        return NetAnswer::NotSent;
    LoginFrame frame;
    if (!BuildLoginRequest(login.View(), password.View(), HostName(settings), frame))
        return Unbuilt(settings);
    NetReply reply;
    bool sent = Exchange(frame, reply);
    // The frame holds the password, so it is wiped whether or not the exchange succeeded.
    WipeBytes(frame);
    return sent ? Judged(reply, reply.LoginAnswer()) : NetAnswer::NoAnswer;
}

NetAnswer NetClient::UploadAnswer(const WideString& login, const WideString& password, std::span<const uint8_t> replay)
{
    status = 0;
    if (!connected)
        return NetAnswer::NotSent;
    std::vector<uint8_t> request;
    if (!BuildUploadRequest(login.View(), password.View(), HostName(settings), replay, request))
        return Unbuilt(settings);
    NetReply reply;
    bool sent = Exchange(request, reply);
    WipeBytes(request);
    return sent ? Judged(reply, reply.UploadAnswer()) : NetAnswer::NoAnswer;
}

bool NetClient::Login(const WideString& login, const WideString& password)
{
    return LoginAnswer(login, password) == NetAnswer::Accepted;
}

bool NetClient::UploadReplay(const WideString& login, const WideString& password, std::span<const uint8_t> replay)
{
    return UploadAnswer(login, password, replay) == NetAnswer::Accepted;
}

bool NetClient::UploadReplay(const WideString& login, const WideString& password, StreamReader* reader)
{
    std::vector<uint8_t> replay;
    if (!connected || !ReadWholeReplay(reader, replay))
        return false;
    return UploadReplay(login, password, replay);
}

bool ReadWholeReplay(StreamReader* reader, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!reader)
        return false;
    int64_t size = reader->GetSize();
    // A negative size or one above 64 MiB is refused; the limit also keeps each count passed to
    // Read within uint32_t.
    if (size < 0 || size > UPLOAD_REPLAY_MAX_BYTES)
        return false;
    bytes.resize(static_cast<size_t>(size));
    for (size_t done = 0; done < bytes.size();) {
        int32_t count = reader->Read(bytes.data() + done, uint32_t(bytes.size() - done));
        // A read that fails, ends early or claims more than was asked empties the bytes and fails
        // the whole read.
        if (count <= 0 || size_t(count) > bytes.size() - done) {
            bytes.clear();
            return false;
        }
        done += size_t(count);
    }
    return true;
}
