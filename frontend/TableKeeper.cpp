#include "frontend/TableKeeper.h"

#include "foundation/MemoryStream.h"
#include "foundation/StreamWriter.h"
#include "foundation/WideString.h"
#include "game/RecordFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
}

bool TableKeeper::Check(uint32_t nowMs, bool streaming)
{
    std::vector<uint8_t> now;
    if (!Content(now) || now == saved)
        return true;
    if (haveFailed && now == failed)
        return true;  // tried already: again at the next change or at shut-down
    if (streaming && wrote && nowMs - lastWriteMs < STREAM_PERIOD_MS)
        return true;
    lastWriteMs = nowMs;
    wrote = true;
    if (!table.Save()) {
        ReportFailure();
        failed.swap(now);
        haveFailed = true;
        return false;
    }
    saved.swap(now);
    haveFailed = false;
    return true;
}

void TableKeeper::ReportFailure() const
{
    const int error = table.SaveError() != 0 ? table.SaveError() : EIO;
    fprintf(stderr, "%s: cannot save %s: %s\n", program_invocation_short_name,
            WideString(table.FileName()).ToUtf8().c_str(), strerror(error));
}
