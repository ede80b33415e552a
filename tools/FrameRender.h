#pragma once
// One frame of the game view rendered off-screen: a level of a program folder with the bike at
// its start, or a replay played back to a race time, drawn as the game draws it (view, bottom
// panel and minimap) into a 240 x 320 surface.
//
// It runs the application context's session on a clock of its own (25 ms per replayed step) with
// the sounds off, and leaves no file behind: the run's recording is discarded.
#include "foundation/WideString.h"
#include "graphics/Surface.h"

#include <string>

class VfsFolder;

struct FrameRequest {
    std::string folder;          // the program folder on disk
    std::u16string level;        // below "Maps": "pack\file.lev", or "file.lev" for a user level
    std::u16string replay;       // or a replay file below "Replays" (then the level is the replay's)
    float raceTimeMs = 0;        // replay: the race time of the shown bike (whole steps of 25 ms)
    std::u16string imagePack = u"default";
};

// Reads a ".pzi" image of the file system: a new surface owned by the caller, or null.
Surface* LoadPackImage(VfsFolder* folder, const WideString& path);
// Renders the frame into target (made 240 x 320); false with a message when the folder, level
// or replay cannot be used.
bool RenderLevelFrame(const FrameRequest& request, Surface& target, std::string* error);
