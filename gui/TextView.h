#pragma once
// TextView: a long text (a help page) in a framed body with a scroll bar that shifts the text up
// pixel by pixel: at value 1 the last line shows just inside the lower edge.
#include "gui/ScrolledPanel.h"
#include "foundation/WideString.h"

#include <cstdint>

class TextView : public ScrolledPanel {
public:
    // 100 x 100 at (10, 10), empty text, flags 0.
    explicit TextView(Widget* parent);
    ~TextView() override;

    // Replaces the text and requests a redraw; the bar keeps its value.
    void SetText(const WideString& text_);
    // The TEXT_* flags that measure and draw the text.
    void SetTextFlags(int32_t flags) { textFlags = flags; }
    // One line of the text per notch, as far as it scrolls.
    bool OnWheel(int32_t notches) override;
    // How far the text reaches below the view, in pixels (0 when it fits).
    int64_t Overflow() const;
    // The y of the text's first line at a value of the bar.
    int32_t TextTop(int64_t overflow, double value) const;

    WideString text;
    int32_t textFlags = 0;

private:
    int32_t OnScrolled(WidgetEvent* e);
};

class TextViewRenderer : public WidgetRenderer {
public:
    // The text shifted up by the bar's share of its overflow, clipped inside the frame.
    void Draw(Widget* widget) override;
};
