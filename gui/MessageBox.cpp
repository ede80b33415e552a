/*
 * Builds the popups: a framed box with its own OK button, a titled variant and a variant with a
 * check item. Each variant measures its texts with the current painter, sizes itself, places its
 * controls relative to its own top-left corner, then moves everything to the screen's centre and
 * lifts the controls if the box runs off the bottom. OK's click fires closed. The renderers draw
 * the nine-part frame and then the texts, which are skipped when the frame cannot be drawn.
 */
#include "gui/MessageBox.h"

#include "gui/Coordinates.h"
#include "gui/NinePartFrame.h"
#include "gui/Painter.h"
#include "foundation/Saturate.h"

namespace {

// The OK images' source part; it also gives the button its 115 x 28 size.
constexpr Rect OK_SOURCE(0, 0, 115, 28);

int32_t Larger(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

// (top + height - 37.5) in double precision, truncated toward zero.
int32_t OkTop(int32_t top, int32_t height)
{
    // For example, top 100 and height 80 give 180 - 37.5 = 142.5, so OK's top is 142.
    return SaturateToInt32(double(top) + double(height) - 37.5);
}

} // namespace

// The protected constructor leaves the renderer to its caller, so this one adds the plain box
// renderer after delegating.
MessageBox::MessageBox(Widget* parent)
    : MessageBox(parent, true)
{
    renderer = new MessageBoxRenderer;
}

MessageBox::MessageBox(Widget* parent, bool join)
    : Widget(parent, join)
{
    x = 10;
    y = 10;
    width = 100;
    height = 100;
    onTop = 1;
    okButton = new ImageButton(this);
    okButton->SetPressedImage(u"_menu\\BlueButtonON.pzi", &OK_SOURCE);
    okButton->SetReleasedImage(u"_menu\\BlueButtonOFF.pzi", &OK_SOURCE);
    okButton->SetLabel(u"OK");
    // This first spot only lasts until SetText or a subclass lays the box out.
    okButton->SetPosition(x + 15, y + 30);
    okButton->events[WIDGET_EVENT_STYLUS_UP].Bind(&MessageBox::OnOk, this);
}

MessageBox::~MessageBox() = default;

void MessageBox::Draw()
{
    DrawRendererFirst();
}

void MessageBox::SetText(const WideString& text_)
{
    text = text_;
    int32_t tw = 0;
    int32_t th = 0;
    // With OK 115 x 28 and a text 200 x 14, the box becomes max(145, 230) = 230 wide and max(88,
    // 74) = 88 high.
    MeasureWithCurrentPainter(text, 0, &tw, &th);
    width = Larger(WrapAdd(okButton->width, 30), WrapAdd(tw, 30));
    height = Larger(WrapAdd(okButton->height, 60), WrapAdd(th, 60));
    // OK is placed before Centre, which moves the children with the box, so OK keeps its place
    // inside it. KeepOnScreen comes last because it reads the final y.
    PlaceOk();
    Centre();
    KeepOnScreen(okButton);
}

int32_t MessageBox::OnOk(WidgetEvent*)
{
    ChangeEvent e(this);
    closed.Fire(&e);
    return 1;
}

int32_t MessageBox::OnMoveToOk(WidgetEvent*)
{
    SetPosition(okButton->x, okButton->y);
    return 1;
}

void MessageBox::PlaceOk()
{
    // Box x 5, width 230 and OK width 115 put OK at x 5 + 57 = 62.
    okButton->SetPosition(WrapAdd(x, WrapSub(width, okButton->width) / 2), OkTop(y, height));
}

void MessageBox::Centre()
{
    // On the 240 x 320 screen, a 230 x 88 box moves to (5, 116). A box taller than the screen gets
    // a negative y.
    MoveTo(WrapSub(SCREEN_WIDTH, width) / 2, WrapSub(SCREEN_HEIGHT, height) / 2);
}

void MessageBox::KeepOnScreen(Widget* widget)
{
    // A 400-pixel-high box centred at y -40 reaches 40 pixels below the screen, so the widget
    // moves up 40.
    int64_t below = int64_t(y) + height - SCREEN_HEIGHT;
    if (below > 0)
        widget->MoveBy(0, WrapSub(0, below));
}

TitledMessageBox::TitledMessageBox(Widget* parent, const WideString& title_, const WideString& body_)
    : MessageBox(parent, false)
    , body(body_)
    , title(title_)
{
    // The base was built without a renderer and without joining the parent, so this box brings its
    // own two-text renderer.
    renderer = new TitledMessageBoxRenderer;
    int32_t bw = 0;
    int32_t bh = 0;
    int32_t tw = 0;
    int32_t th = 0;
    MeasureWithCurrentPainter(body, TEXT_SMALL, &bw, &bh);
    MeasureWithCurrentPainter(title, 0, &tw, &th);
    // Unlike the plain box, the height here has no minimum from OK's height: it is the title's
    // height, the body's small-font height and 60.
    width = WrapAdd(Larger(Larger(okButton->width, bw), tw), 30);
    height = WrapAdd(WrapAdd(th, bh), 60);
    PlaceOk();
    Centre();
    KeepOnScreen(okButton);
}

TitledMessageBox::~TitledMessageBox() = default;

CheckMessageBox::CheckMessageBox(Widget* parent)
    : MessageBox(parent)
{
    // The base constructor has already placed OK. These values are a fresh start that SetText
    // replaces once a text is set.
    width = 100;
    height = 100;
    onTop = 1;
    x = 0;
    y = 0;
    item = new CheckLabel(this);
    item->SetText(u"--------");
    item->MoveTo(10, 10);
    item->SetPosition(x + 15, y + 15);
    item->checkChanged.Bind(&CheckMessageBox::OnItemChanged, this);
}

CheckMessageBox::~CheckMessageBox() = default;

void CheckMessageBox::SetText(const WideString& text_)
{
    text = text_;
    int32_t tw = 0;
    int32_t th = 0;
    MeasureWithCurrentPainter(text, 0, &tw, &th);
    // The widest of OK, the text and the check item, each with 15 pixels on both sides.
    width = Larger(Larger(WrapAdd(okButton->width, 30), WrapAdd(tw, 30)), WrapAdd(item->width, 30));
    height = Larger(WrapAdd(okButton->height, 82), WrapAdd(th, 90));
    Centre();
    // The check item is centred on the screen rather than on the box, and sits 60 pixels above the
    // box's bottom. OK sits 37 above it.
    item->MoveTo(WrapSub(SCREEN_WIDTH, item->width) / 2, WrapSub(WrapAdd(y, height), 60));
    okButton->SetPosition(WrapAdd(x, WrapSub(width, okButton->width) / 2), WrapSub(WrapAdd(y, height), 37));
    KeepOnScreen(item);
    KeepOnScreen(okButton);
}

void CheckMessageBox::SetCheckLabel(const WideString& caption)
{
    int32_t cw = 0;
    int32_t ch = 0;
    MeasureWithCurrentPainter(caption, 0, &cw, &ch);
    // The item gets 28 pixels beyond its caption's measured width.
    item->SetSize(WrapAdd(cw, 28), ch);
    item->SetText(caption);
    // Re-laying out with the stored text lets the box grow to the new check item.
    SetText(text);
}

int32_t CheckMessageBox::OnItemChanged(WidgetEvent*)
{
    // Without a caller's byte, the check state is not copied anywhere.
    if (flag)
        *flag = item->box->isChecked;
    return 1;
}

bool MessageBoxRenderer::DrawFrame(Painter& painter, const Widget& box)
{
    // A box with no frame image name skips the frame but still gets its texts.
    if (frameImage.IsEmpty())
        return true;
    if (frameIndex == 0)
        frameIndex = painter.FindImage(frameImage);
    if (frameIndex == 0)
        return false;
    DrawNinePartFrame(painter, frameIndex, box.x, box.y, box.width, box.height);
    return true;
}

void MessageBoxRenderer::Draw(Widget* widget)
{
    auto* box = static_cast<MessageBox*>(widget);
    Painter* painter = CurrentPainter();
    // A named frame that is not found stops the texts from being drawn too.
    if (!painter || !DrawFrame(*painter, *box))
        return;
    DrawTexts(*painter, *box, Rect(box->x, box->y, box->width, box->height));
}

void MessageBoxRenderer::DrawTexts(Painter& painter, const MessageBox& box, const Rect& clip)
{
    painter.DrawText(WrapAdd(box.x, 15), WrapAdd(box.y, 15), box.text, 0, &clip);
}

void TitledMessageBoxRenderer::DrawTexts(Painter& painter, const MessageBox& box, const Rect& clip)
{
    const auto& titled = static_cast<const TitledMessageBox&>(box);
    int32_t centre = WrapAdd(box.x, box.width / 2);
    painter.DrawText(centre, WrapAdd(box.y, 7), titled.title, TEXT_CENTER, &clip);
    // The body's offset uses the title's height in the small font.
    int32_t tw = 0;
    int32_t ts = 0;
    painter.MeasureText(titled.title, &tw, &ts, TEXT_SMALL);
    painter.DrawText(centre, WrapAdd(WrapAdd(box.y, ts), 15), titled.body, TEXT_SMALL | TEXT_CENTER, &clip);
}
