#include "ControlsFixture.h"

#include "gui/EditBox.h"
#include "gui/OnScreenKeyboard.h"
#include "platform/KeyCodes.h"

namespace {

constexpr int32_t KX = 6;   // the keyboard's place
constexpr int32_t KY = 200;

class Keyboards : public Controls {
protected:
    Keyboards()
    {
        keyboard = new OnScreenKeyboard(root);
        keyboard->MoveTo(KX, KY);
        target = MakeWidget(root, 0, 0, 50, 50);
        OnEvent(target->events[WIDGET_EVENT_KEY], [this](WidgetEvent* e) { LogEvent(log, "key", e); });
        OnEvent(keyboard->keyPressed, [this](WidgetEvent* e) { LogEvent(log, "pressed", e); });
    }

    // A screen point inside cell (column, row), offset within the cell.
    static int32_t CellX(int32_t column, int32_t dx = 9) { return KX + 19 * column + dx; }
    static int32_t CellY(int32_t row, int32_t dy = 8) { return KY + 17 * row + dy; }

    // The key codes sent so far.
    std::vector<int32_t> Sent() const
    {
        std::vector<int32_t> keys;
        for (const LoggedEvent& e : log.entries) {
            if (e.text == "key")
                keys.push_back(e.key);
        }
        return keys;
    }

    OnScreenKeyboard* keyboard;
    Widget* target;
};

} // namespace

TEST_F(Keyboards, EveryCellSendsItsKeyToTheFocusedWidget)
{
    // Row by row; '\b' backspace, '\r' Enter, ' ' space, '-' the minus key.
    const char* rows[KEYBOARD_ROWS] = {"1234567890\b\b", "QWERTYUIOP\r\r", "ASDFGHJKL\r\r\r", "-ZXCVBNM    "};
    EXPECT_EQ(keyboard->width, 228);
    EXPECT_EQ(keyboard->height, 68);
    manager.SetFocus(target);
    for (int32_t r = 0; r < KEYBOARD_ROWS; r++) {
        for (int32_t c = 0; c < KEYBOARD_COLUMNS; c++) {
            char ch = rows[r][c];
            int32_t expected = ch == '\b' ? KEY_BACKSPACE : ch == '\r' ? KEY_ENTER : ch == '-' ? KEY_MINUS : ch;
            EXPECT_EQ(KEYBOARD_KEY_CODES[r * KEYBOARD_COLUMNS + c], expected) << r << "," << c;
            log.Clear();
            Tap(CellX(c), CellY(r));
            ASSERT_EQ(log.entries.size(), 2u) << r << "," << c;
            EXPECT_EQ(log.entries[0].text, "key");
            EXPECT_EQ(log.entries[0].key, expected);
            EXPECT_EQ(log.entries[0].sender, keyboard);
            EXPECT_EQ(log.entries[1].text, "pressed"); // after the key, with the same event
            EXPECT_EQ(log.entries[1].key, expected);
        }
    }
    EXPECT_EQ(manager.Focused(), target); // the keyboard never takes the focus
}

TEST_F(Keyboards, CellEdgesAndTheRowOfARelease)
{
    manager.SetFocus(target);
    Tap(KX + 5, KY + 20); // row 1, column 0
    Tap(KX + 18, KY + 16); // the last pixel of cell (0, 0)
    Tap(KX + 19, KY + 17); // the first pixel of cell (1, 1)
    EXPECT_EQ(Sent(), (std::vector<int32_t>{'Q', '1', 'W'}));
    log.Clear();
    manager.StylusDown(KX + 5, KY + 20);
    manager.StylusUp(KX + 5, KY + 40); // row 2: nothing
    EXPECT_EQ(Sent(), std::vector<int32_t>{});
    // The outermost right column and bottom row of pixels lie in no cell.
    Tap(KX + 228, KY + 10);
    Tap(KX + 10, KY + 68);
    EXPECT_EQ(Sent(), std::vector<int32_t>{});
}

TEST_F(Keyboards, HighlightsFollowTheCellShapes)
{
    painter.Register(u"_menu\\KeyboardButtons.pzi");
    painter.Register(u"_menu\\KeyboardKeys.pzi");
    painter.Register(u"_menu\\Key1.pzi");
    painter.Register(u"_menu\\Key2.pzi");
    painter.Register(u"_menu\\Key3.pzi");
    painter.Register(u"_menu\\Key4.pzi");
    struct Case {
        int32_t column, row;
        std::string highlight;
    };
    const Case cases[] = {
        {0, 0, "image 3 m0 @6,200"},  {4, 2, "image 3 m0 @82,234"},  {9, 3, "image 6 m0 @158,251"},
        {10, 0, "image 4 m0 @196,200"}, {11, 0, "image 4 m0 @196,200"}, {9, 0, "image 3 m0 @177,200"},
        {10, 1, "image 5 m0 @177,217"}, {11, 1, "image 5 m0 @177,217"}, {9, 2, "image 5 m0 @177,217"},
        {10, 2, "image 5 m0 @177,217"}, {11, 2, "image 5 m0 @177,217"}, {8, 2, "image 3 m0 @158,234"},
        {9, 1, "image 3 m0 @177,217"},  {8, 3, "image 6 m0 @158,251"},  {7, 3, "image 3 m0 @139,251"},
    };
    const std::string faces = "image 1 m0 @6,200", labels = "image 2 m0 @6,200";
    EXPECT_EQ(Rendered(keyboard), (Calls{faces, labels}));
    manager.SetFocus(target);
    for (const Case& c : cases) {
        manager.StylusDown(CellX(c.column), CellY(c.row));
        EXPECT_EQ(Rendered(keyboard), (Calls{faces, c.highlight, labels})) << c.column << "," << c.row;
        manager.StylusUp(CellX(c.column), CellY(c.row));
        EXPECT_EQ(Rendered(keyboard), (Calls{faces, labels}));
    }
    // Row 2, column 10 is part of the L-shaped Enter key.
    EXPECT_EQ(Sent()[9], KEY_ENTER);
}

TEST_F(Keyboards, DraggingOutOfTheCellAndBack)
{
    manager.SetFocus(target);
    manager.StylusDown(CellX(2), CellY(1)); // 'E'
    EXPECT_TRUE(keyboard->IsPressed(2, 1));
    manager.StylusMove(CellX(2, 3), CellY(1, 2)); // within the cell
    EXPECT_TRUE(keyboard->IsPressed(2, 1));
    manager.StylusMove(CellX(3), CellY(1)); // another cell: the highlight goes
    EXPECT_FALSE(keyboard->IsPressed(2, 1));
    EXPECT_FALSE(keyboard->IsPressed(3, 1));
    manager.StylusMove(CellX(2), CellY(1)); // back: not shown again
    EXPECT_FALSE(keyboard->IsPressed(2, 1));
    manager.StylusUp(CellX(2), CellY(1)); // but the release types the pressed key
    EXPECT_EQ(Sent(), std::vector<int32_t>{'E'});

    // Released over another cell after dragging there: nothing.
    log.Clear();
    manager.StylusDown(CellX(2), CellY(1));
    manager.StylusMove(CellX(5), CellY(1));
    manager.StylusUp(CellX(5), CellY(1));
    EXPECT_EQ(Sent(), std::vector<int32_t>{});

    // Leaving the keyboard ends the gesture: coming back and releasing types nothing.
    manager.StylusDown(CellX(2), CellY(1));
    manager.StylusMove(CellX(2), KY - 50);
    EXPECT_FALSE(keyboard->IsPressed(2, 1));
    manager.StylusMove(CellX(2), CellY(1));
    manager.StylusUp(CellX(2), CellY(1));
    EXPECT_EQ(Sent(), std::vector<int32_t>{});
}

TEST_F(Keyboards, AKeyIsTypedOnlyAfterAPressInACell)
{
    manager.SetFocus(target);
    // A release with no press before it: the stored cell (0, 0) is not armed.
    manager.StylusUp(CellX(0), CellY(0));
    // A press in no cell, then a release in the cell of an earlier press.
    Tap(CellX(4), CellY(0));
    log.Clear();
    manager.StylusDown(KX + 228, CellY(0));
    manager.StylusUp(CellX(4), CellY(0));
    // A press that began elsewhere and was dragged onto the keyboard.
    manager.StylusDown(100, 20);
    manager.StylusMove(CellX(4), CellY(0));
    manager.StylusUp(CellX(4), CellY(0));
    EXPECT_EQ(Sent(), std::vector<int32_t>{});
    // A press on the keyboard released elsewhere, then a new gesture dragged back onto it.
    manager.StylusDown(CellX(4), CellY(0));
    manager.StylusUp(100, 20);
    manager.StylusDown(100, 20);
    manager.StylusMove(CellX(4), CellY(0));
    manager.StylusUp(CellX(4), CellY(0));
    EXPECT_EQ(Sent(), std::vector<int32_t>{});
    for (int32_t i = 0; i < KEYBOARD_COLUMNS * KEYBOARD_ROWS; i++)
        EXPECT_EQ(keyboard->pressed[i], 0) << i;
}

TEST_F(Keyboards, NothingIsTypedWithoutFocusOrWhileDisabled)
{
    Tap(CellX(0), CellY(1));
    EXPECT_TRUE(log.entries.empty()); // neither the key nor keyPressed
    manager.SetFocus(target);
    keyboard->enabled = 0;
    Tap(CellX(0), CellY(1));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(keyboard->IsPressed(0, 1));
}

TEST_F(Keyboards, TypingIntoAnEditBox)
{
    auto* box = new EditBox(root);
    box->SetPosition(10, 100);
    Tap(20, 110);
    ASSERT_TRUE(box->HasFocus());
    const int32_t taps[][2] = {{5, 2}, {1, 3}, {1, 3}, {9, 0}, {0, 3}, {10, 0}, {8, 3}, {2, 1}, {9, 1}};
    for (const auto& t : taps)
        Tap(CellX(t[0]), CellY(t[1]));
    EXPECT_EQ(box->GetText().ToUtf8(), "hzz0 ep"); // the minus key typed, then erased
    EXPECT_TRUE(box->HasFocus());
}

TEST_F(Keyboards, StaysAboveItsSiblings)
{
    EXPECT_EQ(root->ChildAt(root->ChildCount()), keyboard);
    auto* later = new Widget(root);
    EXPECT_EQ(root->ChildAt(root->ChildCount()), keyboard);
    EXPECT_NE(later, nullptr);
    EXPECT_TRUE(keyboard->onTop);
    EXPECT_TRUE(keyboard->noFocus);
}
