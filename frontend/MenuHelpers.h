#pragma once
// Small helpers the menu screen's files share.
#include "game/AppContext.h"
#include "game/UserList.h"
#include "gui/ListBox.h"
#include "gui/SpinBox.h"
#include "gui/Widget.h"

#include <cstdint>
#include <string_view>

// The chosen player's profile, or null.
inline UserProfile* CurrentProfile()
{
    UserList* users = AppContext::Instance()->userList;
    return users ? users->Current() : nullptr;
}

// Shows or hides a widget that may be absent.
inline void ShowWidget(Widget* widget, bool flag)
{
    if (widget)
        widget->SetVisible(flag);
}

// True when the list has a selected item to act on.
inline bool HasSelection(const ListBox* list) { return list && list->selected >= 0 && list->ItemCount() > 0; }

// Index of the first string of the spin box equal to text, or -1.
inline int32_t FindItem(const SpinBox* spin, std::u16string_view text)
{
    for (uint32_t i = 0; i < spin->ItemCount(); i++)
        if (spin->items[i].View() == text)
            return int32_t(i);
    return -1;
}
