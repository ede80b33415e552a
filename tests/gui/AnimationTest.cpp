/*
 * Drives slide animations frame by frame through GuiManager::Update and checks positions,
 * finishing, removal and ordering. The fixture builds a root, a page inside it and a child inside
 * the page, 10 pixels right of the page's left edge. Slide creates an animation of the given type,
 * sets its target and its per-frame step, and hands it to the manager. The manager removes an
 * animation in the frame it finishes, steps them oldest first, and deletes them when it is
 * destroyed itself.
 */
#include "GuiTestSupport.h"

#include "gui/Animation.h"
#include "gui/GuiManager.h"
#include "gui/Widget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Animations : public ::testing::Test {
protected:
    Animations()
    {
        root = MakeWidget(nullptr, 0, 0, 240, 320);
        page = MakeWidget(root, 0, 0, 100, 100);
        child = MakeWidget(page, 10, 20, 5, 5);
        manager.SetRoot(root);
    }

    template <class A>
    A* Slide(Widget* w, int32_t tx, int32_t ty, int32_t sx, int32_t sy)
    {
        A* a = new A(w);
        a->SetTarget(tx, ty);
        a->SetStep(sx, sy);
        manager.AddAnimation(a);
        return a;
    }

    GuiManager manager{nullptr};
    Widget* root;
    Widget* page;
    Widget* child;
};

} // namespace

TEST_F(Animations, SlideMovesByTheStepAndFinishesOnArrival)
{
    Slide<SlideAnimation>(page, 130, 0, 60, 60);
    manager.SetAnimating(true);
    struct Frame {
        int32_t x;
        uint32_t animations;
        bool animating;
    };
    // Steps of 60 move x from 0 to 60 and 120, then the last step stops at 130 and the slide is
    // removed in that frame. IsAnimating stays true for one more Update and turns false on the
    // following one.
    const Frame frames[] = {{60, 1, true}, {120, 1, true}, {130, 0, true}, {130, 0, false}};
    for (const Frame& f : frames) {
        manager.Update();
        EXPECT_EQ(page->x, f.x);
        EXPECT_EQ(child->x, f.x + 10); // the subtree moves along
        EXPECT_EQ(manager.AnimationCount(), f.animations);
        EXPECT_EQ(manager.IsAnimating(), f.animating);
    }
}

TEST_F(Animations, SlideOutAlreadyAtItsTargetHidesInTheFirstFrame)
{
    // A slide-out that already sits at (0, 0) finishes in its first frame and hides the widget.
    Slide<SlideOutAnimation>(page, 0, 0, 60, 60);
    manager.Update();
    EXPECT_FALSE(page->visible);
    EXPECT_EQ(manager.AnimationCount(), 0u);
}

TEST_F(Animations, BothAxesAndNegativeDirections)
{
    page->x = 100;
    page->y = 50;
    // From (100, 50) toward (0, 80) with steps 40 and 20, x goes 60, 20, 0 while y goes 70, 80 and
    // then stops. Each axis stops on its own, and nothing moves after the third frame.
    Slide<SlideOutAnimation>(page, 0, 80, 40, 20);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int i = 0; i < 4; i++) {
        manager.Update();
        seen.push_back({page->x, page->y});
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {{60, 70}, {20, 80}, {0, 80}, {0, 80}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(page->visible);
}

TEST_F(Animations, DeletingTheManagerMidSlideDeletesWithoutStepping)
{
    // Counting steps and destructions shows that destroying the manager deletes a slide still in
    // progress without stepping it again.
    struct Counted : SlideAnimation {
        Counted(Widget* w, int* steps_, int* deaths_)
            : SlideAnimation(w)
            , steps(steps_)
            , deaths(deaths_)
        {
        }
        ~Counted() override { (*deaths)++; }
        void Step() override
        {
            (*steps)++;
            SlideAnimation::Step();
        }
        int* steps;
        int* deaths;
    };
    int steps = 0;
    int deaths = 0;
    {
        GuiManager local(nullptr);
        Widget* r = MakeWidget(nullptr, 0, 0, 240, 320);
        Widget* p = MakeWidget(r, 0, 0, 10, 10);
        local.SetRoot(r);
        auto* a = new Counted(p, &steps, &deaths);
        a->SetTarget(200, 0);
        a->SetStep(10, 10);
        local.AddAnimation(a);
        local.Update();
        EXPECT_EQ(steps, 1);
    }
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(deaths, 1);
}

TEST_F(Animations, TargetOutsideTheMoveBoundsFinishesWhereItStops)
{
    // With max x at 50 the page cannot reach 130, so x goes 30 then 50. The slide finishes in the
    // third frame, when it can no longer move.
    page->SetMaxX(50);
    Slide<SlideAnimation>(page, 130, 0, 30, 30);
    manager.SetAnimating(true);
    const int32_t xs[] = {30, 50, 50};
    const uint32_t counts[] = {1, 1, 0};
    for (int i = 0; i < 3; i++) {
        manager.Update();
        EXPECT_EQ(page->x, xs[i]);
        EXPECT_EQ(manager.AnimationCount(), counts[i]);
    }
    manager.Update();
    EXPECT_FALSE(manager.IsAnimating());
}

TEST_F(Animations, StepsThatCannotReachTheTargetFinish)
{
    // A zero or negative step toward a larger target can never arrive. The slide ends in its first
    // frame, and the page never moves right of its start.
    const int32_t steps[] = {0, -5};
    for (int32_t step : steps) {
        page->x = 0;
        Slide<SlideAnimation>(page, 100, 0, step, 1);
        manager.Update();
        EXPECT_EQ(manager.AnimationCount(), 0u) << step;
        EXPECT_LE(page->x, 0);
    }
}

TEST_F(Animations, ForgettingTheWidgetDropsItsAnimations)
{
    Slide<SlideAnimation>(page, 100, 0, 10, 10);
    Slide<SlideAnimation>(child, 100, 100, 10, 10);
    Slide<SlideAnimation>(page, 0, 100, 10, 10);
    // ForgetWidget drops both slides of the page but keeps the child's.
    manager.ForgetWidget(page);
    ASSERT_EQ(manager.AnimationCount(), 1u);
    EXPECT_EQ(manager.AnimationAt(0)->widget, child);
    // Destroying the page destroys the child and drops its slide as well.
    root->RemoveChild(page, true);
    EXPECT_EQ(manager.AnimationCount(), 0u);
}

TEST_F(Animations, ChangeHandlerThatDestroysTheSlidingWidget)
{
    Widget* other = MakeWidget(root, 0, 0, 10, 10);
    Slide<SlideAnimation>(page, 100, 0, 10, 10);
    Slide<SlideAnimation>(other, 100, 0, 10, 10);
    // Stepping the page's slide raises its change event. The handler destroys both sliding widgets
    // in the middle of Update, and afterwards no slide and no pending destruction may remain.
    OnEvent(page->events[WIDGET_EVENT_CHANGED], [&](WidgetEvent*) {
        root->RemoveChild(page, true);
        root->RemoveChild(other, true);
    });
    manager.Update();
    EXPECT_EQ(manager.AnimationCount(), 0u);
    EXPECT_EQ(root->ChildCount(), 0u);
    EXPECT_EQ(manager.PendingCount(), 0u);
}

TEST_F(Animations, OldestFirstAndAddedDuringAFrameWaitForTheNext)
{
    std::vector<int> order;
    // Tagged records its tag when stepped. Tag 1 adds tag 3 during its step and then finishes,
    // while tag 2 never finishes. Frame one runs only 1 and 2, and tag 3 first runs in frame two,
    // after 2.
    struct Tagged : Animation {
        Tagged(Widget* w, std::vector<int>* order_, int tag_, GuiManager* m_)
            : Animation(w)
            , order(order_)
            , tag(tag_)
            , m(m_)
        {
        }
        void Step() override
        {
            order->push_back(tag);
            if (tag == 1)
                m->AddAnimation(new Tagged(widget, order, 3, m));
            finished = tag != 2;
        }
        std::vector<int>* order;
        int tag;
        GuiManager* m;
    };
    manager.AddAnimation(new Tagged(page, &order, 1, &manager));
    manager.AddAnimation(new Tagged(page, &order, 2, &manager));
    manager.Update();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    manager.Update();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2, 3}));
}
