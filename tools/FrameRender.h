#pragma once
// One frame of the game view rendered off-screen: a level of a program folder with the bike at
// its start or ridden live by a solution script to a race time, or a replay played back to a
// race time, drawn as the game draws it (view, bottom
// panel and minimap) into a 240 x 320 surface.
//
// A run uses the application context's file system and session on a clock of its own (25 ms
// per replayed step) with the sounds off, and leaves no file behind: its recording is discarded.
#include "foundation/WideString.h"
#include "game/InputRecord.h"
#include "graphics/Surface.h"
#include "platform/Clock.h"
#include "tools/SolutionRun.h"

#include <string>

class LevelScene;

struct FrameRequest {
    std::string folder;          // the program folder on disk
    std::u16string level;        // below "Maps": "pack\file.lev", or "file.lev" for a user level
    std::u16string replay;       // or a replay file below "Replays" (then the level is the replay's)
    float raceTimeMs = 0;        // replay or script: the race time of the shown bike (whole steps of 25 ms)
    std::vector<InputChange> script; // a level ridden live with these input changes (none: the start)
    std::u16string imagePack = u"default";
};

// The session's run of a request, from the mounted folder to the bike in place.
class FrameRun {
public:
    // Mounts the folder, starts the run and plays a replay or the script to its race time.
    explicit FrameRun(const FrameRequest& request);
    // Ends the run without writing its recording; the clock goes back.
    ~FrameRun();
    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;

    // The loaded level, or null when the run could not start (Error says why).
    LevelScene* Scene() const { return scene; }
    const std::string& Error() const { return error; }
    // The run's clock: 25 ms moves a run at 40 steps per second on by one step.
    ManualClock& Clock() { return clock; }

private:
    bool Start(const FrameRequest& request);

    ManualClock clock;
    ClockSource* previousClock;
    InputRecord input;
    LevelScene* scene = nullptr;
    std::string error;
};

// Renders the frame into target (made 240 x 320); false with a message when the folder, level
// or replay cannot be used.
bool RenderLevelFrame(const FrameRequest& request, Surface& target, std::string* error);
