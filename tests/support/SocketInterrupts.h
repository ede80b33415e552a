#pragma once
// The socket calls of the client (connect, send, recv and poll), as the test program itself
// defines them: each handed on to the C library, except that a test may have the next calls of
// a kind on its own thread fail with EINTR, as a signal caught during the call would. Calls of
// other threads (a loopback server's) are never touched.
enum class SocketCall { Connect, Send, Receive, Poll, Count };

// The next n calls of the kind on this thread are interrupted: a connect after it started (the
// connection goes on, as after a real signal), a send, a receive or a poll before anything
// moved.
void InterruptNextSocketCalls(SocketCall call, int n);
// The calls of the kind this thread had interrupted so far.
int InterruptedSocketCalls(SocketCall call);
