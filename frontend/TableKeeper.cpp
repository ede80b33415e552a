#include "frontend/TableKeeper.h"

#include "foundation/MemoryStream.h"
#include "foundation/StreamWriter.h"
#include "game/RecordFile.h"
#include "game/SaveNotices.h"

#include <cerrno>

bool TableKeeper::Content(std::vector<uint8_t>& bytes) const
{
    MemoryStream buffer;
    buffer.AllocateGrowable();
    StreamWriter writer(&buffer, true);
    if (!table.WriteContent(writer))
        return false;
    const uint8_t* begin = buffer.GetBuffer();
    bytes.assign(begin, begin + buffer.Tell());
    return true;
}

void TableKeeper::Baseline()
{
    if (!Content(saved))
        saved.clear();
    haveFailed = false;
    checkedRevision = table.Revision();
}

bool TableKeeper::Check(uint32_t nowMs, bool streaming)
{
    // A write that failed is tried again now and then, though nothing changed since.
    const bool retryDue = haveFailed && nowMs - lastWriteMs >= RETRY_PERIOD_MS;
    // A table that counts its changes is written out for comparison only after one.
    const uint64_t revision = table.Revision();
    if (!retryDue && revision != 0 && revision == checkedRevision)
        return true;
    // A stream held back writes nothing, so what it changed is looked at only once it may be.
    if (streaming && wrote && nowMs - lastWriteMs < STREAM_PERIOD_MS)
        return true;
    std::vector<uint8_t> now;
    if (!Content(now))
        return true;
    checkedRevision = revision;
    const bool again = haveFailed && now == failed;
    if (again && !retryDue)
        return true;
    // A file that did not load whole waits for its copy even when the table is as it was read.
    if (!again && now == saved && !(haveFailed && table.NeedsBackup())) {
        // The change that could not be written was undone: the file holds the table again.
        if (haveFailed && notices)
            notices->Note(table.FileName(), {});
        haveFailed = false;
        return true;
    }
    lastWriteMs = nowMs;
    wrote = true;
    const bool ok = Write(now, again);
    // The copy of a file not read whole, made only now (it was refused before), is told too.
    if (ok && !table.KeptCopy().empty())
        TellDamaged();
    return ok;
}

bool TableKeeper::Write(std::vector<uint8_t>& now, bool quiet)
{
    const bool ok = table.Save();
    if (notices)
        notices->Note(table.FileName(), ok ? Reason() : SaveReason());
    if (!ok) {
        if (!quiet)
            ReportFailure();
        failed.swap(now);
        haveFailed = true;
        return false;
    }
    saved.swap(now);
    haveFailed = false;
    return true;
}

bool TableKeeper::Shutdown()
{
    const bool ok = table.Shutdown();
    if (!ok)
        ReportFailure();
    return ok;
}

void TableKeeper::KeepDamaged()
{
    std::vector<uint8_t> now;
    if (!table.NeedsBackup() || !Content(now))
        return;
    Write(now);
    TellDamaged();
}

void TableKeeper::TellDamaged()
{
    const std::u16string file(table.FileName());
    // Empty when no copy was made (the save failed before it, or there was no disk file to copy).
    const std::u16string& kept = table.KeptCopy();
    PrintDamagedFile(file, kept);
    if (notices)
        notices->NoteDamaged(file, kept);
}

Reason TableKeeper::SaveReason() const { return table.SaveError() ? table.SaveError() : Reason(Reason::System, EIO); }

void TableKeeper::ReportFailure() const
{
    PrintSaveFailure(table.FileName(), SaveReason());
}
