#include "platform/SingleInstance.h"

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections that have not finished their request; more push the oldest out.
constexpr size_t MAX_PEERS = 8;

std::vector<SingleInstance*> claimed;

std::string ExecutableFolder()
{
    std::string program;
    if (!ToDiskPath(RunningProgramPath(), program) || program.empty())
        return ".";
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : program.substr(0, slash);
}

std::string CanonicalFolder(const std::string& folder)
{
    char* resolved = realpath(folder.c_str(), nullptr);
    if (!resolved)
        return folder;
    std::string result(resolved);
    free(resolved);
    return result;
}

uint64_t Fnv1a64(const std::string& text)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un& address)
{
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    memcpy(address.sun_path + 1, name.data(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool FromSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid();
}

enum class Holder { RAISED, ABSENT, STRANGER };

// Asks the holder of the name to raise its window. Anyone may bind an abstract name: a holder
// of another user is told nothing.
Holder SendRaise(const sockaddr_un& address, socklen_t length)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Holder::ABSENT;
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Holder holder = Holder::ABSENT;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        size_t size = sizeof INSTANCE_RAISE_REQUEST - 1;
        if (!FromSameUser(fd))
            holder = Holder::STRANGER;
        else if (send(fd, INSTANCE_RAISE_REQUEST, size, MSG_NOSIGNAL) == ssize_t(size))
            holder = Holder::RAISED;
    }
    close(fd);
    return holder;
}

} // namespace

bool IsRaiseRequest(const uint8_t* data, size_t size)
{
    size_t expected = sizeof INSTANCE_RAISE_REQUEST - 1;
    return data && size == expected && memcmp(data, INSTANCE_RAISE_REQUEST, expected) == 0;
}

void PollInstanceRequests()
{
    for (SingleInstance* instance : std::vector<SingleInstance*>(claimed))
        instance->Poll();
}

std::string SingleInstance::SocketName(const std::string& className, uint32_t userId, const std::string& folder)
{
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%u.%016llX", unsigned(userId), (unsigned long long)Fnv1a64(folder));
    return className + suffix;
}

SingleInstance::~SingleInstance() { Release(); }

bool SingleInstance::Acquire(const std::string& className, const std::string& programFolder)
{
    Release();
    std::string folder = CanonicalFolder(programFolder.empty() ? ExecutableFolder() : programFolder);
    sockaddr_un address;
    socklen_t length = AbstractAddress(SocketName(className, uint32_t(getuid()), folder), address);

    // Two tries: a holder that is just ending refuses the raise, and then the name is free.
    for (int attempt = 0; attempt < 2; attempt++) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return true; // no socket at all: run without the check
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, int(MAX_PEERS)) == 0) {
            listenFd = fd;
            claimed.push_back(this);
            return true;
        }
        int error = errno;
        close(fd);
        if (error != EADDRINUSE)
            return true;
        Holder holder = SendRaise(address, length);
        if (holder == Holder::RAISED)
            return false;
        if (holder == Holder::STRANGER)
            return true; // the name is taken from us: run without the check
    }
    return false;
}

void SingleInstance::Release()
{
    for (Peer& peer : peers)
        close(peer.fd);
    peers.clear();
    if (listenFd >= 0) {
        close(listenFd);
        listenFd = -1;
        claimed.erase(std::remove(claimed.begin(), claimed.end(), this), claimed.end());
    }
}

void SingleInstance::SetWindow(WindowHandle newWindow)
{
    window = newWindow;
    if (raiseWaiting && window != NO_WINDOW) {
        raiseWaiting = false;
        RaiseAppWindow(window);
    }
}

void SingleInstance::Raise()
{
    raiseRequests++;
    if (window != NO_WINDOW)
        RaiseAppWindow(window);
    else
        raiseWaiting = true;
}

void SingleInstance::Accept()
{
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!FromSameUser(fd)) {
            close(fd);
            continue;
        }
        if (peers.size() >= MAX_PEERS) {
            close(peers.front().fd);
            peers.erase(peers.begin());
        }
        peers.push_back({fd, {}});
    }
}

void SingleInstance::Serve(Peer& peer, bool& done)
{
    uint8_t chunk[INSTANCE_REQUEST_MAX + 1];
    for (;;) {
        ssize_t count = recv(peer.fd, chunk, sizeof chunk, 0);
        if (count > 0) {
            peer.bytes.insert(peer.bytes.end(), chunk, chunk + count);
            if (peer.bytes.size() > INSTANCE_REQUEST_MAX) {
                done = true; // too long: refused
                return;
            }
            continue;
        }
        if (count == 0) {
            // The request is whole once the peer closed its end.
            if (IsRaiseRequest(peer.bytes.data(), peer.bytes.size()))
                Raise();
            done = true;
            return;
        }
        if (errno == EINTR)
            continue;
        done = errno != EAGAIN && errno != EWOULDBLOCK;
        return;
    }
}

void SingleInstance::Poll()
{
    if (listenFd < 0)
        return;
    Accept();
    for (size_t i = 0; i < peers.size();) {
        bool done = false;
        Serve(peers[i], done);
        if (done) {
            close(peers[i].fd);
            peers.erase(peers.begin() + ptrdiff_t(i));
        } else {
            i++;
        }
    }
}
