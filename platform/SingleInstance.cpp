/*
 * Keeps the game to one instance per user and program folder with a Linux abstract Unix socket,
 * named from the class name, the user id and a hash of the canonical folder. Acquire binds and
 * listens on that name. When the name is taken, it asks the kernel's socket list who holds it,
 * sends a raise request to a listener of the same user, and returns false if one was raised.
 * PollInstanceRequests runs Poll on each listening instance. Poll accepts same-user connections,
 * reads each until the peer closes, and raises the window, or defers the raise to SetWindow.
 */
#include "platform/SingleInstance.h"

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections that have not finished their request; more push the oldest out.
constexpr size_t MAX_PEERS = 8;

// The instances that listen now. Acquire adds one on a successful listen and Release removes it,
// so PollInstanceRequests reaches only instances with a socket.
std::vector<SingleInstance*> claimed;

std::string ExecutableFolder()
{
    std::string program;
    if (!ToDiskPath(RunningProgramPath(), program) || program.empty())
        return ".";
    // The folder part of the program's path: "/opt/game/bin" gives "/opt/game", a program at the
    // root gives "/", and no path or no slash gives ".".
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : program.substr(0, slash);
}

std::string CanonicalFolder(const std::string& folder)
{
    // realpath resolves links and "..", so two spellings of one folder give one socket name. When
    // it fails, the folder is kept as given.
    char* resolved = realpath(folder.c_str(), nullptr);
    if (!resolved)
        return folder;
    std::string result(resolved);
    free(resolved);
    return result;
}

uint64_t Fnv1a64(const std::string& text)
{
    // FNV-1a over the bytes, with the standard 64-bit offset basis and prime; it shortens the
    // folder to 16 hex digits of the socket name.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un& address)
{
    // A leading zero byte in sun_path puts the name in Linux's abstract namespace, with no file on
    // disk. The returned length counts only the bytes used, since an abstract name is every byte
    // within that length.
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    memcpy(address.sun_path + 1, name.data(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// The user of the socket at the other end of a connection; false when it cannot be told.
bool PeerUser(int fd, uint32_t& uid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    uid = uint32_t(credentials.uid);
    return true;
}

bool FromSameUser(int fd)
{
    uint32_t uid = 0;
    return PeerUser(fd, uid) && uid == uint32_t(getuid());
}

enum class Holder { RAISED, ABSENT, REFUSED, BUSY, STRANGER };

// Asks the holder of the name to raise its window. Anyone may bind an abstract name: a holder
// of another user is told nothing, and its user is given back.
Holder SendRaise(const sockaddr_un& address, socklen_t length, uint32_t& strangerUid)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Holder::ABSENT;
    // The one-second send timeout bounds how long connect may wait on a full listen queue. EAGAIN
    // or ETIMEDOUT is read as that case, and any error other than those and ECONNREFUSED counts as
    // ABSENT.
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Holder holder = Holder::ABSENT;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        size_t size = sizeof INSTANCE_RAISE_REQUEST - 1;
        uint32_t uid = 0;
        // The peer's user is checked before anything is sent, so a socket another user bound under
        // this name never gets the request.
        if (PeerUser(fd, uid) && uid != uint32_t(getuid())) {
            strangerUid = uid;
            holder = Holder::STRANGER;
        } else if (send(fd, INSTANCE_RAISE_REQUEST, size, MSG_NOSIGNAL) == ssize_t(size)) {
            holder = Holder::RAISED;
        }
    } else if (errno == EAGAIN || errno == ETIMEDOUT) {
        holder = Holder::BUSY; // it listens, but its queue is full
    } else if (errno == ECONNREFUSED) {
        holder = Holder::REFUSED; // it does not listen
    }
    close(fd);
    return holder;
}

// Asks the kernel which socket holds the abstract address (sock_diag's list of Unix sockets).
NameHolder FindNameHolder(const sockaddr_un& address, socklen_t length)
{
    NameHolder holder;
    int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return holder;
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = ~0u;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    // The address bytes after the family, leading zero included; each listed socket's name is
    // compared against these bytes.
    const std::string name(address.sun_path, length - offsetof(sockaddr_un, sun_path));
    NameHolder found;
    // found carries the match across every recv of the dump. holder takes it only when the dump
    // ends with NLMSG_DONE, so a timeout, an error or a malformed reply leaves holder
    // default-built.
    found.state = NameHolder::NONE;
    if (send(fd, &ask, sizeof ask, 0) == ssize_t(sizeof ask)) {
        std::vector<uint8_t> reply(65536);
        for (;;) {
            ssize_t count = recv(fd, reply.data(), reply.size(), 0);
            if (count <= 0)
                break;
            const DiagReply read = ReadUnixDiagReply(reply.data(), size_t(count), name, found);
            if (read == DiagReply::DONE)
                holder = found;
            if (read != DiagReply::MORE)
                break;
        }
    }
    close(fd);
    return holder;
}

// The stderr line of a start that runs without the single-instance check, and why.
bool RunUnchecked(const std::string& holder)
{
    fprintf(stderr, "%s: the name that keeps this game to one instance is held by %s; starting without that check\n",
            program_invocation_short_name, holder.c_str());
    // Always true, so Acquire can return its result directly.
    return true;
}

std::string OtherUser(uint32_t uid) { return "another user's socket (uid " + std::to_string(uid) + ")"; }

// The holder that the kernel's list did not name.
const std::string UNLISTED_MUTE = "a socket that takes no connections, of a user the system does not tell";
const std::string UNLISTED_SILENT = "a socket that does not answer, of a user the system does not tell";

} // namespace

DiagReply ReadUnixDiagReply(const uint8_t* data, size_t size, const std::string& name, NameHolder& holder)
{
    // Fields are copied out: the bytes need not be aligned.
    while (size > 0) {
        nlmsghdr header;
        // Each message is checked against the bytes left before its header or body is read; a
        // length that runs past the buffer makes the whole reply BAD.
        if (size < sizeof header)
            return DiagReply::BAD;
        memcpy(&header, data, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > size)
            return DiagReply::BAD;
        if (header.nlmsg_type == NLMSG_DONE)
            return DiagReply::DONE;
        if (header.nlmsg_type == NLMSG_ERROR)
            return DiagReply::BAD;
        const size_t bodyAt = NLMSG_LENGTH(0);
        if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY && header.nlmsg_len >= bodyAt + sizeof(unix_diag_msg)) {
            unix_diag_msg socketInfo;
            memcpy(&socketInfo, data + bodyAt, sizeof socketInfo);
            bool named = false;
            bool hasUid = false;
            uint32_t uid = 0;
            // Attributes follow the aligned unix_diag_msg. Each one's length must fit inside its
            // message, and the walk steps by the aligned length.
            for (size_t at = bodyAt + NLMSG_ALIGN(sizeof socketInfo); at + sizeof(rtattr) <= header.nlmsg_len;) {
                rtattr attribute;
                memcpy(&attribute, data + at, sizeof attribute);
                if (attribute.rta_len < sizeof attribute || attribute.rta_len > header.nlmsg_len - at)
                    return DiagReply::BAD;
                const uint8_t* value = data + at + RTA_LENGTH(0);
                const size_t valueSize = attribute.rta_len - RTA_LENGTH(0);
                if (attribute.rta_type == UNIX_DIAG_NAME)
                    named = valueSize == name.size() && memcmp(value, name.data(), valueSize) == 0;
                else if (attribute.rta_type == UNIX_DIAG_UID && valueSize == sizeof uid) {
                    memcpy(&uid, value, sizeof uid);
                    hasUid = true;
                }
                at += RTA_ALIGN(attribute.rta_len);
            }
            // A listener wins over the connections it accepted, which carry its name too.
            const bool listening = socketInfo.udiag_state == TCP_LISTEN;
            // A match is taken when none is held yet, and a listener also replaces an earlier one.
            // A later socket that is only bound leaves an earlier match alone.
            if (named && (listening || holder.state == NameHolder::NONE)) {
                holder.state = listening ? NameHolder::LISTENING : NameHolder::BOUND;
                holder.uidKnown = hasUid;
                holder.uid = uid;
            }
        }
        const size_t step = NLMSG_ALIGN(header.nlmsg_len);
        // Once the aligned step reaches the end of this recv's bytes, the walk returns MORE and
        // the caller reads the next part of the dump.
        if (step >= size)
            break;
        data += step;
        size -= step;
    }
    return DiagReply::MORE;
}

bool IsRaiseRequest(const uint8_t* data, size_t size)
{
    size_t expected = sizeof INSTANCE_RAISE_REQUEST - 1;
    // The bytes must be exactly the request without its terminating zero; null data is refused.
    return data && size == expected && memcmp(data, INSTANCE_RAISE_REQUEST, expected) == 0;
}

void PollInstanceRequests()
{
    // The walk uses a copy of claimed, so an Acquire or Release during the walk cannot invalidate
    // it.
    for (SingleInstance* instance : std::vector<SingleInstance*>(claimed))
        instance->Poll();
}

std::string SingleInstance::SocketName(const std::string& className, uint32_t userId, const std::string& folder)
{
    // Builds ".uid." and then the hash as 16 upper-case hex digits: class "Game" and uid 1000 give
    // "Game.1000." followed by those digits.
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%u.%016llX", unsigned(userId), (unsigned long long)Fnv1a64(folder));
    return className + suffix;
}

SingleInstance::~SingleInstance() { Release(); }

bool SingleInstance::Acquire(const std::string& className, const std::string& programFolder)
{
    // Release comes first, so acquiring again leaves no old socket and no stale entry in claimed.
    Release();
    std::string folder = CanonicalFolder(programFolder.empty() ? ExecutableFolder() : programFolder);
    sockaddr_un address;
    socklen_t length = AbstractAddress(SocketName(className, uint32_t(getuid()), folder), address);

    // A few tries: a holder that is just ending refuses the raise, and then the name is free; one
    // of this user that is just starting may not listen yet.
    constexpr int ATTEMPTS = 3;
    NameHolder holder;
    bool refused = false;
    for (int attempt = 0; attempt < ATTEMPTS; attempt++) {
        if (attempt > 0) {
            const timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
        // The socket is non-blocking, so Accept and Serve never wait on it. If it cannot be made,
        // or bind or listen fails with anything but EADDRINUSE, the game runs without the check.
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
        // Only our own running game may keep this one from starting: another user's socket is
        // asked nothing, and one that takes no connections is waited for only a moment.
        holder = FindNameHolder(address, length);
        // No socket is listed under the name, which may have just come free, so the next try binds
        // again.
        if (holder.state == NameHolder::NONE)
            continue;
        const bool ours = holder.uidKnown && holder.uid == uint32_t(getuid());
        // A holder of a known other user gets nothing. One whose user is not known is still asked,
        // and SendRaise checks its user itself.
        if (holder.uidKnown && !ours)
            return RunUnchecked(OtherUser(holder.uid));
        // A socket that is bound but not listening cannot take the request, so the next try waits
        // for it to go.
        if (holder.state == NameHolder::BOUND)
            continue;
        uint32_t strangerUid = 0;
        const Holder answer = SendRaise(address, length, strangerUid);
        refused = answer == Holder::REFUSED;
        switch (answer) {
        case Holder::RAISED:
            return false;
        case Holder::STRANGER:
            return RunUnchecked(OtherUser(strangerUid));
        case Holder::BUSY:
            if (ours)
                return false; // our own game, too busy to take the request, runs already
            return RunUnchecked(UNLISTED_SILENT);
        case Holder::ABSENT:
        case Holder::REFUSED:
            break;
        }
    }
    // After every try is used, a bound socket or a refused connection on the last try is named as
    // one that takes no connections. Anything else is named as one that does not answer.
    if (holder.state == NameHolder::BOUND || refused)
        return RunUnchecked(holder.uidKnown ? "a socket of this user that takes no connections" : UNLISTED_MUTE);
    return RunUnchecked(UNLISTED_SILENT);
}

void SingleInstance::Release()
{
    // Peers are closed in every case. The instance leaves claimed only if it was listening, since
    // only then was it added.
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
    // A raise that came before there was a window is done once a window is set.
    if (raiseWaiting && window != NO_WINDOW) {
        raiseWaiting = false;
        RaiseAppWindow(window);
    }
}

void SingleInstance::Raise()
{
    // raiseRequests counts every request. A deferred one is kept only as a flag, so several
    // deferred requests become one raise.
    raiseRequests++;
    if (window != NO_WINDOW)
        RaiseAppWindow(window);
    else
        raiseWaiting = true;
}

void SingleInstance::Accept()
{
    // Takes connections until accept4 fails, as it does once the non-blocking queue is empty.
    // Another user's connection is closed at once, and past MAX_PEERS the oldest unfinished peer
    // is dropped.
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
    // The chunk holds one byte over the limit, so a request that is too long shows up as soon as
    // its bytes exceed INSTANCE_REQUEST_MAX.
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
        // Would-block means more may come on a later Poll; any other error ends the peer.
        done = errno != EAGAIN && errno != EWOULDBLOCK;
        return;
    }
}

void SingleInstance::Poll()
{
    if (listenFd < 0)
        return;
    Accept();
    // i advances only when the peer stays, since erasing moves the next peer to index i.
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
