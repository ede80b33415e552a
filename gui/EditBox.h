#pragma once
// EditBox: the one-line text field of the menu. It edits its text from key codes (hardware keys
// while it has the focus, or the on-screen keyboard's): letters append in lower case, digits,
// space, '-' (KEY_MINUS) and '.' (KEY_PERIOD) append themselves, backspace removes the last character.
// Every key is then reported through WIDGET_EVENT_KEY, also by a read-only box. The caret
// blinks in a cycle of 11 updates: shown for 4, hidden for 7.
#include "gui/ListBody.h"
#include "gui/Widget.h"
#include "foundation/WideString.h"
#include "platform/KeyCodes.h"

#include <cstdint>

class EditBox : public Widget {
public:
    // 115 x 28 at (10, 10), empty, writable, shown as typed.
    explicit EditBox(Widget* parent);
    ~EditBox() override;

    // The frame and the text, then the children.
    void Draw() override;
    // Advances the caret's blink, then passes the update to the children.
    void OnUpdate(WidgetEvent* e) override;
    // Edits the text by the key when writable and enabled, then reports the key.
    void OnKey(KeyEvent* e) override;

    // Replaces the text (no event, no redraw request).
    void SetText(const WideString& text_) { text = text_; }
    // A copy of the text.
    WideString GetText() const { return text; }
    void SetReadOnly(bool flag) { readOnly = flag; }
    void SetPassword(bool flag) { password = flag; }
    // The text as drawn: one '*' per character for a password, and the caret "I" in its visible
    // phase while the box has the focus and is writable.
    WideString ShownText() const;

    WideString text;
    uint8_t caretVisible = 0;
    uint8_t password = 0;
    uint8_t readOnly = 0;
    uint32_t blinkCounter = 0;
};

// The frame of a list body around the shown text, centred vertically.
class EditBoxRenderer : public ListBodyRenderer {
public:
    void Draw(Widget* widget) override;
};
