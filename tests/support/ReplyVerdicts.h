#pragma once
// Yes-or-no readings of a reply's verdicts, for tests that ask only whether it said yes.
#include "game/NetReply.h"

// True when the final reply's status is 200.
inline bool StatusOk(const NetReply& reply) { return reply.Status() == 200; }
// A login is accepted by a whole reply of status 200 whose body does not end in '0'.
inline bool LoginAccepted(const NetReply& reply) { return reply.LoginAnswer() == NetAnswer::Accepted; }
// An upload succeeded when the reply is whole, of status 200 and its body ends in '0'.
inline bool UploadSucceeded(const NetReply& reply) { return reply.UploadAnswer() == NetAnswer::Accepted; }
