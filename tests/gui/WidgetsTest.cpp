/*
 * Drives concrete widgets (the image button, label, picture, check box and check label) through a
 * GuiManager that draws with a RecordingPainter. The fixture makes a 240 × 320 root. Frame forces
 * a redraw, draws once and returns only that draw's recorded calls. In those strings an image
 * number is its place in registration order, so the picture test's second registered name draws as
 * image 2.
 */
#include "GuiTestSupport.h"
#include "RecordingPainter.h"

#include "gui/CheckBox.h"
#include "gui/CheckLabel.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/Picture.h"

#include <gtest/gtest.h>

namespace {

class Widgets : public ::testing::Test {
protected:
    Widgets()
    {
        root = MakeWidget(nullptr, 0, 0, 240, 320);
        manager.SetRoot(root);
    }

    // The calls of one draw of the tree.
    std::vector<std::string> Frame()
    {
        painter.calls.clear();
        RequestRedraw();
        manager.Draw();
        return painter.calls;
    }

    ImageButton* Button(int32_t x, int32_t y)
    {
        auto* b = new ImageButton(root);
        b->SetPosition(x, y);
        b->SetPressedImage(u"on", nullptr);
        b->SetReleasedImage(u"off", nullptr);
        return b;
    }

    RecordingPainter painter;
    GuiManager manager{&painter};
    Widget* root;
    EventLog log;
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(Widgets, ImageButtonDefaultsAndSourceRectsGiveTheSize)
{
    ImageButton b(nullptr);
    EXPECT_EQ(b.width, 115);
    EXPECT_EQ(b.height, 28);
    EXPECT_EQ(b.sincePress, 2);
    Rect source(3, 4, 40, 20);
    b.SetPressedImage(u"p", &source);
    EXPECT_EQ(b.width, 40);
    EXPECT_EQ(b.height, 20);
    EXPECT_EQ(b.pressedSource, source);
    b.pressedIndex = 9;
    b.SetPressedImage(u"q", nullptr); // forgets the cached index and the source size
    EXPECT_EQ(b.pressedIndex, 0);
    EXPECT_EQ(b.pressedSource.width, 0);
    EXPECT_EQ(b.width, 40);
}

TEST_F(Widgets, ShortTapShowsThePressedLookForTwoUpdates)
{
    painter.Register(u"on");
    painter.Register(u"off");
    ImageButton* b = Button(20, 30);
    RecordAll(b, "b", log);
    manager.StylusDown(25, 35);
    manager.StylusUp(25, 35);
    EXPECT_EQ(log.Joined(), "b:focus b:down b:up");
    const Calls pressed = {"image 1 m0 @20,30"};
    const Calls released = {"image 2 m0 @20,30"};
    // After the tap the pressed image (1) is still drawn, and it survives one Update. The released
    // image (2) appears only after the second Update.
    EXPECT_EQ(Frame(), pressed);
    manager.Update();
    EXPECT_EQ(Frame(), pressed);
    manager.Update();
    EXPECT_EQ(Frame(), released);
    manager.Update();
    EXPECT_EQ(Frame(), released);
}

TEST_F(Widgets, LongPressShowsPressedUntilTheRelease)
{
    painter.Register(u"on");
    painter.Register(u"off");
    ImageButton* b = Button(20, 30);
    manager.StylusDown(25, 35);
    for (int i = 0; i < 4; i++) {
        manager.Update();
        EXPECT_EQ(Frame(), Calls{"image 1 m0 @20,30"});
    }
    manager.StylusUp(25, 35);
    // Held down, the button stays pressed through every update. Release shows the released image
    // in the very next frame.
    EXPECT_EQ(Frame(), Calls{"image 2 m0 @20,30"});
    EXPECT_FALSE(b->pressed);
}

TEST_F(Widgets, LeavingThePressedButtonReleasesItWithoutAClick)
{
    ImageButton* a = Button(0, 0);
    ImageButton* b = Button(0, 100);
    RecordAll(a, "A", log);
    RecordAll(b, "B", log);
    manager.StylusDown(10, 10);
    EXPECT_TRUE(a->pressed);
    // Moving onto B releases A with a leave event and no up. B receives enter and move, and
    // lifting over B sends B's up.
    manager.StylusMove(10, 110);
    EXPECT_FALSE(a->pressed);
    manager.StylusUp(10, 110);
    EXPECT_EQ(log.Joined(), "A:focus A:down A:leave B:enter B:move B:up");
    log.Clear();
    manager.StylusMove(10, 200);
    manager.StylusUp(10, 200);
    // Leaving B and lifting outside every button gives only B's leave, with no up.
    EXPECT_EQ(log.Joined(), "B:leave");
}

TEST_F(Widgets, PressOutsideTheRootTreeOrWhileDisabledIsIgnored)
{
    Widget page(nullptr); // not attached to the root
    ImageButton* loose = new ImageButton(&page);
    new Widget(&page);
    StylusEvent e(loose, 1, 1);
    loose->OnStylusDown(&e);
    EXPECT_FALSE(loose->pressed);
    // page is not under the manager's root, so the press is ignored and loose is not raised above
    // its later sibling.
    EXPECT_EQ(page.ChildAt(1), loose); // not even brought to the front

    ImageButton* b = Button(0, 0);
    RecordAll(b, "b", log);
    b->enabled = 0;
    manager.StylusDown(5, 5);
    manager.StylusUp(5, 5);
    EXPECT_FALSE(b->pressed);
    // A disabled button ignores the tap: it is not pressed, fires no events and keeps sincePress
    // at its starting 2.
    EXPECT_EQ(b->sincePress, 2);
    EXPECT_EQ(log.Joined(), "");
}

TEST_F(Widgets, ImageButtonCaptionAndMissingImages)
{
    painter.Register(u"off");
    ImageButton* b = Button(10, 20);
    b->SetLabel(u"OK");
    // The caption is centred on the button: x 67 is 10 + 115 / 2 rounded down, and the clip is the
    // button's rect. With a 60-wide source, the centre moves to 10 + 30 = 40.
    EXPECT_EQ(Frame(), (Calls{"image 1 m0 @10,20", "text 'OK' @67,24 f2 clip{10,20,115,28}"}));
    Rect source(0, 0, 60, 28);
    b->SetReleasedImage(u"off", &source);
    EXPECT_EQ(Frame(), (Calls{"image 1 m0 @10,20 src{0,0,60,28}", "text 'OK' @40,24 f2 clip{10,20,60,28}"}));
    // An empty image name draws nothing, caption included. An unregistered name, below, still
    // draws the caption.
    b->SetReleasedImage(u"", nullptr); // no look: nothing, caption included
    EXPECT_EQ(Frame(), Calls{});
    b->SetReleasedImage(u"later", nullptr); // not registered yet: the caption alone
    EXPECT_EQ(Frame(), (Calls{"text 'OK' @40,24 f2 clip{10,20,60,28}"}));
    painter.Register(u"later");
    EXPECT_EQ(Frame()[0], "image 2 m0 @10,20");
    EXPECT_EQ(b->releasedIndex, 2);
}

TEST_F(Widgets, LabelAlignments)
{
    struct Case {
        int32_t flags;
        const char* call;
    };
    // The text's x follows the flags. 0 draws at the left edge, 5; 8 at the right edge, 5 + 240 =
    // 245; 34 and 10 at the centre, 5 + 120 = 125. The clip is the label's rect in every case.
    const Case cases[] = {
        {0, "text 'hi' @5,7 f0 clip{5,7,240,20}"},
        {8, "text 'hi' @245,7 f8 clip{5,7,240,20}"},
        {34, "text 'hi' @125,7 f34 clip{5,7,240,20}"},
        {10, "text 'hi' @125,7 f10 clip{5,7,240,20}"},
    };
    Label* label = new Label(root);
    EXPECT_EQ(label->x, 10);
    EXPECT_EQ(label->width, 100);
    EXPECT_EQ(label->height, 20);
    label->SetRect(5, 7, 240, 20);
    label->SetText(u"hi");
    for (const Case& c : cases) {
        label->SetAlignment(c.flags);
        EXPECT_EQ(Frame(), Calls{c.call}) << c.flags;
    }
    label->SetText(u"");
    label->SetAlignment(0);
    EXPECT_EQ(Frame(), Calls{"text '' @5,7 f0 clip{5,7,240,20}"});
}

TEST_F(Widgets, PictureDrawsTheWholeImageOrItsSource)
{
    Picture* p = new Picture(root);
    EXPECT_EQ(p->width, 200);
    EXPECT_EQ(p->height, 250);
    EXPECT_EQ(Frame(), Calls{});
    p->SetImage(u"_menu\\back.pzi");
    EXPECT_EQ(Frame(), Calls{});
    painter.Register(u"x");
    painter.Register(u"_menu\\back.pzi");
    EXPECT_EQ(Frame(), Calls{"image 2 m0 @0,0"});
    // A source of zero height counts as no source, so the whole image is drawn again.
    p->SetSourceRect(Rect(1, 2, 3, 0)); // zero height: whole image
    EXPECT_EQ(Frame(), Calls{"image 2 m0 @0,0"});
    p->SetSourceRect(Rect(1, 2, 3, 4));
    EXPECT_EQ(Frame(), Calls{"image 2 m0 @0,0 src{1,2,3,4}"});
}

TEST_F(Widgets, CheckBoxTogglesOnPressWithoutComingToTheFront)
{
    painter.Register(u"_menu\\CheckBox.pzi");
    painter.Register(u"_menu\\CheckBoxItem.pzi");
    CheckBox* box = MakeWidget<CheckBox>(root, 30, 40, 19, 19);
    MakeWidget(root, 200, 200, 5, 5);
    RecordAll(box, "box", log);
    OnEvent(box->checkChanged, [&](WidgetEvent* e) { LogEvent(log, "box:checkChanged", e); });
    manager.StylusDown(35, 45);
    EXPECT_TRUE(box->isChecked);
    // The press toggles the box at once, on stylus down, with box as the sender of checkChanged.
    EXPECT_EQ(log.Joined(), "box:focus box:checkChanged");
    EXPECT_EQ(log.entries[1].sender, box);
    EXPECT_EQ(root->ChildAt(1), box);
    // Checked, the box draws its frame image and then the check image 2 pixels in from each side.
    // The later sibling stays after it, so the press does not raise the box.
    EXPECT_EQ(Frame(), (Calls{"image 1 m0 @30,40", "image 2 m0 @32,42"}));
    log.Clear();
    box->SetChecked(true); // unchanged: nothing fires
    EXPECT_EQ(log.Joined(), "");
    box->SetChecked(false);
    EXPECT_EQ(log.Joined(), "box:checkChanged");
    EXPECT_EQ(Frame(), Calls{"image 1 m0 @30,40"});
    box->enabled = 0;
    box->OnStylusDown(nullptr);
    EXPECT_FALSE(box->isChecked);
}

TEST_F(Widgets, CheckLabelLayoutAndRelays)
{
    CheckLabel* item = new CheckLabel(root);
    EXPECT_EQ(item->ChildAt(1), item->box);
    EXPECT_EQ(item->ChildAt(2), item->captionLabel);
    // The 19-pixel box sits at the right: 10 + 100 - 19 = 91 in the default 100-wide item, and the
    // caption ends 5 pixels before it, 76 wide. After SetSize(150, 30), below, the box moves to
    // 141, and the caption widens to 126 and takes the new height.
    EXPECT_EQ(item->box->x, 91);
    EXPECT_EQ(item->box->y, 10);
    EXPECT_EQ(Rect(item->captionLabel->x, item->captionLabel->y, item->captionLabel->width,
                   item->captionLabel->height),
              Rect(10, 10, 76, 25));
    EXPECT_EQ(item->captionLabel->text.View(), u"CheckLabel");

    int fired = 0;
    OnEvent(item->checkChanged, [&](WidgetEvent* e) {
        EXPECT_EQ(e->sender, item);
        fired++;
    });
    // Taps on the caption and on the box both toggle, and so does SetChecked on the inner box.
    // Each reaches checkChanged with the item as sender, three in all.
    manager.StylusDown(20, 15); // the caption
    EXPECT_TRUE(item->IsChecked());
    manager.StylusDown(95, 15); // the box
    EXPECT_FALSE(item->IsChecked());
    item->box->SetChecked(true);
    EXPECT_EQ(fired, 3);

    item->enabled = 0;
    manager.StylusDown(20, 15);
    manager.StylusDown(95, 15);
    // Disabled, neither tap toggles, so the item stays checked from the box's SetChecked(true).
    EXPECT_TRUE(item->IsChecked());
    EXPECT_EQ(fired, 3);

    item->SetSize(150, 30);
    EXPECT_EQ(item->box->x, 141);
    EXPECT_EQ(item->captionLabel->width, 126);
    EXPECT_EQ(item->captionLabel->height, 30);
}
