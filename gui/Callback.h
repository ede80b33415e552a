#pragma once
// Bindable event handlers. A Callback is a functor called with an event record; a MemberCallback
// calls a member function of its target. An EventSlot owns at most one callback.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class WidgetEvent;

class Callback {
public:
    // Calls the handler; the result is not read (handlers return 1).
    virtual int32_t Invoke(WidgetEvent* event) = 0;
    virtual ~Callback() = default;
};

// Calls target->function(event). The target is not owned.
template <class T>
class MemberCallback final : public Callback {
public:
    using Function = int32_t (T::*)(WidgetEvent*);

    MemberCallback(Function function_, T* target_)
        : function(function_)
        , target(target_)
    {
    }

    // A new callback, or null when the allocation fails.
    static std::unique_ptr<Callback> Create(Function function, T* target)
    {
        return std::unique_ptr<Callback>(new (std::nothrow) MemberCallback(function, target));
    }

    int32_t Invoke(WidgetEvent* event) override { return (target->*function)(event); }

    Function function;
    T* target;
};

class EventSlot {
public:
    EventSlot() = default;
    EventSlot(const EventSlot&) = delete;
    EventSlot& operator=(const EventSlot&) = delete;
    ~EventSlot();

    // Calls the bound callback with the event; nothing when none is bound.
    void Fire(WidgetEvent* event);
    // Destroys the bound callback and takes the new one (null unbinds).
    void Set(std::unique_ptr<Callback> callback);
    // Binds target->function.
    template <class T>
    void Bind(typename MemberCallback<T>::Function function, T* target)
    {
        Set(MemberCallback<T>::Create(function, target));
    }
    bool IsBound() const { return bool(callback_); }

private:
    std::unique_ptr<Callback> callback_;
    // Callbacks replaced while the slot fires; they are destroyed once it returns.
    std::vector<std::unique_ptr<Callback>> retired_;
    uint32_t firing_ = 0;
};
