#pragma once
// ScrolledPanel: what ListBox, TableView and TextView share: a framed ListBody with a ScrollBar
// along its right edge, both laid out over the widget's rectangle and laid out again (not made
// again) when it is resized. The panel draws its children first and its renderer on top.
#include "gui/ListBody.h"
#include "gui/ScrollBar.h"
#include "gui/Widget.h"

#include <cstdint>

class ScrolledPanel : public Widget {
public:
    ~ScrolledPanel() override;

    // The body frame and the scroll bar, then the renderer.
    void Draw() override;
    // Sets the size and re-places the body and the bar.
    void SetSize(int32_t w, int32_t h) override;

    ScrollBar* scrollBar = nullptr; // child at the right edge
    ListBody* body = nullptr;       // child covering the rest

protected:
    // 100 x 100 at (10, 10) with the given renderer (owned), the bar and the body laid out.
    ScrolledPanel(Widget* parent, WidgetRenderer* look);

private:
    // The bar along the right edge, the body over the rest but a one-pixel gap; either is made
    // (the bar first) when it does not exist yet.
    void LayOut();
};
