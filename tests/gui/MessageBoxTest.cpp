/*
 * Checks how MessageBox, TitledMessageBox and CheckMessageBox size and centre themselves on the
 * 240 x 320 root, where they put the OK button and the check item, and what their renderers send
 * to the painter. RecordingPainter's fixed metrics make every text size predictable, so each
 * expected rectangle follows from the text. Boxes built with a null parent are only measured.
 * Boxes built on the root are drawn through the recording painter.
 */
#include "GuiTestSupport.h"
#include "RecordingPainter.h"

#include "gui/GuiManager.h"
#include "gui/MessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// n characters of the regular font: 6 n + 2 pixels wide, 14 high.
WideString Chars(int n)
{
    return WideString(std::u16string(size_t(n), u'a'));
}

// n lines of one character.
WideString Lines(int n)
{
    std::u16string s;
    for (int i = 0; i < n; i++)
        s += i ? u"\na" : u"a";
    return WideString(s);
}

// Packs a widget's position and size into one Rect, so a geometry check compares all four values
// at once.
Rect RectOf(const Widget* w)
{
    return Rect(w->x, w->y, w->width, w->height);
}

// Each test gets a fresh 240 x 320 root and a manager that draws into the recording painter. The
// painter is declared before the manager, so it is already constructed when the manager's
// initializer takes its address.
class MessageBoxes : public ::testing::Test {
protected:
    MessageBoxes()
    {
        root = MakeWidget(nullptr, 0, 0, 240, 320);
        manager.SetRoot(root);
    }

    RecordingPainter painter;
    GuiManager manager{&painter};
    Widget* root;
};

} // namespace

TEST_F(MessageBoxes, PlainBoxGeometry)
{
    struct Case {
        const char* what;
        WideString text;
        Rect box;
        int32_t okX, okY;
    };
    // Width is the text width + 30 but at least 145, and height is the text height + 60 but at
    // least 88; the box is centred. Chars(33) is 200 x 14, giving 230 x 88 at ((240 - 230) / 2,
    // (320 - 88) / 2) = (5, 116). The 115-wide OK is centred at x 62 and sits 38 above the box
    // bottom, 116 + 88 - 38 = 166, but no lower than 320 - 38 = 282, as in the 30-line case whose
    // bottom is 400.
    const Case cases[] = {
        {"200 x 14 text", Chars(33), {5, 116, 230, 88}, 62, 166},
        {"empty text: the minimum box", WideString(), {47, 116, 145, 88}, 62, 166},
        {"wider than 210: negative x", Chars(40), {-16, 116, 272, 88}, 62, 166},
        {"five lines", Lines(5), {47, 95, 145, 130}, 62, 187},
        {"taller than the screen: OK stays on it", Lines(30), {47, -80, 145, 480}, 62, 282},
    };
    for (const Case& c : cases) {
        MessageBox box(nullptr);
        // Before any text the box has a fixed 100 x 100 rectangle at (10, 10), with the OK at (25,
        // 40); SetText replaces both.
        EXPECT_EQ(RectOf(&box), Rect(10, 10, 100, 100));
        EXPECT_EQ(box.okButton->x, 25);
        EXPECT_EQ(box.okButton->y, 40);
        box.SetText(c.text);
        EXPECT_EQ(RectOf(&box), c.box) << c.what;
        EXPECT_EQ(box.okButton->x, c.okX) << c.what;
        EXPECT_EQ(box.okButton->y, c.okY) << c.what;
        // The OK button's 115 x 28 size does not change with the text.
        EXPECT_EQ(box.okButton->width, 115);
        EXPECT_EQ(box.okButton->height, 28);
    }
}

TEST_F(MessageBoxes, SettingATallerTextAgainGrowsAndStaysCentred)
{
    MessageBox box(nullptr);
    box.SetText(Chars(10));
    box.SetText(Lines(5));
    EXPECT_EQ(RectOf(&box), Rect(47, 95, 145, 130));
    // Each resize recentres the box and moves the OK with it, keeping the 38-pixel gap from the
    // bottom.
    EXPECT_EQ(box.y + box.height - box.okButton->y, 38);
    EXPECT_EQ(box.okButton->x, 62);
    box.SetText(Lines(8));
    // Eight lines are 112 high: 112 + 60 = 172, centred at (320 - 172) / 2 = 74.
    EXPECT_EQ(RectOf(&box), Rect(47, 74, 145, 172));
    EXPECT_EQ(box.y + box.height - box.okButton->y, 38);
}

TEST_F(MessageBoxes, TitledBoxIgnoresItsButtonHeight)
{
    // The titled box's height adds the title and the body: 14 + 20 + 60 = 94, centred at y 113.
    // The OK at 113 + 94 - 38 = 169 keeps the plain box's bottom gap.
    TitledMessageBox box(root, u"Help", u"line one\nline two");
    // Title 26 x 14 in the regular font, body 42 x 20 in the small font.
    EXPECT_EQ(RectOf(&box), Rect(47, 113, 145, 94));
    EXPECT_EQ(box.okButton->x, 62);
    EXPECT_EQ(box.okButton->y, 169);
    EXPECT_EQ(box.Parent(), root);
    EXPECT_EQ(root->ChildCount(), 0u); // joins only when brought to the front
    TitledMessageBox wide(nullptr, u"t", Chars(50));
    // The wide body is measured in the small font: 50 characters at 5 pixels, plus 2, plus the
    // usual 30.
    EXPECT_EQ(wide.width, 50 * 5 + 2 + 30);
    EXPECT_EQ(wide.height, 14 + 10 + 60);
}

TEST_F(MessageBoxes, CheckBoxLayout)
{
    // A fresh check box has a placeholder rectangle and caption until its text and label are set.
    CheckMessageBox box(nullptr);
    EXPECT_EQ(RectOf(&box), Rect(0, 0, 100, 100));
    EXPECT_EQ(box.item->x, 15);
    EXPECT_EQ(box.item->y, 15);
    EXPECT_EQ(box.item->captionLabel->text.View(), u"--------");
    box.SetText(u"Save?");
    box.SetCheckLabel(u"Remember");
    // The check box adds 90 to the text height and is at least 110 high. "Save?" is 14 high, so
    // the minimum wins, and y is (320 - 110) / 2 = 105.
    EXPECT_EQ(RectOf(&box), Rect(47, 105, 145, 110));
    // The item is centred across the screen at (240 - 78) / 2 = 81 and sits 60 above the box
    // bottom: 105 + 110 - 60 = 155.
    EXPECT_EQ(RectOf(box.item), Rect(81, 155, 78, 14));
    EXPECT_EQ(box.item->box->x, 140);
    EXPECT_EQ(box.item->box->y, 155);
    EXPECT_EQ(RectOf(box.item->captionLabel), Rect(81, 155, 54, 14));
    EXPECT_EQ(box.okButton->x, 62);
    // Here the OK sits 37 above the box bottom, 105 + 110 - 37 = 178, not 38 as in the plain box.
    EXPECT_EQ(box.okButton->y, 178);
    EXPECT_EQ(box.item->captionLabel->text.View(), u"Remember");

    box.SetText(Lines(3)); // 42 high: 132
    EXPECT_EQ(RectOf(&box), Rect(47, 94, 145, 132));
    EXPECT_EQ(box.item->y, 94 + 132 - 60);
    EXPECT_EQ(box.okButton->y, 94 + 132 - 37);
}

TEST_F(MessageBoxes, CheckBoxWithoutAFlagChangesOnlyTheItem)
{
    CheckMessageBox* box = new CheckMessageBox(root);
    box->SetText(u"x");
    // With no flag pointer set, checking changes only the item's own state.
    box->item->box->SetChecked(true);
    EXPECT_TRUE(box->item->IsChecked());
    uint8_t flag = 7;
    // Once flag is set, the checkbox writes its new state into the caller's byte, so unchecking
    // turns 7 into 0.
    box->flag = &flag;
    box->item->box->SetChecked(false);
    EXPECT_EQ(flag, 0);
}

TEST_F(MessageBoxes, FrameIsDrawnInNineParts)
{
    // Register returns the name count after adding, so on this fresh painter the frame image gets
    // index 1.
    int32_t frame = painter.Register(u"_menu\\messagebox.pzi");
    MessageBox* box = new MessageBox(root);
    box->SetText(Chars(33)); // 230 x 88 at (5, 116)
    painter.calls.clear();
    box->renderer->Draw(box);
    const std::string f = std::to_string(frame);
    // The four 5 x 5 corners come first, with the right column at 5 + 230 - 5 = 230. Then come the
    // side edges stretched to 88 - 10 = 78 high, the top and bottom edges stretched to 230 - 10 =
    // 220 wide, and the centre. The text follows, 15 in from the box corner and clipped to the
    // box.
    const std::vector<std::string> expected = {
        "image " + f + " m0 @5,116 src{0,0,5,5}",
        "image " + f + " m0 @5,199 src{0,8,5,5}",
        "image " + f + " m0 @230,116 src{8,0,5,5}",
        "image " + f + " m0 @230,199 src{8,8,5,5}",
        "image " + f + " m2 @5,121 src{0,6,5,1} size5x78",
        "image " + f + " m2 @230,121 src{8,6,5,1} size5x78",
        "image " + f + " m3 @10,116 src{6,0,1,5} size220x5",
        "image " + f + " m3 @10,199 src{6,8,1,5} size220x5",
        "image " + f + " m4 @10,121 src{6,6,1,1} size220x78",
        "text '" + Chars(33).ToUtf8() + "' @20,131 f0 clip{5,116,230,88}",
    };
    EXPECT_EQ(painter.calls, expected);
}

TEST_F(MessageBoxes, UnregisteredFrameLeavesTheBoxUndrawnButNotItsButton)
{
    // Only the button image is registered, so it takes index 1 and the frame's image has no index.
    painter.Register(u"_menu\\BlueButtonOFF.pzi");
    MessageBox* box = new MessageBox(root);
    box->SetText(u"hi");
    painter.calls.clear();
    // Drawing the box also draws its children. The OK of the minimum 145 x 88 box, at (62, 166),
    // still draws its image and caption.
    box->Draw();
    EXPECT_EQ(painter.calls,
              (std::vector<std::string>{"image 1 m0 @62,166 src{0,0,115,28}", "text 'OK' @119,170 f2 clip{62,166,115,28}"}));
}

TEST_F(MessageBoxes, TitledRendererCentresTitleAndSmallBody)
{
    painter.Register(u"_menu\\messagebox.pzi");
    // BringToFront adds the titled box to root's children, as the earlier test shows.
    TitledMessageBox* box = new TitledMessageBox(root, u"Help", u"body");
    box->BringToFront();
    painter.calls.clear();
    box->renderer->Draw(box);
    // Nine frame pieces, then the title, then the body.
    ASSERT_EQ(painter.calls.size(), 11u);
    // The title's small-font height (10) places the body.
    EXPECT_EQ(painter.calls[9], "text 'Help' @119,125 f2 clip{47,118,145,84}");
    EXPECT_EQ(painter.calls[10], "text 'body' @119,143 f66 clip{47,118,145,84}");
}

TEST_F(MessageBoxes, MoveToOkMovesTheBoxAlone)
{
    MessageBox box(nullptr);
    // OnMoveToOk moves the box itself to the OK's (25, 40) and leaves the OK where it was.
    box.OnMoveToOk(nullptr);
    EXPECT_EQ(box.x, 25);
    EXPECT_EQ(box.y, 40);
    EXPECT_EQ(box.okButton->x, 25);
}
