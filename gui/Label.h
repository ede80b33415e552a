#pragma once
// Label: one text drawn with alignment and font flags (TEXT_*), clipped to the label.
#include "gui/Widget.h"
#include "foundation/WideString.h"

class Label : public Widget {
public:
    // 100 x 20 at (10, 10).
    explicit Label(Widget* parent);
    ~Label() override;

    void Draw() override;
    // Replaces the text (no redraw request).
    void SetText(const WideString& text_) { text = text_; }
    // Replaces the TEXT_* flags.
    void SetAlignment(int32_t flags_) { flags = flags_; }

    WideString text;
    int32_t flags = 0;
};

class LabelRenderer : public WidgetRenderer {
public:
    void Draw(Widget* widget) override;
};
