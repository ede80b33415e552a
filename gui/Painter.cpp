/*
 * Shared, non-virtual parts of Painter: choosing a font slot from text flags, looking up and
 * caching image indices by registered name, and drawing or measuring through the current manager's
 * painter.
 */
#include "gui/Painter.h"

#include "gui/GuiManager.h"

int32_t FontSlotFor(uint32_t flags)
{
    // The draw order decides for measuring too, so a text is measured in the font it is drawn in.
    if (flags & TEXT_FONT_20)
        return FONT_20;
    if (flags & TEXT_SMALL)
        return FONT_SMALL;
    if (flags & TEXT_BOLD)
        return FONT_BOLD;
    return FONT_REGULAR;
}

int32_t Painter::FindImage(const WideString& name) const
{
    for (size_t i = 0; i < names.size(); i++) {
        // The first match returns, so a name registered twice resolves to its earliest position;
        // the +1 keeps 0 free to mean not found.
        if (names[i] == name)
            return int32_t(i + 1);
    }
    return 0;
}

int32_t Painter::NamedImage(const WideString& name, int32_t* index)
{
    if (name.IsEmpty())
        return 0;
    // A nonzero cached index is returned as is, without checking it against the name; a failed
    // lookup stores 0, so the next call searches again.
    if (*index == 0)
        *index = FindImage(name);
    return *index;
}

bool Painter::DrawNamedImage(int32_t x, int32_t y, const WideString& name, int32_t* index, const Rect& source)
{
    if (!NamedImage(name, index))
        return false;
    DrawImage(x, y, *index, IMAGE_PLAIN, SourcePart(source), nullptr);
    return true;
}

Painter* CurrentPainter()
{
    return GuiManager::CurrentPainter();
}

void MeasureWithCurrentPainter(const WideString& text, uint32_t flags, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    if (Painter* painter = CurrentPainter())
        painter->MeasureText(text, width, height, flags);
}
