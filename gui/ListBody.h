#pragma once
// ListBody: the framed panel of lists, tables and text views, drawn from the nine-part image
// "_menu\List.pzi". The owners put a ScrollBar along its right edge (LayOutScrolledBody).
#include "gui/ImageRef.h"
#include "gui/Widget.h"

#include <cstdint>

class ScrollBar;

// The pitch of list and table rows, the unit of their scroll offsets.
constexpr int32_t LIST_ROW_HEIGHT = 16;

class ListBody : public Widget {
public:
    // 115 x 28 at (10, 10).
    explicit ListBody(Widget* parent);
    ~ListBody() override;

    // The frame, then the children.
    void Draw() override;
};

class ListBodyRenderer : public WidgetRenderer {
public:
    // The nine-part frame over the widget; nothing when the image is not found.
    void Draw(Widget* widget) override;

    ImageRef frame{u"_menu\\List.pzi"};

protected:
    // The frame over a rectangle; false when the image is not found.
    bool DrawFrame(Painter& painter, int32_t x, int32_t y, int32_t w, int32_t h);
};

// Places the children of a list, table or text view over the owner's rectangle: the scroll bar
// along the right edge, the body over the rest but a one-pixel gap. Either child is created
// (as a child of owner, the bar first) when its pointer is null, and only re-placed otherwise.
void LayOutScrolledBody(Widget& owner, ScrollBar*& bar, ListBody*& body);
