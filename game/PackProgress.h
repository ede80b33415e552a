#pragma once
// One profile's progress through one level pack: the frontier (the first level neither finished
// nor skipped), the level to select next time, and the levels skipped on the way.
#include "game/CountedText.h"
#include "game/PackLevels.h"
#include "game/ProfileField.h"

#include <cstdint>
#include <vector>

constexpr uint32_t MAX_SKIPPED_LEVELS = 5;

class PackProgress {
public:
    // Everything 0, no name, no skipped levels.
    PackProgress() = default;

    // Stores a copy of the pack name.
    void SetPackName(const char16_t* name) { packName.Set(name); }

    // True when level is valid, not skipped yet, fewer than MAX_SKIPPED_LEVELS are skipped and it
    // lies below the pack's last level.
    bool CanSkip(const PackLevels& levels, int32_t level) const;
    // Appends level to the skipped levels when CanSkip allows it; false otherwise.
    bool AddSkipped(const PackLevels& levels, int32_t level);
    // Removes a valid, skipped level: the last skipped level moves into its place.
    void RemoveSkipped(const PackLevels& levels, int32_t level);
    // The level's position among the skipped levels; -1 when absent or not a valid level.
    int32_t FindSkipped(const PackLevels& levels, int32_t level) const;
    // Releases the skipped levels and the name.
    void FreeMembers();
    // Destroys an entry (the element destroyer of a profile's progress array).
    static void Delete(PackProgress* entry, bool flag);

    int32_t index = 0;  // position in the profile's progress array
    // The stored fields; every change of one is counted (ProfileField).
    ProfileField<uint32_t> levelsDone = 0u;    // the first level not yet finished or skipped
    ProfileField<uint32_t> currentLevel = 0u;  // the level to select next time
    ProfileText packName;
    ProfileField<std::vector<int32_t>> skipped;  // unordered
};
