/*
 * Implements the one-line text field. OnKey maps key codes through CharacterOf and edits the text,
 * and OnUpdate drives the caret's blink. The renderer draws a list-body frame with ShownText
 * inside it, clipped and centred vertically.
 */
#include "gui/EditBox.h"

#include "gui/Coordinates.h"
#include "gui/Painter.h"

namespace {

// The character a key appends, or 0 for a key that appends nothing.
char16_t CharacterOf(int32_t key)
{
    // Letter keys arrive as upper-case codes and are appended in lower case, for example 'C'
    // becomes u'c'.
    if (key >= 'A' && key <= 'Z')
        return char16_t(key - 'A' + u'a');
    if (key == KEY_SPACE || (key >= '0' && key <= '9'))
        return char16_t(key);
    if (key == KEY_MINUS)
        return u'-';
    if (key == KEY_PERIOD)
        return u'.';
    return 0;
}

} // namespace

EditBox::EditBox(Widget* parent)
    : Widget(parent)
{
    x = 10;
    y = 10;
    width = 115;
    height = 28;
    renderer = new EditBoxRenderer;
}

EditBox::~EditBox() = default;

void EditBox::Draw()
{
    DrawRendererFirst();
}

void EditBox::OnUpdate(WidgetEvent* e)
{
    blinkCounter++;
    // After the increment the counter runs from 1 to 11. Values 1-4 show the caret and 5-11 hide
    // it, and 11 resets the counter to 0.
    caretVisible = blinkCounter / 5 == 0;
    if (blinkCounter > 10)
        blinkCounter = 0;
    Widget::OnUpdate(e);
}

void EditBox::OnKey(KeyEvent* e)
{
    if (e && !readOnly && IsEnabled()) {
        if (e->key == KEY_BACKSPACE) {
            // Backspace on empty text does nothing; otherwise the text keeps its first length - 1
            // characters.
            if (!text.IsEmpty())
                text.Assign(text, 0, text.length - 1);
        } else if (char16_t c = CharacterOf(e->key)) {
            text.AppendChars(&c, 1);
        }
    }
    Widget::OnKey(e);
}

WideString EditBox::ShownText() const
{
    WideString shown;
    if (password)
        shown.Fill(text.length, u'*');
    else
        shown = text;
    if (caretVisible && HasFocus() && !readOnly)
        shown.AppendChars(u"I", 1);
    return shown;
}

void EditBoxRenderer::Draw(Widget* widget)
{
    auto* box = static_cast<EditBox*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const int32_t x = box->x, y = box->y, w = box->width, h = box->height;
    DrawFrame(*painter, x, y, w, h);
    const WideString shown = box->ShownText();
    int32_t tw = 0;
    int32_t th = 0;
    painter->MeasureText(shown, &tw, &th, 0);
    // A line as tall as the box or taller starts at its top; the clip keeps it inside.
    int32_t offset = 0;
    if (th < h)
        offset = int32_t((int64_t(h) - th) / 2 - 1);
    const Rect clip(WrapAdd(x, 2), WrapAdd(y, 2), WrapSub(w, 4), WrapSub(h, 3));
    painter->DrawText(WrapAdd(x, 2), WrapAdd(y, offset), shown, 0, &clip);
}
