/*
 * Checks that a widget removed with deletion during a manager call stays allocated until the call
 * returns and is then destroyed. Every manager pointer to it (focus, hover, capture, modal) must
 * be cleared. The fixture builds a root holding a plain widget a at (10, 10) and a Probe at (100,
 * 10), both 50 x 20. Removal outside a manager call is freed at once in some cases and waits for
 * the next call in others, as the individual cases show.
 */
#include "GuiTestSupport.h"

#include "gui/GuiManager.h"
#include "gui/Widget.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its destruction and reads its own fields after firing, as a careless widget might.
class Probe : public Widget {
public:
    Probe(Widget* parent, int* deaths_)
        : Widget(parent)
        , deaths(deaths_)
    {
    }
    ~Probe() override { (*deaths)++; }
    // The probe reads x + width after the base class fires the release, so a deletion inside the
    // handler must not free it yet. With x = 100 and width 50 the read gives 150.
    void OnStylusUp(StylusEvent* e) override
    {
        Widget::OnStylusUp(e);
        afterFire = x + width;
    }
    int* deaths;
    int32_t afterFire = 0;
};

class Deferred : public ::testing::Test {
protected:
    Deferred()
    {
        root = MakeWidget(nullptr, 0, 0, 240, 320);
        a = MakeWidget<Widget>(root, 10, 10, 50, 20);
        probe = new Probe(root, &deaths);
        probe->x = 100;
        probe->y = 10;
        probe->width = 50;
        probe->height = 20;
        manager.SetRoot(root);
    }

    GuiManager manager{nullptr};
    int deaths = 0;
    Widget* root;
    Widget* a;
    Probe* probe;
};

} // namespace

TEST_F(Deferred, HandlerDeletesItsOwnSender)
{
    OnEvent(probe->events[WIDGET_EVENT_STYLUS_UP], [&](WidgetEvent* e) {
        root->RemoveChild(e->sender, true);
        EXPECT_EQ(deaths, 0); // still allocated while the release is being routed
        EXPECT_EQ(manager.PendingCount(), 1u);
    });
    manager.StylusDown(110, 15);
    manager.StylusUp(110, 15);
    // Once StylusUp returns the probe is gone, and the focus and hover it held have been cleared.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(manager.PendingCount(), 0u);
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_EQ(manager.Focused(), nullptr);
    EXPECT_EQ(manager.Hovered(), nullptr);
}

TEST_F(Deferred, HandlerDeletesTheWholePageOnPress)
{
    // DeleteChildren inside the press destroys both children once StylusDown returns. The later
    // move and release then land on the root.
    OnEvent(probe->events[WIDGET_EVENT_STYLUS_DOWN], [&](WidgetEvent*) { root->DeleteChildren(); });
    manager.StylusDown(110, 15);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(root->ChildCount(), 0u);
    manager.StylusMove(20, 15);
    manager.StylusUp(20, 15);
    EXPECT_EQ(manager.Hovered(), root);
}

TEST_F(Deferred, BlurHandlerDestroysTheWidgetAboutToGetTheFocus)
{
    EventLog log;
    manager.SetFocus(a);
    RecordAll(probe, "P", log);
    // The press moves focus from a to the probe, so a's blur fires first. Removing the probe there
    // means it receives neither the focus nor the press.
    OnEvent(a->events[WIDGET_EVENT_BLUR], [&](WidgetEvent*) { root->RemoveChild(probe, true); });
    manager.StylusDown(110, 15);
    EXPECT_EQ(log.Joined(), ""); // neither focus nor press reached it
    EXPECT_EQ(manager.Focused(), nullptr);
    EXPECT_EQ(manager.Hovered(), nullptr);
    EXPECT_EQ(deaths, 1);
}

TEST_F(Deferred, LeaveHandlerDestroysTheWidgetBeingEntered)
{
    EventLog log;
    manager.StylusMove(20, 15);
    RecordAll(probe, "P", log);
    OnEvent(a->events[WIDGET_EVENT_LEAVE], [&](WidgetEvent*) { root->RemoveChild(probe, true); });
    manager.StylusMove(110, 15);
    EXPECT_EQ(log.Joined(), "");
    EXPECT_EQ(manager.Hovered(), nullptr);
    EXPECT_EQ(deaths, 1);
}

TEST_F(Deferred, FocusHandlerDestroysThePreviousWidget)
{
    manager.SetFocus(probe);
    // The sentinel 1 shows whether the focus handler ran. The probe was removed during its own
    // blur, so the focus event reports no previous widget.
    Widget* other = reinterpret_cast<Widget*>(1);
    OnEvent(probe->events[WIDGET_EVENT_BLUR], [&](WidgetEvent* e) { root->RemoveChild(e->sender, true); });
    OnEvent(a->events[WIDGET_EVENT_FOCUS], [&](WidgetEvent* e) { other = static_cast<FocusEvent*>(e)->other; });
    manager.SetFocus(a);
    EXPECT_EQ(other, nullptr); // a forgotten widget is not handed out
    EXPECT_EQ(manager.Focused(), a);
}

TEST_F(Deferred, DestroyingWidgetsClearsEveryManagerPointer)
{
    manager.StylusDown(110, 15);
    manager.SetCapture(probe);
    manager.SetModal(probe); // ends the capture
    manager.SetCapture(probe);
    EXPECT_EQ(manager.Modal(), probe);
    EXPECT_EQ(manager.Focused(), probe);
    EXPECT_EQ(manager.Hovered(), probe);
    EXPECT_EQ(manager.Captured(), probe);
    root->RemoveChild(probe, true); // outside any call: at once
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(manager.Modal(), nullptr);
    EXPECT_EQ(manager.Focused(), nullptr);
    EXPECT_EQ(manager.Hovered(), nullptr);
    EXPECT_EQ(manager.Captured(), nullptr);
}

TEST_F(Deferred, DestroyedModalWidgetEndsTheModalState)
{
    // Removing the modal box together with the focused inner widget ends the modal state. A press
    // on a then reaches it again: focus first, then down.
    Widget* box = MakeWidget(root, 50, 100, 100, 100);
    Widget* inner = MakeWidget(box, 60, 110, 10, 10);
    manager.SetModal(box);
    manager.SetFocus(inner);
    root->RemoveChild(box, true);
    EXPECT_EQ(manager.Modal(), nullptr);
    EXPECT_EQ(manager.Focused(), nullptr);
    EventLog log;
    RecordAll(a, "A", log);
    manager.StylusDown(20, 15);
    EXPECT_EQ(log.Joined(), "A:focus A:down");
}

TEST_F(Deferred, HandlerOutsideAManagerCallWaitsForTheNextCall)
{
    OnEvent(probe->events[WIDGET_EVENT_STYLUS_UP], [&](WidgetEvent* e) { root->RemoveChild(e->sender, true); });
    // Firing the release directly, not through the manager, leaves the probe queued. Its own read
    // after firing still sees intact fields (150), and the next Update destroys it.
    StylusEvent e(probe, 1, 2);
    probe->OnStylusUp(&e);
    EXPECT_EQ(probe->afterFire, 150);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(manager.PendingCount(), 1u);
    manager.Update();
    EXPECT_EQ(deaths, 1);
}

TEST_F(Deferred, DoomedWidgetsCannotBeStoredOrAttachedAgain)
{
    // Once a widget is doomed, SetFocus, SetCapture, SetModal and AddChild all leave it out, and
    // BringToFront leaves it doomed. It is destroyed once, and the root keeps only a.
    OnEvent(probe->events[WIDGET_EVENT_STYLUS_UP], [&](WidgetEvent* e) {
        Widget* w = e->sender;
        root->RemoveChild(w, true);
        manager.SetFocus(w);
        manager.SetCapture(w);
        manager.SetModal(w);
        root->AddChild(w);
        w->BringToFront();
        EXPECT_TRUE(w->IsDoomed());
    });
    manager.StylusUp(110, 15);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_EQ(manager.Focused(), nullptr);
    EXPECT_EQ(manager.Captured(), nullptr);
    EXPECT_EQ(manager.Modal(), nullptr);
}

TEST_F(Deferred, ChildAddedToADoomedWidgetGoesWithIt)
{
    int childDeaths = 0;
    OnEvent(probe->events[WIDGET_EVENT_STYLUS_UP], [&](WidgetEvent* e) {
        root->RemoveChild(e->sender, true);
        // A child created under the doomed sender is doomed as well. It cannot take the focus and
        // is destroyed along with its parent.
        Probe* late = new Probe(e->sender, &childDeaths);
        manager.SetFocus(late);
        EXPECT_TRUE(late->IsDoomed());
    });
    manager.StylusUp(110, 15);
    EXPECT_EQ(childDeaths, 1);
    EXPECT_EQ(manager.Focused(), nullptr);
}

TEST_F(Deferred, UpdateOverrideRemovingSiblingsStaysInRange)
{
    // Remover deletes all of its siblings, and itself, from inside Update's pass over the
    // children. The pass must stop at the shortened child list, and only the probe's death is
    // counted.
    struct Remover : Widget {
        using Widget::Widget;
        void OnUpdate(WidgetEvent* e) override
        {
            Parent()->DeleteChildren();
            Widget::OnUpdate(e);
        }
    };
    new Remover(root);
    MakeWidget(root, 0, 0, 1, 1);
    manager.Update();
    EXPECT_EQ(root->ChildCount(), 0u);
    EXPECT_EQ(deaths, 1);
}

TEST_F(Deferred, ReplacingTheRootDestroysTheOldTree)
{
    // Setting a new root destroys the old tree, probe included.
    Widget* next = MakeWidget(nullptr, 0, 0, 240, 320);
    manager.SetRoot(next);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(manager.Root(), next);
}

TEST_F(Deferred, ModalWidgetJoiningAWaitingPageOutsideACallWaitsWithIt)
{
    Widget* box = MakeWidget(root, 50, 100, 100, 100);
    manager.SetModal(box);
    OnEvent(probe->events[WIDGET_EVENT_STYLUS_UP], [&](WidgetEvent* e) { root->RemoveChild(e->sender, true); });
    StylusEvent e(probe, 1, 2);
    probe->OnStylusUp(&e); // outside a manager call: the probe waits for the next one
    box->SetParent(probe); // joins the doomed probe, which ends the modal state
    EXPECT_TRUE(box->IsDoomed());
    EXPECT_EQ(manager.Modal(), nullptr);
    EXPECT_EQ(deaths, 0);
    // The next Update frees the waiting probe, with the box that joined it, and leaves nothing
    // pending.
    manager.Update();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(manager.PendingCount(), 0u);
}

TEST_F(Deferred, ReleaseThatReshapesADestroyedPageLeavesNoPartOfItAlive)
{
    // The page's box is modal and A holds the capture: removing the page ends the modal state,
    // and A's release takes the page's first child out while the page is being destroyed.
    Widget* page = MakeWidget(root, 0, 100, 240, 100);
    Widget* first = MakeWidget(page, 10, 110, 20, 20);
    Widget* box = MakeWidget(page, 50, 110, 100, 50);
    Widget* last = MakeWidget(page, 10, 170, 20, 20);
    OnEvent(a->events[WIDGET_EVENT_STYLUS_UP], [&](WidgetEvent*) { page->RemoveChild(first, true); });
    bool lastDoomed = false;
    Widget* focusAfter = last;
    OnEvent(box->events[WIDGET_EVENT_KEY], [&](WidgetEvent*) {
        root->RemoveChild(page, true);
        lastDoomed = last->IsDoomed();
        focusAfter = manager.Focused();
    });
    // Escape reaches the modal box. Its key handler removes the page, which ends the modal state
    // and releases a's capture, and a's release handler then removes first from the page being
    // destroyed. The root keeps a and the probe.
    manager.SetFocus(last);
    manager.SetModal(box);
    manager.SetCapture(a);
    manager.KeyDown(KEY_ESCAPE);
    EXPECT_TRUE(lastDoomed);
    EXPECT_EQ(focusAfter, nullptr);
    EXPECT_EQ(manager.Captured(), nullptr);
    EXPECT_EQ(manager.Modal(), nullptr);
    EXPECT_EQ(root->ChildCount(), 2u);
    EXPECT_EQ(manager.PendingCount(), 0u);
}

TEST(DeferredAlone, ReleaseWhenTheModalWidgetGoesMayDestroyTheCapturedWidget)
{
    // A page holds a panel that holds the modal box (with a button of its own). When the box
    // goes, the captured widget gets its release, and its handler destroys it: the box, the
    // panel (an ancestor of the box) or the page (the top of the destroyed subtree).
    enum class Trigger { DeleteManager, RemovePage };
    struct Case {
        int captured; // 0 the page, 1 the panel, 2 the box
        Trigger trigger;
    };
    const Case cases[] = {
        {2, Trigger::DeleteManager}, {1, Trigger::DeleteManager}, {0, Trigger::DeleteManager},
        {2, Trigger::RemovePage},    {1, Trigger::RemovePage},    {0, Trigger::RemovePage},
    };
    for (const Case& c : cases) {
        int deaths = 0;
        int releases = 0;
        auto manager = std::make_unique<GuiManager>(nullptr);
        Widget* root = MakeWidget(nullptr, 0, 0, 240, 320);
        manager->SetRoot(root);
        Widget* chain[3];
        chain[0] = new Probe(root, &deaths);
        chain[1] = new Probe(chain[0], &deaths);
        chain[2] = new Probe(chain[1], &deaths);
        new Probe(chain[2], &deaths);
        // held is the page, the panel or the box, depending on the case. Its release handler
        // removes it from its own parent.
        Widget* held = chain[c.captured];
        OnEvent(held->events[WIDGET_EVENT_STYLUS_UP], [&releases](WidgetEvent* e) {
            releases++;
            e->sender->Parent()->RemoveChild(e->sender, true);
        });
        manager->SetModal(chain[2]);
        manager->SetCapture(held);
        // Whether the manager is deleted or the page is removed outside a call, the captured
        // widget gets exactly one release. All four probes, the box's button included, are
        // destroyed exactly once.
        if (c.trigger == Trigger::DeleteManager) {
            manager.reset();
        } else {
            root->RemoveChild(chain[0], true); // outside any manager call: freed at once
            EXPECT_EQ(manager->Modal(), nullptr) << c.captured;
            EXPECT_EQ(manager->Captured(), nullptr) << c.captured;
            EXPECT_EQ(manager->PendingCount(), 0u) << c.captured;
            EXPECT_EQ(root->ChildCount(), 0u) << c.captured;
        }
        const char* how = c.trigger == Trigger::DeleteManager ? "the manager deleted" : "the page removed";
        EXPECT_EQ(releases, 1) << c.captured << " " << how;
        EXPECT_EQ(deaths, 4) << c.captured << " " << how;
    }
}
