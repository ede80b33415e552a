/*
 * Implements a button with a pressed and a released look. A press on an enabled button inside the
 * manager's tree sets pressed and restarts sincePress, and a release or a leave clears pressed.
 * The renderer draws the look chosen by ShowsPressed, with the caption clipped to the button.
 * SetLook stores a look's image, resets its cached index and, when given a source rect, resizes
 * the button to that rect.
 */
#include "gui/ImageButton.h"

#include "gui/Coordinates.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"

namespace {

// Stores a look's image name, forgets its cached index, and takes the source (and with it the
// button's size) when one is given.
void SetLook(ImageButton& button, WideString& image, int32_t& index, Rect& source, const WideString& name,
             const Rect* rect)
{
    image = name;
    index = 0;
    // Without a rect, only the source's size is zeroed; its position is kept.
    if (rect) {
        source = *rect;
        button.width = rect->width;
        button.height = rect->height;
    } else {
        source.width = 0;
        source.height = 0;
    }
    RequestRedraw();
}

} // namespace

ImageButton::ImageButton(Widget* parent)
    : Widget(parent)
{
    width = 115;
    height = 28;
    renderer = new ImageButtonRenderer;
}

ImageButton::~ImageButton() = default;

void ImageButton::Draw()
{
    DrawRendererFirst();
}

void ImageButton::OnStylusDown(StylusEvent* e)
{
    GuiManager* manager = GuiManager::GetInstance();
    // Without a manager, or when the button is not inside the current root's tree, the press is
    // ignored.
    if (!manager || !IsDescendantOf(manager->Root()) || !IsEnabled())
        return;
    pressed = 1;
    sincePress = 0;
    Widget::OnStylusDown(e);
    RequestRedraw();
}

void ImageButton::OnStylusUp(StylusEvent* e)
{
    if (!IsEnabled())
        return;
    pressed = 0;
    Widget::OnStylusUp(e);
    RequestRedraw();
}

void ImageButton::OnStylusLeave(StylusEvent* e)
{
    // The look is released before the leave fires, so the handler is free to destroy the button.
    bool on = IsEnabled();
    if (on)
        pressed = 0;
    Widget::OnStylusLeave(e);
    if (on)
        RequestRedraw();
}

void ImageButton::OnUpdate(WidgetEvent*)
{
    // sincePress counts updates since the last press and stops at 2.
    if (sincePress < 2)
        sincePress++;
}

void ImageButton::SetLabel(const WideString& text)
{
    caption = text;
    RequestRedraw();
}

void ImageButton::SetPressedImage(const WideString& name, const Rect* source)
{
    SetLook(*this, pressedImage, pressedIndex, pressedSource, name, source);
}

void ImageButton::SetReleasedImage(const WideString& name, const Rect* source)
{
    SetLook(*this, releasedImage, releasedIndex, releasedSource, name, source);
}

void ImageButtonRenderer::Draw(Widget* widget)
{
    auto* b = static_cast<ImageButton*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    bool down = b->ShowsPressed();
    const WideString& image = down ? b->pressedImage : b->releasedImage;
    if (image.IsEmpty())
        return; // no look: neither image nor caption
    painter->DrawNamedImage(b->x, b->y, image, down ? &b->pressedIndex : &b->releasedIndex,
                            down ? b->pressedSource : b->releasedSource);
    if (!b->caption.IsEmpty()) {
        Rect clip(b->x, b->y, b->width, b->height);
        // The caption is drawn at the horizontal middle, x + width / 2, with TEXT_CENTER; for a
        // width of 115 it centres on x + 57, 4 pixels below the top.
        painter->DrawText(WrapAdd(b->x, b->width / 2), WrapAdd(b->y, 4), b->caption, TEXT_CENTER, &clip);
    }
}
