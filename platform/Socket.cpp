/*
 * Implements the bounded TCP connection with non-blocking sockets. Connect, SendAll and Receive
 * try the system call first and, only when it would block, call WaitFor. WaitFor polls the socket
 * together with the optional CancelSignal's eventfd, using a timeout that Deadline recomputes on
 * each pass. A raised cancel signal, a passed deadline or a hard error ends the operation, and
 * Connect closes the handle on any failure.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

// Waits until the socket is ready for events or the deadline passes; a raised cancel signal
// ends the wait as a failure. Readiness includes errors and hang-ups: the call that follows
// reports them.
SocketResult WaitFor(int handle, short events, const Deadline& deadline, const CancelSignal* cancel)
{
    for (;;) {
        int ms = deadline.RemainingMs();
        // A negative fd in a pollfd entry is ignored by poll, so with no cancel signal only the
        // socket is watched.
        pollfd entries[2] = {{handle, events, 0}, {cancel ? cancel->Handle() : -1, POLLIN, 0}};
        int ready = poll(entries, 2, ms);
        if (ready > 0)
            return entries[1].revents != 0 ? SocketResult::Failed : SocketResult::Ok;
        if (ready == 0) {
            // A poll that timed out while time was still asked for loops once more with the
            // recomputed time, and only a poll with 0 left is taken as the deadline having passed.
            if (ms == 0)
                return SocketResult::TimedOut;
            continue;
        }
        // EINTR repeats the poll with whatever time is left.
        if (errno != EINTR)
            return SocketResult::Failed;
    }
}

} // namespace

bool ParseIPv4Address(std::string_view text, uint32_t& address)
{
    uint32_t result = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; part++) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            pos++;
        }
        size_t start = pos;
        uint32_t value = 0;
        // At most three digits are read per part, so "1234.0.0.0" stops after "123" and then fails
        // on the missing dot, and the value never exceeds 999.
        while (pos < text.size() && pos - start < 3 && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + uint32_t(text[pos++] - '0');
        size_t digits = pos - start;
        // A leading zero is refused when a part has more than one digit, so "0" passes but "01"
        // fails.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return false;
        result = (result << 8) | value;
    }
    if (pos != text.size())
        return false;
    address = result;
    return true;
}

Deadline Deadline::After(uint32_t ms)
{
    Deadline deadline;
    deadline.at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    return deadline;
}

int Deadline::RemainingMs() const
{
    auto left = at - std::chrono::steady_clock::now();
    if (left <= left.zero())
        return 0;
    // Rounding up keeps 0.3 ms left at 1, because 0 would be read as an expired deadline; the
    // clamp keeps the value in poll's int timeout.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 0x7fffffff ? 0x7fffffff : int(ms);
}

CancelSignal::CancelSignal() : handle(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { }

CancelSignal::~CancelSignal()
{
    if (handle >= 0)
        close(handle);
}

void CancelSignal::Raise()
{
    // The counter stays non-zero, so the handle stays readable for every later wait.
    uint64_t one = 1;
    // The eventfd counter is only added to and never read back, so one successful write is enough.
    if (handle >= 0 && write(handle, &one, sizeof one) < 0) {
        // Full counter: it is raised already.
    }
}

TcpSocket::~TcpSocket() { Close(); }

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : handle(std::exchange(other.handle, -1)), cancel(std::exchange(other.cancel, nullptr)) { }

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        handle = std::exchange(other.handle, -1);
        cancel = std::exchange(other.cancel, nullptr);
    }
    return *this;
}

void TcpSocket::Close()
{
    if (handle >= 0)
        close(handle);
    handle = -1;
}

SocketResult TcpSocket::Connect(uint32_t address, uint16_t port, const Deadline& deadline)
{
    // Any earlier connection is dropped first, so a reconnect never leaks a handle.
    Close();
    // Non-blocking throughout: every wait is a poll bounded by a deadline.
    handle = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return SocketResult::Failed;

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
    SocketResult result = SocketResult::Ok;
    if (connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            result = SocketResult::Failed;
        } else {
            // An interrupted connect goes on in the background, like one in progress.
            result = WaitFor(handle, POLLOUT, deadline, cancel);
            int error = 0;
            socklen_t size = sizeof error;
            // A socket that is writable is not always connected; SO_ERROR holds the outcome of the
            // background connect.
            if (result == SocketResult::Ok
                && (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0))
                result = SocketResult::Failed;
        }
    }
    // On Failed or TimedOut, the half-made socket is closed, so IsOpen is false afterwards.
    if (result != SocketResult::Ok)
        Close();
    return result;
}

SocketResult TcpSocket::SendAll(std::span<const uint8_t> data, const Deadline& deadline)
{
    if (!IsOpen())
        return SocketResult::Failed;
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL: a closed peer gives EPIPE, not a signal that ends the process.
        ssize_t count = send(handle, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        // A partial send only advances the offset; the loop sends the rest.
        if (count > 0) {
            sent += size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            SocketResult waited = WaitFor(handle, POLLOUT, deadline, cancel);
            if (waited != SocketResult::Ok)
                return waited;
            continue;
        }
        // A send that returns zero, or any other error, counts as Failed.
        return SocketResult::Failed;
    }
    return SocketResult::Ok;
}

SocketResult TcpSocket::Receive(std::span<uint8_t> buffer, size_t& received, const Deadline& deadline)
{
    received = 0;
    if (!IsOpen() || buffer.empty())
        return SocketResult::Failed;
    for (;;) {
        ssize_t count = recv(handle, buffer.data(), buffer.size(), 0);
        if (count > 0) {
            received = size_t(count);
            return SocketResult::Ok;
        }
        // A zero-length read means the peer closed its side, which is reported as Closed and not
        // as Failed.
        if (count == 0)
            return SocketResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return SocketResult::Failed;
        SocketResult waited = WaitFor(handle, POLLIN, deadline, cancel);
        if (waited != SocketResult::Ok)
            return waited;
    }
}
