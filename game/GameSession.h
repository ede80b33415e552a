#pragma once
// The play-session controller: the current selection (level pack, level file, replay file,
// player), the level list of the pack, the physics world with the loaded level and the bike, the
// session clock, the game screen's input record and the replay of the current run. It starts,
// restarts and ends runs, steps them one fixed physics step at a time, switches between live play
// and replay playback, and builds the lists the menu pages show.
//
// Names and paths are held as strings of at most SESSION_NAME_MAX units, the bound the replay
// format and the best-time keys are made for: a longer name is refused, never cut short into
// another file's name.
#include "foundation/Stopwatch.h"
#include "foundation/ToldOnce.h"
#include "game/BikeBuilder.h"
#include "game/InputRecord.h"
#include "game/LevelFile.h"
#include "game/LevelTitles.h"
#include "game/PackLevels.h"
#include "game/PasswordNotices.h"
#include "game/SaveNotices.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LevelScene;
class PhysicsWorld;
class ReplayChunk;
class ReplaySession;
class WideString;

// The longest pack, level, replay or player name (and loaded level path) the session holds.
constexpr uint32_t SESSION_NAME_MAX = 99;
// The pack of the levels lying directly in "Maps".
inline constexpr char16_t USER_LEVELS_PACK[] = u".UserLevels.";
// The folder of the replays, as it leads their paths, and the last run's recording there.
inline constexpr char16_t REPLAY_FOLDER_PREFIX[] = u"Replays\\";
inline constexpr char16_t LAST_REPLAY_PATH[] = u"Replays\\LastReplay.rep";
// The longest replay file name: with the folder before it, the replay path must fit the session.
constexpr uint32_t REPLAY_FILE_NAME_MAX = SESSION_NAME_MAX - uint32_t(std::size(REPLAY_FOLDER_PREFIX) - 1);
// The level viewer's own level; it lies in "Maps" but belongs to no pack.
inline constexpr char16_t VIEWER_LEVEL_PATH[] = u"Maps\\Viewer01.lev";

// Tick timing.
constexpr float RATE_WINDOW_MS = 1000;
constexpr float CRASH_STOP_DELAY_MS = 500;
constexpr double ENGINE_SOUND_INTERVAL_MS = 500;
constexpr float SPRING_SOUND_INTERVAL_MS = 500;
// The look-ahead after a turn-around.
constexpr float LOOK_AHEAD = 60;
constexpr float LOOK_AHEAD_SPEED = 1.0f / 300.0f;

// Names in the order of the file tree.
using NameList = std::vector<std::u16string>;

// One row of a level's best times.
struct BestTimeRow {
    std::u16string player;
    std::u16string time;  // FormatRaceTime of the entry's time
};

class GameSession final : public PackLevels {
public:
    // An empty level list, no input record, no level.
    GameSession();
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // A new session clock, everything cleared, the race reset (once at start-up).
    void Init();
    // Closes the replay, deletes the world with the level and the bike, frees the level list.
    void Shutdown();

    // The game screen's input record, read at every step.
    void SetInputRecord(InputRecord* record) { input = record; }
    // Starts a run of the current level in the current mode.
    void StartLevel();
    // Ends the run: final time, best time and progress, replay written.
    void EndLevel();
    // Ends the run (a running race as aborted), then starts it again.
    void RestartLevel();
    // Clocks, counters and race state back to the start of a run.
    void ResetTiming();

    // Selects a pack; false for a name that is too long (nothing changes).
    bool SetPack(const char16_t* name);
    // Selects or creates the player's profile; false for a name that is too long.
    bool SetPlayer(const char16_t* name);
    // levelFileName = the list entry at index, or empty when the index is not valid.
    void SelectLevel(int32_t index);
    // levelFileName = name (null: empty); a name that is too long leaves it empty and gives false.
    bool SetLevelName(const char16_t* name);
    // replayPath = path (null: empty); a path that is too long leaves it empty and gives false.
    bool SetReplayPath(const char16_t* path);
    void SetLiveMode(bool restart);
    void SetPlaybackMode(bool restart);
    void ToggleReplayMode(bool restart);
    // Live play recorded into "Replays\LastReplay.rep".
    void UseLastReplay();
    // Playback of "Replays\" + name; false (nothing changes) for a name that is not a safe file
    // name or is too long.
    bool UseNamedReplay(const char16_t* name);
    bool IsPlaybackMode() const { return playback != 0; }
    const std::u16string& LevelName() const { return levelFileName; }
    const std::u16string& ReplayPath() const { return replayPath; }
    const std::u16string& PlayerName() const { return playerName; }
    // Position of levelFileName in the level list, -1 when absent.
    int32_t CurrentLevelIndex() const;
    // Rebuilds the level list of the current pack and selects a level.
    void LoadLevelList();
    // No level list.
    void FreeLevelList() { levelList.reset(); }
    // The loaded level's file record (its digest first), or null.
    const LevelFile* LevelDigest() const;
    // The loaded level's scene, or null.
    LevelScene* LoadedLevel() const;
    // The current user finished the current level of the current pack.
    void MarkLevelDone();
    // The current user skips the current level; false without a user or when it cannot.
    bool SkipCurrentLevel();
    // The current user skips the level at index.
    bool SkipLevelAt(int32_t index);
    // Loads list entry index of the current pack; false for an index that is not valid.
    bool LoadLevelByIndex(int32_t index);
    // Keypad minus and plus: the physics step rate from the measured one.
    void LowerStepRate();
    void RaiseStepRate();
    // Pause stops the clock and the tick and pauses every sound; Resume starts them again, the
    // sounds where they were.
    void Pause();
    void Resume();
    void TogglePause();
    bool IsPaused() const { return paused != 0; }
    // A taken object replayed: the loaded scene's object becomes OBJECT_TAKEN.
    void TriggerLevelEvent(int32_t objectIndex);

    // Level loading and the bike.
    // Loads "Maps\" [+ pack + "\"] + file into the world; true when a level is loaded afterwards.
    bool LoadLevel(const char16_t* file, const char16_t* pack);
    // Removes the level's bodies; deletes the grid and the scene.
    void UnloadLevel();
    // Builds the bike at the start position (nothing when it is built).
    void BuildBike();
    // Removes the bike's bodies and forgets them in the context.
    void RemoveBike();
    // Reverses the bike in place.
    void TurnAround();
    // True when the game view is due for a draw (the draw rate's share of the rate window), and
    // not in the frame right after the last draw: draws that a late frame put behind are not
    // caught up back to back.
    bool IsDrawDue() const;
    // Counts a draw of the game view in the current window.
    void CountDraw();
    // Draws the loaded level with the bike into the display's back buffer when a draw is due;
    // true when it drew.
    bool DrawFrame();

    // One frame of the run: at most one physics step, against the step rate.
    void Tick();
    // The live step's part before the physics step: throttle, jump, look-ahead, lean, brake and
    // turn-around from the input record, with their sounds and replay events.
    void ApplyRiderInput();

    // Lists for the menu: none is made when the folder is missing.
    // Sub-folders of "Maps", then ".UserLevels.".
    void ListPacks(std::optional<NameList>& list) const;
    // Sub-folders of "images\packs".
    void ListImagePacks(std::optional<NameList>& list) const;
    // The ".rep" files of "Replays".
    void ListReplays(std::optional<NameList>& list) const;
    // The ".lev" files of a pack as paths from the root (the viewer's level is left out of the
    // loose levels); returns the length of the folder prefix.
    int32_t ListLevels(std::optional<NameList>& list, const char16_t* pack) const;
    // The users' names, in the list's order.
    void ListUsers(std::optional<NameList>& list) const;
    // The best times of a level of the current pack, fastest first.
    void BestTimeRows(std::optional<std::vector<BestTimeRow>>& rows, const char16_t* level) const;
    // The title of the level at index of the list; empty when there is none.
    std::u16string LevelTitle(int32_t index);
    // Deletes a file of "Replays" (nothing for a name that is not a safe file name or no file): no
    // reason, or why the disk refused the delete, which the file and its entry survive; that is
    // said on stderr.
    Reason DeleteReplay(const char16_t* name);
    // Copies "Replays\LastReplay.rep" to "Replays\" + name + ".rep"; false when nothing was saved.
    // When the last run's recording could not be written there, its own bytes are written
    // instead, never the older run the file still holds. A save that failed (the name was
    // accepted) is reported as a failed save.
    bool SaveLastReplayAs(const WideString& name);
    // True when name + ".rep" is a replay name the session accepts.
    static bool IsReplayNameAccepted(const WideString& name);

    // The key of a level's best times: pack + "\" + level (either part left out when empty).
    static std::u16string LevelKey(std::u16string_view pack, std::u16string_view level);
    // Replaces the chunk's used bytes with their zlib compression; false when zlib failed.
    static bool CompressBuffer(ReplayChunk& chunk);
    // Replaces stored bytes with the raw bytes they inflate to; false unless exactly raw bytes
    // came out.
    static bool DecompressBuffer(std::unique_ptr<uint8_t[]>& data, uint32_t storedSize, uint32_t rawSize);
    // True when a name fits the session's names.
    static bool FitsName(std::u16string_view name) { return name.size() <= SESSION_NAME_MAX; }
    // True when a replay file name, with the folder before it, fits the session's replay path.
    static bool FitsReplayFile(std::u16string_view file) { return file.size() <= REPLAY_FILE_NAME_MAX; }

    // PackLevels, for the progress rules.
    uint32_t LevelCount() const override { return levelList ? uint32_t(levelList->size()) : 0; }
    const char16_t* CurrentPackName() const override { return currentPack.c_str(); }

    std::unique_ptr<ReplaySession> replay;
    std::unique_ptr<Stopwatch> stopwatch;  // the session clock, on the frame grid (FrameCounter)
    LevelFile titleReader;
    LevelTitles titles;  // read with titleReader
    float engineSoundTimeMs = 0;
    float springSoundTimeMs = 0;
    float measuredStepRate = 40;
    float windowStartMs = -1;
    float lastLeanMs = -1;
    float lastJumpMs = -1;
    float turnAnimationStartMs = -1;
    uint32_t stepsInWindow = 0;
    uint32_t drawsInWindow = 0;
    static constexpr float NO_DRAW_MS = -1.0e6f;  // long before any clock
    float lastDrawMs = NO_DRAW_MS;                 // clock at the last draw of this run
    int32_t levelIndex = -1;
    std::optional<NameList> levelList;
    std::u16string currentPack;
    std::u16string loadedLevelPath;
    std::u16string levelFileName;
    std::u16string replayPath;
    std::u16string playerName;
    InputRecord* input = nullptr;
    std::unique_ptr<PhysicsWorld> world;
    uint8_t paused = 0;
    uint8_t playback = 0;
    uint8_t turnLatch = 0;
    uint8_t levelLoaded = 0;
    uint8_t bikeBuilt = 0;
    uint8_t levelFailed = 0;  // the open run's level did not load: its recording is not kept
    uint8_t replayRefused = 0;  // the last run was a replay that could not be played
    // Replay saves that failed, waiting to be told in the menu.
    SaveNotices saveNotices;
    // What became of the passwords the key could not open or seal, told once.
    PasswordNotices passwordNotices;

private:
    // Takes back the live selection that a playback put aside, when it did.
    void EndWatching();
    // Reports how a save of a replay file ended: on stderr and to the menu when it failed (with
    // always, even when that file's failure was told already).
    void NoteReplaySave(const std::u16string& path, Reason why, bool always = false);
    // The world, created empty with the game's step listener when there is none.
    PhysicsWorld& EnsureWorld();
    // The live part of a due step.
    void LiveStep();
    // The playback part of a due step.
    void PlaybackStep();
    // The look-ahead animation after a turn-around.
    void AnimateLookAhead();
    // Chooses the engine note by the driven wheel's speed.
    void UpdateEngineSound();
    // Hands an event of this step to the recording.
    void RecordEvent(uint32_t eventByte);
    // The session clock in whole milliseconds, read on the frame grid (FrameCounter): every
    // reading in a frame is the time the frame began on, so the gates see even times.
    float ElapsedMs() const;
    // The world's setup from the context (gravity, the bike's bodies, scale, drive direction),
    // before a call into the physics that reads it.
    void PushPhysicsSetup();
    // What the physics reported (a wheel on the ground, a suspension hit) into the context, after
    // every call into it.
    void TakePhysicsResults();

    // The replay files told to be too long for the list.
    mutable ToldOnce toldLongReplays;
    // The last live run's recording when it could not be written to "Replays\LastReplay.rep".
    std::vector<uint8_t> unsavedRun;
    // The live selection a playback put aside for its run.
    std::u16string livePack;
    std::u16string liveLevel;
    bool watching = false;
};

// Plays a sound through the context's sound manager, when there is one.
void PlayGameSound(uint32_t id, bool rewind);
// Stops a sound, likewise.
void StopGameSound(uint32_t id);
