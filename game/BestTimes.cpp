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
    positionsByKey.clear();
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

std::vector<uint32_t>& BestTimes::PositionsOf(const BestTimeEntry& entry)
{
    const std::u16string_view key = LevelKey(entry);
    auto found = positionsByKey.find(key);
    if (found == positionsByKey.end())
        found = positionsByKey.emplace(std::u16string(key), std::vector<uint32_t>()).first;
    return found->second;
}

RecordRead BestTimes::ReadRecord(StreamReader& reader)
{
    std::unique_ptr<BestTimeEntry> entry(new BestTimeEntry());
    if (!ReadEntry(reader, *entry))
        return RecordRead::BAD;
    // Over the limit of its level, or not a finite time.
    return Insert(entry.release()) ? RecordRead::KEPT : RecordRead::DROPPED;
}

bool BestTimes::WriteRecord(StreamWriter& writer, uint32_t at) const { return WriteEntry(writer, *entries[at]); }

void BestTimes::Select(const char16_t* key)
{
    selection.clear();
    if (!key) {
        for (uint32_t i = 0; i < count; i++)
            selection.push_back(i);
        return;
    }
    // The level's entries in storage order, as a scan of the table would find them.
    auto found = positionsByKey.find(std::u16string_view(key));
    if (found == positionsByKey.end())
        return;
    selection = found->second;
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
    Select(entry->key.Text());
    if (SelectionCount() >= MAX_BEST_TIMES_PER_LEVEL) {
        BestTimeEntry* tenth = SelectedAt(MAX_BEST_TIMES_PER_LEVEL - 1);
        if (!(tenth->timeMs > entry->timeMs)) {
            BestTimeEntry::Delete(entry, true);
            return nullptr;
        }
        Remove(tenth);
    }
    PtrArrayAppend(entries, count, entry);
    PositionsOf(*entry).push_back(uint32_t(entry->index));
    revision++;
    Select(entry->key.Text());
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
    // The last entry moves into the hole: its level's positions follow it.
    const uint32_t at = uint32_t(entry->index), last = count - 1;
    std::vector<uint32_t>& positions = PositionsOf(*entry);
    std::erase(positions, at);
    if (positions.empty())
        positionsByKey.erase(positionsByKey.find(LevelKey(*entry)));
    if (at != last) {
        std::vector<uint32_t>& moved = PositionsOf(*entries[last]);
        std::replace(moved.begin(), moved.end(), last, at);
    }
    PtrArrayRemove(entries, count, entry, true, BestTimeEntry::Delete);
    revision++;
}

BestTimeEntry* BestTimes::At(uint32_t at) const { return PtrArrayGet(entries, count, at); }
