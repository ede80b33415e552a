/*
 * Tests ListBox: the layout of its scroll bar and body children, selection with clamping and
 * scrolling, taps, scrolling by rows, by the bar and by the wheel, item access, and the rendered
 * rows and frames. Box builds a list at the fixture's origin (10, 10) holding numbered items. Rows
 * are 16 pixels high, so a 100-pixel box shows six rows, ten items can start at rows 0 to 4, and
 * scroll offsets run from 0 to 64. The bar's value from 0 to 1 and scrollOffset move together:
 * setting either one updates the other, and removing items re-derives the offset from the bar.
 */
#include "ControlsFixture.h"

#include "gui/ListBox.h"

namespace {

class ListBoxes : public Controls {
protected:
    // A box at (10, 10) of the given height holding n items "0", "1", ...
    ListBox* Box(int32_t n, int32_t h = 100)
    {
        auto* box = new ListBox(root);
        // A new box is already 100 wide, so only h changes the layout.
        box->SetSize(100, h);
        for (int32_t i = 0; i < n; i++)
            box->AddItem(WideString::FromUtf8(std::to_string(i)));
        return box;
    }
};

} // namespace

TEST_F(ListBoxes, LayoutPlacesBodyAndBarAndResizingKeepsTheChildren)
{
    auto* box = new ListBox(root);
    // ChildAt counts from 1: the bar comes first and the body second.
    ASSERT_EQ(box->ChildCount(), 2u);
    EXPECT_EQ(box->ChildAt(1), box->scrollBar);
    EXPECT_EQ(box->ChildAt(2), box->body);
    // The body is 22 pixels narrower than the box, and the bar starts one pixel past the body's
    // right edge: 10 + 78 + 1 = 89, and after the resize 10 + 98 + 1 = 109.
    EXPECT_EQ(Rect(box->body->x, box->body->y, box->body->width, box->body->height), Rect(10, 10, 78, 100));
    EXPECT_EQ(box->scrollBar->x, 89);
    EXPECT_EQ(box->scrollBar->y, 10);
    EXPECT_EQ(box->scrollBar->height, 100);
    EXPECT_EQ(box->selected, -1);

    ScrollBar* bar = box->scrollBar;
    ListBody* body = box->body;
    box->SetSize(120, 200);
    ASSERT_EQ(box->ChildCount(), 2u);
    EXPECT_EQ(box->scrollBar, bar);
    EXPECT_EQ(box->body, body);
    EXPECT_EQ(body->width, 98);
    EXPECT_EQ(body->height, 200);
    EXPECT_EQ(bar->x, 109);
    EXPECT_EQ(bar->height, 200);
    EXPECT_EQ(bar->ThumbBottom(), 10 + 200 - 31);

    box->MoveBy(5, 7); // the subtree moves along
    EXPECT_EQ(body->x, 15);
    EXPECT_EQ(bar->thumb->y, 32);
}

TEST_F(ListBoxes, SelectionScrollsTheListAndTheBar)
{
    ListBox* box = Box(10);
    // Ten items with six visible: rows 0 to 4 can come first.
    EXPECT_EQ(box->VisibleRows(), 6);
    EXPECT_EQ(box->MaxFirstRow(), 4);
    int fired = 0;
    Count(box->selectionChanged, fired);
    // Selecting row 9 scrolls to the last first row, 4, giving offset 4 * 16 = 64 and the bar at
    // its end.
    box->SetSelection(9);
    EXPECT_EQ(box->selected, 9);
    EXPECT_EQ(box->scrollOffset, 64);
    EXPECT_EQ(box->FirstVisibleRow(), 4);
    EXPECT_EQ(box->scrollBar->GetValue(), 1.0);
    box->SetSelection(0);
    EXPECT_EQ(box->scrollOffset, 0);
    EXPECT_EQ(box->scrollBar->GetValue(), 0.0);
    box->SetSelection(0); // fires even when nothing changed
    EXPECT_EQ(fired, 3);
    box->SetSelection(7); // one past the last visible row
    // Row 7 below the view scrolls just far enough to become the last visible row: first row 7 - 6
    // + 1 = 2.
    EXPECT_EQ(box->FirstVisibleRow(), 2);
    box->SetSelection(4); // visible: no scrolling
    EXPECT_EQ(box->FirstVisibleRow(), 2);
}

TEST_F(ListBoxes, SetSelectionClampsIntoTheList)
{
    struct Case {
        int32_t count;
        int32_t index;
        int32_t selected;
    };
    // With no items the selection stays -1; otherwise the index clamps to 0 .. count - 1. Each
    // call fires once whatever the outcome.
    const Case cases[] = {
        {0, 0, -1}, {0, -1, -1}, {0, 5, -1}, {3, -4, 0}, {3, 1, 1}, {3, 3, 2}, {3, 99, 2},
    };
    for (const Case& c : cases) {
        ListBox* box = Box(c.count);
        int fired = 0;
        Count(box->selectionChanged, fired);
        box->SetSelection(c.index);
        EXPECT_EQ(box->selected, c.selected) << c.count << " " << c.index;
        EXPECT_EQ(fired, 1);
        // Each case removes its box so that the next case builds a fresh one in the same place.
        root->RemoveChild(box, true);
    }
}

TEST_F(ListBoxes, ShortListIgnoresTheBar)
{
    ListBox* box = Box(3);
    EXPECT_EQ(box->MaxFirstRow(), 0);
    // With MaxFirstRow 0, moving the bar to its end leaves the offset at 0.
    box->scrollBar->SetValue(1);
    EXPECT_EQ(box->scrollOffset, 0);
    box->ScrollToRow(0);
    EXPECT_EQ(box->scrollBar->GetValue(), 0.0);
    box->ScrollByRows(2); // nothing to scroll
    EXPECT_EQ(box->scrollBar->GetValue(), 0.0);
}

TEST_F(ListBoxes, TapsSelectTheRowUnderTheStylus)
{
    ListBox* box = Box(10);
    box->ScrollToRow(2);
    ASSERT_EQ(box->scrollOffset, 32);
    RecordAll(box, "box", log);
    int fired = 0;
    OnEvent(box->selectionChanged, [&](WidgetEvent* e) {
        fired++;
        EXPECT_EQ(e->sender, box);
    });
    // y 50 is 40 below the top; adding the offset 32 gives 72, and 72 / 16 selects row 4.
    Tap(30, 10 + 40);
    EXPECT_EQ(box->selected, 4);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(box->scrollOffset, 32); // no scrolling after a tap
    Tap(30, 10 + 40); // the selected row again: nothing fires
    EXPECT_EQ(fired, 1);

    ListBox* small = Box(3);
    small->MoveTo(10, 150);
    // y 240 is 90 below the small box's top, past its three rows of 16, so the last item, 2, is
    // selected.
    Tap(30, 150 + 90); // below the last item
    EXPECT_EQ(small->selected, 2);

    box->enabled = 0; // a disabled box takes no taps
    Tap(30, 10 + 60);
    EXPECT_EQ(box->selected, 4);
}

TEST_F(ListBoxes, ScrollingByRowsAndByTheBar)
{
    ListBox* box = Box(10);
    // With MaxFirstRow 4, one row is a quarter of the bar: value 0.25, offset 16.
    box->ScrollByRows(1);
    EXPECT_EQ(box->scrollBar->GetValue(), 0.25);
    EXPECT_EQ(box->scrollOffset, 16);
    box->ScrollByRows(10); // kept within the bar's range
    EXPECT_EQ(box->scrollBar->GetValue(), 1.0);
    EXPECT_EQ(box->scrollOffset, 64);
    box->ScrollToRow(99);
    EXPECT_EQ(box->scrollOffset, 64);
    box->ScrollToRow(-5);
    EXPECT_EQ(box->scrollOffset, 0);

    // Removing items re-derives the offset from the bar; the thumb stays.
    box->scrollBar->SetValue(1);
    int32_t thumbY = box->scrollBar->thumb->y;
    box->RemoveItem(0);
    box->RemoveItem(0);
    EXPECT_EQ(box->MaxFirstRow(), 2);
    // After two removals MaxFirstRow is 2, and the bar is still at 1.0, so the offset is 2 * 16 =
    // 32.
    EXPECT_EQ(box->scrollOffset, 32);
    EXPECT_EQ(box->scrollBar->thumb->y, thumbY);
    box->ClearItems();
    // The offset is read after ItemsChanged, which re-derives it for the empty list.
    box->ItemsChanged();
    EXPECT_EQ(box->scrollOffset, 0);
}

TEST_F(ListBoxes, TheWheelScrollsByWholeRowsWithinTheList)
{
    ListBox* box = Box(10); // rows 0 to 4 can come first
    struct Case {
        int32_t notches;
        int32_t offset;
    };
    // Each notch is one row, negative scrolling down: -1 from 0 gives 16, -5 from 32 stops at 64,
    // 3 from 48 reaches 0, and 1 at 0 stays there.
    const Case cases[] = {{-1, 16}, {-1, 32}, {-5, 64}, {1, 48}, {3, 0}, {1, 0}, {-4, 64}};
    for (const Case& c : cases) {
        // OnWheel returns true even when the offset cannot move.
        EXPECT_TRUE(box->OnWheel(c.notches));
        EXPECT_EQ(box->scrollOffset, c.offset) << c.notches;
        // The bar shows the same row.
        EXPECT_EQ(int32_t(box->scrollBar->ValueToIndex(uint32_t(box->MaxFirstRow()))) * 16, c.offset);
    }
    // Through the manager, over the list's body.
    manager.Wheel(30, 50, 1);
    // The turn made over the body reaches the box, which moves up one row from 64 to 48.
    EXPECT_EQ(box->scrollOffset, 48);
    ListBox* shortList = Box(3);
    // A list that fits takes the turn but does not scroll.
    EXPECT_TRUE(shortList->OnWheel(-1));
    EXPECT_EQ(shortList->scrollOffset, 0);
}

TEST_F(ListBoxes, ItemsReadAndRemoveByIndex)
{
    ListBox* box = Box(3);
    EXPECT_EQ(box->GetItem(1).ToUtf8(), "1");
    // Indexes past either end read as an empty string.
    EXPECT_EQ(box->GetItem(3).ToUtf8(), "");
    EXPECT_EQ(box->GetItem(-1).ToUtf8(), "");
    // Removals out of range change nothing.
    box->RemoveItem(5);
    box->RemoveItem(-1);
    EXPECT_EQ(box->ItemCount(), 3u);
    box->SetSelection(2);
    box->RemoveItem(0); // keeps the order; the selection is not adjusted
    EXPECT_EQ(box->GetItem(0).ToUtf8(), "1");
    EXPECT_EQ(box->GetItem(1).ToUtf8(), "2");
    EXPECT_EQ(box->selected, 2);
}

TEST_F(ListBoxes, HeightThatIsAMultipleOfTheRowShowsTheLastItem)
{
    // 96 pixels show five whole rows; counting six would leave the last item out of reach.
    ListBox* box = Box(10, 96);
    EXPECT_EQ(box->VisibleRows(), 5);
    EXPECT_EQ(box->MaxFirstRow(), 5);
    box->SetSelection(9);
    EXPECT_EQ(box->FirstVisibleRow(), 5);
    Calls rows = Rendered(box);
    ASSERT_FALSE(rows.empty());
    // Row 9 is drawn last: y = 10 + (9 - 5) * 16 = 74.
    EXPECT_EQ(rows.back(), "text '9' @13,74 f0 clip{10,10,73,96}");
}

TEST_F(ListBoxes, RendererDrawsVisibleRowsWithTheSelectionBar)
{
    painter.Register(u"_menu\\Selection.pzi");
    ListBox* box = Box(10);
    box->SetSelection(1);
    // Row text sits at x 13 and y 10 + 16 * (row - first row), clipped to 73 by 100 at the box
    // origin. The selection image comes just before the selected row's text, one pixel in from row
    // 1 at (10, 26), and is 73 by 18.
    const Calls top = {
        "text '0' @13,10 f0 clip{10,10,73,100}", "image 1 m4 @11,27 size73x18",
        "text '1' @13,26 f0 clip{10,10,73,100}", "text '2' @13,42 f0 clip{10,10,73,100}",
        "text '3' @13,58 f0 clip{10,10,73,100}", "text '4' @13,74 f0 clip{10,10,73,100}",
        "text '5' @13,90 f0 clip{10,10,73,100}",
    };
    EXPECT_EQ(Rendered(box), top);
    // Rows 3 to 8 are shown and row 1 is out of view, so no selection image is drawn.
    box->ScrollToRow(3);
    const Calls scrolled = {
        "text '3' @13,10 f0 clip{10,10,73,100}", "text '4' @13,26 f0 clip{10,10,73,100}",
        "text '5' @13,42 f0 clip{10,10,73,100}", "text '6' @13,58 f0 clip{10,10,73,100}",
        "text '7' @13,74 f0 clip{10,10,73,100}", "text '8' @13,90 f0 clip{10,10,73,100}",
    };
    EXPECT_EQ(Rendered(box), scrolled);

    // The box draws its children first, the rows on top.
    Calls frame = Frame();
    ASSERT_GE(frame.size(), 6u);
    // In the whole frame, the last call is the last visible row.
    EXPECT_EQ(frame.back(), "text '8' @13,90 f0 clip{10,10,73,100}");
}

TEST_F(ListBoxes, MissingSelectionImageLeavesOutOnlyTheBar)
{
    ListBox* box = Box(3);
    box->SetSelection(1);
    const Calls expected = {
        "text '0' @13,10 f0 clip{10,10,73,100}",
        "text '1' @13,26 f0 clip{10,10,73,100}",
        "text '2' @13,42 f0 clip{10,10,73,100}",
    };
    // With no selection image registered, the rows come out unchanged and only the image call is
    // missing.
    EXPECT_EQ(Rendered(box), expected);
}

TEST_F(ListBoxes, BodyFrameHasNineParts)
{
    auto* body = new ListBody(root);
    // A ListBody on its own takes the 115 by 28 default.
    EXPECT_EQ(Rect(body->x, body->y, body->width, body->height), Rect(10, 10, 115, 28));
    EXPECT_EQ(Rendered(body), Calls{}); // no image: no frame
    painter.Register(u"_menu\\List.pzi");
    // Four 5 by 5 corners, then the left and right edges stretched to 18 high, the top and bottom
    // stretched to 105 wide, and the centre at 105 by 18. The sources take the corners at offsets
    // 0 and 8 of the image and the middle from offset 6.
    const Calls expected = {
        "image 1 m0 @10,10 src{0,0,5,5}",
        "image 1 m0 @10,33 src{0,8,5,5}",
        "image 1 m0 @120,10 src{8,0,5,5}",
        "image 1 m0 @120,33 src{8,8,5,5}",
        "image 1 m2 @10,15 src{0,6,5,1} size5x18",
        "image 1 m2 @120,15 src{8,6,5,1} size5x18",
        "image 1 m3 @15,10 src{6,0,1,5} size105x5",
        "image 1 m3 @15,33 src{6,8,1,5} size105x5",
        "image 1 m4 @15,15 src{6,6,1,1} size105x18",
    };
    EXPECT_EQ(Rendered(body), expected);
}
