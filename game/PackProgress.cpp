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
    return levels.IsLevelIndexValid(level) && PositionOf(skipped, level) < 0
        && skipped.size() < MAX_SKIPPED_LEVELS && uint32_t(level) < levels.LastLevelIndex();
}

bool PackProgress::AddSkipped(const PackLevels& levels, int32_t level)
{
    if (!CanSkip(levels, level))
        return false;
    skipped.push_back(level);
    return true;
}

void PackProgress::RemoveSkipped(const PackLevels& levels, int32_t level)
{
    int32_t at = FindSkipped(levels, level);
    if (at < 0)
        return;
    skipped[size_t(at)] = skipped.back();
    skipped.pop_back();
}

int32_t PackProgress::FindSkipped(const PackLevels& levels, int32_t level) const
{
    if (!levels.IsLevelIndexValid(level))
        return -1;
    return PositionOf(skipped, level);
}

void PackProgress::FreeMembers()
{
    skipped.clear();
    skipped.shrink_to_fit();
    packName.Clear();
}

void PackProgress::Delete(PackProgress* entry, bool)
{
    delete entry;
}
