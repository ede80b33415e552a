// Replay playback of any bytes: the header, the chunks (compressed or not), the frames and the
// events drive a bike in an empty world until the replay ends, which it must within the steps
// its own final time allows.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/ReplaySession.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        AppContext* ctx = AppContext::Instance();
        ctx->gameSound = 0;
        ctx->session->Init();
        ctx->session->BuildBike();
        return true;
    }();
    (void)ready;
    if (size > UINT32_MAX)
        return 0;
    AppContext* ctx = AppContext::Instance();
    auto* memory = new MemoryStream();
    memory->Attach(data, uint32_t(size));
    bool ok = false;
    ReplaySession replay(new StreamReader(memory, false), REPLAY_FRAME_INTERVAL_MS, &ok);
    if (!ok)
        return 0;
    // One step per frame a file of this size can hold, plus the final time's steps.
    const uint64_t limit = uint64_t(ctx->finalTimeMs / 25.0f) + size / REPLAY_FRAME_BYTES + 3;
    ctx->raceTimeMs = 0;
    for (uint64_t step = 0;; step++) {
        InputRecord events;
        if (replay.Update(&events))
            break;
        if (step > limit)
            abort();
        ctx->raceTimeMs = ctx->raceTimeMs + 25.0f;
    }
    return 0;
}
