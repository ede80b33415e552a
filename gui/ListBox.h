#pragma once
// ListBox: one column of texts with one selected row, in a framed body with a scroll bar along
// the right edge. Rows are LIST_ROW_HEIGHT pixels high and scrolling moves them in whole rows:
// scrollOffset is a multiple of 16, derived from the bar's value.
//
// The visible-row count is the number of rows the drawing shows, so the last item can always be
// scrolled into view. Selection on an empty list is none (-1); out-of-range items read as an
// empty text.
#include "gui/ImageRef.h"
#include "gui/ScrolledPanel.h"
#include "foundation/WideString.h"

#include <cstdint>
#include <vector>

class ListBox : public ScrolledPanel {
public:
    // 100 x 100 at (10, 10), empty, nothing selected.
    explicit ListBox(Widget* parent);
    ~ListBox() override;

    // Fires selectionChanged when the box is enabled.
    virtual void OnSelectionChanged();
    // One row per notch, as far as the list scrolls.
    bool OnWheel(int32_t notches) override;

    // Appends an item, requests a redraw and re-derives the scroll offset.
    void AddItem(const WideString& text);
    // A copy of an item; an empty text out of range.
    WideString GetItem(int32_t index) const;
    // Removes an item (ignored out of range) and re-derives the scroll offset; the selection is
    // not adjusted.
    void RemoveItem(int32_t index);
    // Empties the list; the caller follows with ItemsChanged.
    void ClearItems();
    uint32_t ItemCount() const { return uint32_t(items.size()); }
    // Selects the index clamped into the list (none on an empty list), fires selectionChanged
    // (always, without an enabled test) and scrolls the selection into view.
    void SetSelection(int32_t index);
    // Re-derives the scroll offset from the bar's value; the thumb does not move.
    void ItemsChanged();

    // The bar's valueChanged target: scrollOffset from the bar's value.
    int32_t OnScrollChanged(WidgetEvent* e);
    // The body's click target: selects the row under the stylus.
    int32_t OnBodyStylusUp(WidgetEvent* e);

    // The largest first visible row: max(0, count - visible rows).
    int32_t MaxFirstRow() const;
    // The rows the body shows whole.
    int32_t VisibleRows() const;
    int32_t FirstVisibleRow() const { return scrollOffset / LIST_ROW_HEIGHT; }
    int32_t LastVisibleRow() const { return FirstVisibleRow() + VisibleRows() - 1; }
    // Scrolls so that row r (clamped to 0..MaxFirstRow) is the first visible one.
    void ScrollToRow(int32_t row);
    // Scrolls the least that brings the selected row into view.
    void EnsureSelectionVisible();
    // Moves the bar's value by n rows.
    void ScrollByRows(int32_t n);

    EventSlot selectionChanged;
    std::vector<WideString> items;
    int32_t selected = -1;
    int32_t scrollOffset = 0;
};

class ListBoxRenderer : public WidgetRenderer {
public:
    // The visible rows: the selection bar behind the selected one, then each text.
    void Draw(Widget* widget) override;

    ImageRef selection{u"_menu\\Selection.pzi"};
};
