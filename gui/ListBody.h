#pragma once
// ListBody: the framed panel of lists, tables and text views (ScrolledPanel), drawn from the
// nine-part image "_menu\List.pzi".
#include "gui/ImageRef.h"
#include "gui/Widget.h"

#include <cstdint>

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
