#pragma once
// A one-connection test server on 127.0.0.1 at an ephemeral port, run on its own thread and
// written on plain POSIX calls so that it does not share code with the client it checks.
// It reads a set number of request bytes, sends its reply in separate segments, then ends
// the connection as scripted while recording every byte the client sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct ServerScript {
    enum class End {
        Close, // shut down the sending side, then read until the client closes
        Hold,  // keep the connection open and read until the client closes
        Abort, // close the socket at once
        Reset, // reset the connection at once (a close that discards what is unsent)
    };
    size_t readBytes = 0;              // request bytes to read before replying
    std::vector<std::string> segments{}; // reply pieces, each sent on its own
    End end = End::Hold;
    bool readAfterReply = true;        // false: never read again, only watch for the close
    int holdMs = 5000;                 // how long the server waits for the client to close
};

class LoopbackServer {
public:
    explicit LoopbackServer(ServerScript script) : script(std::move(script))
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(listener, 1) != 0
            || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return; // Port() stays 0
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }

    ~LoopbackServer()
    {
        if (thread.joinable())
            thread.join();
        if (listener >= 0)
            close(listener);
    }

    // The port listened on; 0 when the listener could not be made.
    uint16_t Port() const { return port; }

    // Waits for the session to end; everything the client sent.
    const std::string& Finish()
    {
        if (thread.joinable())
            thread.join();
        return received;
    }

    // After Finish: whether a client connected, and whether it closed before the server
    // gave up waiting.
    bool Accepted() const { return accepted; }
    bool ClientClosedFirst() const { return clientClosed; }

private:
    static void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Reads what is there (up to limit bytes); false on close or error.
    bool ReadSome(int connection, size_t limit)
    {
        char buffer[65536];
        ssize_t count = recv(connection, buffer, std::min(limit, sizeof buffer), 0);
        if (count <= 0)
            return false;
        received.append(buffer, size_t(count));
        return true;
    }

    void Serve()
    {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, script.holdMs) != 1)
            return;
        int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        accepted = true;
        int one = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

        bool open = true;
        while (open && received.size() < script.readBytes)
            open = ReadSome(connection, script.readBytes - received.size());
        for (size_t i = 0; open && i < script.segments.size(); i++) {
            if (i > 0)
                SleepMs(50); // lets the client see each piece as its own receive
            const std::string& piece = script.segments[i];
            if (send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) != ssize_t(piece.size()))
                open = false;
        }
        if (script.end == ServerScript::End::Reset) {
            linger now{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        if (script.end == ServerScript::End::Abort || script.end == ServerScript::End::Reset) {
            close(connection);
            return;
        }
        if (script.end == ServerScript::End::Close)
            shutdown(connection, SHUT_WR);
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(script.holdMs);
        while (open && std::chrono::steady_clock::now() < giveUp) {
            short events = script.readAfterReply ? POLLIN : POLLRDHUP;
            pollfd entry{connection, events, 0};
            if (poll(&entry, 1, 50) != 1)
                continue;
            if (script.readAfterReply)
                open = ReadSome(connection, SIZE_MAX);
            else
                open = false;
        }
        clientClosed = !open;
        close(connection);
    }

    ServerScript script;
    int listener = -1;
    uint16_t port = 0;
    std::thread thread;
    std::string received;
    bool accepted = false;
    bool clientClosed = false;
};

// A loopback port with nothing listening on it: bound once to learn a free number, then
// released.
inline uint16_t UnusedLoopbackPort()
{
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}
