#include "tests/support/SocketInterrupts.h"

#include "tests/support/NextCall.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Per thread, so that a server thread's calls go through untouched.
thread_local int pending[int(SocketCall::Count)] = {};
thread_local int interrupted[int(SocketCall::Count)] = {};

// True, with errno EINTR, when the call is to be interrupted.
bool Interrupt(SocketCall call)
{
    int& left = pending[int(call)];
    if (left <= 0)
        return false;
    left--;
    interrupted[int(call)]++;
    errno = EINTR;
    return true;
}

} // namespace

void InterruptNextSocketCalls(SocketCall call, int n) { pending[int(call)] = n; }

int InterruptedSocketCalls(SocketCall call) { return interrupted[int(call)]; }

// The calls themselves. Each keeps the C library's declaration.
extern "C" {

int connect(int fd, const sockaddr* address, socklen_t size)
{
    static auto next = NextCall<int (*)(int, const sockaddr*, socklen_t)>("connect");
    const int result = next(fd, address, size);
    if (result == 0 || errno == EINPROGRESS) {
        if (Interrupt(SocketCall::Connect))
            return -1;
    }
    return result;
}

ssize_t send(int fd, const void* bytes, size_t n, int flags)
{
    static auto next = NextCall<ssize_t (*)(int, const void*, size_t, int)>("send");
    return Interrupt(SocketCall::Send) ? -1 : next(fd, bytes, n, flags);
}

ssize_t recv(int fd, void* buffer, size_t n, int flags)
{
    static auto next = NextCall<ssize_t (*)(int, void*, size_t, int)>("recv");
    return Interrupt(SocketCall::Receive) ? -1 : next(fd, buffer, n, flags);
}

int poll(pollfd* entries, nfds_t count, int timeoutMs)
{
    static auto next = NextCall<int (*)(pollfd*, nfds_t, int)>("poll");
    return Interrupt(SocketCall::Poll) ? -1 : next(entries, count, timeoutMs);
}

} // extern "C"
