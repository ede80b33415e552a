#include "game/SaveNotices.h"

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
