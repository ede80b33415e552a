#include "tools/FrameRender.h"

#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/ContactRules.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "game/ReplaySession.h"
#include "game/physics/PhysicsWorld.h"
#include "graphics/ScreenSize.h"

namespace {

constexpr uint64_t STEP_TICKS = 25000;  // one physics step at 40 steps per second
// Ticks without a step before a replay is given up (a stopped or paused run).
constexpr uint32_t MAX_IDLE_TICKS = 100;

} // namespace


FrameRun::FrameRun(const FrameRequest& request) : previousClock(SetClockSource(&clock))
{
    if (!Start(request))
        scene = nullptr;
}

FrameRun::~FrameRun()
{
    GameSession* session = AppContext::Instance()->session;
    if (session->replay) {
        session->replay->Discard();
        session->replay.reset();
    }
    session->Shutdown();
    session->SetInputRecord(nullptr);
    SetClockSource(previousClock);
}

bool FrameRun::Start(const FrameRequest& request)
{
    AppContext* ctx = AppContext::Instance();
    GameSession* session = ctx->session;
    session->Init();
    session->SetInputRecord(&input);
    DestroyVirtualFileSystem(ctx->fileSystem);
    *ctx->fileSystem = MountProgramFolder(request.folder).release();
    if (!*ctx->fileSystem) {
        error = "cannot read the program folder " + request.folder;
        return false;
    }
    ctx->gameSound = 0;
    ctx->menuSounds = 0;
    ctx->imagePackName.Set(request.imagePack.c_str());
    ctx->imageLibrary->Shutdown();
    ctx->imageLibrary->LoadMenuImages();

    const bool playback = !request.replay.empty();
    if (!playback) {
        const size_t split = request.level.rfind(u'\\');
        const std::u16string pack = split == std::u16string::npos ? USER_LEVELS_PACK : request.level.substr(0, split);
        const std::u16string file = split == std::u16string::npos ? request.level : request.level.substr(split + 1);
        if (!session->SetPack(pack.c_str()) || !session->SetLevelName(file.c_str())) {
            error = "the level name is too long";
            return false;
        }
        session->UseLastReplay();
    } else if (!session->UseNamedReplay(request.replay.c_str())) {
        error = "not a replay file name";
        return false;
    }
    session->StartLevel();
    scene = session->LoadedLevel();
    if (!scene) {
        error = playback ? "cannot play the replay or its level" : "cannot load the level";
        return false;
    }
    // A run starts with the camera where the last one left it, and the first step centres it
    // on the bike: centre it now, as that step would.
    if (session->world && session->bikeBuilt)
        UpdateViewAndRules(*session->world, 0);
    // Each tick applies the replay, or the script's changes due, at the race time it starts with.
    const bool ridden = playback || !request.script.empty();
    size_t next = 0;
    for (uint32_t idle = 0; ridden && !ctx->stopFlag && !ctx->raceOver && ctx->raceTimeMs <= request.raceTimeMs;) {
        const float before = ctx->raceTimeMs;
        ApplyDueChanges(request.script, next, ctx->raceTimeMs, input);
        clock.Advance(STEP_TICKS);
        session->Tick();
        idle = ctx->raceTimeMs == before ? idle + 1 : 0;
        if (idle > MAX_IDLE_TICKS)
            break;
    }
    return true;
}

bool RenderLevelFrame(const FrameRequest& request, Surface& target, std::string* error)
{
    FrameRun run(request);
    if (!run.Scene()) {
        if (error)
            *error = run.Error();
        return false;
    }
    if (target.Create(SCREEN_WIDTH, SCREEN_HEIGHT, false) != RASTER_OK) {
        if (error)
            *error = "out of memory";
        return false;
    }
    run.Scene()->Draw(&target, true);
    return true;
}
