#pragma once
// The nine-part frame of the 13 x 13 menu frame images: 5 x 5 corners, one-pixel edge and centre
// strips repeated over the rectangle (pixel rows and columns 5 and 7 are not drawn).
#include <cstdint>

class Painter;

// Draws the frame image at painter index `index` around the rectangle: the four corners, the
// left and right edges, the top and bottom edges, then the centre.
void DrawNinePartFrame(Painter& painter, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
