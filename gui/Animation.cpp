/*
 * Advances slide animations one frame at a time: each step moves the widget toward its target by
 * at most the step per axis, then finishes once it stands on the target or the summed distance
 * stopped shrinking.
 */
#include "gui/Animation.h"

#include "gui/Widget.h"

namespace {

// The move of one axis from c toward t, at most step long.
int64_t AxisMove(int32_t c, int32_t t, int32_t step)
{
    // The difference is taken in 64 bits so t - c cannot overflow; for example c = -5, t = 3, step
    // 4 gives a move of 4.
    int64_t distance = int64_t(t) - c;
    if (distance < 0)
        return -distance >= step ? -int64_t(step) : distance;
    if (distance > 0)
        return distance < step ? distance : int64_t(step);
    return 0;
}

uint64_t Distance(int32_t c, int32_t t)
{
    int64_t d = int64_t(t) - c;
    return uint64_t(d < 0 ? -d : d);
}

int32_t Narrow(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

} // namespace

bool Animation::SlideStep()
{
    if (!widget)
        return true;
    // This is the distance before the move, which is compared afterwards to detect a lack of
    // progress.
    uint64_t before = Distance(widget->x, targetX) + Distance(widget->y, targetY);
    int32_t dx = Narrow(AxisMove(widget->x, targetX, stepX));
    int32_t dy = Narrow(AxisMove(widget->y, targetY, stepY));
    widget->MoveBy(dx, dy);
    // A change handler may have made the manager forget the widget.
    if (!widget)
        return true;
    if (widget->x == targetX && widget->y == targetY)
        return true;
    uint64_t after = Distance(widget->x, targetX) + Distance(widget->y, targetY);
    // If the move bounds held the widget still or left it farther away, the animation ends where
    // it stands.
    return after >= before;
}

void SlideAnimation::Step()
{
    if (SlideStep())
        finished = 1;
}

void SlideOutAnimation::Step()
{
    if (!SlideStep())
        return;
    if (widget)
        widget->visible = 0;
    finished = 1;
}
