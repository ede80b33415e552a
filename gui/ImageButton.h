#pragma once
// ImageButton: a push button drawn from a pressed and a released image with a centred caption.
// Its click is WIDGET_EVENT_STYLUS_UP. A tap shorter than two frames still shows the pressed
// look for two updates after the press.
#include "gui/Widget.h"
#include "foundation/WideString.h"
#include "graphics/Rect.h"

class ImageButton : public Widget {
public:
    // 115 x 28 at (0, 0).
    explicit ImageButton(Widget* parent);
    ~ImageButton() override;

    void Draw() override;
    // Presses the button when it lies in the manager's tree and is enabled.
    void OnStylusDown(StylusEvent* e) override;
    // Releases the button and fires the click (also when it was not pressed).
    void OnStylusUp(StylusEvent* e) override;
    void OnStylusLeave(StylusEvent* e) override;
    // Counts the frames since the press, up to 2; the children get no update.
    void OnUpdate(WidgetEvent* e) override;

    // Sets the caption.
    void SetLabel(const WideString& text);
    // Sets the pressed look's image; a source rectangle also gives the button its size.
    void SetPressedImage(const WideString& name, const Rect* source);
    // Sets the released look's image; a source rectangle also gives the button its size.
    void SetReleasedImage(const WideString& name, const Rect* source);
    // True while the pressed look is shown.
    bool ShowsPressed() const { return pressed || sincePress < 2; }

    uint8_t pressed = 0;
    WideString caption;
    WideString pressedImage;
    int32_t pressedIndex = 0;
    Rect pressedSource;
    WideString releasedImage;
    int32_t releasedIndex = 0;
    Rect releasedSource;
    int32_t sincePress = 2;
};

class ImageButtonRenderer : public WidgetRenderer {
public:
    void Draw(Widget* widget) override;
};
