#pragma once
// Animations run by the GuiManager once per frame. A slide moves its widget (with its subtree,
// through MoveBy and so within its move bounds) toward a target corner by at most the step per
// axis in each frame. A slide that stops making progress (its target lies outside the widget's
// move bounds, or its steps cannot reach it) finishes where it stops.
#include <cstdint>

class Widget;

class Animation {
public:
    // The widget is not owned; the target is (0, 0) and the steps 1 until the caller sets them.
    explicit Animation(Widget* widget_)
        : widget(widget_)
    {
    }
    virtual ~Animation() = default;

    // One frame of the animation; nothing in the base.
    virtual void Step() {}
    // True when the animation is done and may be deleted.
    virtual bool IsFinished() const { return finished != 0; }

    void SetTarget(int32_t x, int32_t y)
    {
        targetX = x;
        targetY = y;
    }
    void SetStep(int32_t x, int32_t y)
    {
        stepX = x;
        stepY = y;
    }

    uint8_t finished = 0;
    Widget* widget = nullptr; // cleared when the manager forgets the widget
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t stepX = 1;
    int32_t stepY = 1;

protected:
    // Moves the widget one step; true when it stands on the target or can get no closer.
    bool SlideStep();
};

// Moves the widget to the target.
class SlideAnimation : public Animation {
public:
    using Animation::Animation;
    void Step() override;
};

// Moves the widget to the target, then hides it.
class SlideOutAnimation : public Animation {
public:
    using Animation::Animation;
    void Step() override;
};
