#pragma once
// The popups of the toolkit: MessageBox (a framed text with an OK button), TitledMessageBox (a
// centred title above a centred body in the small font) and CheckMessageBox (a text, a check
// item whose state is copied into a caller's byte, and OK). Each sizes itself around its texts
// as the painter measures them and centres itself on the 240 x 320 screen; a box taller than
// the screen lifts its OK button (and check item) back onto it. The GuiManager opens them.
#include "gui/CheckLabel.h"
#include "gui/ImageButton.h"
#include "gui/Widget.h"
#include "foundation/WideString.h"
#include "graphics/ScreenSize.h"

class Painter;

class MessageBox : public Widget {
public:
    // The box with its OK button; joins the parent's children.
    explicit MessageBox(Widget* parent);
    ~MessageBox() override;

    void Draw() override;
    // Stores the text, sizes the box, places OK and centres the box.
    virtual void SetText(const WideString& text_);

    // Bound to OK's click: fires closed with the box as sender.
    int32_t OnOk(WidgetEvent* e);
    // Moves the box alone (not its children) to the OK button's position.
    int32_t OnMoveToOk(WidgetEvent* e);

    EventSlot closed;
    WideString text;
    ImageButton* okButton = nullptr;

protected:
    // The box without a renderer, joining the parent's children only when join is set.
    MessageBox(Widget* parent, bool join);
    // OK centred across the box, with its top 37.5 pixels above the box's bottom edge.
    void PlaceOk();
    // Moves the box, with its children, to the centre of the screen.
    void Centre();
    // Lifts the widget by the amount the box reaches below the screen.
    void KeepOnScreen(Widget* widget);
};

class TitledMessageBox : public MessageBox {
public:
    // The box laid out around both texts; it joins the parent's children only when brought
    // to the front.
    TitledMessageBox(Widget* parent, const WideString& title_, const WideString& body_);
    ~TitledMessageBox() override;

    WideString body;
    WideString title;
};

class CheckMessageBox : public MessageBox {
public:
    // The box with a check item captioned "--------".
    explicit CheckMessageBox(Widget* parent);
    ~CheckMessageBox() override;

    // Stores the text and lays out text, check item and OK.
    void SetText(const WideString& text_) override;
    // Sizes the check item to its caption, sets it, and lays the box out again.
    void SetCheckLabel(const WideString& caption);

    CheckLabel* item = nullptr;
    uint8_t* flag = nullptr; // the caller's byte, or null

private:
    int32_t OnItemChanged(WidgetEvent* e);
};

// Draws the nine-part frame image of a box, then its text. A frame image that is named but
// not registered leaves the box undrawn.
class MessageBoxRenderer : public WidgetRenderer {
public:
    void Draw(Widget* widget) override;

    WideString frameImage{u"_menu\\messagebox.pzi"};
    int32_t frameIndex = 0;

protected:
    // Draws the nine parts around the widget's rectangle; false when the frame image is named
    // but not registered.
    bool DrawFrame(Painter& painter, const Widget& box);
    // The texts over the frame, clipped to the box.
    virtual void DrawTexts(Painter& painter, const MessageBox& box, const Rect& clip);
};

// The frame, then the centred title and the centred small-font body.
class TitledMessageBoxRenderer : public MessageBoxRenderer {
protected:
    void DrawTexts(Painter& painter, const MessageBox& box, const Rect& clip) override;
};
