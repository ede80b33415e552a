#pragma once
// Solution scripts and the headless run that checks them. A script is the list of changes of the
// input record that rides a level to its exit, each stamped by the race time of the step it
// applies to (steps are 25 ms of race time apart):
//
//   # comment
//   0     throttle   1
//   1250  lean_left  1
//   1400  lean_left  0
//
// Inputs: lean_left, lean_right, brake, throttle, turn, jump; values 0 or 1. Times must not go
// down. A run mounts a program folder in the application context, starts the level live through
// the game session and calls GameSession::Tick on a virtual clock, one 25 ms frame at a time,
// until the run stops.
#include "game/AppContext.h"
#include "game/InputRecord.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct InputChange {
    float raceTimeMs = 0;
    uint32_t input = 0; // an InputByte
    uint8_t value = 0;
};

// Parses a script; false with "line N: what" at the first fault.
bool ParseSolutionScript(std::string_view text, std::vector<InputChange>& script, std::string& error);
// The script as text, one change a line.
std::string FormatSolutionScript(const std::vector<InputChange>& script);
// The key that plays a script's input with the control keys of the six slots (jump: Shift).
int ControlKeyOf(uint32_t input, const int keys[6]);
// Applies to input the changes from script[next] on that are due at raceTimeMs; next moves past them.
void ApplyDueChanges(const std::vector<InputChange>& script, size_t& next, float raceTimeMs, InputRecord& input);

struct RunResult {
    bool started = false;  // the level loaded and the run began
    bool finished = false; // reached the exit with all food taken, without a crash
    bool crashed = false;
    bool timedOut = false; // still running after the step limit
    float raceTimeMs = 0;
    int32_t foodTotal = 0;
    int32_t foodLeft = 0;
};

struct RunOptions {
    uint32_t maxSteps = 4800; // two minutes of race time
    // Called after every frame that made a step, with the context holding the bike.
    std::function<void(const AppContext&)> afterStep;
};

// A live run of one level on a program folder on disk, stepped by the caller one frame at a time.
// The context is made afresh when the run starts and destroyed when it is dropped; the virtual
// clock is installed meanwhile.
class HeadlessRun {
public:
    HeadlessRun();
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Mounts the folder and starts the level of the pack (".UserLevels." for the loose levels);
    // false when the folder cannot be mounted or the level does not start.
    bool Start(const std::filesystem::path& programFolder, const std::u16string& pack, const std::u16string& level);
    // One 25 ms frame through GameSession::Tick; true when it made a physics step.
    bool Frame();
    // The input record the session reads.
    InputRecord& Input() { return input; }
    AppContext& Context() { return *AppContext::Instance(); }
    // True once the run has stopped (finish, crash, failed start).
    bool Stopped() const;
    // Ends the run as the game screen does; its recording is written.
    void Finish();
    // What the run came to so far.
    RunResult Result() const;

private:
    struct Clock;
    std::unique_ptr<Clock> clock;
    InputRecord input;
    bool started = false;
    bool ended = false;
};

// Runs one level of the program folder on disk with the script. The folder is mounted as it is
// and the run writes its recording to "Replays\LastReplay.rep" there, as every live run does, so
// callers pass a copy of a real program folder. The context is made afresh for the run and left
// destroyed afterwards; the clock is restored.
RunResult RunSolution(const std::filesystem::path& programFolder, const std::u16string& pack,
                      const std::u16string& level, const std::vector<InputChange>& script,
                      const RunOptions& options = {});

// Shared by the programs that ride levels.
// The pack a command-line argument names: "-" is the pack of the loose levels.
std::u16string PackArgument(const std::string& argument);
// A new temporary folder "<name>-XXXXXX" for a copy of a program folder; empty, with a message
// from program on stderr, when none can be made.
std::filesystem::path NewTemporaryFolder(const char* program, const char* name);
