#pragma once
// SpinBox: one string of a list shown in an EditBox, with SpinButtons at the right edge that
// step to the next (upper arrow) or previous (lower arrow) string; an arrow is disabled at its
// end of the list. The edit field is read-only unless the owner makes it writable; then Enter
// in it commits the typed text into the current string. It has no renderer: its children draw
// it. Out-of-range strings read as an empty text.
#include "gui/EditBox.h"
#include "gui/SpinButtons.h"
#include "gui/Widget.h"
#include "foundation/WideString.h"

#include <cstdint>
#include <vector>

class SpinBox : public Widget {
public:
    // 100 x 25 at (10, 10), empty, nothing shown, the edit field read-only.
    explicit SpinBox(Widget* parent);
    ~SpinBox() override;

    // The visible children.
    void Draw() override;
    // Sets the width and re-places the buttons and the edit field's width.
    void SetWidth(int32_t w) override;
    // Moves the focus on to the edit field; the box's own focus event does not fire.
    void OnFocus(FocusEvent* e) override;
    // Passes the key to the edit field; the box's own key event does not fire.
    void OnKey(KeyEvent* e) override;
    // Fires selectionChanged with the box as sender (no enabled test).
    virtual void OnSelectionChanged();
    // Fire editFocus and editBlur with the edit field's focus event.
    virtual int32_t OnEditFocus(WidgetEvent* e);
    virtual int32_t OnEditBlur(WidgetEvent* e);

    // Appends a string and shows it.
    void AddItem(const WideString& text);
    // Shows string i and sets the arrows by its place; out of range it shows nothing and leaves
    // current -1 and the arrows as they were. No event fires.
    void Select(int32_t index);
    // Shows the next string and fires selectionChanged; nothing at the last one.
    int32_t Next(WidgetEvent* e = nullptr);
    // Shows the previous string and fires selectionChanged; nothing at the first one.
    int32_t Previous(WidgetEvent* e = nullptr);
    // The edit field's key target: Enter in a writable field commits its text.
    int32_t OnEditKey(WidgetEvent* e);
    // A copy of a string; an empty text out of range.
    WideString GetItem(int32_t index) const;
    // Removes a string (ignored out of range); current, the shown text and the arrows stay.
    void RemoveItem(int32_t index);
    // Empties the list; current and the shown text stay.
    void ClearItems();
    uint32_t ItemCount() const { return uint32_t(items.size()); }

    EventSlot selectionChanged;
    EventSlot editFocus;
    EventSlot editBlur;
    std::vector<WideString> items;
    int32_t current = -1;
    SpinButtons* buttons = nullptr;
    EditBox* edit = nullptr;

private:
    // Disables each arrow at its end of the list.
    void UpdateArrows();
};
