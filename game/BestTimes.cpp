#include "game/BestTimes.h"

#include "foundation/PtrArray.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"
#include "game/RecordFile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Bytes of a record before its texts.
constexpr uint64_t FIXED_RECORD_SIZE = 32;

// Reads one record; false when it is cut short, a text does not fit what is left, or a text is
// missing or lacks its NUL.
bool ReadEntry(StreamReader& reader, BestTimeEntry& entry)
{
    uint32_t index, nameLength, keyLength;
    if (!CountFits(reader, 1, FIXED_RECORD_SIZE) || !ReadField(reader, index)
        || reader.Read(entry.reserved, sizeof entry.reserved) != int32_t(sizeof entry.reserved)
        || !ReadField(reader, entry.timeMs) || !ReadField(reader, nameLength) || !ReadField(reader, keyLength))
        return false;
    return nameLength != 0 && keyLength != 0 && CountFits(reader, (uint64_t(nameLength) + keyLength) * 2, 1)
        && ReadCountedText(reader, nameLength, entry.name) && ReadCountedText(reader, keyLength, entry.key);
}

// The level key as Select compares it: the text up to its first NUL.
std::u16string_view LevelKey(const BestTimeEntry& entry) { return entry.key.Text() ? entry.key.Text() : u""; }

bool WriteEntry(StreamWriter& writer, const BestTimeEntry& entry)
{
    return WriteField(writer, uint32_t(entry.index))
        && writer.Write(entry.reserved, sizeof entry.reserved) == int32_t(sizeof entry.reserved)
        && WriteField(writer, entry.timeMs) && WriteField(writer, entry.name.Length())
        && WriteField(writer, entry.key.Length()) && WriteCountedText(writer, entry.name)
        && WriteCountedText(writer, entry.key);
}

}

void BestTimeEntry::Delete(BestTimeEntry* entry, bool)
{
    delete entry;
}

BestTimes::~BestTimes() { Clear(); }

void BestTimes::Clear()
{
    revision++;
    selection.clear();
    levels.clear();
    levelsByKey.Clear();
    PtrArrayClear(entries, count, true, BestTimeEntry::Delete);
}

void BestTimes::Init()
{
    Clear();
    Load();
    Select(nullptr);
}

bool BestTimes::Shutdown()
{
    const bool saved = Save();
    Clear();
    return saved;
}

uint32_t BestTimes::FindLevel(std::u16string_view key) const
{
    return levelsByKey.Find(key, [this](uint32_t level) { return KeyOf(level); });
}

std::u16string_view BestTimes::KeyOf(uint32_t level) const { return LevelKey(*entries[levels[level].at[0]]); }

RecordRead BestTimes::ReadRecord(StreamReader& reader)
{
    std::unique_ptr<BestTimeEntry> entry(new BestTimeEntry());
    if (!ReadEntry(reader, *entry))
        return RecordRead::Bad;
    // Over the limit of its level, or not a finite time.
    return Insert(entry.release()) ? RecordRead::Kept : RecordRead::Dropped;
}

bool BestTimes::WriteRecord(StreamWriter& writer, uint32_t at) const { return WriteEntry(writer, *entries[at]); }

void BestTimes::Select(const char16_t* key)
{
    if (key) {
        SelectLevel(FindLevel(key));
        return;
    }
    selection.clear();
    for (uint32_t i = 0; i < count; i++)
        selection.push_back(i);
}

void BestTimes::SelectLevel(uint32_t level)
{
    selection.clear();
    if (level == TextIndex::NONE)
        return;
    // The level's entries in storage order, as a scan of the table would find them.
    selection.assign(levels[level].at, levels[level].at + levels[level].count);
    std::sort(selection.begin(), selection.end());
    // The exchange sort of the table: equal times need not keep their storage order.
    const size_t n = selection.size();
    for (size_t i = 0; i + 1 < n; i++) {
        for (size_t j = i + 1; j < n; j++) {
            if (entries[selection[i]]->timeMs > entries[selection[j]]->timeMs)
                std::swap(selection[i], selection[j]);
        }
    }
}

BestTimeEntry* BestTimes::Insert(BestTimeEntry* entry)
{
    if (!entry)
        return nullptr;
    if (uint32_t(entry->index) < count && entries[entry->index] == entry)
        return entry;  // in the table already
    if (!std::isfinite(entry->timeMs)) {
        BestTimeEntry::Delete(entry, true);
        return nullptr;
    }
    if (!entry->key.IsSet())
        entry->key.Set(u"");
    if (!entry->name.IsSet())
        entry->name.Set(u"");
    uint32_t level = FindLevel(LevelKey(*entry));
    SelectLevel(level);
    if (SelectionCount() >= MAX_BEST_TIMES_PER_LEVEL) {
        BestTimeEntry* tenth = SelectedAt(MAX_BEST_TIMES_PER_LEVEL - 1);
        if (!(tenth->timeMs > entry->timeMs)) {
            BestTimeEntry::Delete(entry, true);
            return nullptr;
        }
        Remove(tenth);  // the level keeps nine entries, and its number
    }
    PtrArrayAppend(entries, count, entry);
    if (level == TextIndex::NONE) {
        level = uint32_t(levels.size());
        levels.emplace_back();
        levelsByKey.Add(LevelKey(*entry), level);
    }
    Level& own = levels[level];
    own.at[own.count++] = uint32_t(entry->index);
    revision++;
    SelectLevel(level);
    return entry;
}

BestTimeEntry* BestTimes::NewEntry(const char16_t* name, const char16_t* key, float timeMs)
{
    BestTimeEntry* entry = new BestTimeEntry();
    entry->name.Set(name ? name : u"");
    entry->key.Set(key ? key : u"");
    entry->timeMs = timeMs;
    return entry;
}

void BestTimes::Remove(BestTimeEntry* entry)
{
    if (!entry || uint32_t(entry->index) >= count || entries[entry->index] != entry)
        return;
    selection.clear();  // positions may have moved
    const uint32_t at = uint32_t(entry->index), last = count - 1;
    const uint32_t level = FindLevel(LevelKey(*entry));
    Level& own = levels[level];
    own.count = uint32_t(std::remove(own.at, own.at + own.count, at) - own.at);
    if (own.count == 0) {
        // The last level moves into the empty level's place.
        levelsByKey.Remove(LevelKey(*entry), level);
        const uint32_t lastLevel = uint32_t(levels.size() - 1);
        if (level != lastLevel) {
            levelsByKey.Renumber(KeyOf(lastLevel), lastLevel, level);
            levels[level] = levels[lastLevel];
        }
        levels.pop_back();
    }
    // The last entry moves into the hole: its level's positions follow it.
    if (at != last) {
        Level& moved = levels[FindLevel(LevelKey(*entries[last]))];
        std::replace(moved.at, moved.at + moved.count, last, at);
    }
    PtrArrayRemove(entries, count, entry, true, BestTimeEntry::Delete);
    revision++;
}

BestTimeEntry* BestTimes::At(uint32_t at) const { return PtrArrayGet(entries, count, at); }
