#pragma once
// SpinButtons: the pair of arrow buttons at the right edge of a spin box. A click on the upper
// arrow fires up, on the lower arrow down. Either arrow can be disabled, which shows its
// disabled frame; a new pair shows both disabled frames until its owner sets them.
#include "gui/ImageButton.h"
#include "gui/ImageRef.h"
#include "gui/Widget.h"

class SpinButtons : public Widget {
public:
    // 21 x 24 at (0, 0).
    explicit SpinButtons(Widget* parent);
    ~SpinButtons() override;

    // The track, then the arrows.
    void Draw() override;
    // Sets the height and moves the lower arrow to the new bottom.
    void SetHeight(int32_t h) override;
    // Fire up and down.
    virtual void OnUp(WidgetEvent* e);
    virtual void OnDown(WidgetEvent* e);

    // Disables (true) or enables the upper arrow, with the matching frame.
    void SetTopDisabled(bool flag);
    // The same for the lower arrow.
    void SetBottomDisabled(bool flag);

    EventSlot up;
    EventSlot down;
    ImageButton* upArrow = nullptr;
    ImageButton* downArrow = nullptr;

private:
    int32_t OnUpClicked(WidgetEvent* e);
    int32_t OnDownClicked(WidgetEvent* e);
};

class SpinButtonsRenderer : public WidgetRenderer {
public:
    void Draw(Widget* widget) override;

    ImageRef track{u"_menu\\ScrollBar.pzi"};
};
