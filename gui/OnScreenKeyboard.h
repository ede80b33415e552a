#pragma once
// OnScreenKeyboard: a 12 x 4 grid of 19 x 17-pixel keys drawn from menu images. A tap sends the
// key code of its cell (KEYBOARD_KEY_CODES) to whatever widget has the focus, as a KeyEvent from
// the keyboard, then fires keyPressed. The keyboard never takes the focus and stays above its
// siblings.
//
// A key is typed only when the gesture began with a press in a cell and is released in that
// same cell without the stylus leaving the keyboard; dragging out of the cell clears its
// highlight, and coming back does not show it again but still types on release.
#include "gui/ImageRef.h"
#include "gui/Widget.h"

#include <cstdint>

constexpr int32_t KEYBOARD_COLUMNS = 12;
constexpr int32_t KEYBOARD_ROWS = 4;
constexpr int32_t KEYBOARD_CELL_WIDTH = 19;
constexpr int32_t KEYBOARD_CELL_HEIGHT = 17;

// The key code of each cell, by row x 12 + column (virtual-key codes; letters upper case):
// KEY_BACKSPACE spans two cells, KEY_ENTER an L of five, KEY_SPACE four; one cell is KEY_MINUS.
extern const int32_t KEYBOARD_KEY_CODES[KEYBOARD_COLUMNS * KEYBOARD_ROWS];

class OnScreenKeyboard : public Widget {
public:
    // 228 x 68 at (0, 0), on top, never focused.
    explicit OnScreenKeyboard(Widget* parent);
    ~OnScreenKeyboard() override;

    // The keys, then the children.
    void Draw() override;
    // Fires keyPressed with the event.
    virtual void OnKeyPressed(KeyEvent* e);

    // Targets of the keyboard's own stylus events.
    int32_t OnPress(WidgetEvent* e);
    int32_t OnRelease(WidgetEvent* e);
    int32_t OnDrag(WidgetEvent* e);
    int32_t OnLeave(WidgetEvent* e);

    // The cell under a screen point: false when it lies in none (the right and bottom edges
    // included).
    bool CellAt(int32_t px, int32_t py, int32_t* column, int32_t* row) const;
    bool IsPressed(int32_t column, int32_t row) const { return pressed[row * KEYBOARD_COLUMNS + column] != 0; }

    EventSlot keyPressed;
    uint8_t pressed[KEYBOARD_COLUMNS * KEYBOARD_ROWS] = {};
    int32_t pressedColumn = 0;
    int32_t pressedRow = 0;
    uint8_t armed = 0; // the current gesture began with a press in the stored cell

private:
    // Clears the stored cell's highlight.
    void ClearPressed();
    // True when the point lies in the stored cell.
    bool InPressedCell(const WidgetEvent* e) const;
};

class KeyboardRenderer : public WidgetRenderer {
public:
    // The key faces, the highlight of each pressed cell, then the key labels.
    void Draw(Widget* widget) override;

    ImageRef buttons{u"_menu\\KeyboardButtons.pzi"};
    ImageRef keys{u"_menu\\KeyboardKeys.pzi"};
    ImageRef key1{u"_menu\\Key1.pzi"}; // one cell
    ImageRef key2{u"_menu\\Key2.pzi"}; // backspace
    ImageRef key3{u"_menu\\Key3.pzi"}; // Enter
    ImageRef key4{u"_menu\\Key4.pzi"}; // space
};
