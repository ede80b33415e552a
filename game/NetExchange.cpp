#include "game/NetExchange.h"

#include "game/NetClient.h"

#include <mutex>
#include <string>
#include <system_error>
#include <thread>

// Everything the worker thread uses. The request is filled in before the thread starts and is
// read by the thread alone afterwards; stage and result are shared and guarded by the lock.
struct NetExchange::Shared {
    // The settings' texts live here, so that the copy of the settings points into the exchange.
    Shared(const OnlineSettings& from, std::string_view address)
        : settings(from), address(address), hostName(from.hostName ? from.hostName : "")
    {
        settings.serverAddress = this->address.c_str();
        settings.hostName = hostName.c_str();
        settings.defaultPassword = nullptr;
    }

    void Reach(NetStage reached, NetResult outcome = {})
    {
        std::lock_guard<std::mutex> hold(lock);
        stage = reached;
        result = outcome;
    }

    // The exchange itself: connect, then the one request.
    void Run()
    {
        NetClient client(settings);
        client.WatchCancel(&cancel);
        if (!client.Connect(address)) {
            Reach(NetStage::Finished, {false, NetAnswer::NotSent});
            return;
        }
        Reach(NetStage::Connected, {true, NetAnswer::NotSent});
        NetAnswer answer = NetAnswer::NotSent;
        if (!upload)
            answer = client.LoginAnswer(login, password);
        else if (!unreadable)
            answer = client.UploadAnswer(login, password, replay);
        Reach(NetStage::Finished, {true, answer, client.ErrorStatus()});
    }

    OnlineSettings settings;
    std::string address;
    std::string hostName;
    bool upload = false;
    bool unreadable = false;
    WideString login;
    WideString password;
    std::vector<uint8_t> replay;

    CancelSignal cancel; // raised when the exchange is abandoned

    mutable std::mutex lock;
    NetStage stage = NetStage::Connecting;
    NetResult result;
};

std::unique_ptr<NetExchange> NetExchange::StartLogin(const OnlineSettings& settings, std::string_view address,
    const WideString& login, const WideString& password)
{
    auto shared = std::make_shared<Shared>(settings, address);
    shared->login = login;
    shared->password = password;
    return Start(std::move(shared));
}

std::unique_ptr<NetExchange> NetExchange::StartUpload(const OnlineSettings& settings, std::string_view address,
    const WideString& login, const WideString& password, std::vector<uint8_t> replay, bool unreadable)
{
    auto shared = std::make_shared<Shared>(settings, address);
    shared->upload = true;
    shared->unreadable = unreadable;
    shared->login = login;
    shared->password = password;
    shared->replay = std::move(replay);
    return Start(std::move(shared));
}

std::unique_ptr<NetExchange> NetExchange::Start(std::shared_ptr<Shared> shared)
{
    std::unique_ptr<NetExchange> exchange(new NetExchange(shared));
    try {
        // Detached: the thread keeps the shared part alive for as long as it runs.
        std::thread([shared] { shared->Run(); }).detach();
    } catch (const std::system_error&) {
        shared->Reach(NetStage::Finished, {false, NetAnswer::NotSent});
    }
    return exchange;
}

NetExchange::~NetExchange()
{
    // Wakes the thread from its waits: it closes its socket and ends at once.
    shared->cancel.Raise();
}

NetStage NetExchange::Stage() const
{
    std::lock_guard<std::mutex> hold(shared->lock);
    return shared->stage;
}

NetResult NetExchange::Result() const
{
    std::lock_guard<std::mutex> hold(shared->lock);
    return shared->result;
}
