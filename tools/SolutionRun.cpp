/*
 * Reads, writes and replays solution scripts and rides levels headlessly through the real game
 * session. ParseSolutionScript and FormatSolutionScript convert between text and InputChange lists
 * through the shared name table, and ApplyDueChanges walks such a list by race time into the input
 * record. HeadlessRun owns a manual clock that it installs over the previous clock source, resets
 * the global application context, mounts the program folder and starts the level, then advances
 * one frame per Frame call. RunSolution ties these together: before every frame it applies the
 * changes due at the current race time, and it stops on the session's stop flag or the step limit.
 */
#include "tools/SolutionRun.h"

#include "foundation/VirtualFileSystem.h"
#include "game/GameSession.h"
#include "game/InputRecord.h"
#include "platform/KeyCodes.h"
#include "game/LevelScene.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

struct InputName {
    const char* name;
    uint32_t input;
};

// Used both to parse and to format; a name or input listed twice would resolve to its last entry.
const InputName INPUT_NAMES[] = {
    {"lean_left", INPUT_LEAN_LEFT}, {"lean_right", INPUT_LEAN_RIGHT}, {"brake", INPUT_BRAKE},
    {"throttle", INPUT_THROTTLE},   {"turn", INPUT_TURN},             {"jump", INPUT_JUMP},
};

// One frame of the game at 40 frames a second: the session makes one step in each.
constexpr uint64_t FRAME_TICKS = 25000;

} // namespace

bool ParseSolutionScript(std::string_view text, std::vector<InputChange>& script, std::string& error)
{
    // Cleared first, so on failure it holds the changes parsed before the faulty line.
    script.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before the blank and comment checks, so the reported number is the line's number
        // in the text.
        number++;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string time, name, value, extra;
        if (!(words >> time))
            continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        // Exactly three words; a fourth one fails.
        if (!(words >> name >> value) || (words >> extra))
            return fail("expected \"TIME INPUT VALUE\"");
        char* end = nullptr;
        double ms = std::strtod(time.c_str(), &end);
        // *end catches trailing text, so "12ms" is rejected, as are negatives, infinities and
        // times above 10,000,000 ms.
        if (*end || !std::isfinite(ms) || ms < 0 || ms > 1e7)
            return fail("\"" + time + "\" is not a race time");
        // Compared after conversion to float; equal times are allowed, so several changes can
        // share one step.
        if (!script.empty() && float(ms) < script.back().raceTimeMs)
            return fail("times must not go down");
        InputChange change;
        change.raceTimeMs = float(ms);
        bool known = false;
        for (const InputName& input : INPUT_NAMES) {
            if (name == input.name) {
                change.input = input.input;
                known = true;
            }
        }
        if (!known)
            return fail("unknown input \"" + name + "\"");
        if (value != "0" && value != "1")
            return fail("the value is 0 or 1");
        // Example: "1250 lean_left 1" becomes {1250, INPUT_LEAN_LEFT, 1}.
        change.value = value == "1";
        script.push_back(change);
    }
    return true;
}

std::string FormatSolutionScript(const std::vector<InputChange>& script)
{
    std::string text;
    for (const InputChange& change : script) {
        const char* name = "?";
        for (const InputName& input : INPUT_NAMES) {
            if (input.input == change.input)
                name = input.name;
        }
        // The time is truncated to whole milliseconds (1250.7 is written as 1250), and an input
        // missing from the table is written as "?", which ParseSolutionScript rejects.
        text += std::to_string(int64_t(change.raceTimeMs)) + " " + name + " " + (change.value ? "1" : "0") + "\n";
    }
    return text;
}

void ApplyDueChanges(const std::vector<InputChange>& script, size_t& next, float raceTimeMs, InputRecord& input)
{
    // Due means at or before raceTimeMs; next persists between calls so each change is applied
    // once, and for changes at the same time to the same input, the later one wins.
    for (; next < script.size() && script[next].raceTimeMs <= raceTimeMs; next++)
        input[script[next].input] = script[next].value;
}

struct HeadlessRun::Clock {
    // Members initialize in declaration order, so clock already exists when its address is
    // installed and the old source is saved.
    Clock() : previous(SetClockSource(&clock)) {}
    ~Clock() { SetClockSource(previous); }
    ManualClock clock;
    ClockSource* previous;
};

HeadlessRun::HeadlessRun() : clock(std::make_unique<Clock>()) {}

HeadlessRun::~HeadlessRun()
{
    // The session is ended before the context is reset; the clock member is destroyed after this
    // body, so the previous clock source returns last.
    Finish();
    AppContext::Instance(true);
}

bool HeadlessRun::Start(const std::filesystem::path& programFolder, const std::u16string& pack,
                        const std::u16string& level)
{
    // A fresh context for every run, so no state carries over from an earlier run.
    AppContext::Instance(true);
    AppContext* ctx = AppContext::Instance();
    *ctx->fileSystem = MountProgramFolder(programFolder.string()).release();
    if (!*ctx->fileSystem)
        return false;
    // The sound manager is never started: the run is silent.
    GameSession* session = ctx->session;
    session->Init();
    session->SetInputRecord(&input);
    session->SetPlayer(u"solution");
    session->SetPack(pack.c_str());
    session->SetLevelName(level.c_str());
    // The calls run in this order: input record, player, pack and level are set before StartLevel.
    session->UseLastReplay();
    session->StartLevel();
    // Set even when the level did not load, so Finish still ends the session.
    started = true;
    return !ctx->stopFlag && session->LoadedLevel();
}

bool HeadlessRun::Frame()
{
    AppContext* ctx = AppContext::Instance();
    const float before = ctx->raceTimeMs;
    // One frame of virtual time, then one Tick; nothing here depends on wall time.
    clock->clock.Advance(FRAME_TICKS);
    ctx->session->Tick();
    // Race time only moves when a step is made, so an unchanged value means the frame made no
    // step.
    return ctx->raceTimeMs != before;
}

bool HeadlessRun::Stopped() const
{
    return AppContext::Instance()->stopFlag != 0;
}

void HeadlessRun::Finish()
{
    // Does nothing before Start and after the first call, so the destructor's call after
    // RunSolution's own is harmless.
    if (!started || ended)
        return;
    ended = true;
    AppContext* ctx = AppContext::Instance();
    ctx->session->EndLevel();
    ctx->session->Shutdown();
}

RunResult HeadlessRun::Result() const
{
    RunResult result;
    AppContext* ctx = AppContext::Instance();
    LevelScene* scene = ctx->session ? ctx->session->LoadedLevel() : nullptr;
    if (!started || !scene)
        return result;
    result.started = true;
    result.foodTotal = scene->foodTotal;
    result.foodLeft = scene->CountObjectsOfType(OBJECT_FOOD);
    result.crashed = ctx->crashed != 0;
    // Finished needs the run stopped and the race over with no crash.
    result.finished = ctx->stopFlag && ctx->raceOver && !ctx->crashed;
    result.raceTimeMs = ctx->raceTimeMs;
    return result;
}

RunResult RunSolution(const std::filesystem::path& programFolder, const std::u16string& pack,
                      const std::u16string& level, const std::vector<InputChange>& script, const RunOptions& options)
{
    HeadlessRun run;
    if (!run.Start(programFolder, pack, level))
        return run.Result();
    AppContext& ctx = run.Context();
    size_t next = 0;
    uint32_t steps = 0;
    while (!run.Stopped() && steps < options.maxSteps) {
        // Changes are applied with the race time before the frame, so a change stamped T reaches
        // the step that starts at race time T.
        ApplyDueChanges(script, next, ctx.raceTimeMs, run.Input());
        if (run.Frame()) {
            // Only frames that made a step count toward maxSteps, so the loop may run more frames
            // than maxSteps.
            steps++;
            if (options.afterStep)
                options.afterStep(ctx);
        }
    }
    // The result is read before Finish tears the session down; timedOut means the limit was hit
    // while still running.
    RunResult result = run.Result();
    result.timedOut = !run.Stopped();
    run.Finish();
    return result;
}

std::u16string PackArgument(const std::string& argument)
{
    // Each byte of the argument becomes one char16_t, which gives the intended name for ASCII
    // arguments.
    return argument == "-" ? std::u16string(USER_LEVELS_PACK) : std::u16string(argument.begin(), argument.end());
}

std::filesystem::path NewTemporaryFolder(const char* program, const char* name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place in the string's buffer and creates the folder.
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "%s: cannot make a temporary folder\n", program);
        return {};
    }
    return pattern;
}

int ControlKeyOf(uint32_t input, const int keys[6])
{
    switch (input) {
    case INPUT_LEAN_LEFT: return keys[0];
    case INPUT_LEAN_RIGHT: return keys[1];
    case INPUT_THROTTLE: return keys[2];
    case INPUT_BRAKE: return keys[3];
    case INPUT_TURN: return keys[4];
    // Jump, and any input not listed here, goes to Shift.
    default: return KEY_SHIFT;
    }
}
