#pragma once
// One request to the online service carried out on a thread of its own, so that the caller's
// frames go on meanwhile. The thread owns its NetClient and socket, a copy of the settings and
// of every text and byte it sends, and touches nothing else; the caller reads the stage it has
// reached and, once finished, its result. Destroying the exchange abandons it: nothing waits
// for the thread, whose socket waits are ended at once so that it closes its socket and ends.
#include "foundation/WideString.h"
#include "game/AppContext.h"
#include "game/NetReply.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// How far an exchange has come.
enum class NetStage {
    Connecting, // the connection is being made
    Connected,  // connected; the request is being sent and its reply awaited
    Finished,   // done: Result() holds the outcome
};

// The outcome of a finished exchange.
struct NetResult {
    bool connected = false;                 // the connection was made
    NetAnswer answer = NetAnswer::NotSent;  // what became of the request once connected
    int status = 0;                         // the reply's status when answer is ServiceError
};

class NetExchange {
public:
    // Starts a login check with the given texts at address (dotted IPv4) on a new thread.
    static std::unique_ptr<NetExchange> StartLogin(const OnlineSettings& settings, std::string_view address,
        const WideString& login, const WideString& password);
    // Starts an upload of the replay's bytes with the login; unreadable means the file could not
    // be read: the exchange connects and then sends nothing (NotSent).
    static std::unique_ptr<NetExchange> StartUpload(const OnlineSettings& settings, std::string_view address,
        const WideString& login, const WideString& password, std::vector<uint8_t> replay, bool unreadable);
    // Abandons the exchange when it has not finished; returns at once.
    ~NetExchange();
    NetExchange(const NetExchange&) = delete;
    NetExchange& operator=(const NetExchange&) = delete;

    // The stage reached so far.
    NetStage Stage() const;
    // The outcome; meaningful once Stage() is Finished.
    NetResult Result() const;

    struct Shared;

private:
    explicit NetExchange(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}
    static std::unique_ptr<NetExchange> Start(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared;
};
