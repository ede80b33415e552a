#pragma once
// Why a level cannot start: a reason of the one scheme (platform/Reason.h).
#include "platform/Reason.h"

using LevelRefusal = Reason;

// The reason in a few words, for the log of a level maker (a place may follow it).
inline const char* RefusalText(LevelRefusal refusal) { return ReasonText(refusal); }
