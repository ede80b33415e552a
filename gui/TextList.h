#pragma once
// Ordered lists of texts (list items, spin strings, table cells) read and changed by index,
// with out-of-range indexes ignored.
#include "foundation/WideString.h"

#include <cstdint>
#include <vector>

// True when index names an element of the list.
inline bool InTextList(const std::vector<WideString>& list, int32_t index)
{
    return index >= 0 && uint32_t(index) < list.size();
}

// A copy of the text at index; an empty text out of range.
inline WideString TextAt(const std::vector<WideString>& list, int32_t index)
{
    return InTextList(list, index) ? list[size_t(index)] : WideString();
}

// Removes the text at index (later ones move down); false out of range.
inline bool RemoveTextAt(std::vector<WideString>& list, int32_t index)
{
    if (!InTextList(list, index))
        return false;
    list.erase(list.begin() + index);
    return true;
}
