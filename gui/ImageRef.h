#pragma once
// A menu image named by a renderer, with the painter index cached once found.
#include "foundation/WideString.h"
#include "graphics/Rect.h"

#include <cstdint>

class Painter;

struct ImageRef {
    explicit ImageRef(const char16_t* name_)
        : name(name_)
    {
    }

    // The 1-based painter index, looked up while it is 0; 0 when the name is empty or not
    // registered.
    int32_t Resolve(Painter& painter);
    // Draws the image (or its source part) in a painter mode; false when it is not found.
    bool Draw(Painter& painter, int32_t x, int32_t y, int32_t mode, const Rect* source = nullptr,
              const Rect* size = nullptr);

    WideString name;
    int32_t index = 0;
};
