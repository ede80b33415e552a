#pragma once
// The fixture of the control tests: a manager with a recording painter and a 240 x 320 root,
// with helpers that tap through the manager and collect what a renderer draws.
#include "GuiTestSupport.h"
#include "RecordingPainter.h"

#include "gui/GuiManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Calls = std::vector<std::string>;

class Controls : public ::testing::Test {
protected:
    Controls()
    {
        root = MakeWidget(nullptr, 0, 0, 240, 320);
        manager.SetRoot(root);
    }

    // A press and a release at one point.
    void Tap(int32_t x, int32_t y)
    {
        manager.StylusDown(x, y);
        manager.StylusUp(x, y);
    }

    // The calls of one draw of the whole tree.
    Calls Frame()
    {
        painter.calls.clear();
        RequestRedraw();
        manager.Draw();
        return painter.calls;
    }

    // The calls of the widget's own renderer alone.
    Calls Rendered(Widget* w)
    {
        painter.calls.clear();
        w->renderer->Draw(w);
        return painter.calls;
    }

    // Counts how often a slot fires.
    static void Count(EventSlot& slot, int& n)
    {
        OnEvent(slot, [&n](WidgetEvent*) { n++; });
    }

    RecordingPainter painter;
    GuiManager manager{&painter};
    Widget* root;
    EventLog log;
};
