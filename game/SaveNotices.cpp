#include "game/SaveNotices.h"

#include "foundation/WideString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void PrintSaveFailure(std::u16string_view file, int error)
{
    fprintf(stderr, "%s: cannot save %s: %s\n", program_invocation_short_name, WideString(file).ToUtf8().c_str(),
            strerror(error));
}

void SaveNotices::Note(const std::u16string& file, int error, bool always)
{
    if (error == 0) {
        told.erase(file);
        return;
    }
    if (!told.insert(file).second && !always)
        return;
    waiting.push_back({file, error});
}

bool SaveNotices::Take(std::u16string& file, int& error)
{
    if (waiting.empty())
        return false;
    file = waiting.front().file;
    error = waiting.front().error;
    waiting.pop_front();
    return true;
}
