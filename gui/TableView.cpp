/*
 * Draws a table: a header frame built from pieces of one image, column lines, the header row's
 * texts, then the body rows shifted up by scrollOffset. OnScroll turns the bar's value, as a share
 * of ScrollRange, into the offset, rounded down to whole rows. OnWheel works backwards, choosing a
 * bar value whose OnScroll result is the target row. Both read the row count, so the offset stays
 * unchanged after the model changes until UpdateScroll runs.
 */
#include "gui/TableView.h"

#include "foundation/Saturate.h"
#include "gui/Coordinates.h"
#include "gui/Painter.h"

#include <algorithm>

namespace {

constexpr int32_t HEADER_HEIGHT = 20;

// How far the rows scroll, in pixels: in 32-bit floating point, as the row arithmetic has always
// been done; 0 when they fit.
float ScrollRange(const TableView& view)
{
    // Computed in 64 bits so that the row count times the row height cannot overflow. Example: 20
    // rows of 16 in a height of 200 span 320, giving a range of 320 - 200 + 4 = 124.
    const int64_t span = int64_t(view.model.RowCount()) * LIST_ROW_HEIGHT;
    return span > view.height ? float(span - view.height + 4) : 0.0f;
}

// Draws the cells of one row at rowY, each clipped to its column.
void DrawRow(Painter& painter, const TableRow& row, int32_t x, int32_t rowY, int32_t y, int32_t columns,
             int32_t columnWidth, int32_t h)
{
    for (int32_t j = 0; j < columns; j++) {
        // Column j starts at x + j * columnWidth. The clip begins 2 pixels in and spans the view's
        // height from its top; the text starts 3 pixels in.
        int32_t left = WrapAdd(x, int64_t(j) * columnWidth);
        const Rect clip(WrapAdd(left, 2), y, WrapSub(columnWidth, 2), h);
        painter.DrawText(WrapAdd(left, 3), rowY, row.GetCell(j), 0, &clip);
    }
}

} // namespace

TableView::TableView(Widget* parent)
    : ScrolledPanel(parent, new TableViewRenderer)
{
    scrollBar->valueChanged.Bind(&TableView::OnScroll, this);
}

TableView::~TableView() = default;

int32_t TableView::OnScroll(WidgetEvent*)
{
    int32_t offset = 0;
    if (const float range = ScrollRange(*this); range > 0) {
        // Example: range 124 at value 0.5 gives 62, which is rounded down to the row boundary 48.
        offset = SaturateToInt32(double(range * float(scrollBar->GetValue())));
        offset -= offset % LIST_ROW_HEIGHT;
    }
    scrollOffset = offset;
    return 1;
}

bool TableView::OnWheel(int32_t notches)
{
    const double range = ScrollRange(*this);
    // With nothing to scroll, the wheel is still reported as handled.
    if (range == 0)
        return true;
    const int64_t last = int64_t(range) - int64_t(range) % LIST_ROW_HEIGHT;
    // Last is the deepest whole-row offset (124 gives 112), and a positive notch moves toward
    // offset 0. Worked: for target 32, the bar gets (32 + 8) / 124, and OnScroll turns that back
    // into 40, which rounds down to 32.
    const int64_t target = std::clamp(int64_t(scrollOffset) - int64_t(notches) * LIST_ROW_HEIGHT, int64_t(0), last);
    // The bar's value for the target: half a row past it, so that the offset's rounding down to
    // a whole row lands on it.
    scrollBar->SetValue(target == 0 ? 0.0 : target == last ? 1.0 : (double(target) + LIST_ROW_HEIGHT / 2) / range);
    return true;
}

void TableViewRenderer::Draw(Widget* widget)
{
    auto* view = static_cast<TableView*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const TableModel& model = view->model;
    const int32_t x = view->x, y = view->y, h = view->height;
    // The columns share the body's width when there is a body, and the widget's own width
    // otherwise.
    const int32_t W = view->body ? view->body->width : view->width;
    const int32_t C = model.columns;
    // The frame is drawn even with no columns or rows.
    DrawGrid(x, y, W, HEADER_HEIGHT, C, h);
    // No column width without columns: the texts are left out.
    if (C <= 0 || model.RowCount() == 0)
        return;
    // Integer division: with W 300 and C 7, each column is 42 wide and the 6 pixels left over stay
    // empty at the right.
    const int32_t colW = W / C;
    // The header row always sits at the top, whatever the offset.
    DrawRow(*painter, *model.RowAt(0), x, y, y, C, colW, h);
    const int64_t offset = view->scrollOffset;
    const int64_t bottom = int64_t(y) + h - LIST_ROW_HEIGHT;
    // Rows up to offset / 16 lie under the header.
    int64_t first = offset > 0 ? offset / LIST_ROW_HEIGHT + 1 : 1;
    for (int64_t i = first; i < int64_t(model.RowCount()); i++) {
        int64_t rowY = int64_t(y) + LIST_ROW_HEIGHT * i - offset;
        // Rows stop once one would start within the last row height of the view.
        if (rowY >= bottom)
            break;
        if (rowY < y)
            continue;
        DrawRow(*painter, *model.RowAt(int32_t(i)), x, int32_t(rowY), y, C, colW, h);
    }
}

void TableViewRenderer::DrawGrid(int32_t x, int32_t y, int32_t w, int32_t hh, int32_t n, int32_t H)
{
    Painter* painter = CurrentPainter();
    if (!painter || w < 15 || hh < 10 || header.Resolve(*painter) == 0)
        return;
    struct Piece {
        Rect source;
        int32_t x, y;
        int32_t mode;
        Rect size;
    };
    // Nine pieces: four corners, the side edges tiled down, the top and bottom edges tiled across,
    // and the centre tiled both ways. The fills span w - 10 and hh - 7, the room left by the
    // 5-pixel sides, the 5-pixel top and the 2-pixel bottom.
    const int32_t right = WrapSub(WrapAdd(x, w), 5), low = WrapSub(WrapAdd(y, hh), 2);
    const Rect none;
    const Piece frame[] = {
        {{0, 0, 5, 5}, x, y, IMAGE_PLAIN, none},
        {{0, 8, 5, 2}, x, low, IMAGE_PLAIN, none},
        {{10, 0, 5, 5}, right, y, IMAGE_PLAIN, none},
        {{10, 8, 5, 2}, right, low, IMAGE_PLAIN, none},
        {{0, 6, 5, 1}, x, WrapAdd(y, 5), IMAGE_TILE_VERTICAL, {0, 0, 5, WrapSub(hh, 7)}},
        {{10, 6, 5, 1}, right, WrapAdd(y, 5), IMAGE_TILE_VERTICAL, {0, 0, 5, WrapSub(hh, 7)}},
        {{6, 0, 1, 5}, WrapAdd(x, 5), y, IMAGE_TILE_HORIZONTAL, {0, 0, WrapSub(w, 10), 5}},
        {{6, 8, 1, 2}, WrapAdd(x, 5), low, IMAGE_TILE_HORIZONTAL, {0, 0, WrapSub(w, 10), 5}},
        {{6, 6, 1, 1}, WrapAdd(x, 5), WrapAdd(y, 5), IMAGE_TILE_BOTH, {0, 0, WrapSub(w, 10), WrapSub(hh, 7)}},
    };
    auto draw = [&](const Piece& p) {
        // Plain pieces pass no size, while tiled pieces must pass one, since DrawImage draws no
        // tiles without it.
        painter->DrawImage(p.x, p.y, header.index, p.mode, &p.source, p.mode == IMAGE_PLAIN ? nullptr : &p.size);
    };
    for (const Piece& p : frame)
        draw(p);
    if (n < 2)
        return;
    for (int32_t k = 1; k < n; k++) {
        // Example: w 300 and n 3 put lines at x + 100 and x + 200. Each line is a top cap, a
        // bottom cap at y + H - 2 and a 1-pixel strip tiled down the full height H.
        const int32_t sx = WrapAdd(x, int64_t(k) * (w / n));
        draw({{8, 0, 1, 5}, sx, y, IMAGE_PLAIN, none});
        draw({{8, 8, 1, 2}, sx, WrapSub(WrapAdd(y, H), 2), IMAGE_PLAIN, none});
        draw({{8, 6, 1, 1}, sx, y, IMAGE_TILE_VERTICAL, {0, 0, 1, H}});
    }
}
