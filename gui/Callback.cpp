#include "gui/Callback.h"

#include "gui/GuiManager.h"

EventSlot::~EventSlot() = default;

void EventSlot::Fire(WidgetEvent* event)
{
    if (!callback_)
        return;
    // Widgets that the handler destroys stay allocated until the manager's outermost call ends.
    GuiManager::HandlerScope scope;
    Callback* callback = callback_.get();
    firing_++;
    callback->Invoke(event);
    firing_--;
    if (firing_ == 0)
        retired_.clear();
}

void EventSlot::Set(std::unique_ptr<Callback> callback)
{
    if (firing_ > 0 && callback_)
        retired_.push_back(std::move(callback_));
    callback_ = std::move(callback);
}
