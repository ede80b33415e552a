#pragma once
// Only one instance of a program per user and program folder: the first claims a Linux abstract
// Unix socket named after the window class, the user id and the folder; a later one connects to
// it, sends a raise request and gives up. The name vanishes with the process that holds it.
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Claims the instance name; false when another instance of this user holds it, which has
    // then been asked to raise its window (or is too busy to take the request). A name held by
    // anything else (another user's socket, a socket that takes no connections) leaves the
    // program to run without the check, which one line on stderr says. An empty folder means the
    // executable's own folder.
    bool Acquire(const std::string& className, const std::string& programFolder);
    // The window a raise request brings to the front (a request that came before it waits).
    void SetWindow(WindowHandle window);
    // Serves the requests that wait; the message pump calls it for every claimed instance.
    void Poll();
    // Gives the name up.
    void Release();

    bool Claimed() const { return listenFd >= 0; }
    // Raise requests received so far.
    int RaiseRequests() const { return raiseRequests; }

    // The socket name (without the leading NUL of the abstract namespace).
    static std::string SocketName(const std::string& className, uint32_t userId, const std::string& folder);

private:
    struct Peer {
        int fd;
        std::vector<uint8_t> bytes;
    };

    void Accept();
    void Serve(Peer& peer, bool& done);
    void Raise();

    int listenFd = -1;
    WindowHandle window = NO_WINDOW;
    bool raiseWaiting = false;
    int raiseRequests = 0;
    std::vector<Peer> peers;
};

// The bytes a later instance sends.
constexpr char INSTANCE_RAISE_REQUEST[] = "raise";
// Longest request read from a peer; anything longer is refused.
constexpr size_t INSTANCE_REQUEST_MAX = 16;

// What the kernel tells of the socket that holds an abstract name.
struct NameHolder {
    enum State { UNKNOWN, NONE, BOUND, LISTENING } state = UNKNOWN; // UNKNOWN: the kernel did not tell
    bool uidKnown = false;
    uint32_t uid = 0;
};
enum class DiagReply { MORE, DONE, BAD };
// Reads one datagram of the kernel's list of Unix sockets (netlink sock_diag messages) for the
// socket bound to the name (the address's path bytes, the leading NUL of an abstract name
// included) and notes it in holder; DONE at the end of the list, BAD on a malformed message.
DiagReply ReadUnixDiagReply(const uint8_t* data, size_t size, const std::string& name, NameHolder& holder);

// True when the bytes a peer sent, whole, are a raise request.
bool IsRaiseRequest(const uint8_t* data, size_t size);
// Serves the requests of every claimed instance.
void PollInstanceRequests();
