/*
 * Checks ScrollBar's layout, its value from 0 to 1 and the thumb position that value maps to,
 * arrow auto-repeat, thumb dragging and rendering, plus the SpinButtons pair. For a 100-high bar
 * at (0, 0), the thumb's top runs from 15 to 69, so value v puts it at 15 + 54 v. SetPosition and
 * ValueToIndex convert between list rows and that value. Input arrives through the fixture's
 * manager, whose Update calls drive the repeat of a held arrow.
 */
#include "ControlsFixture.h"

#include "gui/ScrollBar.h"
#include "gui/SpinButtons.h"

#include <cmath>
#include <limits>

namespace {

class ScrollBars : public Controls {
protected:
    // A bar of the given height at (x, y), placed the way owners place it.
    ScrollBar* Bar(int32_t x, int32_t y, int32_t h)
    {
        auto* bar = new ScrollBar(root);
        bar->MoveTo(x, y);
        bar->SetHeight(h);
        return bar;
    }
};

} // namespace

TEST_F(ScrollBars, BuildPlacesThumbAndArrowsAndMovesThemWithTheBar)
{
    ScrollBar* bar = Bar(0, 0, 100);
    // The bar is 21 wide; the thumb and arrows are 15 wide and inset by 3.
    EXPECT_EQ(bar->width, 21);
    EXPECT_EQ(bar->heldArrow, ScrollBar::HELD_NONE);
    EXPECT_EQ(bar->value, 0.0);
    EXPECT_EQ(Rect(bar->thumb->x, bar->thumb->y, bar->thumb->width, bar->thumb->height), Rect(3, 15, 15, 16));
    EXPECT_EQ(Rect(bar->upArrow->x, bar->upArrow->y, bar->upArrow->width, bar->upArrow->height), Rect(3, 2, 15, 10));
    // The lower arrow starts 12 above the bottom and ThumbBottom is 31 above it: 100 - 12 = 88 and
    // 100 - 31 = 69.
    EXPECT_EQ(bar->downArrow->y, 88);
    EXPECT_EQ(bar->ThumbTop(), 15);
    EXPECT_EQ(bar->ThumbBottom(), 69);

    bar->SetHeight(200);
    EXPECT_EQ(bar->ThumbBottom(), 169);
    EXPECT_EQ(bar->downArrow->y, 188);
    // A 29-pixel height is refused and leaves the whole layout as it was.
    bar->SetHeight(29); // ignored
    EXPECT_EQ(bar->height, 200);
    EXPECT_EQ(bar->ThumbBottom(), 169);

    // Moving the bar shifts the thumb and both bounds by the same offset: 15 + 40 = 55 and 169 +
    // 40 = 209.
    bar->MoveTo(50, 40);
    EXPECT_EQ(bar->thumb->x, 53);
    EXPECT_EQ(bar->thumb->y, 55);
    EXPECT_EQ(bar->ThumbTop(), 55);
    EXPECT_EQ(bar->ThumbBottom(), 209);
    EXPECT_EQ(bar->downArrow->y, 228);
}

TEST_F(ScrollBars, SetPositionAndValueToIndex)
{
    struct Case {
        uint32_t n;
        int32_t i;
        double value;
        uint32_t index; // ValueToIndex(4)
    };
    // Indices out of range clamp: index 9 of 5 gives value 1 and index 4, and index -3 gives 0. An
    // n of 0 or 1 gives value 0.
    const Case cases[] = {
        {5, 4, 1.0, 4}, {5, 1, 0.375, 1}, {1, 0, 0.0, 0}, {5, 0, 0.0, 0},
        {5, 9, 1.0, 4}, {5, -3, 0.0, 0}, {0, 7, 0.0, 0},
    };
    ScrollBar* bar = Bar(0, 0, 100);
    for (const Case& c : cases) {
        bar->SetPosition(c.n, c.i);
        // Exact comparison works because every expected value here is exactly representable as a
        // double.
        EXPECT_EQ(bar->GetValue(), c.value) << c.n << " " << c.i;
        EXPECT_EQ(bar->ValueToIndex(4), c.index) << c.n << " " << c.i;
    }
}

TEST_F(ScrollBars, PositionRoundTripsForEveryRowCountUpTo300)
{
    // A list with m + 1 possible first rows stores row r with SetPosition(m + 1, r) and reads it
    // back with ValueToIndex(m), whatever the bar's height.
    for (int32_t h : {100, 40}) {
        ScrollBar* bar = Bar(0, 0, h);
        for (uint32_t m = 0; m < 300; m++) {
            for (uint32_t r = 0; r <= m; r++) {
                bar->SetPosition(m + 1, int32_t(r));
                ASSERT_EQ(bar->ValueToIndex(m), r) << "h " << h << " m " << m;
            }
        }
    }
}

TEST_F(ScrollBars, SetValueClampsPlacesTheThumbAndFiresOnce)
{
    struct Case {
        double v;
        double value;
        int32_t thumbY;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values clamp to 0..1, NaN becomes 0 and infinity becomes 1. Value 0.5 puts the thumb at 15 +
    // 27 = 42, and 0.99 puts it at 15 + 53, since 0.99 x 54 = 53.46.
    const Case cases[] = {
        {0.5, 0.5, 15 + 27}, {1.0, 1.0, 69}, {0.0, 0.0, 15}, {0.99, 0.99, 15 + 53},
        {-1.0, 0.0, 15},     {2.0, 1.0, 69}, {nan, 0.0, 15}, {std::numeric_limits<double>::infinity(), 1.0, 69},
    };
    ScrollBar* bar = Bar(0, 0, 100);
    int fired = 0;
    Count(bar->valueChanged, fired);
    for (const Case& c : cases) {
        fired = 0;
        bar->SetValue(c.v);
        EXPECT_EQ(bar->GetValue(), c.value) << c.v;
        EXPECT_EQ(bar->thumb->y, c.thumbY) << c.v;
        EXPECT_EQ(fired, 1) << c.v; // the thumb's own move does not report again
        // followThumb is 1 after every SetValue.
        EXPECT_EQ(bar->followThumb, 1);
    }
    // At value 1, ValueToIndex returns its argument, even the largest uint32_t.
    EXPECT_EQ(bar->ValueToIndex(std::numeric_limits<uint32_t>::max()), std::numeric_limits<uint32_t>::max());
}

TEST_F(ScrollBars, HeldArrowMovesTheThumbByItsSteps)
{
    struct Case {
        const char* name;
        int32_t startY; // thumb y before the press
        int32_t pressY;
        int32_t afterPress;
        int32_t afterTenUpdates;
        int changedOnPress;
        int scrolledPerStep;
    };
    // The press moves the thumb 2 pixels and each Update moves it 1 more, clamped to 15..69.
    // "down" goes 15, 17, then 27 after ten updates; "down near the bound" goes 65, 67, then stops
    // at 69. At a bound the press reports valueChanged once instead of twice, but the scroll event
    // still fires once per step.
    const Case cases[] = {
        {"down", 15, 90, 17, 27, 2, 1},
        {"up", 60, 5, 58, 48, 2, 1},
        {"down near the bound", 65, 90, 67, 69, 2, 1},
        {"down at the bound", 69, 90, 69, 69, 1, 1},
        {"up at the bound", 15, 5, 15, 15, 1, 1},
    };
    for (const Case& c : cases) {
        ScrollBar* bar = Bar(0, 0, 100);
        // Chooses the value that lands the thumb exactly on startY: (startY - 15) / 54.
        bar->SetValue(double(c.startY - 15) / 54.0);
        ASSERT_EQ(bar->thumb->y, c.startY);
        int changed = 0, scrolled = 0;
        Count(bar->valueChanged, changed);
        // Presses at y 5 hit the upper arrow (2..12) and presses at y 90 hit the lower one
        // (88..98).
        Count(c.pressY > 50 ? bar->scrolledDown : bar->scrolledUp, scrolled);
        manager.StylusDown(8, c.pressY);
        EXPECT_EQ(bar->thumb->y, c.afterPress) << c.name;
        EXPECT_EQ(changed, c.changedOnPress) << c.name;
        EXPECT_EQ(scrolled, c.scrolledPerStep) << c.name;
        for (int i = 0; i < 10; i++)
            manager.Update();
        EXPECT_EQ(bar->thumb->y, c.afterTenUpdates) << c.name;
        EXPECT_EQ(scrolled, 11 * c.scrolledPerStep) << c.name; // the events go on at the bound
        EXPECT_EQ(bar->GetValue(), double(c.afterTenUpdates - 15) / 54.0) << c.name;
        manager.StylusUp(8, c.pressY);
        // Release ends the repeat, so the next Update leaves the thumb where it was.
        EXPECT_EQ(bar->heldArrow, ScrollBar::HELD_NONE);
        manager.Update();
        EXPECT_EQ(bar->thumb->y, c.afterTenUpdates) << c.name;
        // Each case removes its bar, so the next case's presses land on a fresh bar.
        root->RemoveChild(bar, true);
    }
}

TEST_F(ScrollBars, LeavingTheArrowOrDisablingTheBarStopsTheRepeat)
{
    ScrollBar* bar = Bar(0, 0, 100);
    manager.StylusDown(8, 90);
    manager.Update();
    // One press and one update: 15 + 2 + 1 = 18.
    EXPECT_EQ(bar->thumb->y, 18);
    manager.StylusMove(100, 90); // off the arrow
    EXPECT_EQ(bar->heldArrow, ScrollBar::HELD_NONE);
    manager.Update();
    EXPECT_EQ(bar->thumb->y, 18);

    // A new press moves the thumb to 20; once the bar is disabled, Update adds nothing more.
    manager.StylusDown(8, 90);
    bar->enabled = 0;
    manager.Update();
    EXPECT_EQ(bar->thumb->y, 20);
}

TEST_F(ScrollBars, DraggingTheThumbFollowsTheStylusWithinItsBounds)
{
    ScrollBar* bar = Bar(0, 0, 100);
    // y 20 lies inside the thumb (15..31), so the press captures the thumb rather than hitting the
    // bar.
    manager.StylusDown(8, 20);
    EXPECT_EQ(manager.Captured(), bar->thumb);
    manager.StylusMove(100, 30); // captured: off the bar still drags
    // The thumb moves by the stylus's delta: going from 20 to 30 moves it from 15 to 25, value 10
    // / 54.
    EXPECT_EQ(bar->thumb->y, 25);
    EXPECT_EQ(bar->GetValue(), 10.0 / 54.0);
    manager.StylusMove(100, 200);
    // The thumb is clamped to ThumbBottom, which gives value 1.
    EXPECT_EQ(bar->thumb->y, 69);
    EXPECT_EQ(bar->GetValue(), 1.0);
    manager.StylusMove(100, 190); // back at once by the stylus's movement
    EXPECT_EQ(bar->thumb->y, 59);
    manager.StylusUp(100, 190);
    EXPECT_EQ(manager.Captured(), nullptr);
    // Release clears both the capture and the thumb's dragging flag.
    EXPECT_EQ(bar->thumb->dragging, 0);

    // A thumb disabled while held still lets go of the stylus on the release.
    manager.StylusDown(8, 62);
    EXPECT_EQ(manager.Captured(), bar->thumb);
    bar->thumb->enabled = 0;
    manager.StylusUp(8, 62);
    EXPECT_EQ(manager.Captured(), nullptr);
}

TEST_F(ScrollBars, BarTooShortForTheThumbGivesValueZero)
{
    ScrollBar* bar = Bar(0, 0, 40); // lower bound 9 lies above the upper bound 15
    manager.StylusDown(8, 30);      // lower arrow
    manager.Update();
    // With no room to move the thumb, the held lower arrow leaves the value at 0.
    EXPECT_EQ(bar->GetValue(), 0.0);
    manager.StylusUp(8, 30);
    bar->SetValue(0.5);
    EXPECT_EQ(bar->thumb->y, bar->ThumbTop());
    EXPECT_EQ(bar->ValueToIndex(2), 1u);
}

TEST_F(ScrollBars, ChildKeysAndNotesReachTheBarAndPositionSettersReportAChange)
{
    ScrollBar* bar = Bar(0, 0, 100);
    RecordAll(bar, "bar", log);
    int changed = 0;
    Count(bar->valueChanged, changed);
    // Keys and notifications sent to the thumb or an arrow are passed up to the bar, with the
    // child still as sender.
    KeyEvent key(bar->thumb, 'K');
    bar->thumb->OnKey(&key);
    KeyEvent arrowKey(bar->downArrow, 'L');
    bar->downArrow->OnKey(&arrowKey);
    WidgetEvent note(bar->upArrow);
    bar->upArrow->OnNotify(&note);
    ASSERT_EQ(log.Joined(), "bar:key bar:key bar:notify");
    EXPECT_EQ(log.entries[0].sender, bar->thumb);
    EXPECT_EQ(log.entries[0].key, 'K');
    EXPECT_EQ(log.entries[1].sender, bar->downArrow);
    EXPECT_EQ(log.entries[2].sender, bar->upArrow);
    // Moving the bar sideways fires valueChanged once.
    bar->SetX(5);
    EXPECT_EQ(changed, 1);
}

TEST_F(ScrollBars, RenderersDrawTrackGrooveThumbAndArrows)
{
    painter.Register(u"_menu\\ScrollBar.pzi");
    painter.Register(u"_menu\\Scroller.pzi");
    painter.Register(u"_menu\\ScrollArrows.pzi");
    Bar(0, 0, 100);
    // Track image 1 has 5-pixel caps at the top and at 100 - 5 = 95, with its middle row stretched
    // over 90. Groove image 2 has caps at 13 and 86 and a middle stretched from 14 over 72, then
    // the 15 x 16 thumb at its top. Arrows image 3 is cut at source y 10 and 40.
    const Calls expected = {
        "image 1 m0 @0,0 src{0,0,21,5}",
        "image 1 m0 @0,95 src{0,8,21,5}",
        "image 1 m2 @0,5 src{0,6,21,1} size21x90",
        "image 2 m0 @3,13 src{0,0,15,1}",
        "image 2 m0 @3,86 src{0,0,15,1}",
        "image 2 m2 @3,14 src{0,2,15,1} size15x72",
        "image 2 m0 @3,15 src{0,4,15,16}",
        "image 3 m0 @3,2 src{0,10,15,10}",
        "image 3 m0 @3,88 src{0,40,15,10}",
    };
    EXPECT_EQ(Frame(), expected);
}

TEST_F(ScrollBars, MissingImagesDrawNothingOfTheirPieces)
{
    painter.Register(u"_menu\\Scroller.pzi");
    Bar(0, 0, 100);
    // Only the scroller strip is registered, as index 1, so the track and arrows draw nothing and
    // the groove and thumb use index 1.
    const Calls expected = {
        "image 1 m0 @3,13 src{0,0,15,1}",
        "image 1 m0 @3,86 src{0,0,15,1}",
        "image 1 m2 @3,14 src{0,2,15,1} size15x72",
        "image 1 m0 @3,15 src{0,4,15,16}",
    };
    EXPECT_EQ(Frame(), expected);
}

TEST_F(ScrollBars, SpinButtonsLayoutFramesAndClicks)
{
    painter.Register(u"_menu\\ScrollBar.pzi");
    painter.Register(u"_menu\\ScrollArrows.pzi");
    auto* pair = new SpinButtons(root);
    // By default a pair is 21 x 24, with the upper arrow at y 2 and the lower one at 12.
    EXPECT_EQ(pair->width, 21);
    EXPECT_EQ(pair->height, 24);
    EXPECT_EQ(pair->upArrow->y, 2);
    EXPECT_EQ(pair->downArrow->y, 12);
    pair->SetHeight(25);
    EXPECT_EQ(pair->downArrow->x, 3);
    // SetHeight puts the lower arrow 12 above the bottom: 25 - 12 = 13.
    EXPECT_EQ(pair->downArrow->y, 13);
    // A new pair shows both disabled frames though both arrows work.
    const Calls fresh = {
        "image 1 m0 @0,0 src{0,0,21,5}",        "image 1 m0 @0,20 src{0,8,21,5}",
        "image 1 m2 @0,5 src{0,6,21,1} size21x15", "image 2 m0 @3,2 src{0,0,15,10}",
        "image 2 m0 @3,13 src{0,30,15,10}",
    };
    EXPECT_EQ(Frame(), fresh);
    int up = 0, down = 0;
    OnEvent(pair->up, [&](WidgetEvent* e) {
        up++;
        // The up event names the pair as sender, not the arrow.
        EXPECT_EQ(e->sender, pair);
    });
    Count(pair->down, down);
    // (8, 5) hits the upper arrow (2..12) and (8, 16) hits the lower one (13..23).
    Tap(8, 5);
    Tap(8, 16);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(down, 1);
    for (int i = 0; i < 2; i++)
        manager.Update(); // the pressed looks pass

    struct Case {
        bool top;
        bool flag;
        const char* frame;
    };
    // Enabled arrows draw from source y 10 (up) and 40 (down), disabled ones from 0 and 30, the
    // frames a fresh pair shows.
    const Case cases[] = {
        {true, false, "image 2 m0 @3,2 src{0,10,15,10}"},
        {true, true, "image 2 m0 @3,2 src{0,0,15,10}"},
        {false, false, "image 2 m0 @3,13 src{0,40,15,10}"},
        {false, true, "image 2 m0 @3,13 src{0,30,15,10}"},
    };
    for (const Case& c : cases) {
        ImageButton* arrow = c.top ? pair->upArrow : pair->downArrow;
        if (c.top)
            pair->SetTopDisabled(c.flag);
        else
            pair->SetBottomDisabled(c.flag);
        EXPECT_EQ(arrow->enabled, !c.flag);
        EXPECT_EQ(Rendered(arrow), Calls{c.frame});
    }
    // Both disabled now: clicks fire nothing.
    pair->SetTopDisabled(true);
    Tap(8, 5);
    Tap(8, 16);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(down, 1);
}

TEST_F(ScrollBars, ResizingKeepsTheValueAndPlacesTheThumbForIt)
{
    ScrollBar* bar = Bar(0, 0, 100);
    bar->SetValue(1);
    int changed = 0;
    Count(bar->valueChanged, changed);
    bar->SetHeight(60);
    EXPECT_EQ(bar->GetValue(), 1.0);
    // At height 60, ThumbBottom is 60 - 31 = 29, so value 1 puts the thumb there.
    EXPECT_EQ(bar->thumb->y, 29);
    bar->SetValue(0.5);
    bar->SetHeight(200);
    EXPECT_EQ(bar->GetValue(), 0.5);
    // At height 200 the range is 169 - 15 = 154, and half of it is 77.
    EXPECT_EQ(bar->thumb->y, 15 + 77);
    EXPECT_EQ(changed, 1); // only SetValue reports
}
