#include "game/CountedText.h"

#include <string_view>

// Stores a UTF-16 text with its terminating NUL, so Length counts the NUL and an empty Units means
// no text at all.
void CountedText::Set(const char16_t* text)
{
    if (!text) {
        units.clear();
        return;
    }
    std::u16string_view view(text);
    // u"ab" is stored as three units, so Length gives 3.
    units.assign(view.data(), view.size());
    units.push_back(u'\0');
}

void CountedText::SetUnits(std::u16string newUnits)
{
    units = std::move(newUnits);
    if (!units.empty() && units.back() != u'\0')
        units.push_back(u'\0');
}

bool CountedText::Equals(const char16_t* text) const
{
    if (units.empty() || !text)
        return false;
    // The comparison reads only up to the first NUL of each side.
    return std::u16string_view(units.data()) == std::u16string_view(text);
}
