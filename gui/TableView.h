#pragma once
// TableView: rows of cells under a header row (row 0 of the model), in a framed body with a
// scroll bar along the right edge. It has no selection and reacts to no tap of its own. The
// offset moves in whole rows of LIST_ROW_HEIGHT; callers that refill the model call UpdateScroll.
#include "gui/ImageRef.h"
#include "gui/ScrolledPanel.h"
#include "gui/TableModel.h"

#include <cstdint>

class TableView : public ScrolledPanel {
public:
    // 100 x 100 at (10, 10) with an empty model.
    explicit TableView(Widget* parent);
    ~TableView() override;

    // The bar's valueChanged target: the offset from the bar's value and the row count.
    int32_t OnScroll(WidgetEvent* e);
    // OnScroll without an event, after the rows changed.
    void UpdateScroll() { OnScroll(nullptr); }
    // One row per notch, as far as the table scrolls.
    bool OnWheel(int32_t notches) override;

    TableModel model;
    int32_t scrollOffset = 0;
};

class TableViewRenderer : public WidgetRenderer {
public:
    // The header frame with the column lines, the header texts and the visible rows.
    void Draw(Widget* widget) override;
    // The header frame of width w and height hh at (x, y), and n - 1 column lines over the
    // height H of the view. Nothing when it is too small or the image is not found.
    void DrawGrid(int32_t x, int32_t y, int32_t w, int32_t hh, int32_t n, int32_t H);

    ImageRef header{u"_menu\\Listhead.pzi"};
};
