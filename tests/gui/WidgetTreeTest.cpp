/*
 * Exercises the widget tree and its events. It covers child order (onTop children kept after
 * ordinary ones), one-based child access, reparenting and removal, and hit testing. It also covers
 * moves clamped by bounds and carried to children, change events, enabled state across ancestors,
 * and the EventSlot holder of one callback. The Order and Named helpers store a one-letter name in
 * each widget's x, so a parent's children read back as a string such as "ABC".
 */
#include "GuiTestSupport.h"

#include "gui/GuiManager.h"
#include "gui/Widget.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The children of w by the names given to them through their x field.
std::string Order(const Widget& w)
{
    std::string s;
    // ChildAt is one-based, so the loop runs from 1 to ChildCount, and x 0 reads as 'A'.
    for (uint32_t i = 1; i <= w.ChildCount(); i++)
        s += char('A' + w.ChildAt(i)->x);
    return s;
}

Widget* Named(Widget* parent, char name, bool onTop = false)
{
    // The widget is made without a parent and joined afterwards, so onTop is already set when
    // SetParent picks its place among the siblings.
    Widget* w = new Widget(nullptr);
    w->x = name - 'A';
    w->onTop = onTop;
    w->SetParent(parent);
    return w;
}

} // namespace

TEST(WidgetTree, OnTopChildrenStayLastWhenAdding)
{
    struct Case {
        const char* start; // lower case: onTop
        char add;
        bool onTop;
        const char* expected;
    };
    // An ordinary child goes just before the first onTop child, so "Abc" + X gives "AXBC". An
    // onTop child goes last of all.
    const Case cases[] = {
        {"", 'X', false, "X"},
        {"A", 'X', false, "AX"},
        {"Abc", 'X', false, "AXBC"},
        {"Abc", 'X', true, "ABCX"},
        {"bc", 'X', false, "XBC"},
        {"AB", 'X', true, "ABX"},
    };
    for (const Case& c : cases) {
        Widget parent(nullptr);
        for (const char* p = c.start; *p; p++)
            Named(&parent, char(std::toupper(*p)), std::islower(*p) != 0);
        Named(&parent, c.add, c.onTop);
        EXPECT_EQ(Order(parent), c.expected) << c.start << " + " << c.add;
    }
}

TEST(WidgetTree, ConstructorJoinsTheParentAndChildAtIsOneBased)
{
    Widget parent(nullptr);
    Widget* a = new Widget(&parent);
    Widget* b = new Widget(&parent);
    EXPECT_EQ(parent.ChildCount(), 2u);
    EXPECT_EQ(parent.ChildAt(0), nullptr);
    EXPECT_EQ(parent.ChildAt(1), a);
    EXPECT_EQ(parent.ChildAt(2), b);
    EXPECT_EQ(parent.ChildAt(3), nullptr);
    EXPECT_EQ(a->Parent(), &parent);
}

TEST(WidgetTree, BringToFrontStopsBeforeOnTopSiblingsAndLiftsAncestors)
{
    Widget root(nullptr);
    Widget* page1 = Named(&root, 'P');
    Widget* page2 = Named(&root, 'Q');
    Named(&root, 'T', true);
    Named(page1, 'A');
    Widget* b = Named(page1, 'B');
    Named(page1, 'C', true);
    Widget* a = page1->ChildAt(1);
    a->SetParent(page1); // leaves and joins again: last ordinary child
    EXPECT_EQ(Order(*page1), "BAC");
    // B moves to the last ordinary place, still before the onTop C. page1 is raised in root as
    // well, passing Q but not the onTop T.
    b->BringToFront();
    EXPECT_EQ(Order(*page1), "ABC");
    EXPECT_EQ(Order(root), "QPT");
    page2->BringToFront();
    EXPECT_EQ(Order(root), "PQT");
    // An onTop widget goes last of all.
    Widget* top = root.ChildAt(3);
    // Making page1 onTop moves it after T. Bringing T to the front then puts T after P, since both
    // are onTop.
    page1->SetOnTop(true);
    EXPECT_EQ(Order(root), "QTP");
    top->BringToFront();
    EXPECT_EQ(Order(root), "QPT");
}

TEST(WidgetTree, RemoveChildAtShiftsAndIgnoresBadIndices)
{
    Widget parent(nullptr);
    Named(&parent, 'A');
    Widget* b = Named(&parent, 'B');
    Named(&parent, 'C');
    // With three children, 0 and 4 fall outside the one-based range and are expected to do
    // nothing.
    parent.RemoveChildAt(0, true);
    parent.RemoveChildAt(4, true);
    EXPECT_EQ(Order(parent), "ABC");
    // This removal uses false. The later delete b relies on b still being alive, so the test owns
    // it from here on.
    parent.RemoveChildAt(2, false);
    EXPECT_EQ(Order(parent), "AC");
    parent.RemoveChild(b, true); // no longer a child: nothing
    EXPECT_EQ(Order(parent), "AC");
    delete b;
    parent.RemoveChildAt(1, true);
    parent.RemoveChildAt(1, true);
    EXPECT_EQ(parent.ChildCount(), 0u);
}

TEST(WidgetTree, SetParentMovesBetweenParents)
{
    Widget one(nullptr);
    Widget two(nullptr);
    Widget* w = new Widget(&one);
    w->SetParent(&two);
    EXPECT_EQ(one.ChildCount(), 0u);
    EXPECT_EQ(two.ChildAt(1), w);
    EXPECT_EQ(w->Parent(), &two);
    EXPECT_TRUE(w->IsDescendantOf(&two));
    EXPECT_FALSE(w->IsDescendantOf(&one));
    EXPECT_TRUE(w->IsDescendantOf(w));
    EXPECT_FALSE(w->IsDescendantOf(nullptr));
}

TEST(WidgetTree, HitTestEdgesVisibilityAndZeroSizeContainers)
{
    Widget root(nullptr); // 0 x 0: does not clip
    // The box cases show the MakeWidget arguments as parent, x, y, width and height, with both
    // edges counted: box covers x 10 to 40 and y 20 to 60.
    Widget* container = MakeWidget(&root, 100, 100, 0, 50);
    Widget* far = MakeWidget(container, 200, 300, 10, 10);
    Widget* box = MakeWidget(&root, 10, 20, 30, 40);
    Widget* inner = MakeWidget(box, 15, 25, 5, 5);
    Widget* hidden = MakeWidget(&root, 150, 0, 20, 20);
    MakeWidget(hidden, 155, 5, 5, 5);
    hidden->visible = 0;

    struct Case {
        int32_t x, y;
        Widget* expected;
    };
    const Case cases[] = {
        {10, 20, box},           // top-left corner
        {40, 60, box},           // right and bottom edges count
        {41, 60, nullptr},       // past the right edge: a zero-sized widget takes no tap
        {9, 20, nullptr},
        {20, 30, inner},         // inner's right and bottom edge
        {21, 30, box},
        {205, 305, far},         // through the zero-width container
        {157, 7, nullptr},       // invisible subtree gives nothing
        {-5000, 9000, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root.HitTest(c.x, c.y), c.expected) << c.x << "," << c.y;

    // A zero-sized widget in front of a sized one does not hide it.
    Widget* front = MakeWidget(&root, 10, 20, 0, 0);
    EXPECT_EQ(root.HitTest(25, 35), box);
    root.RemoveChild(front, true);

    // Later children are hit first.
    Widget* cover = MakeWidget(&root, 0, 0, 240, 320);
    // cover is the last child and spans the whole 240 × 320 area, so it wins over far, which lies
    // under it.
    EXPECT_EQ(root.HitTest(205, 305), cover);
    root.visible = 0;
    EXPECT_EQ(root.HitTest(20, 30), nullptr);
}

TEST(WidgetTree, MoveByClampsToBoundsAndCarriesChildren)
{
    Widget w(nullptr);
    w.x = 50;
    w.y = 10;
    w.SetMaxX(120);
    Widget* plain = MakeWidget(&w, 60, 20, 5, 5);
    Widget* boundedChild = MakeWidget(&w, 70, 30, 5, 5);
    boundedChild->SetMaxX(300);
    boundedChild->SetMinY(0);

    // maxX 120 stops w after 70 of the 100 pixels, and the children move by those same 70: plain
    // goes from 60 to 130 and boundedChild from 70 to 140.
    w.MoveBy(100, 0);
    EXPECT_EQ(w.x, 120);
    EXPECT_EQ(plain->x, 130);
    EXPECT_EQ(boundedChild->x, 140);
    // A bounded child shifts its bounds by the same 70: maxX 300 becomes 370 and minX moves 70
    // above WIDGET_BOUND_MIN. minY stays 0 because dy was 0.
    EXPECT_EQ(boundedChild->maxX, 370);
    EXPECT_EQ(boundedChild->minX, WIDGET_BOUND_MIN + 70);
    EXPECT_EQ(boundedChild->minY, 0);
    EXPECT_EQ(plain->maxX, WIDGET_BOUND_MAX); // only bounded children shift their bounds

    // Below the minimum.
    w.SetMinX(100);
    // From x 120, minX 100 stops the -50 step after -20, so plain goes from 130 to 110. y moves
    // the full 5.
    w.MoveBy(-50, 5);
    EXPECT_EQ(w.x, 100);
    EXPECT_EQ(w.y, 15);
    EXPECT_EQ(plain->x, 110);
}

TEST(WidgetTree, BoundSettersPullTheWidgetIn)
{
    struct Case {
        void (Widget::*setter)(int32_t);
        int32_t value;
        int32_t x, y; // expected corner; start is (50, 40)
    };
    const Case cases[] = {
        {&Widget::SetMinY, 60, 50, 60}, {&Widget::SetMaxY, 30, 50, 30}, {&Widget::SetMinX, 70, 70, 40},
        {&Widget::SetMaxX, 20, 20, 40}, {&Widget::SetMaxX, 90, 50, 40},
    };
    for (const Case& c : cases) {
        Widget w(nullptr);
        w.x = 50;
        w.y = 40;
        Widget* child = MakeWidget(&w, 55, 45, 1, 1);
        (w.*c.setter)(c.value);
        EXPECT_EQ(w.x, c.x);
        EXPECT_EQ(w.y, c.y);
        EXPECT_EQ(child->x, c.x + 5);
        EXPECT_EQ(child->y, c.y + 5);
        EXPECT_TRUE(w.bounded);
    }
    // Already bounded: the pull-in is clamped by the old bounds.
    Widget w(nullptr);
    w.x = 50;
    w.SetMinX(40);
    // maxX 30 would pull x below the minX 40 set just before. The expectation is that x stays at
    // 40 while maxX still records 30.
    w.SetMaxX(30);
    EXPECT_EQ(w.x, 40);
    EXPECT_EQ(w.maxX, 30);
}

TEST(WidgetTree, MoveByWithExtremeValuesStaysDefined)
{
    Widget w(nullptr);
    w.x = INT32_MAX - 1;
    // INT32_MAX - 1 plus INT32_MAX is beyond the int32 range, and so are the later bounds and
    // target. The only checks are therefore that w ends bounded and that x is not below minX.
    w.MoveBy(INT32_MAX, INT32_MIN);
    w.SetMaxX(INT32_MIN);
    w.SetMinY(INT32_MAX);
    w.MoveTo(INT32_MIN, INT32_MAX);
    // The sanitizer build checks that no step overflowed; the bounds still hold x.
    EXPECT_TRUE(w.bounded);
    EXPECT_GE(w.x, w.minX);
}

TEST(WidgetTree, ChangeEventsOfTheSetters)
{
    EventLog log;
    Widget w(nullptr);
    RecordAll(&w, "w", log);
    // SetX, SetY and SetPosition each fire one changed event, three in all. The size setters below
    // fire none.
    w.SetX(5);
    EXPECT_EQ(log.Joined(), "w:changed");
    w.SetY(6);
    w.SetPosition(1, 2);
    EXPECT_EQ(log.entries.size(), 3u);
    log.Clear();
    w.SetWidth(10);
    w.SetHeight(10);
    w.SetSize(3, 4);
    EXPECT_EQ(log.Joined(), "");
    // SetRect fires a single changed event with w as sender, although it sets both position and
    // size.
    w.SetRect(1, 2, 3, 4);
    EXPECT_EQ(log.Joined(), "w:changed");
    EXPECT_EQ(log.entries[0].sender, &w);
}

TEST(WidgetTree, MoveToChangesEveryEnabledWidgetOfTheSubtreeOnce)
{
    EventLog log;
    Widget w(nullptr);
    Widget* a = new Widget(&w);
    Widget* b = new Widget(a);
    Widget* off = new Widget(&w);
    Widget* offChild = new Widget(off);
    off->enabled = 0;
    RecordAll(&w, "w", log);
    RecordAll(a, "a", log);
    RecordAll(b, "b", log);
    RecordAll(off, "off", log);
    RecordAll(offChild, "offChild", log);
    // w, a and b fire in that order, parent before child. off is disabled, so neither it nor its
    // child fires.
    w.MoveTo(30, 40);
    EXPECT_EQ(log.Joined(), "w:changed a:changed b:changed");
    // offChild ends at the same point as w, so the move reached it although no event fired.
    EXPECT_EQ(offChild->x, 30); // moved, silently
    EXPECT_EQ(offChild->y, 40);
}

TEST(WidgetTree, ChangeHandlerReshapingTheChildrenLeavesEveryOtherChildMovedOnce)
{
    // The on-top child B's change handler changes the children of the widget being moved.
    struct Case {
        bool adds;          // an ordinary child N (it goes before B), else A is destroyed
        const char* result; // each child, by name, with its y after the move
    };
    // With adds, N is created during the move and keeps y 0, while A, B and C each move 10 once.
    // Without adds, A is destroyed mid-move, and B and C still move once.
    const Case cases[] = {
        {true, "A10 N0 B10 C10"},
        {false, "B10 C10"},
    };
    for (const Case& c : cases) {
        Widget w(nullptr);
        Widget* a = Named(&w, 'A');
        Widget* b = Named(&w, 'B', true);
        Named(&w, 'C', true);
        int fired = 0;
        OnEvent(b->events[WIDGET_EVENT_CHANGED], [&](WidgetEvent*) {
            if (fired++ >= 20) // without an end of its own the move would go on for ever
                return;
            if (c.adds)
                Named(&w, 'N');
            else
                w.RemoveChild(a, true);
        });
        w.MoveBy(0, 10);
        std::string result;
        for (uint32_t i = 1; i <= w.ChildCount(); i++) {
            Widget* child = w.ChildAt(i);
            result += (result.empty() ? "" : " ") + std::string(1, char('A' + child->x)) + std::to_string(child->y);
        }
        EXPECT_EQ(result, c.result) << c.adds;
        EXPECT_EQ(fired, 1) << c.adds;
    }
}

TEST(WidgetTree, EnabledNeedsEveryAncestor)
{
    Widget root(nullptr);
    Widget* page = new Widget(&root);
    Widget* button = new Widget(page);
    EXPECT_TRUE(button->IsEnabled());
    page->enabled = 0;
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_TRUE(root.IsEnabled());
}

TEST(WidgetTree, DisabledParentStopsUpdatesOfItsSubtree)
{
    struct Counter : Widget {
        using Widget::Widget;
        int updates = 0;
        void OnUpdate(WidgetEvent* e) override
        {
            updates++;
            Widget::OnUpdate(e);
        }
    };
    Widget root(nullptr);
    Widget* page = new Widget(&root);
    Counter* c = new Counter(page);
    Counter* d = new Counter(&root);
    WidgetEvent e;
    root.OnUpdate(&e);
    page->enabled = 0;
    root.OnUpdate(&e);
    // c, under the disabled page, missed the second update, while d, directly under root, got
    // both.
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(d->updates, 2);
}

TEST(WidgetTree, DisabledWidgetFiresNothingButIsBroughtToFront)
{
    EventLog log;
    Widget root(nullptr);
    Widget* a = new Widget(&root);
    new Widget(&root);
    RecordAll(a, "a", log);
    a->enabled = 0;
    StylusEvent s(a, 1, 2);
    a->OnStylusDown(&s);
    a->OnStylusUp(&s);
    KeyEvent k(a, KEY_ENTER);
    a->OnKey(&k);
    EXPECT_EQ(log.Joined(), "");
    // Although no event fires, the stylus down still moved a after its sibling, to position 2.
    EXPECT_EQ(root.ChildAt(2), a);
}

TEST(EventSlot, OwnsOneCallbackAndDestroysIt)
{
    struct Counted : Callback {
        explicit Counted(int* deaths_)
            : deaths(deaths_)
        {
        }
        ~Counted() override { (*deaths)++; }
        int32_t Invoke(WidgetEvent*) override { return 1; }
        int* deaths;
    };
    int deaths = 0;
    {
        EventSlot slot;
        slot.Set(std::make_unique<Counted>(&deaths));
        slot.Set(std::make_unique<Counted>(&deaths));
        // Setting a new callback destroys the one held before it. Set(nullptr) destroys the
        // current one and leaves the slot unbound.
        EXPECT_EQ(deaths, 1);
        slot.Set(nullptr);
        EXPECT_EQ(deaths, 2);
        EXPECT_FALSE(slot.IsBound());
        slot.Fire(nullptr); // nothing bound: nothing happens
        slot.Set(std::make_unique<Counted>(&deaths));
    }
    // The third callback dies with the slot at the end of the block, giving three deaths in all.
    EXPECT_EQ(deaths, 3);
}

TEST(EventSlot, RebindingInsideItsOwnHandlerIsSafe)
{
    EventSlot slot;
    int calls = 0;
    OnEvent(slot, [&](WidgetEvent*) {
        calls++;
        OnEvent(slot, [&](WidgetEvent*) { calls += 10; });
    });
    slot.Fire(nullptr);
    slot.Fire(nullptr);
    // The first fire runs the first handler (+1), which binds the second. The second fire runs
    // only the new one (+10), giving 11.
    EXPECT_EQ(calls, 11);
}

namespace {

struct Target {
    // Records the last event and the number of calls, and returns 1 so the result of Invoke can be
    // checked.
    int32_t Handle(WidgetEvent* e)
    {
        last = e;
        calls++;
        return 1;
    }
    WidgetEvent* last = nullptr;
    int calls = 0;
};

} // namespace

TEST(EventSlot, MemberCallbackCallsItsTarget)
{
    Target t;
    Widget w(nullptr);
    // Bind ties Target::Handle on t to the key slot, and OnKey is expected to pass the KeyEvent
    // pointer itself to it.
    w.events[WIDGET_EVENT_KEY].Bind(&Target::Handle, &t);
    KeyEvent k(&w, 65);
    w.OnKey(&k);
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(t.last, &k);
    std::unique_ptr<Callback> c = MemberCallback<Target>::Create(&Target::Handle, &t);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Invoke(nullptr), 1);
}

TEST(WidgetEvents, RecordsWithoutAPositionAreZeroed)
{
    StylusEvent s;
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.sender, nullptr);
    ChangeEvent c;
    EXPECT_EQ(c.sender, nullptr);
}
