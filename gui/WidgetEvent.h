#pragma once
// Event records handed to widget event operations and callbacks. The sender builds them on its
// stack; they live for the duration of the call. A record made without a position carries (0, 0).
#include <cstdint>

class Widget;

class WidgetEvent {
public:
    explicit WidgetEvent(Widget* sender_ = nullptr)
        : sender(sender_)
    {
    }
    virtual ~WidgetEvent();

    Widget* sender = nullptr; // the widget the event is about
};

// A stylus press, release, move, enter or leave, in screen pixels.
class StylusEvent : public WidgetEvent {
public:
    explicit StylusEvent(Widget* sender_ = nullptr, int32_t x_ = 0, int32_t y_ = 0)
        : WidgetEvent(sender_)
        , x(x_)
        , y(y_)
    {
    }
    ~StylusEvent() override;

    int32_t x = 0;
    int32_t y = 0;
};

// A focus change. For a gain, other is the widget that had the focus; for a loss, the widget
// that gets it. Either may be null.
class FocusEvent : public WidgetEvent {
public:
    FocusEvent(Widget* sender_, Widget* other_)
        : WidgetEvent(sender_)
        , other(other_)
    {
    }
    ~FocusEvent() override;

    Widget* other = nullptr;
};

// A position, value, check state or selection changed.
class ChangeEvent : public WidgetEvent {
public:
    explicit ChangeEvent(Widget* sender_ = nullptr)
        : WidgetEvent(sender_)
    {
    }
    ~ChangeEvent() override;
};

// A key: a virtual-key code, or a code of the on-screen keyboard.
class KeyEvent : public WidgetEvent {
public:
    KeyEvent(Widget* sender_, int32_t key_)
        : WidgetEvent(sender_)
        , key(key_)
    {
    }
    ~KeyEvent() override;

    int32_t key = 0;
};
