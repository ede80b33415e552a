/*
 * SpinBox shows one item of a text list in a read-only edit box, with spin buttons at the right
 * that step the selection. The buttons' up and down events call Next and Previous, which select
 * and then report through selectionChanged. Select writes the item into the edit box and updates
 * which buttons are disabled. Focus given to the box moves to the edit child, whose focus, blur
 * and key events are passed on.
 */
#include "gui/SpinBox.h"

#include "gui/Coordinates.h"
#include "gui/GuiManager.h"
#include "gui/ScrollBar.h"
#include "gui/TextList.h"

SpinBox::SpinBox(Widget* parent)
    : Widget(parent)
{
    x = 10;
    y = 10;
    width = 100;
    height = 25;
    buttons = new SpinButtons(this);
    buttons->MoveTo(WrapSub(WrapAdd(x, width), SCROLL_BAR_WIDTH), y);
    buttons->SetHeight(25);
    buttons->up.Bind(&SpinBox::Next, this);
    buttons->down.Bind(&SpinBox::Previous, this);
    edit = new EditBox(this);
    edit->SetPosition(x, y);
    edit->SetSize(WrapSub(width, 22), height);
    edit->events[WIDGET_EVENT_KEY].Bind(&SpinBox::OnEditKey, this);
    edit->events[WIDGET_EVENT_FOCUS].Bind(&SpinBox::OnEditFocus, this);
    edit->events[WIDGET_EVENT_BLUR].Bind(&SpinBox::OnEditBlur, this);
    edit->SetReadOnly(true);
}

SpinBox::~SpinBox() = default;

void SpinBox::Draw()
{
    Widget::Draw();
}

void SpinBox::SetWidth(int32_t w)
{
    Widget::SetWidth(w);
    buttons->MoveTo(WrapSub(WrapAdd(x, w), SCROLL_BAR_WIDTH), y);
    edit->SetWidth(WrapSub(w, 22));
}

void SpinBox::OnFocus(FocusEvent*)
{
    if (GuiManager* manager = GuiManager::GetInstance())
        manager->SetFocus(edit);
}

void SpinBox::OnKey(KeyEvent* e)
{
    edit->OnKey(e);
}

void SpinBox::OnSelectionChanged()
{
    ChangeEvent e(this);
    selectionChanged.Fire(&e);
}

int32_t SpinBox::OnEditFocus(WidgetEvent* e)
{
    editFocus.Fire(e);
    return 1;
}

int32_t SpinBox::OnEditBlur(WidgetEvent* e)
{
    editBlur.Fire(e);
    return 1;
}

void SpinBox::AddItem(const WideString& text)
{
    items.push_back(text);
    // Each added item becomes the selection, so the last one added is shown.
    Select(int32_t(items.size()) - 1);
    RequestRedraw();
    UpdateArrows();
}

void SpinBox::Select(int32_t index)
{
    // Selection and text are cleared first, so an index outside the list leaves nothing selected
    // and the arrows as they were.
    current = -1;
    edit->SetText(WideString());
    if (!InTextList(items, index))
        return;
    edit->SetText(items[size_t(index)]);
    current = index;
    UpdateArrows();
}

void SpinBox::UpdateArrows()
{
    // Bottom (previous) disables at the first item and top (next) at the last; with three items
    // and current 2 only the top is disabled.
    buttons->SetBottomDisabled(current <= 0);
    buttons->SetTopDisabled(int64_t(current) >= int64_t(items.size()) - 1);
}

int32_t SpinBox::Next(WidgetEvent*)
{
    if (int64_t(current) >= int64_t(items.size()) - 1)
        return 1;
    Select(current + 1);
    OnSelectionChanged();
    return 1;
}

int32_t SpinBox::Previous(WidgetEvent*)
{
    if (current <= 0)
        return 1;
    Select(current - 1);
    OnSelectionChanged();
    return 1;
}

int32_t SpinBox::OnEditKey(WidgetEvent* e)
{
    auto* key = static_cast<KeyEvent*>(e);
    // Enter writes the edited text back only while the box is editable and an item is selected.
    if (!key || edit->readOnly || key->key != KEY_ENTER)
        return 1;
    if (!InTextList(items, current))
        return 1;
    items[size_t(current)] = edit->GetText();
    OnSelectionChanged();
    return 1;
}

WideString SpinBox::GetItem(int32_t index) const
{
    return TextAt(items, index);
}

void SpinBox::RemoveItem(int32_t index)
{
    // Leaves the selection index, the edit text and the arrows as they are.
    RemoveTextAt(items, index);
}

void SpinBox::ClearItems()
{
    items.clear();
}
