#include "gui/Slider.h"

#include "foundation/Saturate.h"
#include "gui/Coordinates.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/UnitRange.h"

Slider::Slider(Widget* parent)
    : Widget(parent)
{
    width = 90;
    height = 21;
    knobX = x;
    renderer = new SliderRenderer;
}

Slider::~Slider() = default;

void Slider::Draw()
{
    DrawRendererFirst();
}

void Slider::MoveBy(int32_t dx, int32_t dy)
{
    // The knob moves first so that the change handlers see the value unchanged; a move cut short
    // by the bounds puts it back onto the same place of the bar.
    const int32_t along = WrapSub(knobX, x);
    knobX = WrapAdd(knobX, dx);
    Widget::MoveBy(dx, dy);
    knobX = WrapAdd(x, along);
}

void Slider::OnStylusDown(StylusEvent* e)
{
    if (!e)
        return;
    // Only a press that began here drags the knob.
    if (GuiManager* manager = GuiManager::GetInstance())
        manager->SetCapture(this);
    PlaceKnob(e->x);
}

void Slider::OnStylusMove(StylusEvent* e)
{
    GuiManager* manager = GuiManager::GetInstance();
    if (e && manager && manager->Captured() == this)
        PlaceKnob(e->x);
}

void Slider::OnStylusUp(StylusEvent* e)
{
    if (GuiManager* manager = GuiManager::GetInstance())
        manager->ReleaseCapture(this);
    Widget::OnStylusUp(e);
}

void Slider::OnChanged(WidgetEvent* e)
{
    changed.Fire(e);
}

void Slider::OnValueChanged()
{
    ChangeEvent e(this);
    valueChanged.Fire(&e);
}

float Slider::GetValue() const
{
    if (width <= 0)
        return 0.0f;
    return ClampToUnit(float(int64_t(knobX) - x) / float(width));
}

void Slider::SetValue(float f)
{
    f = ClampToUnit(f);
    int32_t w = width > 0 ? width : 0;
    // 32-bit floating point throughout: in double 90 x 0.7f + 20 would truncate to 82.
    float at = float(w) * f + float(x);
    knobX = SaturateToInt32(double(at));
    OnValueChanged();
    RequestRedraw();
}

void Slider::PlaceKnob(int32_t at)
{
    int32_t right = WrapAdd(x, width > 0 ? width : 0);
    knobX = at < x ? x : (at > right ? right : at);
    OnValueChanged();
    RequestRedraw();
}

void SliderRenderer::Draw(Widget* widget)
{
    auto* slider = static_cast<Slider*>(widget);
    Painter* painter = CurrentPainter();
    if (!painter)
        return;
    const int32_t x = slider->x, y = slider->y;
    barOff.Draw(*painter, x, y, IMAGE_PLAIN);
    const int64_t filled = int64_t(slider->knobX) - x;
    if (filled > 0 && filled <= slider->width) {
        const Rect part(0, 0, int32_t(filled), slider->height);
        barOn.Draw(*painter, x, y, IMAGE_PLAIN, &part);
    }
}
