/*
 * Exercises the manager's single popup slot. The Show calls open one plain, titled or check
 * message box as a modal, topmost child of the root, and its OK button closes it and hands input
 * back to the page. The fixture's page button records its events, so the log shows which input the
 * modal box lets through. Further tests cover ending a stylus capture when a popup opens, a close
 * that re-enters the modal change, and a manager destroyed with a popup open or used without a
 * root.
 */
#include "GuiTestSupport.h"
#include "RecordingPainter.h"

#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/MessageBox.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

class Popups : public ::testing::Test {
protected:
    // The page joins root before SetRoot and is logged from the start, so every event it receives
    // during a test appears in log.
    Popups()
    {
        root = MakeWidget(nullptr, 0, 0, 240, 320);
        page = new ImageButton(root);
        page->SetPosition(0, 0); // (0, 0) .. (115, 28)
        manager.SetRoot(root);
        RecordAll(page, "page", log);
    }

    // Taps the popup's OK button through the manager.
    void TapOk()
    {
        // Popup() must be non-null here. Tapping 5 pixels inside the OK's corner hits it whatever
        // the box's size.
        ImageButton* ok = manager.Popup()->okButton;
        int32_t x = ok->x + 5, y = ok->y + 5;
        manager.StylusDown(x, y);
        manager.StylusUp(x, y);
    }

    RecordingPainter painter;
    GuiManager manager{&painter};
    Widget* root;
    ImageButton* page;
    EventLog log;
};

} // namespace

TEST_F(Popups, MessageBoxOpensModalOnTopAndClosesFromItsOwnOk)
{
    manager.ShowMessageBox(u"Connecting");
    MessageBox* box = manager.Popup();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(manager.Modal(), box);
    // ChildAt(ChildCount()) is the last child, so the box is drawn over the page.
    EXPECT_EQ(root->ChildAt(root->ChildCount()), box);
    EXPECT_TRUE(box->onTop);
    EXPECT_EQ(box->text.View(), u"Connecting");
    // The box is centred across the 240-wide root.
    EXPECT_EQ(box->x, (240 - box->width) / 2);
    TapOk();
    EXPECT_EQ(manager.Popup(), nullptr);
    EXPECT_EQ(manager.Modal(), nullptr);
    EXPECT_EQ(manager.Focused(), nullptr);
    // Only the page remains and PendingCount is back to 0, so closing took the box out of the tree
    // at once.
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_EQ(manager.PendingCount(), 0u);
    // The page works again.
    manager.StylusDown(5, 5);
    manager.StylusUp(5, 5);
    // The press and release reach the page normally, and the log shows nothing the page received
    // while the box was open.
    EXPECT_EQ(log.Joined(), "page:focus page:down page:up");
}

TEST_F(Popups, SecondShowIsIgnoredAndSetPopupTextChangesTheFirst)
{
    manager.ShowMessageBox(u"first");
    MessageBox* box = manager.Popup();
    // While a popup is open, any further Show call is ignored, whatever its kind; root keeps only
    // the page and the first box.
    manager.ShowMessageBox(u"second");
    manager.ShowTitledMessageBox(u"t", u"b");
    uint8_t flag = 0;
    manager.ShowCheckMessageBox(u"c", u"d", &flag);
    EXPECT_EQ(manager.Popup(), box);
    EXPECT_EQ(root->ChildCount(), 2u);
    EXPECT_EQ(box->text.View(), u"first");
    // SetPopupText resizes the open box the way SetText does: three lines are 42 high, giving 102,
    // recentred at (320 - 102) / 2 = 109.
    manager.SetPopupText(u"a\nb\nc");
    EXPECT_EQ(box->text.View(), u"a\nb\nc");
    EXPECT_EQ(box->height, 14 * 3 + 60);
    EXPECT_EQ(box->y, (320 - box->height) / 2);
    TapOk();
    // With no popup open, SetPopupText does nothing and opens no box.
    manager.SetPopupText(u"nothing open");
    EXPECT_EQ(manager.Popup(), nullptr);
}

TEST_F(Popups, ModalBoxFiltersPressesKeepsHoverAndTakesKeys)
{
    manager.ShowMessageBox(u"Busy");
    MessageBox* box = manager.Popup();
    RecordAll(box, "box", log);
    // Presses outside the modal box change neither the page's pressed state nor the log.
    manager.StylusDown(5, 5);
    manager.StylusUp(5, 5);
    EXPECT_FALSE(page->pressed);
    EXPECT_EQ(log.Joined(), "");
    // Movement still reaches the page, so hover enter, move and leave are logged.
    manager.StylusMove(5, 5);
    manager.StylusMove(200, 300);
    EXPECT_EQ(log.Joined(), "page:enter page:move page:leave");
    log.Clear();
    // Keys go to the modal box even though it was never tapped.
    manager.KeyDown(KEY_ENTER);
    EXPECT_EQ(log.Joined(), "box:key");
    EXPECT_EQ(log.entries[0].key, KEY_ENTER);
}

TEST_F(Popups, ButtonWhoseClickDeletesItself)
{
    int clicks = 0;
    // The handler removes its own sender from root while the manager is still dispatching that
    // release.
    OnEvent(page->events[WIDGET_EVENT_STYLUS_UP], [&](WidgetEvent* e) {
        clicks++;
        root->RemoveChild(e->sender, true);
    });
    manager.StylusDown(5, 5);
    manager.StylusUp(5, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(root->ChildCount(), 0u);
    // Update and Draw then run with the page gone from the tree.
    manager.Update();
    manager.Draw();
}

TEST_F(Popups, TitledBoxOpensAndCloses)
{
    manager.ShowTitledMessageBox(u"Help", u"Ride to the exit.");
    MessageBox* box = manager.Popup();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(dynamic_cast<TitledMessageBox*>(box), nullptr);
    // ChildAt counts from 1: child 1 is the page and child 2 is the box.
    EXPECT_EQ(root->ChildAt(2), box);
    EXPECT_EQ(manager.Modal(), box);
    TapOk();
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_EQ(manager.Modal(), nullptr);
}

TEST_F(Popups, CheckBoxCopiesItsStateIntoTheCallersByte)
{
    uint8_t flag = 0;
    manager.ShowCheckMessageBox(u"Upload now?", u"Do not ask again", &flag);
    auto* box = dynamic_cast<CheckMessageBox*>(manager.Popup());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->flag, &flag);
    EXPECT_EQ(box->item->captionLabel->text.View(), u"Do not ask again");
    Widget* caption = box->item->captionLabel;
    // A press on the caption already toggles the check and writes 1 into flag, without waiting for
    // the release.
    manager.StylusDown(caption->x + 2, caption->y + 2);
    EXPECT_EQ(flag, 1);
    // A press on the box itself toggles it back to 0.
    manager.StylusDown(box->item->box->x + 2, box->item->box->y + 2);
    EXPECT_EQ(flag, 0);
    TapOk();
    EXPECT_EQ(manager.Popup(), nullptr);
}

TEST_F(Popups, OpeningAPopupEndsACapture)
{
    manager.SetCapture(page);
    manager.ShowTitledMessageBox(u"t", u"b"); // through the modal state: a release
    EXPECT_EQ(log.Joined(), "page:up");
    EXPECT_EQ(manager.Captured(), nullptr);
    TapOk();
    manager.SetCapture(page);
    log.Clear();
    manager.ShowMessageBox(u"m"); // the plain box drops the capture silently
    EXPECT_EQ(log.Joined(), "");
    EXPECT_EQ(manager.Captured(), nullptr);
}

TEST_F(Popups, ReleaseFromEndingTheCaptureClosesThePopupOnce)
{
    manager.ShowMessageBox(u"x");
    ImageButton* ok = manager.Popup()->okButton;
    int closes = 0;
    // The default closed handler is cleared, so the counting handler alone forwards to
    // OnPopupClosed.
    manager.Popup()->closed.Set(nullptr);
    OnEvent(manager.Popup()->closed, [&](WidgetEvent* e) {
        closes++;
        manager.OnPopupClosed(e);
    });
    // The modal change hands the captured OK its release, whose click closes the box, and
    // destroying the modal OK ends the modal state once more.
    manager.SetCapture(ok);
    manager.SetModal(ok);
    // The box closes only once, although it closed while the modal change was still in progress.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(manager.Popup(), nullptr);
    EXPECT_EQ(manager.Modal(), nullptr);
    EXPECT_EQ(root->ChildCount(), 1u);
}

TEST(PopupsAlone, ManagerDeletedWithAPopupOpen)
{
    RecordingPainter painter;
    auto manager = std::make_unique<GuiManager>(&painter);
    manager->SetRoot(MakeWidget(nullptr, 0, 0, 240, 320));
    manager->ShowMessageBox(u"x");
    EXPECT_NE(manager->Popup(), nullptr);
    // Destroying the manager with a box still open clears the instance that GetInstance returns.
    manager.reset();
    EXPECT_EQ(GuiManager::GetInstance(), nullptr);
}

TEST(PopupsAlone, ShowWithoutARootDoesNothing)
{
    // A manager with a null painter and no root: each Show and SetPopupText call returns without
    // opening anything.
    GuiManager manager(nullptr);
    manager.ShowMessageBox(u"x");
    manager.ShowTitledMessageBox(u"t", u"b");
    uint8_t flag = 0;
    manager.ShowCheckMessageBox(u"x", u"c", &flag);
    manager.SetPopupText(u"y");
    EXPECT_EQ(manager.Popup(), nullptr);
    EXPECT_EQ(manager.Modal(), nullptr);
}
