/*
 * Keeps a profile's skipped levels for one pack, checked against the pack's level list. Each
 * change copies the vector, edits the copy and assigns it back whole to the field.
 */
#include "game/PackProgress.h"

namespace {

int32_t PositionOf(const std::vector<int32_t>& skipped, int32_t level)
{
    for (size_t i = 0; i < skipped.size(); i++) {
        if (skipped[i] == level)
            return int32_t(i);
    }
    return -1;
}

}

bool PackProgress::CanSkip(const PackLevels& levels, int32_t level) const
{
    // Validity is checked first, so with no list the wrapped LastLevelIndex is never compared. The
    // last level can never be skipped: with 10 levels only 0 to 8 qualify.
    return levels.IsLevelIndexValid(level) && PositionOf(skipped, level) < 0
        && skipped.Get().size() < MAX_SKIPPED_LEVELS && uint32_t(level) < levels.LastLevelIndex();
}

bool PackProgress::AddSkipped(const PackLevels& levels, int32_t level)
{
    if (!CanSkip(levels, level))
        return false;
    std::vector<int32_t> more = skipped;
    more.push_back(level);
    skipped = more;
    return true;
}

void PackProgress::RemoveSkipped(const PackLevels& levels, int32_t level)
{
    int32_t at = FindSkipped(levels, level);
    if (at < 0)
        return;
    std::vector<int32_t> fewer = skipped;
    // Order is not kept: removing 2 from [2, 5, 7] leaves [7, 5].
    fewer[size_t(at)] = fewer.back();
    fewer.pop_back();
    skipped = fewer;
}

int32_t PackProgress::FindSkipped(const PackLevels& levels, int32_t level) const
{
    if (!levels.IsLevelIndexValid(level))
        return -1;
    return PositionOf(skipped, level);
}

void PackProgress::FreeMembers()
{
    skipped = std::vector<int32_t>();
    packName.Clear();
}

void PackProgress::Delete(PackProgress* entry, bool)
{
    // The flag is ignored.
    delete entry;
}
