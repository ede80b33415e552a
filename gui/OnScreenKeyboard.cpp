/*
 * A 12 x 4 on-screen keyboard handles its own stylus events. A press marks one cell and arms the
 * gesture. A drag out of the cell clears the mark. Leaving the keyboard disarms it. A release in
 * the marked cell sends that cell's code from the key table to the focused widget, then fires
 * keyPressed. The renderer draws the key faces, one highlight for the pressed cell (shared by all
 * cells of a wide key) and then the labels.
 */
#include "gui/OnScreenKeyboard.h"

#include "gui/Coordinates.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/KeyCodes.h"

// clang-format off
const int32_t KEYBOARD_KEY_CODES[KEYBOARD_COLUMNS * KEYBOARD_ROWS] = {
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', KEY_BACKSPACE, KEY_BACKSPACE,
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', KEY_ENTER, KEY_ENTER,
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', KEY_ENTER, KEY_ENTER, KEY_ENTER,
    KEY_MINUS, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', KEY_SPACE, KEY_SPACE, KEY_SPACE, KEY_SPACE,
};
// clang-format on

OnScreenKeyboard::OnScreenKeyboard(Widget* parent)
    : Widget(parent, false)
{
    // 12 * 19 = 228 wide and 4 * 17 = 68 high.
    width = KEYBOARD_COLUMNS * KEYBOARD_CELL_WIDTH;
    height = KEYBOARD_ROWS * KEYBOARD_CELL_HEIGHT;
    // On top before joining, so that it goes after every sibling.
    onTop = 1;
    noFocus = 1;
    if (Widget* p = Parent())
        p->AddChild(this);
    renderer = new KeyboardRenderer;
    events[WIDGET_EVENT_STYLUS_DOWN].Bind(&OnScreenKeyboard::OnPress, this);
    events[WIDGET_EVENT_STYLUS_UP].Bind(&OnScreenKeyboard::OnRelease, this);
    events[WIDGET_EVENT_STYLUS_MOVE].Bind(&OnScreenKeyboard::OnDrag, this);
    events[WIDGET_EVENT_LEAVE].Bind(&OnScreenKeyboard::OnLeave, this);
}

OnScreenKeyboard::~OnScreenKeyboard() = default;

void OnScreenKeyboard::Draw()
{
    DrawRendererFirst();
}

void OnScreenKeyboard::OnKeyPressed(KeyEvent* e)
{
    keyPressed.Fire(e);
}

bool OnScreenKeyboard::CellAt(int32_t px, int32_t py, int32_t* column, int32_t* row) const
{
    // Negative offsets are rejected before dividing, since truncation would otherwise put points
    // just left of or above the keyboard in column or row 0.
    const int64_t dx = int64_t(px) - x, dy = int64_t(py) - y;
    if (dx < 0 || dy < 0)
        return false;
    // For example, a point 40 right of and 20 below the keyboard's corner is column 2, row 1,
    // table index 14.
    const int64_t c = dx / KEYBOARD_CELL_WIDTH, r = dy / KEYBOARD_CELL_HEIGHT;
    if (c >= KEYBOARD_COLUMNS || r >= KEYBOARD_ROWS)
        return false;
    *column = int32_t(c);
    *row = int32_t(r);
    return true;
}

void OnScreenKeyboard::ClearPressed()
{
    // Only the stored cell is cleared, which is enough because OnPress never marks more than one.
    pressed[pressedRow * KEYBOARD_COLUMNS + pressedColumn] = 0;
}

bool OnScreenKeyboard::InPressedCell(const WidgetEvent* e) const
{
    auto* stylus = static_cast<const StylusEvent*>(e);
    int32_t column = 0;
    int32_t row = 0;
    return stylus && CellAt(stylus->x, stylus->y, &column, &row) && column == pressedColumn && row == pressedRow;
}

int32_t OnScreenKeyboard::OnPress(WidgetEvent* e)
{
    // At most one cell is pressed: a release the keyboard never saw leaves no highlight behind.
    ClearPressed();
    armed = 0;
    auto* stylus = static_cast<StylusEvent*>(e);
    int32_t column = 0;
    int32_t row = 0;
    // A press outside every cell leaves the gesture disarmed, so its release types nothing.
    if (!stylus || !CellAt(stylus->x, stylus->y, &column, &row))
        return 1;
    pressedColumn = column;
    pressedRow = row;
    pressed[row * KEYBOARD_COLUMNS + column] = 1;
    armed = 1;
    RequestRedraw();
    return 1;
}

int32_t OnScreenKeyboard::OnRelease(WidgetEvent* e)
{
    ClearPressed();
    RequestRedraw();
    // ClearPressed keeps pressedColumn and pressedRow, so the key code below still comes from the
    // pressed cell.
    const bool send = armed && InPressedCell(e);
    armed = 0;
    GuiManager* manager = GuiManager::GetInstance();
    // With no manager or no focused widget, nothing is typed and keyPressed does not fire.
    Widget* target = manager ? manager->Focused() : nullptr;
    if (!send || !target)
        return 1;
    KeyEvent key(this, KEYBOARD_KEY_CODES[pressedRow * KEYBOARD_COLUMNS + pressedColumn]);
    target->OnKey(&key);
    // The target's OnKey may destroy the keyboard, so keyPressed fires only when it survives.
    if (!IsDoomed())
        OnKeyPressed(&key);
    return 1;
}

int32_t OnScreenKeyboard::OnDrag(WidgetEvent* e)
{
    // armed is left as it is; only OnLeave or a release ends the gesture.
    if (!InPressedCell(e)) {
        ClearPressed();
        RequestRedraw();
    }
    return 1;
}

int32_t OnScreenKeyboard::OnLeave(WidgetEvent*)
{
    // Leaving the keyboard ends the gesture: the stylus may next come back in another one.
    ClearPressed();
    armed = 0;
    RequestRedraw();
    return 1;
}

void KeyboardRenderer::Draw(Widget* widget)
{
    auto* keyboard = static_cast<OnScreenKeyboard*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const int32_t x = keyboard->x, y = keyboard->y;
    buttons.Draw(*painter, x, y, IMAGE_PLAIN);
    for (int32_t c = 0; c < KEYBOARD_COLUMNS; c++) {
        for (int32_t r = 0; r < KEYBOARD_ROWS; r++) {
            if (!keyboard->IsPressed(c, r))
                continue;
            // Every cell of a wide key uses one highlight at the key's first cell. Backspace is at
            // 10 * 19 = 190. Enter is at column 9, row 1, which is (171, 17). Space is at column
            // 8, row 3, which is (152, 51).
            if (r == 0 && c >= 10)
                key2.Draw(*painter, WrapAdd(x, 190), y, IMAGE_PLAIN);
            else if ((r == 1 && c >= 10) || (r == 2 && c >= 9))
                key3.Draw(*painter, WrapAdd(x, 171), WrapAdd(y, 17), IMAGE_PLAIN);
            else if (r == 3 && c >= 8)
                key4.Draw(*painter, WrapAdd(x, 152), WrapAdd(y, 51), IMAGE_PLAIN);
            else
                key1.Draw(*painter, WrapAdd(x, KEYBOARD_CELL_WIDTH * c), WrapAdd(y, KEYBOARD_CELL_HEIGHT * r),
                          IMAGE_PLAIN);
        }
    }
    // The labels go last so that they stay visible over the highlight.
    keys.Draw(*painter, x, y, IMAGE_PLAIN);
}
