#pragma once
// Why a level cannot start.
#include <cstdint>

enum class LevelRefusal : uint8_t {
    None,
    NotFound,
    Damaged,
    TooLarge,      // over LEVEL_MAX_FILE_BYTES
    OutsideWorld,  // a point beyond the scene's extent
    TooDeep,       // over SCENE_MAX_SPAN_WORK
    TooLong,       // over SCENE_MAX_GRID_WORK
    GridTooBig,    // over SCENE_MAX_GRID_BYTES
    TooCrowded,    // over SCENE_MAX_STEP_ENTRIES
    OutOfMemory,
};

// The reason in a few words, for the log of a level maker.
const char* RefusalText(LevelRefusal refusal);
