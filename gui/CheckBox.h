#pragma once
// CheckBox: a 19 x 19 button that toggles on every press and fires checkChanged.
#include "gui/Widget.h"
#include "foundation/WideString.h"

class CheckBox : public Widget {
public:
    // 19 x 19 at (0, 0), unchecked.
    explicit CheckBox(Widget* parent);
    ~CheckBox() override;

    void Draw() override;
    // Toggles the box when enabled; e is not read and may be null. The box is not brought to
    // the front and fires no press event.
    void OnStylusDown(StylusEvent* e) override;
    // Fires checkChanged when enabled.
    virtual void OnCheckChanged(WidgetEvent* e);

    // Stores a new state and reports the change; always requests a redraw.
    void SetChecked(bool flag);

    EventSlot checkChanged;
    uint8_t isChecked = 0;
    WideString tickImage;
    int32_t tickIndex = 0;
    WideString boxImage;
    int32_t boxIndex = 0;
};

class CheckBoxRenderer : public WidgetRenderer {
public:
    void Draw(Widget* widget) override;
};
