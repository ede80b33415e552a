/*
 * Keeps a list of texts, one selected row and a pixel scroll offset that is always a whole number
 * of rows. The scroll bar's valueChanged and the body's click drive the offset and the selection.
 * SetSelection, the wheel and EnsureSelectionVisible move the bar through ScrollToRow. The
 * renderer draws only the rows that fit, from scrollOffset / 16 on.
 */
#include "gui/ListBox.h"

#include "gui/Coordinates.h"
#include "gui/Painter.h"
#include "gui/TextList.h"

#include <algorithm>

ListBox::ListBox(Widget* parent)
    : ScrolledPanel(parent, new ListBoxRenderer)
{
    // Binding here lets every bar move recompute scrollOffset, and lets a tap on the body pick a
    // row.
    scrollBar->valueChanged.Bind(&ListBox::OnScrollChanged, this);
    body->events[WIDGET_EVENT_STYLUS_UP].Bind(&ListBox::OnBodyStylusUp, this);
}

ListBox::~ListBox() = default;

void ListBox::OnSelectionChanged()
{
    if (IsEnabled()) {
        ChangeEvent e(this);
        selectionChanged.Fire(&e);
    }
}

void ListBox::AddItem(const WideString& text)
{
    items.push_back(text);
    RequestRedraw();
    ItemsChanged();
}

WideString ListBox::GetItem(int32_t index) const
{
    return TextAt(items, index);
}

void ListBox::RemoveItem(int32_t index)
{
    if (RemoveTextAt(items, index))
        ItemsChanged();
}

void ListBox::ClearItems()
{
    items.clear();
}

void ListBox::SetSelection(int32_t index)
{
    int32_t count = int32_t(items.size());
    // Out-of-range indexes clamp: -5 gives 0, and 10 on three items gives 2. On an empty list
    // count - 1 makes the selection -1.
    selected = index < 0 ? 0 : index;
    if (index >= count || count == 0)
        selected = count - 1;
    ChangeEvent e(this);
    selectionChanged.Fire(&e);
    if (!IsDoomed())
        EnsureSelectionVisible();
}

void ListBox::ItemsChanged()
{
    OnScrollChanged(nullptr);
}

int32_t ListBox::OnScrollChanged(WidgetEvent*)
{
    // The bar's value becomes a row index over MaxFirstRow rows and is scaled by the row pitch, so
    // the offset stays a multiple of 16.
    scrollOffset = int32_t(scrollBar->ValueToIndex(uint32_t(MaxFirstRow())) * LIST_ROW_HEIGHT);
    return 1;
}

int32_t ListBox::OnBodyStylusUp(WidgetEvent* e)
{
    auto* stylus = static_cast<StylusEvent*>(e);
    if (!stylus)
        return 1;
    int64_t count = int64_t(items.size());
    // The stylus y is taken relative to the box's top, plus the scrolled pixels. For example, y
    // 10, stylus 45 and offset 32 give (45 + 32 - 10) / 16 = row 4. On an empty list the clamp
    // leaves -1.
    int64_t row = (int64_t(stylus->y) + scrollOffset - y) / LIST_ROW_HEIGHT;
    if (row >= count)
        row = count - 1;
    if (row < 0 && count > 0)
        row = 0;
    if (row != selected) {
        selected = int32_t(row);
        OnSelectionChanged();
    }
    return 1;
}

int32_t ListBox::MaxFirstRow() const
{
    // Lists too long for a 32-bit row count scroll over the first 2^31 - 1 rows.
    int64_t m = int64_t(items.size()) - VisibleRows();
    if (m < 0)
        return 0;
    // Capping at INT32_MAX / 16 keeps row * 16 within int32 when it is stored in scrollOffset.
    int64_t limit = INT32_MAX / LIST_ROW_HEIGHT;
    return int32_t(m > limit ? limit : m);
}

int32_t ListBox::VisibleRows() const
{
    // A row is drawn while its top lies above the bottom edge less one row (rowY < y + h - 16).
    int32_t h = body ? body->height : height;
    // A height of 100 gives 99 / 16 = 6 rows. A height of 16 or less shows none.
    return h > 0 ? (h - 1) / LIST_ROW_HEIGHT : 0;
}

void ListBox::ScrollToRow(int32_t row)
{
    int32_t m = MaxFirstRow();
    if (row > m)
        row = m;
    if (row < 0)
        row = 0;
    // The bar gets m + 1, the number of possible first rows, together with the chosen row.
    scrollBar->SetPosition(uint32_t(m) + 1, row);
    scrollOffset = row * LIST_ROW_HEIGHT;
}

void ListBox::EnsureSelectionVisible()
{
    if (selected < 0)
        return;
    if (selected < FirstVisibleRow())
        ScrollToRow(selected);
    else if (selected > LastVisibleRow())
        ScrollToRow(selected - VisibleRows() + 1);
}

bool ListBox::OnWheel(int32_t notches)
{
    // A positive notch count scrolls up. First row 5 with 2 notches gives row 3. The 64-bit sum
    // cannot overflow before the clamp.
    ScrollToRow(int32_t(std::clamp(int64_t(FirstVisibleRow()) - notches, int64_t(0), int64_t(MaxFirstRow()))));
    return true;
}

void ListBox::ScrollByRows(int32_t n)
{
    int32_t m = MaxFirstRow();
    // Adds n / m to the bar's value, so n 1 with m 4 adds 0.25. A list that does not scroll (m 0)
    // changes nothing and is never divided by.
    if (m != 0)
        scrollBar->SetValue(scrollBar->GetValue() + double(float(n) / float(m)));
}

void ListBoxRenderer::Draw(Widget* widget)
{
    auto* box = static_cast<ListBox*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const int64_t x = box->x, y = box->y, h = box->height;
    // The 27 pixels taken off the right keep texts and the selection bar off the scroll bar's
    // strip.
    const Rect clip(box->x, box->y, WrapSub(box->width, 27), box->height);
    const Rect barSize(0, 0, WrapSub(box->width, 27), 18);
    // Rows above the first visible one are skipped without being visited.
    const int64_t first = box->scrollOffset > 0 ? box->scrollOffset / LIST_ROW_HEIGHT : 0;
    for (size_t i = size_t(first); i < box->items.size(); i++) {
        int64_t rowY = y + int64_t(LIST_ROW_HEIGHT) * int64_t(i) - box->scrollOffset;
        // A row whose top is less than one row above the bottom edge is not drawn. Every later row
        // lies lower, so the loop ends here.
        if (rowY >= y + h - LIST_ROW_HEIGHT)
            break;
        if (rowY < y)
            continue;
        // Without the selection image only the bar is left out.
        if (int64_t(i) == box->selected)
            selection.Draw(*painter, int32_t(x + 1), int32_t(rowY + 1), IMAGE_TILE_BOTH, nullptr, &barSize);
        painter->DrawText(int32_t(x + 3), int32_t(rowY), box->items[i], 0, &clip);
    }
}
