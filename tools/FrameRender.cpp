#include "tools/FrameRender.h"

#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/ContactRules.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/InputRecord.h"
#include "game/LevelScene.h"
#include "game/ReplaySession.h"
#include "game/physics/PhysicsWorld.h"
#include "graphics/ImageFile.h"
#include "platform/Clock.h"

#include <memory>

namespace {

constexpr uint64_t STEP_TICKS = 25000;  // one physics step at 40 steps per second
// Ticks without a step before a replay is given up (a stopped or paused run).
constexpr uint32_t MAX_IDLE_TICKS = 100;

// Installs a clock for the lifetime of the object.
class ClockScope {
public:
    explicit ClockScope(ClockSource* clock) : previous(SetClockSource(clock)) {}
    ~ClockScope() { SetClockSource(previous); }
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

private:
    ClockSource* previous;
};

// Ends the session's run without writing its recording.
void CloseSession(GameSession* session)
{
    if (session->replay) {
        session->replay->Discard();
        session->replay.reset();
    }
    session->Shutdown();
    session->SetInputRecord(nullptr);
}

bool Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

Surface* LoadPackImage(VfsFolder* folder, const WideString& path) { return LoadImageFromVfs(folder, path).release(); }

bool RenderLevelFrame(const FrameRequest& request, Surface& target, std::string* error)
{
    ManualClock clock;
    ClockScope clockScope(&clock);
    AppContext* ctx = AppContext::Instance();
    DestroyVirtualFileSystem(ctx->fileSystem);
    *ctx->fileSystem = new VirtualFileSystem;
    WideString root = WideString::FromUtf8(request.folder);
    if ((*ctx->fileSystem)->Init(root.CStr()) != 0 || !(*ctx->fileSystem)->GetRoot())
        return Fail(error, "cannot read the program folder " + request.folder);
    ctx->gameSound = 0;
    ctx->menuSounds = 0;
    ctx->imagePackName.Set(request.imagePack.c_str());
    ctx->imageLibrary->loadImage = LoadPackImage;
    ctx->imageLibrary->LoadMenuImages();

    GameSession* session = ctx->session;
    InputRecord input;
    session->Init();
    session->SetInputRecord(&input);
    if (request.replay.empty()) {
        const size_t split = request.level.rfind(u'\\');
        const std::u16string pack = split == std::u16string::npos ? USER_LEVELS_PACK : request.level.substr(0, split);
        const std::u16string file = split == std::u16string::npos ? request.level : request.level.substr(split + 1);
        if (!session->SetPack(pack.c_str()) || !session->SetLevelName(file.c_str())) {
            CloseSession(session);
            return Fail(error, "the level name is too long");
        }
        session->UseLastReplay();
    } else if (!session->UseNamedReplay(request.replay.c_str())) {
        CloseSession(session);
        return Fail(error, "not a replay file name");
    }
    session->StartLevel();
    LevelScene* scene = session->LoadedLevel();
    if (!scene) {
        CloseSession(session);
        return Fail(error, request.replay.empty() ? "cannot load the level" : "cannot play the replay or its level");
    }
    // A run starts with the camera where the last one left it; the first step centres it on the
    // bike. Centre it now, as that step would.
    if (session->world && session->bikeBuilt)
        UpdateViewAndRules(*session->world, 0);
    // Each tick applies the replay at the race time it starts with.
    for (uint32_t idle = 0; !request.replay.empty() && !ctx->stopFlag && ctx->raceTimeMs <= request.raceTimeMs;) {
        const float before = ctx->raceTimeMs;
        clock.Advance(STEP_TICKS);
        session->Tick();
        idle = ctx->raceTimeMs == before ? idle + 1 : 0;
        if (idle > MAX_IDLE_TICKS || ctx->raceOver)
            break;
    }
    const bool made = target.Create(240, 320, false) == RASTER_OK;
    if (made)
        scene->Draw(&target, true);
    CloseSession(session);
    return made || Fail(error, "out of memory");
}
