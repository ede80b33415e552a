/*
 * Runs the play session. StartLevel opens the run's replay (recording or playback), loads the
 * level and builds the bike; EndLevel stores the best time and progress and closes the replay;
 * RestartLevel chains the two. The selection setters keep the pack, level, replay path and player
 * within SESSION_NAME_MAX, and tie the pack to the current user's progress. A playback puts the
 * live pack and level aside in livePack and liveLevel until EndWatching takes them back. Pause and
 * Resume hold the stopwatch and the game sounds together, and the static helpers build best-time
 * keys and pass replay chunks through zlib.
 */
#include "game/GameSession.h"

#include "foundation/FileComplaint.h"
#include "foundation/Saturate.h"
#include "game/AppContext.h"
#include "game/BestTimes.h"
#include "game/ContactRules.h"
#include "game/LevelScene.h"
#include "game/ReplayChunk.h"
#include "game/ReplaySession.h"
#include "game/SoundManager.h"
#include "game/UserList.h"
#include "game/physics/PhysicsWorld.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <climits>
#include <new>
#include <zlib.h>

namespace {

// field = text (null: empty); a text that does not fit empties the field and gives false.
bool AssignName(std::u16string& field, const char16_t* text)
{
    // A null text counts as empty. A name over SESSION_NAME_MAX units empties the field instead of
    // keeping the old value.
    const std::u16string_view value(text ? text : u"");
    if (!GameSession::FitsName(value)) {
        field.clear();
        return false;
    }
    field = value;
    return true;
}

} // namespace

void PlayGameSound(uint32_t id, bool rewind)
{
    if (SoundManager* sound = AppContext::Instance()->soundManager)
        sound->Play(id, rewind, false);
}

void StopGameSound(uint32_t id)
{
    if (SoundManager* sound = AppContext::Instance()->soundManager)
        sound->Stop(id);
}

namespace {

enum class Held { Pause, Resume, Drop };

// With game sound on: pauses every effect where it is, lets the paused ones go on from there
// (asked for again without rewind), or stops the paused ones.
void HoldGameSounds(Held what)
{
    AppContext* ctx = AppContext::Instance();
    SoundManager* sound = ctx->soundManager;
    if (!sound || !ctx->gameSound)
        return;
    // Pause touches every sound id. Resume and Drop act only on the ids IsPaused reports, so a
    // sound that was not paused is neither started nor stopped. Resume plays without rewind, so
    // each sound goes on from where it was paused.
    for (uint32_t id = 0; id < SOUND_COUNT; id++) {
        if (what == Held::Pause)
            sound->Pause(id);
        else if (!sound->IsPaused(id))
            continue;
        else if (what == Held::Resume)
            sound->Play(id, false, false);
        else
            sound->Stop(id);
    }
}

} // namespace

GameSession::GameSession()
    : levelList(NameList())
{
}

GameSession::~GameSession() = default;

float GameSession::ElapsedMs() const
{
    // Whole milliseconds worked out in integers: a product in floats reads some boundaries a
    // millisecond short, and a gate due on that boundary would open a frame late.
    return stopwatch ? float(stopwatch->TicksToWholeMs(stopwatch->ElapsedTicks())) : 0.0f;
}

void GameSession::Init()
{
    AppContext* ctx = AppContext::Instance();
    stopwatch = std::make_unique<Stopwatch>(FrameCounter);
    stepsInWindow = drawsInWindow = 0;
    lastDrawMs = NO_DRAW_MS;
    measuredStepRate = 40;
    turnLatch = 0;
    windowStartMs = lastLeanMs = lastJumpMs = turnAnimationStartMs = -1;
    replay.reset();
    levelLoaded = bikeBuilt = 0;
    levelFailed = 0;
    unsavedRun.clear();
    world.reset();
    paused = 0;
    playback = 0;
    stopwatch->Start();
    ctx->ResetRace();
    currentPack.clear();
    loadedLevelPath.clear();
    levelFileName.clear();
    replayPath.clear();
    playerName.clear();
    // The -1 set above is replaced by the first reading of the freshly started stopwatch.
    windowStartMs = ElapsedMs();
    engineSoundTimeMs = springSoundTimeMs = ctx->clockMs;
}

void GameSession::Shutdown()
{
    if (replay) {
        // Close's result goes through NoteReplaySave, so a recording that could not be written is
        // still reported at shutdown.
        NoteReplaySave(replayPath, replay->Close());
        replay.reset();
    }
    watching = false;
    if (world) {
        world.reset();
        // The context's bike pointers are cleared because the bodies they name went away with the
        // world.
        AppContext::Instance()->ClearBike();
        levelLoaded = bikeBuilt = 0;
        levelIndex = -1;
    }
    if (stopwatch)
        stopwatch->Stop();
    FreeLevelList();
    currentPack.clear();
    loadedLevelPath.clear();
    levelFileName.clear();
    replayPath.clear();
    playerName.clear();
    stopwatch.reset();
}

void GameSession::StartLevel()
{
    AppContext* ctx = AppContext::Instance();
    bool opened = false;
    // A playback takes the replay's pack and level for its run only.
    if (playback && !watching) {
        livePack = currentPack;
        liveLevel = levelFileName;
        watching = true;
    }
    replay = std::make_unique<ReplaySession>(replayPath.c_str(), levelFileName.c_str(), currentPack.c_str(),
                                             playerName.c_str(), playback, REPLAY_FRAME_INTERVAL_MS, &opened);
    levelFailed = 0;
    replayRefused = 0;
    // A run that fails before it starts ends stopped, with zero time and crashed but not aborted.
    auto failBeforeStart = [&] {
        ResetTiming();
        ctx->stopFlag = 1;
        ctx->finalTimeMs = 0;
        ctx->raceTimeMs = 0;
        ctx->crashed = 1;
        ctx->aborted = 0;
    };
    if (!opened) {
        // A replay to play back is missing or damaged: the run fails before it starts.
        TellFileProblem("replay", replayPath, "cannot be played", replay->refusal);
        replayRefused = 1;
        failBeforeStart();
        replay->Discard();
        replay.reset();
        return;
    }
    if (!LoadLevel(levelFileName.c_str(), currentPack.c_str())) {
        // The rider keeps the pack's progress: the failed page then offers what it allows.
        failBeforeStart();
        levelFailed = 1;
        return;
    }
    // The old bike is removed before ResetTiming resets the world, and BuildBike then builds the
    // new bike at the start of a freshly reset world.
    RemoveBike();
    ResetTiming();
    BuildBike();
    // SettleWheels' result goes straight into raceOver, and TakePhysicsResults follows because it
    // must come after every call into the physics.
    ctx->raceOver = uint8_t(world->SettleWheels());
    TakePhysicsResults();
    if (ctx->gameSound) {
        PlayGameSound(SOUND_START, true);
        PlayGameSound(SOUND_ENGINE_1, true);
    }
}

void GameSession::EndLevel()
{
    AppContext* ctx = AppContext::Instance();
    if (replay) {
        ctx->finalTimeMs = ctx->raceTimeMs;
        // Only a live run that was neither crashed, aborted nor practice earns a best time and
        // marks the level done.
        if (!playback && !ctx->crashed && !ctx->aborted && !ctx->practiceMode) {
            const std::u16string key = LevelKey(currentPack, levelFileName);
            if (ctx->bestTimes)
                ctx->bestTimes->Insert(BestTimes::NewEntry(playerName.c_str(), key.c_str(), ctx->finalTimeMs));
            MarkLevelDone();
        }
        // A run whose level never loaded keeps the last good recording.
        if (levelFailed)
            replay->Discard();
        else if (replay->IsRecording() && replayPath == LAST_REPLAY_PATH) {
            unsavedRun.clear();
            NoteReplaySave(replayPath, replay->Close(&unsavedRun));
        } else
            NoteReplaySave(replayPath, replay->Close());
        replay.reset();
        levelFailed = 0;
    }
    EndWatching();
    // A run that ends while paused leaves nothing paused behind.
    if (paused)
        HoldGameSounds(Held::Drop);
    if (ctx->gameSound) {
        StopGameSound(SOUND_ENGINE_1);
        StopGameSound(SOUND_ENGINE_2);
        StopGameSound(SOUND_ENGINE_3);
        StopGameSound(SOUND_ENGINE_4);
    }
}

void GameSession::RestartLevel()
{
    AppContext* ctx = AppContext::Instance();
    // A race that is still running is marked aborted, so the EndLevel below records no best time
    // and no progress for it.
    if (!ctx->stopFlag) {
        ctx->aborted = 1;
        ctx->stopFlag = 1;
    }
    EndLevel();
    StartLevel();
}

void GameSession::ResetTiming()
{
    AppContext* ctx = AppContext::Instance();
    // The measured rate restarts from the configured physicsRate.
    measuredStepRate = float(ctx->physicsRate);
    windowStartMs = lastLeanMs = lastJumpMs = turnAnimationStartMs = -1;
    stepsInWindow = drawsInWindow = 0;
    lastDrawMs = NO_DRAW_MS;
    turnLatch = 0;
    paused = 0;
    ctx->ResetRaceState();
    // The stopwatch is created here if Init never ran.
    if (!stopwatch)
        stopwatch = std::make_unique<Stopwatch>(FrameCounter);
    stopwatch->Start();
    windowStartMs = ElapsedMs();
    if (world) {
        world->Reset();
        TakePhysicsResults();
    }
    if (input)
        input->Clear();
    // The view and the rules are applied once at zero time only when a bike exists, so the context
    // shows the start position straight away.
    if (bikeBuilt && world)
        UpdateViewAndRules(*world, 0);
    ctx->clockMs = ctx->previousClockMs = ElapsedMs();
}

void GameSession::NoteReplaySave(const std::u16string& path, Reason why, bool always)
{
    // A non-zero reason is printed on stderr; the notice list gets every call, with the failures
    // kept there for the menu.
    if (why)
        PrintSaveFailure(path, why);
    saveNotices.Note(path, why, always);
}

bool GameSession::SetPack(const char16_t* name)
{
    // A null or empty name keeps the current pack and counts as success.
    if (!name || !*name)
        return true;
    const std::u16string_view pack(name);
    if (!FitsName(pack))
        return false;
    // The pack of a replay being watched is taken for its run only and changes no profile.
    if (watching) {
        currentPack = pack;
        return true;
    }
    UserProfile* user = AppContext::Instance()->userList ? AppContext::Instance()->userList->Current() : nullptr;
    if (user) {
        if (!user->FindProgress(name))
            user->AddProgress(UserProfile::NewProgress(name));
        // The level list is rebuilt only outside playback, and only when the pack changed or there
        // is no usable list.
        const bool newList = !playback && (pack != currentPack || !levelList || levelList->empty());
        currentPack = pack;
        if (newList)
            LoadLevelList();
        user->MoveProgressFirst(*this);
        return true;
    }
    // Without a user, a playback leaves the pack as it is.
    if (playback)
        return true;
    currentPack = pack;
    LoadLevelList();
    return true;
}

bool GameSession::SetPlayer(const char16_t* name)
{
    const std::u16string_view player(name ? name : u"");
    if (!FitsName(player))
        return false;
    UserList* users = AppContext::Instance()->userList;
    playerName = player;
    if (!users)
        return true;
    // When no user has this name, SetCurrent refuses the lookup's result and a new user is added
    // and made current.
    if (!users->SetCurrent(users->FindByName(playerName.c_str())))
        users->SetCurrent(users->Add(UserList::NewUser(playerName.c_str())));
    if (const PackProgress* progress = users->Current()->CurrentPackProgress(*this)) {
        // The pack name and the count are copied first, because SetPack may add progress entries
        // and reorder them, and progress points into those entries.
        const std::u16string pack(progress->packName.Text() ? progress->packName.Text() : u"");
        const uint32_t done = progress->levelsDone;
        SetPack(pack.c_str());
        // levelsDone is used as an index: 3 levels done selects list entry 3, the fourth level.
        SelectLevel(int32_t(done));
    }
    users->MoveCurrentFirst();
    return true;
}

void GameSession::SelectLevel(int32_t index)
{
    if (IsLevelIndexValid(index))
        levelFileName = (*levelList)[uint32_t(index)];
    else
        levelFileName.clear();
}

bool GameSession::SetLevelName(const char16_t* name) { return AssignName(levelFileName, name); }

bool GameSession::SetReplayPath(const char16_t* path) { return AssignName(replayPath, path); }

void GameSession::SetLiveMode(bool restart)
{
    playback = 0;
    // Without a restart, only the live selection is taken back; the open run goes on.
    if (restart)
        RestartLevel();
    else
        EndWatching();
}

void GameSession::EndWatching()
{
    if (!watching)
        return;
    currentPack = livePack;
    levelFileName = liveLevel;
    watching = false;
}

void GameSession::SetPlaybackMode(bool restart)
{
    playback = 1;
    if (restart)
        RestartLevel();
}

void GameSession::ToggleReplayMode(bool restart)
{
    if (playback)
        SetLiveMode(restart);
    else
        SetPlaybackMode(restart);
}

void GameSession::UseLastReplay()
{
    SetReplayPath(LAST_REPLAY_PATH);
    SetLiveMode(false);
}

bool GameSession::UseNamedReplay(const char16_t* name)
{
    const std::u16string_view file(name ? name : u"");
    const std::u16string path = std::u16string(REPLAY_FOLDER_PREFIX) + std::u16string(file);
    // The limit leaves room for the 8-unit prefix: 99 - 8 = 91 units at most, so SetReplayPath
    // below cannot refuse the joined path.
    if (!IsSafePathComponent(file) || !FitsReplayFile(file))
        return false;
    SetReplayPath(path.c_str());
    SetPlaybackMode(false);
    return true;
}

int32_t GameSession::CurrentLevelIndex() const
{
    if (!levelList)
        return -1;
    for (uint32_t i = 0; i < levelList->size(); i++)
        if ((*levelList)[i] == levelFileName)
            return int32_t(i);
    return -1;
}

void GameSession::LoadLevelList()
{
    FreeLevelList();
    // ListLevels returns the length of the folder prefix, which is cut from each entry, so the
    // list holds names relative to the pack's folder.
    const int32_t prefix = ListLevels(levelList, currentPack.c_str());
    if (!levelList)
        return;
    for (std::u16string& entry : *levelList)
        entry.erase(0, size_t(prefix));
    if (levelList->empty())
        return;
    const UserProfile* user = AppContext::Instance()->userList ? AppContext::Instance()->userList->Current() : nullptr;
    const PackProgress* progress = user ? user->FindProgress(currentPack.c_str()) : nullptr;
    // The user's saved level is used when it lies inside the list; otherwise the first level is
    // selected.
    if (progress && progress->currentLevel < levelList->size())
        SelectLevel(int32_t(progress->currentLevel));
    else
        SelectLevel(0);
}

const LevelFile* GameSession::LevelDigest() const
{
    const LevelScene* scene = LoadedLevel();
    return scene ? &scene->levelFile : nullptr;
}

LevelScene* GameSession::LoadedLevel() const { return world && levelLoaded ? SceneOf(*world) : nullptr; }

void GameSession::MarkLevelDone()
{
    if (UserProfile* user = AppContext::Instance()->userList ? AppContext::Instance()->userList->Current() : nullptr)
        user->CompleteLevel(*this, currentPack.c_str(), CurrentLevelIndex());
}

bool GameSession::SkipCurrentLevel() { return SkipLevelAt(CurrentLevelIndex()); }

bool GameSession::SkipLevelAt(int32_t index)
{
    UserProfile* user = AppContext::Instance()->userList ? AppContext::Instance()->userList->Current() : nullptr;
    return user && user->SkipLevel(*this, currentPack.c_str(), index);
}

bool GameSession::LoadLevelByIndex(int32_t index)
{
    if (!IsLevelIndexValid(index))
        return false;
    const std::u16string file = (*levelList)[uint32_t(index)];
    return LoadLevel(file.c_str(), currentPack.c_str());
}

void GameSession::LowerStepRate()
{
    AppContext* ctx = AppContext::Instance();
    // The measured rate times 0.7 is saturated into range first; 40 gives 28.
    ctx->physicsRate = int(SaturateCast<int32_t>(double(SaturateToUint32(double(measuredStepRate) * 0.7))));
}

void GameSession::RaiseStepRate()
{
    AppContext* ctx = AppContext::Instance();
    // Above 3 the rate is the measured one times 1.3, so 40 gives 52; otherwise the configured
    // rate goes up by one, stopping at INT_MAX.
    if (measuredStepRate > 3.0f)
        ctx->physicsRate = int(SaturateCast<int32_t>(double(SaturateToUint32(double(measuredStepRate) * 1.3))));
    else if (ctx->physicsRate < INT_MAX)
        ctx->physicsRate = ctx->physicsRate + 1;
}

void GameSession::Pause()
{
    if (stopwatch)
        stopwatch->Pause();
    paused = 1;
    HoldGameSounds(Held::Pause);
}

void GameSession::Resume()
{
    if (stopwatch)
        stopwatch->Resume();
    paused = 0;
    HoldGameSounds(Held::Resume);
}

void GameSession::TogglePause()
{
    if (paused)
        Resume();
    else
        Pause();
}

void GameSession::TriggerLevelEvent(int32_t objectIndex)
{
    // Only a loaded level is marked.
    if (LevelScene* scene = LoadedLevel())
        scene->SetObjectType(uint32_t(objectIndex), OBJECT_TAKEN);
}

std::u16string GameSession::LevelKey(std::u16string_view pack, std::u16string_view level)
{
    // Pack "P" with level "a.lev" gives "P\a.lev"; an empty pack gives "a.lev" alone.
    std::u16string key;
    if (!pack.empty()) {
        key = pack;
        key += u'\\';
    }
    key += level;
    return key;
}

bool GameSession::CompressBuffer(ReplayChunk& chunk)
{
    const uint32_t n = chunk.Used();
    // The output buffer gets a tenth more than the input plus 13 bytes: 1000 raw bytes get 1113.
    // compress then shrinks length to the real size.
    uLongf length = uLongf(n) + n / 10 + 13;
    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[length]);
    // On failure the chunk keeps its raw bytes and is stored uncompressed.
    if (!packed || compress(packed.get(), &length, chunk.Data(), n) != Z_OK)
        return false;
    // The packed buffer replaces the raw one. Capacity, cursor and storedSize all take the
    // compressed length, so every byte of it counts as used.
    chunk.data = std::move(packed);
    chunk.capacity = uint32_t(length);
    chunk.cursor = chunk.capacity;
    chunk.storedSize = uint32_t(length);
    return true;
}

bool GameSession::DecompressBuffer(std::unique_ptr<uint8_t[]>& data, uint32_t storedSize, uint32_t rawSize)
{
    // At least one byte is allocated, so an empty rawSize still gets a buffer to pass to zlib.
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[rawSize ? rawSize : 1]);
    if (!raw || !data)
        return false;
    uLongf length = rawSize;
    // Any result but exactly rawSize bytes fails, and data keeps its stored bytes.
    if (uncompress(raw.get(), &length, data.get(), storedSize) != Z_OK || length != rawSize)
        return false;
    data = std::move(raw);
    return true;
}
