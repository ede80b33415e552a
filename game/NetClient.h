#pragma once
// One blocking request to the online service per instance: construct, Connect, then one
// Login or UploadReplay, then destroy. Every wait is bounded by the settings' time-out.
// Nothing here logs or shows the password.
#include "foundation/WideString.h"
#include "game/AppContext.h"
#include "game/NetReply.h"
#include "platform/Socket.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class StreamReader;

// Replay files larger than this are refused rather than read whole into memory.
constexpr uint32_t UPLOAD_REPLAY_MAX_BYTES = 64u << 20;

// Reads the whole file (GetSize bytes from the current position) into bytes; false when the
// reader is null, the file too large or a read comes short.
bool ReadWholeReplay(StreamReader* reader, std::vector<uint8_t>& bytes);

class NetClient {
public:
    // Uses the online settings of the AppContext (port, host name, time-out).
    NetClient();
    explicit NetClient(const OnlineSettings& settings);

    // Connects to the dotted IPv4 address on the configured port; true at once when already
    // connected. False for text that is not a dotted IPv4 address, a refusal or a time-out.
    bool Connect(std::string_view address);
    // Lets another thread end every wait of this client at once (a failure) by raising signal.
    void WatchCancel(const CancelSignal* signal) { socket.WatchCancel(signal); }
    // Sends the login frame and judges the reply; false when not connected, when the login
    // does not fit its frame (nothing is sent) or on any network failure.
    bool Login(const WideString& login, const WideString& password);
    // Sends the login, the password and the replay file's bytes and judges the reply; false
    // when not connected, when the strings do not fit (nothing is sent) or on any failure.
    bool UploadReplay(const WideString& login, const WideString& password, std::span<const uint8_t> replay);
    // As above with the replay file read whole (GetSize bytes from the current position);
    // false without sending when the reader is null, the file too large or a read comes short.
    bool UploadReplay(const WideString& login, const WideString& password, StreamReader* reader);
    // Login and UploadReplay with the kind of failure: NotSent, TooLong (the name and the
    // password do not fit the request beside the host name), NoAnswer, ServiceError or Refused.
    NetAnswer LoginAnswer(const WideString& login, const WideString& password);
    NetAnswer UploadAnswer(const WideString& login, const WideString& password, std::span<const uint8_t> replay);
    // The status of the last answer that was a ServiceError; 0 after any other.
    int ErrorStatus() const { return status; }

private:
    // Sends the request and gathers the reply until it is complete or the connection ends;
    // false when the request could not be sent.
    bool Exchange(std::span<const uint8_t> request, NetReply& reply);
    // Keeps the reply's status when answer is a ServiceError; returns answer.
    NetAnswer Judged(const NetReply& reply, NetAnswer answer);

    OnlineSettings settings;
    TcpSocket socket;
    bool connected = false;
    int status = 0;
};
