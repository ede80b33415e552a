#pragma once
// CheckLabel: a CheckBox at the right edge with a Label caption on its left; a tap on either
// toggles the box, and every change reaches the screen as the check label's checkChanged.
#include "gui/CheckBox.h"
#include "gui/Label.h"

class CheckLabel : public Widget {
public:
    // 100 x 25 at (10, 10), captioned "CheckLabel".
    explicit CheckLabel(Widget* parent);
    ~CheckLabel() override;

    // Stores the size and places the caption and the box again.
    void SetSize(int32_t w, int32_t h) override;
    // Fires checkChanged with the check label as sender when enabled.
    virtual void OnCheckChanged(WidgetEvent* e);

    // The caption's text and flags.
    void SetText(const WideString& text) { captionLabel->SetText(text); }
    void SetAlignment(int32_t flags) { captionLabel->SetAlignment(flags); }
    bool IsChecked() const { return box->isChecked != 0; }

    EventSlot checkChanged;
    CheckBox* box = nullptr;      // first child
    Label* captionLabel = nullptr; // second child

private:
    int32_t OnBoxChanged(WidgetEvent* e);
    int32_t OnCaptionPressed(WidgetEvent* e);
};
