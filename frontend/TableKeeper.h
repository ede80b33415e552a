#pragma once
// Keeps the file of a table ("Users.dat", "Records.dat") in step with the table in memory, so that
// a crash loses nothing: a change is written at once; a change while the stylus is held (a dragged
// slider) at most once a second, and at once when the drag ends. A failed write is reported on
// stderr with the file's name and reason (and to the player, once until a write succeeds
// again) and leaves the old file as it was. It is tried again every few seconds while nothing
// changes, at once after each later change, and at the shut-down save; a try that fails again
// without a change is not reported again.
#include "platform/Reason.h"

#include <cstdint>
#include <vector>

class RecordFile;
class SaveNotices;

class TableKeeper {
public:
    // The shortest time between two writes of one stream of changes.
    static constexpr uint32_t STREAM_PERIOD_MS = 1000;
    // The time between two tries of a write that failed, while nothing changes.
    static constexpr uint32_t RETRY_PERIOD_MS = 2000;

    // notices (when given) hears of every save: a failure is told to the player there.
    explicit TableKeeper(RecordFile& table, SaveNotices* notices = nullptr) : table(table), notices(notices) {}

    // Takes what the table holds now as what its file holds (right after loading it).
    void Baseline();
    // Writes the file when the table changed since the last write and nothing holds it back, or
    // when a failed write is due to be tried again: false only when a write was tried and
    // failed. nowMs: a millisecond clock; streaming: the change may be one of a stream.
    bool Check(uint32_t nowMs, bool streaming);
    // Saves the table, then empties it (at shut-down): true when the file was written; a failure
    // is reported on stderr.
    bool Shutdown();
    // When the table's file did not load whole (right after loading and Baseline): writes the
    // table at once, which keeps a copy of the file beside it, and tells the player (through
    // the notices) and stderr that the file could not be read and which copy keeps its bytes,
    // or that none could be made (the copy is then told when a later save makes it).
    void KeepDamaged();

private:
    // Saves the table, whose content is now, and notes the result: false when the save failed.
    // A failure is reported on stderr unless quiet.
    bool Write(std::vector<uint8_t>& now, bool quiet = false);
    // Tells the player (through the notices) and stderr that the table's file could not be read
    // whole, and which copy of it the last save kept, or that none is kept.
    void TellDamaged();
    // Reports a failed save of the table on stderr.
    void ReportFailure() const;
    // Why the last save failed.
    Reason SaveReason() const;
    // What the table holds, as comparable bytes; false when it cannot be written out.
    bool Content(std::vector<uint8_t>& bytes) const;

    RecordFile& table;
    SaveNotices* notices;
    std::vector<uint8_t> saved;   // what the file holds
    std::vector<uint8_t> failed;  // what a failed write tried to put there
    bool haveFailed = false;
    uint64_t checkedRevision = 0;  // the table's revision when its content was last looked at
    uint32_t lastWriteMs = 0;
    bool wrote = false;
};
