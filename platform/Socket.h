#pragma once
// One IPv4 TCP connection with bounded waits. Every operation takes a deadline that bounds
// the whole operation, so a silent peer cannot block the caller past it. Sends never raise
// SIGPIPE.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

enum class SocketResult {
    Ok,
    Closed,   // the peer closed its side (receive only)
    TimedOut, // nothing more happened within the time-out
    Failed,   // any other error: refused, reset, no socket
};

// Parses strict dotted IPv4 text "a.b.c.d" (four decimal parts 0..255, no leading zeros,
// nothing else) into a host-order address. False for anything else.
bool ParseIPv4Address(std::string_view text, uint32_t& address);

// A moment on the monotonic clock by which an operation must be done.
class Deadline {
public:
    // The moment ms milliseconds from now.
    static Deadline After(uint32_t ms);
    // Milliseconds left (rounded up), 0 once the moment has passed.
    int RemainingMs() const;

private:
    std::chrono::steady_clock::time_point at;
};

// A signal another thread raises to end the waits of the sockets that watch it: once raised,
// every wait of such a socket ends at once with Failed. Raising is safe from any thread.
class CancelSignal {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Ends the waits, now and later.
    void Raise();
    // The handle a wait polls along with its socket; -1 when none could be made.
    int Handle() const { return handle; }

private:
    int handle = -1;
};

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // True while a socket handle is held.
    bool IsOpen() const { return handle >= 0; }
    // Makes every later wait end at once when signal is raised (null: none); the signal must
    // outlive the socket's operations.
    void WatchCancel(const CancelSignal* signal) { cancel = signal; }
    // Creates a socket and connects it to address:port (host order). On any result but Ok
    // the socket is closed again.
    SocketResult Connect(uint32_t address, uint16_t port, const Deadline& deadline);
    // Sends every byte of data: Ok only when all of it was handed to the system.
    SocketResult SendAll(std::span<const uint8_t> data, const Deadline& deadline);
    // Waits for and reads up to buffer.size() (> 0) bytes; received is the count read (Ok).
    SocketResult Receive(std::span<uint8_t> buffer, size_t& received, const Deadline& deadline);
    // Closes the socket; the next Connect makes a new one.
    void Close();

private:
    int handle = -1;
    const CancelSignal* cancel = nullptr;
};
