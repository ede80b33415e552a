#pragma once
// The best race times of every level, kept in "Records.dat" in the program folder: at most
// MAX_BEST_TIMES_PER_LEVEL entries per level key (pack name + "\" + level file name). Records
// follow one another to the end of the file, with no header and no count. Read once at start-up,
// written back whole whenever it changes; saving replaces the file atomically, and a file that
// did not load whole is first kept beside itself as a backup copy.
#include "game/CountedText.h"
#include "game/RecordFile.h"
#include "game/TextIndex.h"

#include <cstdint>
#include <string_view>
#include <vector>

constexpr uint32_t MAX_BEST_TIMES_PER_LEVEL = 10;

class BestTimeEntry {
public:
    // Index -1, reserved bytes zero, time 0, no texts.
    BestTimeEntry() = default;
    // Destroys an entry (the element destroyer of the table).
    static void Delete(BestTimeEntry* entry, bool freeTexts);

    int32_t index = -1;        // position in the table
    uint8_t reserved[16] = {}; // no meaning; kept as read
    float timeMs = 0;
    CountedText name;          // the player
    CountedText key;           // the level
};

// Load, Save, LoadFrom and SaveTo (RecordFile) read the entries through Insert, so the limit per
// level holds for any file, and write them in storage order.
class BestTimes final : public RecordFile {
public:
    static constexpr const char16_t* FILE_NAME = u"Records.dat";

    // An empty table.
    BestTimes() : RecordFile(FILE_NAME) {}
    // Destroys every entry (nothing is saved).
    ~BestTimes();

    // Empties the table, loads "Records.dat" of the program folder, selects every entry.
    void Init() override;
    // Saves, then destroys every entry and the selection: true when the file was written.
    bool Shutdown() override;

    // Selects the entries of a level key sorted by time (an exchange sort, fastest first), or
    // with null every entry in storage order.
    void Select(const char16_t* key);
    // Adds an entry under the limit per level: returns it, or null when it was refused and
    // destroyed (a time that is not finite, or not faster than the tenth of a full level). The
    // selection is then the entry's level.
    BestTimeEntry* Insert(BestTimeEntry* entry);
    // A new entry (not added) with copies of both texts and the time.
    static BestTimeEntry* NewEntry(const char16_t* name, const char16_t* key, float timeMs);
    // Removes and destroys an entry; the last entry moves into its place and the selection is
    // emptied.
    void Remove(BestTimeEntry* entry);
    // The entry at a storage position, or null.
    BestTimeEntry* At(uint32_t at) const;
    // The entry at a position of the selection (the caller keeps it below SelectionCount).
    BestTimeEntry* SelectedAt(uint32_t at) const { return entries[selection[at]]; }
    // The number of selected entries.
    uint32_t SelectionCount() const { return uint32_t(selection.size()); }
    // The number of entries.
    uint32_t Count() const { return count; }
    // Destroys every entry and empties the selection.
    void Clear() override;
    // Counts the changes: entries are changed only through Insert, Remove and Clear.
    uint64_t Revision() const override { return revision; }

private:
    RecordRead ReadRecord(StreamReader& reader) override;
    uint32_t RecordCount() const override { return count; }
    bool WriteRecord(StreamWriter& writer, uint32_t at) const override;

    // A level's entries: their storage positions, in no particular order.
    struct Level {
        uint32_t count = 0;
        uint32_t at[MAX_BEST_TIMES_PER_LEVEL];
    };
    // The level of a key, or TextIndex::NONE.
    uint32_t FindLevel(std::u16string_view key) const;
    // The key of a level, as its entries hold it.
    std::u16string_view KeyOf(uint32_t level) const;
    // Selects a level's entries sorted by time (nothing for TextIndex::NONE).
    void SelectLevel(uint32_t level);

    std::vector<uint32_t> selection;  // entry positions
    BestTimeEntry** entries = nullptr;
    uint32_t count = 0;
    uint64_t revision = 1;
    // Every level with entries, and its number by key, so that selecting a level does not scan
    // the whole table.
    std::vector<Level> levels;
    TextIndex levelsByKey;
};
