/*
 * Maps each subject to what was last said of it. The transparent comparator lets string views be
 * looked up without building a string, and Forget erases the entry that First updates.
 */
#include "foundation/ToldOnce.h"

bool ToldOnce::First(std::u16string_view subject, std::string_view what)
{
    const auto at = told.find(subject);
    if (at == told.end()) {
        told.emplace(std::u16string(subject), std::string(what));
        return true;
    }
    if (at->second == what)
        return false;
    at->second = std::string(what);
    return true;
}

void ToldOnce::Forget(std::u16string_view subject)
{
    if (const auto at = told.find(subject); at != told.end())
        told.erase(at);
}
