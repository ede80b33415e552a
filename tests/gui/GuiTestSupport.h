#pragma once
// Helpers of the GUI tests: an event log that records every event a widget fires, callbacks
// made from lambdas, and a root of screen size.
#include "gui/Callback.h"
#include "gui/Widget.h"

#include <functional>
#include <string>
#include <vector>

struct LoggedEvent {
    std::string text; // "name:event"
    Widget* sender = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    Widget* other = nullptr;
    int32_t key = 0;
};

struct EventLog {
    std::vector<LoggedEvent> entries;

    // The texts joined by spaces.
    std::string Joined() const
    {
        std::string s;
        for (const LoggedEvent& e : entries) {
            if (!s.empty())
                s += ' ';
            s += e.text;
        }
        return s;
    }
    void Clear() { entries.clear(); }
};

inline const char* EventName(int32_t index)
{
    static const char* const names[WIDGET_EVENT_COUNT] = {"down", "up", "move", "focus", "blur", "enter",
                                                          "leave", "reserved", "changed", "key", "notify"};
    return names[index];
}

class LambdaCallback : public Callback {
public:
    explicit LambdaCallback(std::function<void(WidgetEvent*)> f_)
        : f(std::move(f_))
    {
    }
    int32_t Invoke(WidgetEvent* event) override
    {
        f(event);
        return 1;
    }

private:
    std::function<void(WidgetEvent*)> f;
};

// Binds one slot to a lambda.
inline void OnEvent(EventSlot& slot, std::function<void(WidgetEvent*)> f)
{
    slot.Set(std::make_unique<LambdaCallback>(std::move(f)));
}

// Logs an event into log as "name:what", with the record's fields.
inline void LogEvent(EventLog& log, const std::string& text, WidgetEvent* e)
{
    LoggedEvent entry;
    entry.text = text;
    if (e) {
        entry.sender = e->sender;
        if (auto* s = dynamic_cast<StylusEvent*>(e)) {
            entry.x = s->x;
            entry.y = s->y;
        }
        if (auto* f = dynamic_cast<FocusEvent*>(e))
            entry.other = f->other;
        if (auto* k = dynamic_cast<KeyEvent*>(e))
            entry.key = k->key;
    }
    log.entries.push_back(entry);
}

// Binds every event of the widget to log entries "name:event".
inline void RecordAll(Widget* w, const std::string& name, EventLog& log)
{
    for (int32_t i = 0; i < WIDGET_EVENT_COUNT; i++) {
        std::string text = name + ":" + EventName(i);
        OnEvent(w->events[i], [&log, text](WidgetEvent* e) { LogEvent(log, text, e); });
    }
}

// A widget with the given rectangle, set directly (no events).
template <class W = Widget>
W* MakeWidget(Widget* parent, int32_t x, int32_t y, int32_t w, int32_t h)
{
    W* widget = new W(parent);
    widget->x = x;
    widget->y = y;
    widget->width = w;
    widget->height = h;
    return widget;
}
