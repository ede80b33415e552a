/*
 * Tests the SpinBox control through the Controls fixture: the placement of its edit field and
 * arrow buttons, stepping through its strings, selections out of range, committing typed text with
 * Enter, and handing focus and keys to the edit field. Box() fills a new box with three strings.
 * Lower() and Upper() tap the arrows at fixed screen points, and Settle() runs two manager updates
 * between taps.
 */
#include "ControlsFixture.h"

#include "gui/SpinBox.h"
#include "platform/KeyCodes.h"

namespace {

class SpinBoxes : public Controls {
protected:
    // A box at (10, 10) holding "a", "b", "c".
    SpinBox* Box()
    {
        auto* box = new SpinBox(root);
        for (const char16_t* s : {u"a", u"b", u"c"})
            box->AddItem(s);
        return box;
    }
    // Clicks on the lower or upper arrow of a box at (10, 10).
    void Lower() { Tap(95, 28); }
    // The layout test puts the arrows' tops at y 12 and 23 and the buttons at x 89, so y 15 and 28
    // at x 95 land inside the upper and lower arrow.
    void Upper() { Tap(95, 15); }
    // Lets the arrows' pressed looks pass.
    void Settle()
    {
        manager.Update();
        manager.Update();
    }
};

} // namespace

TEST_F(SpinBoxes, LayoutOfEditFieldAndButtons)
{
    auto* box = new SpinBox(root);
    EXPECT_EQ(Rect(box->x, box->y, box->width, box->height), Rect(10, 10, 100, 25));
    EXPECT_EQ(box->current, -1);
    EXPECT_EQ(Rect(box->edit->x, box->edit->y, box->edit->width, box->edit->height), Rect(10, 10, 78, 25));
    EXPECT_TRUE(box->edit->readOnly);
    EXPECT_EQ(box->buttons->x, 89);
    EXPECT_EQ(box->buttons->height, 25);
    EXPECT_EQ(box->buttons->upArrow->y, 12);
    EXPECT_EQ(box->buttons->downArrow->y, 23);
    box->SetWidth(150);
    EXPECT_EQ(box->buttons->x, 139);
    EXPECT_EQ(box->buttons->downArrow->x, 142);
    EXPECT_EQ(box->edit->width, 128);
    EXPECT_EQ(box->ChildCount(), 2u);
}

TEST_F(SpinBoxes, ArrowsStepThroughTheStringsAndDisableAtTheEnds)
{
    SpinBox* box = Box();
    // Adding strings leaves the last one selected, so the box starts at the top end with the up
    // arrow disabled.
    EXPECT_EQ(box->current, 2);
    EXPECT_EQ(box->edit->GetText().ToUtf8(), "c");
    EXPECT_FALSE(box->buttons->upArrow->enabled);
    EXPECT_TRUE(box->buttons->downArrow->enabled);
    int fired = 0;
    OnEvent(box->selectionChanged, [&](WidgetEvent* e) {
        fired++;
        EXPECT_EQ(e->sender, box);
    });
    // Each step goes down one index, 2 to 1 and then 1 to 0, and fires selectionChanged once.
    Lower();
    Settle();
    Lower();
    Settle();
    EXPECT_EQ(box->current, 0);
    EXPECT_EQ(box->edit->GetText().ToUtf8(), "a");
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(box->buttons->downArrow->enabled);
    EXPECT_TRUE(box->buttons->upArrow->enabled);
    Lower(); // disabled: nothing
    EXPECT_EQ(fired, 2);
    Upper();
    EXPECT_EQ(box->current, 1);
    EXPECT_EQ(fired, 3);
}

TEST_F(SpinBoxes, SelectOutOfRangeShowsNothingAndKeepsTheArrows)
{
    SpinBox* box = Box();
    int fired = 0;
    Count(box->selectionChanged, fired);
    // An index past the three strings clears the selection and the text, but the arrows keep their
    // enabled state from index 2.
    box->Select(5);
    EXPECT_EQ(box->current, -1);
    EXPECT_EQ(box->edit->GetText().ToUtf8(), "");
    EXPECT_FALSE(box->buttons->upArrow->enabled);
    EXPECT_TRUE(box->buttons->downArrow->enabled);
    box->Previous(); // nothing selected: nothing
    EXPECT_EQ(box->current, -1);
    // Previous does nothing from -1 while Next goes to 0, so only one change fires.
    box->Next(); // nothing selected: the first string
    EXPECT_EQ(box->current, 0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(box->GetItem(3).ToUtf8(), "");
    EXPECT_EQ(box->GetItem(-1).ToUtf8(), "");
    // An out-of-range removal is ignored. Removing index 0 leaves two strings but does not refresh
    // the field.
    box->RemoveItem(9);
    box->RemoveItem(0);
    EXPECT_EQ(box->ItemCount(), 2u);
    EXPECT_EQ(box->edit->GetText().ToUtf8(), "a"); // not touched
    // Even with no strings, Next sets current to 0 and fires nothing.
    box->ClearItems();
    box->Next();
    EXPECT_EQ(box->current, 0);
    EXPECT_EQ(fired, 1);
}

TEST_F(SpinBoxes, EnterInAWritableFieldCommitsTheTypedText)
{
    SpinBox* box = Box();
    box->Select(1);
    int fired = 0;
    int focus = 0;
    Count(box->selectionChanged, fired);
    Count(box->editFocus, focus);
    // The point (20, 20) lies inside the edit field, which covers x 10 to 87 and y 10 to 34.
    Tap(20, 20); // the edit field takes the focus
    EXPECT_TRUE(box->edit->HasFocus());
    EXPECT_EQ(focus, 1);
    for (int32_t key : {int32_t('A'), int32_t('B'), KEY_ENTER})
        manager.KeyDown(key);
    EXPECT_EQ(box->GetItem(1).ToUtf8(), "b"); // read-only: nothing changes
    EXPECT_EQ(fired, 0);

    box->edit->SetReadOnly(false);
    // Backspace erases the shown "b", and the letters arrive in lower case, so Enter stores "ab"
    // as string 1.
    for (int32_t key : {KEY_BACKSPACE, int32_t('A'), int32_t('B')})
        manager.KeyDown(key);
    EXPECT_EQ(fired, 0);
    manager.KeyDown(KEY_ENTER);
    EXPECT_EQ(box->GetItem(1).ToUtf8(), "ab");
    EXPECT_EQ(fired, 1);

    box->Select(7); // out of range: Enter commits nothing
    manager.KeyDown(KEY_ENTER);
    EXPECT_EQ(fired, 1);
}

TEST_F(SpinBoxes, FocusAndKeysOfTheBoxGoToTheEditField)
{
    SpinBox* box = Box();
    int focus = 0, blur = 0, boxFocus = 0, boxKeys = 0;
    Count(box->editFocus, focus);
    Count(box->editBlur, blur);
    Count(box->events[WIDGET_EVENT_FOCUS], boxFocus);
    Count(box->events[WIDGET_EVENT_KEY], boxKeys);
    // Focus set on the box goes to the edit field: editFocus fires, but the box's own focus event
    // does not.
    manager.SetFocus(box);
    EXPECT_EQ(manager.Focused(), box->edit);
    EXPECT_EQ(focus, 1);
    EXPECT_EQ(boxFocus, 0);
    box->edit->SetReadOnly(false);
    box->edit->SetText(u"");
    KeyEvent key(box, 'X');
    // A key sent to the box is passed to the edit field, so the box's key handlers never run.
    box->OnKey(&key);
    EXPECT_EQ(box->edit->GetText().ToUtf8(), "x");
    EXPECT_EQ(boxKeys, 0);
    manager.SetFocus(nullptr);
    EXPECT_EQ(blur, 1);
}
