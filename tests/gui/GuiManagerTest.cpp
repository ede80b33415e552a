/*
 * Tests how GuiManager routes hover, stylus, wheel, key, update and draw input through a widget
 * tree. The Routing fixture builds a 240 by 320 root with children A and B on one row and C below
 * A. C takes the capture on its own press. Every event of each widget is bound to one shared log,
 * so a test compares the joined "name:event" texts and the recorded sender, position, other widget
 * and key. OpenModal adds a modal box with an OK child, which the modal tests use to see what the
 * filter drops and what passes. The plain tests at the end build their own manager to check the
 * instance, update senders, redraw and hidden children.
 */
#include "GuiTestSupport.h"

#include "gui/GuiManager.h"
#include "gui/Widget.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the stylus on its own press and gives it back on its own release.
class CaptureWidget : public Widget {
public:
    using Widget::Widget;
    void OnStylusDown(StylusEvent* e) override
    {
        // Capturing on the press sends every later move and release to C until its own release
        // hands the capture back.
        GuiManager::GetInstance()->SetCapture(this);
        Widget::OnStylusDown(e);
    }
    void OnStylusUp(StylusEvent* e) override
    {
        GuiManager::GetInstance()->ReleaseCapture(this);
        Widget::OnStylusUp(e);
    }
};

class Routing : public ::testing::Test {
protected:
    Routing()
    {
        // The root is the whole hit area; MoveOverNothingStillSendsTheLeave shrinks it so that a
        // point hits no widget.
        root = MakeWidget(nullptr, 0, 0, 240, 320);
        a = MakeWidget(root, 10, 10, 50, 20);
        b = MakeWidget(root, 100, 10, 50, 20);
        c = MakeWidget<CaptureWidget>(root, 10, 50, 20, 20);
        manager.SetRoot(root);
        // All widgets share one log, so the joined text shows the order of events across widgets.
        RecordAll(root, "root", log);
        RecordAll(a, "A", log);
        RecordAll(b, "B", log);
        RecordAll(c, "C", log);
    }

    // A modal box at (50, 100) with an OK child.
    void OpenModal()
    {
        box = MakeWidget(root, 50, 100, 140, 100);
        // OK covers (60, 150) to (110, 170) inside the box, so a tap at (70, 160) reaches it
        // through the modal filter.
        ok = MakeWidget(box, 60, 150, 50, 20);
        RecordAll(box, "M", log);
        RecordAll(ok, "OK", log);
        manager.SetModal(box);
    }

    // InstanceLivesWithTheManager shows that constructing the manager makes it GetInstance's
    // result until it is destroyed.
    GuiManager manager{nullptr};
    EventLog log;
    Widget* root;
    Widget* a;
    Widget* b;
    Widget* c;
    // Null until OpenModal runs.
    Widget* box = nullptr;
    Widget* ok = nullptr;
};

// Logs the wheel notches it gets and takes them when told to.
class WheelWidget : public Widget {
public:
    using Widget::Widget;
    bool OnWheel(int32_t notches) override
    {
        turned.push_back(notches);
        // Returning false passes the notches on to the parent, as inner does in the wheel test.
        return takes;
    }
    std::vector<int32_t> turned;
    bool takes = true;
};

} // namespace

TEST_F(Routing, AHoverEntersAndLeavesButMovesNothing)
{
    manager.PointerHover(20, 15);
    manager.PointerHover(25, 15);
    manager.PointerHover(110, 15);
    // Hover sends only enter and leave: no move, no press, no focus.
    EXPECT_EQ(log.Joined(), "A:enter A:leave B:enter");
    EXPECT_EQ(manager.Hovered(), b);
    // A captured widget takes stylus moves only: a hover reaches nobody.
    manager.StylusDown(15, 55);
    log.Clear();
    manager.PointerHover(20, 15);
    EXPECT_EQ(log.Joined(), "");
    // The hover left the capture with C.
    EXPECT_EQ(manager.Captured(), c);
}

TEST_F(Routing, TheSecondClickOfADoubleClickPassesOverAWidgetMarkedOnce)
{
    // A marked widget drops both the press and the release of a second click, and focus and hover
    // stay as they were.
    a->oncePerDoubleClick = 1;
    struct Case {
        int32_t x, y;
        bool secondClick;
        const char* logged;
    };
    // The cases share one manager, so each starts with the hover and focus left by the one before.
    // The third case's A:leave and A:blur come from the first case.
    const Case cases[] = {
        {20, 15, false, "A:focus A:down A:up"},                // a first click acts
        {20, 15, true, ""},                                    // the second, press and release, does not
        {110, 15, true, "A:leave A:blur B:focus B:down B:up"}, // on an unmarked widget it acts
        {20, 15, false, "B:leave B:blur A:focus A:down A:up"}, // and the next first click acts again
    };
    for (const Case& c : cases) {
        log.Clear();
        manager.StylusDown(c.x, c.y, c.secondClick);
        manager.StylusUp(c.x, c.y);
        EXPECT_EQ(log.Joined(), c.logged) << c.x << " " << c.secondClick;
    }
}

TEST_F(Routing, TheWheelGoesToTheWidgetUnderThePointerOrAnAncestorThatTakesIt)
{
    // inner lies inside outer, so a turn over inner is found there first and can pass up to outer.
    auto* outer = MakeWidget<WheelWidget>(root, 10, 100, 100, 100);
    auto* inner = MakeWidget<WheelWidget>(outer, 20, 110, 20, 20);
    inner->takes = false;
    manager.Wheel(25, 115, -1);   // inner passes it on
    manager.Wheel(80, 180, 2);
    manager.Wheel(200, 300, 1);   // over neither
    manager.Wheel(80, 180, 0);    // no turn
    EXPECT_EQ(inner->turned, std::vector<int32_t>{-1});
    // outer got -1 passed up from inner and 2 directly; the turn at (200, 300) and the zero turn
    // reached neither.
    EXPECT_EQ(outer->turned, (std::vector<int32_t>{-1, 2}));
    // Disabled, it takes nothing; outside an open popup nothing turns.
    outer->enabled = 0;
    manager.Wheel(80, 180, 1);
    outer->enabled = 1;
    OpenModal();
    manager.Wheel(80, 180, 1);
    EXPECT_EQ(outer->turned.size(), 2u);
    // None of the wheel calls logs any event, the modal box included.
    EXPECT_EQ(log.Joined(), "");
}

TEST_F(Routing, PressDragOntoAnotherWidgetAndRelease)
{
    manager.StylusDown(20, 15);
    manager.StylusMove(30, 15);
    manager.StylusMove(110, 15);
    manager.StylusUp(111, 16);
    // Crossing into B sends A:leave and B:enter before the move itself. The release goes to B
    // under the stylus, not to A, which took the press, and focus stays with A.
    EXPECT_EQ(log.Joined(), "A:focus A:down A:move A:leave B:enter B:move B:up");
    // entries[1] is A:down, carrying the press position.
    EXPECT_EQ(log.entries[1].sender, a);
    EXPECT_EQ(log.entries[1].x, 20);
    EXPECT_EQ(log.entries[1].y, 15);
    EXPECT_EQ(log.entries[3].x, 110); // a leave by a move carries the position
    EXPECT_EQ(log.entries[6].sender, b);
    // The release carries its own position.
    EXPECT_EQ(log.entries[6].x, 111);
    EXPECT_EQ(manager.Hovered(), b);
    EXPECT_EQ(manager.Focused(), a);
}

TEST_F(Routing, PressBringsTheWidgetToTheFrontAndSwitchesHover)
{
    manager.StylusMove(20, 15); // hover A
    manager.StylusDown(110, 15);
    // The press sends A:leave but no B:enter, then focus and down to B.
    EXPECT_EQ(log.Joined(), "A:enter A:move A:leave B:focus B:down");
    // The press's leave carries no position and no enter is sent.
    EXPECT_EQ(log.entries[2].x, 0);
    EXPECT_EQ(log.entries[2].y, 0);
    // ChildAt counts from 1, so index ChildCount is the last place, where the press moved B.
    EXPECT_EQ(root->ChildAt(root->ChildCount()), b);
}

TEST_F(Routing, CaptureTakesEveryMoveAndReleaseUntilReleased)
{
    manager.StylusDown(15, 55);
    // While captured, moves over nothing or over B go to C alone, with no leave or enter.
    manager.StylusMove(200, 300);
    manager.StylusMove(110, 15);
    // The release far from C still goes to C, whose handler then gives up the capture.
    manager.StylusUp(200, 300);
    EXPECT_EQ(log.Joined(), "C:focus C:down C:move C:move C:up");
    EXPECT_EQ(log.entries[3].x, 110);
    EXPECT_EQ(manager.Captured(), nullptr);
    log.Clear();
    manager.StylusMove(200, 300);
    // With the capture gone, the hover still on C leaves it and enters root, which covers (200,
    // 300).
    EXPECT_EQ(log.Joined(), "C:leave root:enter root:move");
}

TEST_F(Routing, PressElsewhereEndsTheCapture)
{
    manager.StylusDown(15, 55);
    log.Clear();
    manager.StylusDown(20, 15);
    // The captured widget's leave names the hovered widget; then the hover moves on.
    EXPECT_EQ(log.Joined(), "C:leave C:leave C:blur A:focus A:down");
    EXPECT_EQ(log.entries[0].sender, c);
    // The press on A ended the capture before routing on.
    EXPECT_EQ(manager.Captured(), nullptr);
}

TEST_F(Routing, ModalStateEndsTheCaptureWithAReleaseWithoutPosition)
{
    manager.StylusDown(15, 55);
    log.Clear();
    manager.SetModal(a);
    // Going modal while C holds the capture sends only C:up at (0, 0): no leave or blur.
    EXPECT_EQ(log.Joined(), "C:up");
    EXPECT_EQ(log.entries[0].x, 0);
    EXPECT_EQ(log.entries[0].y, 0);
    EXPECT_EQ(manager.Captured(), nullptr);
    EXPECT_EQ(manager.Modal(), a);
}

TEST_F(Routing, ModalFilterDropsPressesOutsideButKeepsHoverAndTakesKeys)
{
    manager.StylusDown(20, 15); // focus A
    OpenModal();
    log.Clear();
    manager.StylusDown(110, 15);
    manager.StylusUp(110, 15);
    // B lies outside the modal box, so both its press and its release are dropped and A keeps
    // focus.
    EXPECT_EQ(log.Joined(), "");
    manager.StylusMove(110, 15);
    manager.StylusMove(20, 15);
    // Moves pass the filter, so hover still leaves and enters widgets outside the box.
    EXPECT_EQ(log.Joined(), "A:leave B:enter B:move B:leave A:enter A:move");
    log.Clear();
    manager.KeyDown(KEY_ENTER);
    // The key goes to the modal box, not to the focused A.
    EXPECT_EQ(log.Joined(), "M:key");
    EXPECT_EQ(log.entries[0].sender, box);
    EXPECT_EQ(log.entries[0].key, KEY_ENTER);
    log.Clear();
    manager.StylusDown(70, 160);
    manager.StylusUp(70, 160);
    // OK inside the box takes the tap; A, still hovered and focused, gets leave and blur.
    EXPECT_EQ(log.Joined(), "A:leave A:blur OK:focus OK:down OK:up");
    log.Clear();
    manager.KeyDown(KEY_ESCAPE); // the focused OK sees no keys while the box is modal
    EXPECT_EQ(log.Joined(), "M:key");
}

TEST_F(Routing, ModalFilterAlsoStopsACapturedWidget)
{
    manager.StylusDown(15, 55); // C captures
    OpenModal(); // ends the capture
    // Capture set after the modal opened holds, so it is the filter, not a lost capture, that
    // drops the next press and release.
    manager.SetCapture(c);
    log.Clear();
    manager.StylusUp(15, 55);
    manager.StylusDown(15, 55);
    EXPECT_EQ(log.Joined(), "");
    manager.StylusMove(16, 56); // moves are not filtered
    EXPECT_EQ(log.Joined(), "C:move");
}

TEST_F(Routing, RetapOfTheFocusedWidgetFiresBlurAndFocusAgain)
{
    manager.StylusDown(20, 15);
    manager.StylusUp(20, 15);
    log.Clear();
    manager.StylusDown(20, 15);
    // Pressing the focused widget again still sends blur, then focus, each naming A as the other
    // widget.
    EXPECT_EQ(log.Joined(), "A:blur A:focus A:down");
    EXPECT_EQ(log.entries[0].other, a);
    EXPECT_EQ(log.entries[1].other, a);
}

TEST_F(Routing, FocusEventsNameTheOtherWidgetAndNoFocusIsRefused)
{
    manager.SetFocus(a);
    manager.SetFocus(b);
    EXPECT_EQ(log.Joined(), "A:focus A:blur B:focus");
    // The first focus names no previous widget; a blur names the widget gaining focus, and a focus
    // names the one losing it.
    EXPECT_EQ(log.entries[0].other, nullptr);
    EXPECT_EQ(log.entries[1].other, b);
    EXPECT_EQ(log.entries[2].other, a);
    EXPECT_TRUE(b->HasFocus());
    log.Clear();
    // noFocus lets A take the press but not the focus, so B stays focused.
    a->noFocus = 1;
    manager.StylusDown(20, 15);
    EXPECT_EQ(log.Joined(), "A:down");
    EXPECT_EQ(manager.Focused(), b);
    manager.SetFocus(nullptr);
    EXPECT_EQ(manager.Focused(), nullptr);
}

TEST_F(Routing, KeysGoToTheFocusedWidget)
{
    // With nothing focused, the key reaches no widget.
    manager.KeyDown('A');
    EXPECT_EQ(log.Joined(), "");
    manager.SetFocus(b);
    log.Clear();
    manager.KeyDown('A');
    EXPECT_EQ(log.Joined(), "B:key");
    // The key code arrives unchanged: 'A' is 65.
    EXPECT_EQ(log.entries[0].key, 65);
}

TEST_F(Routing, MoveOverNothingStillSendsTheLeave)
{
    // At 100 by 100, the root leaves (200, 200) over no widget.
    root->width = 100;
    root->height = 100;
    manager.StylusMove(20, 15);
    log.Clear();
    manager.StylusMove(200, 200);
    EXPECT_EQ(log.Joined(), "A:leave");
    EXPECT_EQ(manager.Hovered(), nullptr);
    manager.StylusDown(200, 200);
    manager.StylusUp(200, 200);
    // Press and release over nothing add no entry; the log still holds only the earlier leave.
    EXPECT_EQ(log.Joined(), "A:leave");
}

TEST(GuiManager, InputWithoutARootIsIgnored)
{
    // With no root set, every input, Update and Draw returns without effect.
    GuiManager manager(nullptr);
    manager.StylusDown(1, 1);
    manager.StylusMove(1, 1);
    manager.StylusUp(1, 1);
    manager.KeyDown(KEY_ENTER);
    manager.Update();
    manager.Draw();
    EXPECT_EQ(manager.Popup(), nullptr);
    EXPECT_EQ(manager.Modal(), nullptr);
    EXPECT_EQ(GuiManager::GetInstance(), &manager);
}

TEST(GuiManager, InstanceLivesWithTheManager)
{
    // No manager exists between tests, so the instance starts null.
    EXPECT_EQ(GuiManager::GetInstance(), nullptr);
    {
        GuiManager manager(nullptr);
        EXPECT_EQ(GuiManager::GetInstance(), &manager);
    }
    EXPECT_EQ(GuiManager::GetInstance(), nullptr);
}

TEST(GuiManager, UpdateReachesTheTreeWithTheFocusedWidgetAsSender)
{
    struct Probe : Widget {
        using Widget::Widget;
        void OnUpdate(WidgetEvent* e) override
        {
            senders.push_back(e->sender);
            Widget::OnUpdate(e);
        }
        std::vector<Widget*> senders;
    };
    GuiManager manager(nullptr);
    Widget* root = new Widget(nullptr);
    Probe* probe = new Probe(root);
    manager.SetRoot(root);
    manager.Update();
    manager.SetFocus(probe);
    manager.Update();
    ASSERT_EQ(probe->senders.size(), 2u);
    // The first update had no focused widget, so its sender was null; after SetFocus the sender is
    // the probe itself.
    EXPECT_EQ(probe->senders[0], nullptr);
    EXPECT_EQ(probe->senders[1], probe);
}

TEST(GuiManager, DrawsOnlyAfterARedrawRequestAndThenEveryFrame)
{
    struct Probe : Widget {
        using Widget::Widget;
        void Draw() override
        {
            draws++;
            Widget::Draw();
        }
        int draws = 0;
    };
    GuiManager manager(nullptr);
    Probe* root = new Probe(nullptr);
    manager.SetRoot(root);
    manager.Draw();
    // Before any RequestRedraw, Draw does not reach the root.
    EXPECT_EQ(root->draws, 0);
    RequestRedraw();
    manager.Draw();
    manager.Draw();
    EXPECT_EQ(root->draws, 2);
    // Once requested, the redraw stays needed, so every later Draw draws again.
    EXPECT_TRUE(manager.NeedsRedraw());
}

TEST(GuiManager, HiddenChildrenAreNotDrawn)
{
    struct Probe : Widget {
        using Widget::Widget;
        void Draw() override { draws++; }
        int draws = 0;
    };
    Widget root(nullptr);
    Probe* shown = new Probe(&root);
    Probe* hidden = new Probe(&root);
    hidden->visible = 0;
    // Drawing the root directly, with no manager, skips children whose visible is 0.
    root.Draw();
    EXPECT_EQ(shown->draws, 1);
    EXPECT_EQ(hidden->draws, 0);
}
