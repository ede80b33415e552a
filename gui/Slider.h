#pragma once
// Slider: a horizontal bar whose knob follows the stylus (the menu's volume). The value is the
// knob's share of the width, (knobX - x) / width, in 32-bit floating point: a stored volume
// k / 90 set on a 90-pixel slider reads back unchanged. Values are kept within [0, 1] (NaN
// counts as 0) and a slider of no width has the value 0.
#include "gui/ImageRef.h"
#include "gui/Widget.h"

#include <cstdint>

class Slider : public Widget {
public:
    // 90 x 21 at (0, 0), knob at the left end.
    explicit Slider(Widget* parent);
    ~Slider() override;

    // The bar, then the children.
    void Draw() override;
    // Moves the slider with its knob and subtree.
    void MoveBy(int32_t dx, int32_t dy) override;
    // The knob goes to the stylus (kept on the bar) and the slider takes the stylus until its
    // release; valueChanged fires. No press event fires and the slider is not brought to the
    // front.
    void OnStylusDown(StylusEvent* e) override;
    // While the slider holds the stylus the knob follows it; valueChanged fires.
    void OnStylusMove(StylusEvent* e) override;
    // Lets the stylus go.
    void OnStylusUp(StylusEvent* e) override;
    // Fires changed (no enabled test); the position setters call it.
    void OnChanged(WidgetEvent* e) override;
    // Fires valueChanged with the slider as sender.
    virtual void OnValueChanged();

    // The knob's share of the width, within [0, 1].
    float GetValue() const;
    // Places the knob at the share f of the width; valueChanged fires.
    void SetValue(float f);

    EventSlot changed;
    EventSlot valueChanged;
    int32_t knobX = 0;

private:
    // Puts the knob at a screen x kept on the bar, then reports it.
    void PlaceKnob(int32_t at);
};

class SliderRenderer : public WidgetRenderer {
public:
    // The empty bar, then the filled bar up to the knob.
    void Draw(Widget* widget) override;

    ImageRef barOn{u"_menu\\barON.pzi"};
    ImageRef barOff{u"_menu\\barOFF.pzi"};
};
