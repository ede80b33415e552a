/*
 * Looks up a named menu image in the painter on first use, keeps its index, and draws the image
 * through that index.
 */
#include "gui/ImageRef.h"

#include "gui/Painter.h"

int32_t ImageRef::Resolve(Painter& painter)
{
    // An index of 0 means not yet found, so a name the painter does not know is looked up again on
    // every call.
    if (index == 0 && !name.IsEmpty())
        index = painter.FindImage(name);
    return index;
}

bool ImageRef::Draw(Painter& painter, int32_t x, int32_t y, int32_t mode, const Rect* source, const Rect* size)
{
    if (Resolve(painter) == 0)
        return false;
    painter.DrawImage(x, y, index, mode, source, size);
    return true;
}
