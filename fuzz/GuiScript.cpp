// Reads arbitrary bytes as a script of input and tree changes for a small widget tree whose
// handlers destroy widgets (their senders included), open and close popups and start slides.
// Nothing may touch a destroyed widget and every widget must be freed.
#include "fuzz/ByteScript.h"
#include "graphics/BitmapFont.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"
#include "gui/Animation.h"
#include "gui/CheckLabel.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/MessageBox.h"
#include "gui/Picture.h"
#include "gui/SurfacePainter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Script = ByteScript;

// The widgets of the tree in drawing order, the root first.
void Collect(Widget* w, std::vector<Widget*>& out)
{
    out.push_back(w);
    for (uint32_t i = 1; i <= w->ChildCount(); i++)
        Collect(w->ChildAt(i), out);
}

Widget* Pick(GuiManager& manager, uint8_t n)
{
    std::vector<Widget*> all;
    if (manager.Root())
        Collect(manager.Root(), all);
    return all.empty() ? nullptr : all[n % all.size()];
}

// True for the parts of a composite widget, which keeps pointers to them.
bool IsPart(const Widget* w)
{
    const Widget* p = w->Parent();
    return p && (dynamic_cast<const CheckLabel*>(p) || dynamic_cast<const MessageBox*>(p));
}

// Removes and destroys a widget (not a part of a composite) from its parent.
void Destroy(Widget* w)
{
    if (w && w->Parent() && !IsPart(w))
        w->Parent()->RemoveChild(w, true);
}

// What the handlers of one script have done: each script has its own, so that no script's
// calls count against another's.
struct HandlerCalls {
    // The calls that acted, at most MAX of one script.
    static constexpr uint32_t MAX = 1024;
    uint32_t made = 0;
    uint32_t refused = 0; // calls past the bounds, which did nothing
    int nesting = 0;
};

class Handler : public Callback {
public:
    Handler(GuiManager* manager_, HandlerCalls* calls_, uint8_t action_, uint8_t arg_)
        : manager(manager_)
        , calls(calls_)
        , action(action_)
        , arg(arg_)
    {
    }

    int32_t Invoke(WidgetEvent* e) override
    {
        // A handler that sets the focus from a focus event would recurse without end; and one
        // whose action fires it again several times (a popup's text set from a change of the
        // popup's own parts moves them all) multiplies its calls at every level of the nesting.
        // Both the depth and the number of calls of one script are bounded.
        if (calls->nesting > 8 || calls->made >= HandlerCalls::MAX) {
            calls->refused++;
            return 1;
        }
        calls->made++;
        calls->nesting++;
        Act(e ? e->sender : nullptr);
        calls->nesting--;
        return 1;
    }

private:
    void Act(Widget* sender)
    {
        switch (action % 8) {
        case 0:
            Destroy(sender);
            break;
        case 1:
            Destroy(Pick(*manager, arg));
            break;
        case 2:
            if (sender && sender->Parent() && !IsPart(sender))
                sender->Parent()->DeleteChildren();
            break;
        case 3:
            manager->ShowMessageBox(u"handler");
            break;
        case 4:
            manager->SetPopupText(u"a\nb\nc");
            break;
        case 5:
            manager->SetFocus(Pick(*manager, arg));
            break;
        case 6:
            if (Widget* w = Pick(*manager, arg)) {
                auto* slide = new SlideAnimation(w);
                slide->SetTarget(arg, arg / 2);
                slide->SetStep(7, 5);
                manager->AddAnimation(slide);
            }
            break;
        default:
            if (Widget* w = Pick(*manager, arg))
                new Widget(w);
            break;
        }
    }

    GuiManager* manager;
    HandlerCalls* calls;
    uint8_t action;
    uint8_t arg;
};

Widget* MakeWidget(uint8_t kind, Widget* parent)
{
    switch (kind % 6) {
    case 0:
        return new ImageButton(parent);
    case 1:
        return new CheckBox(parent);
    case 2:
        return new CheckLabel(parent);
    case 3:
        return new Label(parent);
    case 4:
        return new Picture(parent);
    default:
        return new Widget(parent);
    }
}

// A font of solid 5 x 9 cells for the printable ASCII characters.
void MakeFont(BitmapFont& font)
{
    FontMetrics m;
    m.ranges.push_back({0, 95, 32});
    m.spans.assign(95, GlyphSpan{0, 5});
    m.spacing = 1;
    m.lineHeight = 10;
    auto strip = std::make_unique<Surface>();
    if (strip->Create(5, 9, true) != RASTER_OK)
        return;
    font.SetMetrics(std::move(m));
    font.SetGlyphImage(std::move(strip));
}

// Runs the script of the bytes: what its handlers did.
HandlerCalls RunGuiScript(const uint8_t* data, size_t size)
{
    Script s{data, size};
    HandlerCalls calls;
    Surface screen;
    if (screen.Create(SCREEN_WIDTH, SCREEN_HEIGHT, false) != RASTER_OK)
        return calls;
    Surface frame;
    if (frame.Create(13, 13, true) != RASTER_OK)
        return calls;
    SurfacePainter painter;
    painter.target = &screen;
    BitmapFont font;
    MakeFont(font);
    painter.fonts[FONT_REGULAR] = &font;
    painter.fonts[FONT_SMALL] = &font;
    for (const char16_t* name : {u"_menu\\messagebox.pzi", u"_menu\\BlueButtonON.pzi", u"_menu\\BlueButtonOFF.pzi",
                                 u"_menu\\CheckBox.pzi", u"_menu\\CheckBoxItem.pzi"})
        painter.AddImage(&frame, WideString(name));

    auto manager = std::make_unique<GuiManager>(&painter);
    Widget* root = new Widget(nullptr);
    root->width = SCREEN_WIDTH;
    root->height = SCREEN_HEIGHT;
    manager->SetRoot(root);

    for (int steps = 0; s.More() && steps < 4096; steps++) {
        uint8_t op = s.Byte();
        int32_t x = s.Coordinate(), y = s.Coordinate();
        switch (op % 16) {
        case 0:
            manager->StylusDown(x, y);
            break;
        case 1:
            manager->StylusUp(x, y);
            break;
        case 2:
            manager->StylusMove(x, y);
            break;
        case 3:
            manager->KeyDown(s.Byte());
            break;
        case 4:
            manager->Update();
            break;
        case 5:
            manager->RequestRedraw();
            manager->Draw();
            break;
        case 6: {
            uint8_t which = s.Byte();
            if (which % 3 == 0)
                manager->ShowMessageBox(u"Connecting\nplease wait");
            else if (which % 3 == 1)
                manager->ShowTitledMessageBox(u"Help", u"Ride to the exit.");
            else {
                static uint8_t flag;
                manager->ShowCheckMessageBox(u"Upload?", u"Always", &flag);
            }
            break;
        }
        case 7:
            if (MessageBox* box = manager->Popup())
                manager->StylusUp(box->okButton->x + 1, box->okButton->y + 1);
            break;
        case 8: {
            Widget* parent = Pick(*manager, s.Byte());
            if (parent) {
                Widget* w = MakeWidget(s.Byte(), parent);
                w->SetRect(x, y, s.Byte(), s.Byte());
                w->onTop = s.Byte() & 1;
            }
            break;
        }
        case 9:
            Destroy(Pick(*manager, s.Byte()));
            break;
        case 10:
            if (Widget* w = Pick(*manager, s.Byte())) {
                uint8_t event = s.Byte() % WIDGET_EVENT_COUNT;
                uint8_t action = s.Byte(), arg = s.Byte();
                w->events[event].Set(std::make_unique<Handler>(manager.get(), &calls, action, arg));
            }
            break;
        case 11:
            if (Widget* w = Pick(*manager, s.Byte())) {
                Animation* slide = (s.Byte() & 1) ? static_cast<Animation*>(new SlideOutAnimation(w))
                                                  : static_cast<Animation*>(new SlideAnimation(w));
                slide->SetTarget(x, y);
                slide->SetStep(int8_t(s.Byte()), int8_t(s.Byte()));
                manager->AddAnimation(slide);
                manager->SetAnimating(true);
            }
            break;
        case 12:
            if (Widget* w = Pick(*manager, s.Byte())) {
                uint8_t bound = s.Byte();
                if (bound & 1)
                    w->SetMaxX(x);
                if (bound & 2)
                    w->SetMinY(y);
                w->MoveBy(x, y);
            }
            break;
        case 13:
            manager->SetFocus(Pick(*manager, s.Byte()));
            break;
        case 14:
            if (Widget* w = Pick(*manager, s.Byte())) {
                // The modal change comes last: its release may destroy the widget.
                uint8_t what = s.Byte();
                if (what & 4)
                    w->enabled = !w->enabled;
                if (what & 8)
                    w->SetOnTop(what & 16);
                if (what & 1)
                    manager->SetCapture(w);
                if (what & 2)
                    manager->SetModal(w);
            }
            break;
        default:
            manager->SetPopupText(u"replaced text");
            break;
        }
    }
    manager.reset();
    return calls;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunGuiScript(data, size);
    return 0;
}
