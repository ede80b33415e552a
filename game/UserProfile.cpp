/*
 * Manages a player profile's settings and its per-pack progress entries, which the profile owns in
 * a pointer array. Each entry records its own position in that array. Adding, removing or
 * reordering entries, and reading them, bump the shared profile change count. CompleteLevel and
 * SkipLevel advance an entry's frontier (levelsDone) and set the level to play next. ReadProgress
 * and WriteProgress store the entries in the same field order, after the record that UserList
 * reads.
 */
#include "game/UserProfile.h"

#include "foundation/PtrArray.h"
#include "game/RecordFile.h"

#include <algorithm>
#include <memory>

namespace {

// Bytes of the smallest progress record (no name, no skipped levels).
constexpr uint64_t MIN_PROGRESS_SIZE = 16;

// Moves the frontier one level on, unless it stands at the pack's last level.
void AdvanceFrontier(PackProgress& entry, const PackLevels& levels)
{
    // Stops at the pack's last level: with last index 9, levelsDone 3 becomes 4 and currentLevel
    // becomes 4, while at 9 both stay.
    if (entry.levelsDone < levels.LastLevelIndex()) {
        entry.levelsDone = entry.levelsDone + 1;
        entry.currentLevel = entry.levelsDone;
    }
}

}

UserProfile::UserProfile()
{
    for (int i = 0; i < 6; i++)
        keys[i] = DEFAULT_CONTROL_KEYS[i];
}

UserProfile::~UserProfile()
{
    // The profile owns its entries, so each one is deleted with the profile.
    PtrArrayClear(progress, progressCount, true, PackProgress::Delete);
}

// Its signature fits the PtrArray destroy callback; the flag is not used.
void UserProfile::Destroy(UserProfile* profile, bool)
{
    delete profile;
}

float UserProfile::ClampVolume(float value)
{
    // NaN is the only value unequal to itself, and it becomes full volume. Out-of-range values
    // clamp, so 1.5 gives 1 and -0.2 gives 0.
    if (value != value)
        return 1.0f;
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

void UserProfile::SetVolume(float value) { volume = ClampVolume(value); }

int32_t UserProfile::FindProgressIndex(const char16_t* pack) const
{
    // A linear search that returns the first entry whose pack name matches.
    for (uint32_t i = 0; i < progressCount; i++) {
        if (progress[i]->packName.Equals(pack))
            return int32_t(i);
    }
    return -1;
}

PackProgress* UserProfile::FindProgress(const char16_t* pack) const
{
    int32_t at = FindProgressIndex(pack);
    return at < 0 ? nullptr : progress[at];
}

PackProgress* UserProfile::ProgressAt(uint32_t at) const { return PtrArrayGet(progress, progressCount, at); }

int32_t UserProfile::IndexOfProgress(const PackProgress* entry) const
{
    // An entry of the array knows its own slot.
    if (entry && uint32_t(entry->index) < progressCount && progress[entry->index] == entry)
        return entry->index;
    return -1;
}

PackProgress* UserProfile::CurrentPackProgress(const PackLevels& levels) const
{
    return FindProgress(levels.CurrentPackName());
}

void UserProfile::MoveProgressFirst(const PackLevels& levels)
{
    int32_t at = FindProgressIndex(levels.CurrentPackName());
    // Only an entry found beyond position 0 is swapped; when the entry is missing (-1) or already
    // first, nothing changes and no change is counted.
    if (at > 0) {
        PtrArraySwap(progress, 0, uint32_t(at));
        CountProfileChange();
    }
}

void UserProfile::AddProgress(PackProgress* entry)
{
    // Rejects null and an entry already in this array, but not a second entry with the same pack
    // name.
    if (entry && IndexOfProgress(entry) < 0) {
        PtrArrayAppend(progress, progressCount, entry);
        CountProfileChange();
    }
}

void UserProfile::RemoveProgress(PackProgress* entry)
{
    if (IndexOfProgress(entry) >= 0) {
        PtrArrayRemove(progress, progressCount, entry, true, PackProgress::Delete);
        CountProfileChange();
    }
}

PackProgress* UserProfile::NewProgress(const char16_t* pack)
{
    PackProgress* entry = new PackProgress();
    entry->SetPackName(pack);
    return entry;
}

PackProgress* UserProfile::FindOrAddProgress(const char16_t* pack)
{
    PackProgress* entry = FindProgress(pack);
    if (!entry) {
        entry = NewProgress(pack);
        AddProgress(entry);
    }
    return entry;
}

void UserProfile::CompleteLevel(const PackLevels& levels, const char16_t* pack, int32_t level)
{
    // The pack's entry is found or created before the level is checked, so an out-of-range level
    // still leaves an entry behind.
    PackProgress* entry = FindOrAddProgress(pack);
    if (!levels.IsLevelIndexValid(level))
        return;
    // A completed level is taken off the skipped list before the frontier moves.
    entry->RemoveSkipped(levels, level);
    // Completing the frontier level advances it; any other level only sets the next level to play.
    // For example, with levelsDone 5, completing level 2 sets currentLevel to 3.
    if (uint32_t(level) == entry->levelsDone)
        AdvanceFrontier(*entry, levels);
    else
        entry->currentLevel = uint32_t(level) + 1;
}

void UserProfile::CompleteLevelInCurrentPack(const PackLevels& levels, int32_t level)
{
    CompleteLevel(levels, levels.CurrentPackName(), level);
}

bool UserProfile::SkipLevel(const PackLevels& levels, const char16_t* pack, int32_t level)
{
    PackProgress* entry = FindOrAddProgress(pack);
    if (!levels.IsLevelIndexValid(level))
        return false;
    // Only the frontier level can be skipped; for any other level, this only points currentLevel
    // at the level after it and returns false.
    if (uint32_t(level) != entry->levelsDone) {
        entry->currentLevel = uint32_t(level) + 1;
        return false;
    }
    // When AddSkipped refuses, the frontier stays where it is and false is returned; true means
    // the skip was recorded.
    if (!entry->AddSkipped(levels, level))
        return false;
    AdvanceFrontier(*entry, levels);
    return true;
}

bool UserProfile::SkipLevelInCurrentPack(const PackLevels& levels, int32_t level)
{
    return SkipLevel(levels, levels.CurrentPackName(), level);
}

bool UserProfile::ReadProgress(StreamReader& reader)
{
    uint32_t entries;
    // The smallest entry takes 16 bytes (name length, levelsDone, currentLevel and skipped count,
    // 4 bytes each), so a count larger than what is left fails before anything is allocated.
    if (!ReadField(reader, entries) || !CountFits(reader, entries, MIN_PROGRESS_SIZE))
        return false;
    for (uint32_t i = 0; i < entries; i++) {
        // Owned until it is appended, so a failed read frees it; entries already appended stay
        // with the profile.
        std::unique_ptr<PackProgress> entry(NewProgress(nullptr));
        uint32_t nameLength, levelsDone, currentLevel, skippedCount;
        CountedText packName;
        if (!ReadField(reader, nameLength) || !ReadCountedText(reader, nameLength, packName)
            || !ReadField(reader, levelsDone) || !ReadField(reader, currentLevel)
            || !ReadField(reader, skippedCount) || !CountFits(reader, skippedCount, 4))
            return false;
        // Its size was checked against the bytes left (4 per level) just above, before this
        // allocation.
        std::vector<int32_t> skipped(skippedCount);
        for (int32_t& level : skipped) {
            if (!ReadField(reader, level))
                return false;
        }
        entry->packName = packName;
        entry->levelsDone = levelsDone;
        entry->currentLevel = currentLevel;
        entry->skipped = skipped;
        PtrArrayAppend(progress, progressCount, entry.release());
        CountProfileChange();
    }
    return true;
}

bool UserProfile::WriteProgress(StreamWriter& writer) const
{
    if (!WriteField(writer, progressCount))
        return false;
    for (uint32_t i = 0; i < progressCount; i++) {
        const PackProgress& entry = *progress[i];
        // The field order matches ReadProgress: name length, name, levelsDone, currentLevel,
        // skipped count, then each skipped level.
        if (!WriteField(writer, entry.packName.Length()) || !WriteCountedText(writer, entry.packName)
            || !WriteField(writer, entry.levelsDone) || !WriteField(writer, entry.currentLevel)
            || !WriteField(writer, uint32_t(entry.skipped.Get().size())))
            return false;
        for (int32_t level : entry.skipped.Get()) {
            if (!WriteField(writer, level))
                return false;
        }
    }
    return true;
}
