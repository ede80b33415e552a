#include "game/NetClient.h"

#include "foundation/StreamReader.h"
#include "game/NetReply.h"
#include "game/NetRequest.h"

#include <vector>

namespace {

std::string_view HostName(const OnlineSettings& settings)
{
    return settings.hostName ? settings.hostName : "";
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
    Deadline receiveBy = Deadline::After(settings.timeoutMs);
    std::array<uint8_t, REPLY_MAX_BYTES> buffer;
    while (!reply.IsComplete()) {
        size_t received = 0;
        if (socket.Receive({buffer.data(), reply.Room()}, received, receiveBy) != SocketResult::Ok)
            break; // a close, a time-out or a reset ends what has arrived so far
        reply.Append({buffer.data(), received});
    }
    return !reply.Bytes().empty();
}

bool NetClient::Login(const WideString& login, const WideString& password)
{
    if (!connected)
        return false;
    LoginFrame frame;
    if (!BuildLoginRequest(login.View(), password.View(), HostName(settings), frame))
        return false;
    NetReply reply;
    bool answered = Exchange(frame, reply);
    WipeBytes(frame);
    return answered && reply.LoginAccepted();
}

bool NetClient::UploadReplay(const WideString& login, const WideString& password, std::span<const uint8_t> replay)
{
    if (!connected)
        return false;
    std::vector<uint8_t> request;
    if (!BuildUploadRequest(login.View(), password.View(), HostName(settings), replay, request))
        return false;
    NetReply reply;
    bool answered = Exchange(request, reply);
    WipeBytes(request);
    return answered && reply.UploadSucceeded();
}

bool NetClient::UploadReplay(const WideString& login, const WideString& password, StreamReader* reader)
{
    if (!connected || !reader)
        return false;
    int64_t size = reader->GetSize();
    if (size < 0 || size > UPLOAD_REPLAY_MAX_BYTES)
        return false;
    std::vector<uint8_t> replay(static_cast<size_t>(size));
    for (size_t done = 0; done < replay.size();) {
        int32_t count = reader->Read(replay.data() + done, uint32_t(replay.size() - done));
        if (count <= 0 || size_t(count) > replay.size() - done)
            return false;
        done += size_t(count);
    }
    return UploadReplay(login, password, replay);
}
