// The mouse pointer is the menu's cursor, with or without a button held, and the arrow keys move
// the system pointer with the cursor unless the mouse itself is in use; in a run a move without a
// button does nothing. Only a held button drags; a double click acts once; the wheel scrolls.
#include "tests/frontend/JourneyFixture.h"

#include "frontend/GameScreen.h"
#include "gui/Painter.h"
#include "gui/Slider.h"
#include "gui/TextView.h"

#include <algorithm>
#include <set>

#include <gmock/gmock.h>

namespace {

class MenuPointer : public MenuJourney {
protected:
    void SetUp() override
    {
        MenuJourney::SetUp();
        WriteProfile(u"rider");
    }
    void Hover(const Widget* widget)
    {
        ASSERT_TRUE(Shown(widget));
        headless.Input().Move(widget->GetX() + widget->GetWidth() / 2, widget->GetY() + widget->GetHeight() / 2);
    }
    std::pair<int, int> Cursor() const { return {int(Menu()->cursorX), int(Menu()->cursorY)}; }
};

} // namespace

// Hovering needs no button: the pointer alone puts the cursor on a button, Enter taps it there,
// and in a run hovering leans neither way.
TEST_F(MenuPointer, ReturnTapsWhereThePointerRestsAndAHoverInARunLeansNothing)
{
    Add("menu", [&] { return InMenu() && Menu()->playPageButton->visible; }, [&] {
        // Hover asserts the button is shown, then rests the pointer on its centre.
        Hover(Menu()->playPageButton);
        Press(KEY_ENTER);
    });
    Add("play page", [&] { return Showing(&MenuScreen::playPage); }, [&] {
        Hover(Menu()->playButton);
        Press(KEY_ENTER);
        // Enter acted where the pointer rests, so no warp of the system pointer was recorded.
        EXPECT_TRUE(headless.warps.empty());
    });
    Add("riding", [&] { return Playing(); }, [&] {
        headless.Input().Move(230, 100);  // right of the middle: a held stylus would lean right
        // Then far left of the middle; with no button held, neither move may lean.
        headless.Input().Move(10, 100);
    });
    Add("hovered", [] { return true; }, [&] {
        // The moves had a frame to reach the game screen before its input flags are read.
        const auto* game = static_cast<GameScreen*>(app->Switcher()->Game());
        EXPECT_EQ(game->Input()[INPUT_LEAN_LEFT], 0);
        EXPECT_EQ(game->Input()[INPUT_LEAN_RIGHT], 0);
        // Escape leaves the run for the failed page, where a second Escape is pressed.
        Press(KEY_ESCAPE);
    });
    Add("failed page", [&] { return Showing(&MenuScreen::levelFailedPage); }, [&] { Press(KEY_ESCAPE); });
    // Run returning an empty string is what makes the test pass.
    EXPECT_EQ(Run(), "");
}

// While only the arrow keys drive the cursor, each cursor move warps the system pointer along;
// once the mouse is used the warps stop until its button is released.
TEST_F(MenuPointer, TheArrowsMoveThePointerUnlessTheMouseIsInUse)
{
    size_t warps = 0;
    int frames = 0;
    // The true flag presses Right, and it stays held until the later call with false.
    Add("menu", [&] { return InMenu(); }, [&] { headless.Input().Key(KEY_RIGHT, true, false); });
    // The counter goes up each time the condition is checked, so the held key gets more than three
    // frames to move the cursor.
    Add("moving", [&] { return ++frames > 3; }, [&] {
        ASSERT_FALSE(headless.warps.empty());
        // With the keys in charge, each cursor move warps the system pointer, so the last warp
        // matches the cursor.
        EXPECT_EQ(headless.warps.back(), Cursor());
        // Past x 120 means the cursor went well to the right on this 240-wide screen.
        EXPECT_GT(Cursor().first, 120);
        // The warp count is kept so later steps can tell whether any new warp happened.
        warps = headless.warps.size();
        headless.Input().Move(50, 60);
    });
    Add("hovered", [] { return true; }, [&] {
        // The cursor went to the pointer and on with the key, but the pointer stays in the hand.
        EXPECT_EQ(headless.warps.size(), warps);
        // The cursor took the pointer's y of 60 and, with Right still held, went on right of the
        // pointer's x of 50.
        EXPECT_GT(Cursor().first, 50);
        EXPECT_EQ(Cursor().second, 60);
        // A press while the key is held is still mouse use, so it must not warp either.
        headless.Input().ButtonDown(Cursor().first, Cursor().second);
    });
    Add("held", [] { return true; }, [&] {
        EXPECT_EQ(headless.warps.size(), warps);
        headless.Input().ButtonUp(Cursor().first, Cursor().second);
    });
    Add("released", [] { return true; }, [&] {
        // Releasing the button hands the pointer back to the keys, and warps follow the cursor
        // again.
        ASSERT_GT(headless.warps.size(), warps);
        EXPECT_EQ(headless.warps.back(), Cursor());
        // With Right released and the count taken again, the next frame must bring no warp.
        headless.Input().Key(KEY_RIGHT, false, false);
        warps = headless.warps.size();
    });
    Add("key released", [] { return true; }, [&] {
        EXPECT_EQ(headless.warps.size(), warps);
        Press(KEY_ESCAPE);
    });
    EXPECT_EQ(Run(), "");
}

namespace {

// What the options page sets.
struct OptionValues {
    // The context's volume, compared with the slider's value elsewhere.
    float volume;
    // The knob's pixel position, so a knob moved without a volume change still shows.
    int32_t knobX;
    // One flag for each of the six check boxes, in the order ReadOptions reads them.
    std::vector<bool> checks;
    int32_t imagePack;
    // The context's settings as ints, in the order ReadOptions lists them.
    std::vector<int> context;
    // The defaulted equality compares every field, so any one change makes two snapshots differ.
    bool operator==(const OptionValues&) const = default;
};

// Takes a snapshot of every value the options page can change, read both from the context and from
// the page's widgets.
OptionValues ReadOptions(const MenuScreen& menu)
{
    const AppContext* ctx = AppContext::Instance();
    OptionValues values{ctx->volume, menu.volumeSlider->knobX, {}, menu.imagePackSpinBox->current,
                        {ctx->drawRate, ctx->showSky, ctx->showPictures, ctx->practiceMode, ctx->gameSound,
                         ctx->menuSounds}};
    // The order here fixes the meaning of each index in checks.
    for (const CheckLabel* check : {menu.backgroundCheck, menu.gameSoundCheck, menu.menuSoundCheck,
                                    menu.levelImagesCheck, menu.practiceCheck, menu.frameRateCheck})
        values.checks.push_back(check->IsChecked());
    return values;
}

// A profile of the name that has done the first done levels of the pack.
void WriteProgress(const TempFolder& folder, const char16_t* name, const char16_t* pack, uint32_t done)
{
    // The test folder's disk path is mounted as the program folder, so the list is saved inside
    // it.
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    UserList users;
    UserProfile* user = users.Add(UserList::NewUser(name));
    PackProgress* progress = UserProfile::NewProgress(pack);
    // With done set to 7, as the wheel test passes, seven levels of the pack count as done.
    progress->levelsDone = done;
    progress->currentLevel = 0;
    user->AddProgress(progress);
    // An ASSERT in this void helper returns only from the helper, not from the calling test.
    ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
}

} // namespace

// Hovers over every part of the options page, one point a frame, and checks that nothing changed,
// then drags the slider to its middle with the button held.
TEST_F(MenuPointer, AHoverAcrossTheOptionsPageChangesNoValueWhileADragSetsTheVolume)
{
    OptionValues before{};
    std::vector<std::pair<int, int>> points;
    size_t nextPoint = 0;
    std::set<const Widget*> hovered;
    Add("menu", [&] { return InMenu() && Menu()->optionsPageButton->visible; },
        [&] { TapWidget(Menu()->optionsPageButton); });
    Add("options page", [&] { return Showing(&MenuScreen::optionsPage); }, [&] {
        // The values before any hover, for the comparison once the grid is done.
        before = ReadOptions(*Menu());
        // A grid over the whole page, one hover a frame, the slider's row among them.
        const Picture* page = Menu()->optionsPage;
        const Slider* slider = Menu()->volumeSlider;
        // Points 9 px apart from x 0 to 234 and 7 px apart down the page: 27 points to each row,
        // so a page 70 px high gives 10 rows, 270 points.
        for (int y = page->GetY(); y < page->GetY() + page->GetHeight(); y += 7)
            for (int x = 0; x < 240; x += 9)
                points.emplace_back(x, y);
        // Then every pixel of the slider's middle row, both ends included, so the pointer passes
        // over the knob.
        for (int x = slider->GetX(); x <= slider->GetX() + slider->GetWidth(); x++)
            points.emplace_back(x, slider->GetY() + slider->GetHeight() / 2);
    });
    // The condition does the work: each frame it records what is hovered, then moves to the next
    // point, and it turns true only once the last point's hover has been recorded.
    Add("hovered across", [&] {
        hovered.insert(GuiManager::GetInstance()->Hovered());
        if (nextPoint == points.size())
            return true;
        headless.Input().Move(points[nextPoint].first, points[nextPoint].second);
        nextPoint++;
        return false;
    }, [&] {
        // Nothing changed, yet the hovers reached the slider, at least two image buttons and at
        // least six widgets in all.
        EXPECT_TRUE(ReadOptions(*Menu()) == before);
        EXPECT_TRUE(hovered.count(Menu()->volumeSlider));
        EXPECT_GE(std::count_if(hovered.begin(), hovered.end(), [](const Widget* w) {
                      return dynamic_cast<const ImageButton*>(w) != nullptr;
                  }), 2);
        EXPECT_GE(hovered.size(), 6u);
        // A drag with the button held moves the knob.
        const Slider* slider = Menu()->volumeSlider;
        const int y = slider->GetY() + slider->GetHeight() / 2;
        // The press is 5 px in from the slider's left end, so the slider takes the drag; the moves
        // and the release stop at half its width.
        headless.Input().ButtonDown(slider->GetX() + 5, y);
        headless.Input().Move(slider->GetX() + slider->GetWidth() / 4, y);
        headless.Input().Move(slider->GetX() + slider->GetWidth() / 2, y);
        headless.Input().ButtonUp(slider->GetX() + slider->GetWidth() / 2, y);
    });
    Add("dragged", [] { return true; }, [&] {
        const Slider* slider = Menu()->volumeSlider;
        // knobX is a screen position, so half the width puts it at GetX plus width / 2, and the
        // volume follows the slider's value, near 0.5.
        EXPECT_EQ(slider->knobX, slider->GetX() + slider->GetWidth() / 2);
        EXPECT_FLOAT_EQ(AppContext::Instance()->volume, slider->GetValue());
        EXPECT_NEAR(AppContext::Instance()->volume, 0.5, 0.02);
        Press(KEY_ESCAPE);
    });
    EXPECT_EQ(Run(), "");
}

// A drag only moves the slider when the press began on it: a press on the page that slides across
// it changes nothing, while a press on it keeps the knob following the pointer, even off the
// slider, until the release.
TEST_F(MenuPointer, OnlyAPressBegunOnTheSliderDragsItAndItHoldsTheSliderUntilReleased)
{
    OptionValues before{};
    int emptyX = 0;
    Add("menu", [&] { return InMenu() && Menu()->optionsPageButton->visible; },
        [&] { TapWidget(Menu()->optionsPageButton); });
    Add("options page", [&] { return Showing(&MenuScreen::optionsPage); }, [&] {
        before = ReadOptions(*Menu());
        const Slider* slider = Menu()->volumeSlider;
        // The knob must sit more than 10 px in from the left end, so the later stop at x + 10
        // would show up if the slider took the drag.
        ASSERT_GT(slider->knobX, slider->GetX() + 10);
        // Pressed on the page itself, left of the slider, then dragged along the slider.
        const int y = slider->GetY() + slider->GetHeight() / 2;
        // Walks left from just outside the slider until the hit test lands on the page itself; if
        // none is found by x 0, the assert after the loop fails.
        emptyX = slider->GetX() - 1;
        while (emptyX > 0 && GuiManager::GetInstance()->Root()->HitTest(emptyX, y) != Menu()->optionsPage)
            emptyX--;
        ASSERT_EQ(GuiManager::GetInstance()->Root()->HitTest(emptyX, y), Menu()->optionsPage);
        headless.Input().ButtonDown(emptyX, y);
        // Moves in steps of 3 over the slider's whole width, then back to 10 px in, all with the
        // button held since the press on the page.
        for (int along = slider->GetX(); along <= slider->GetX() + slider->GetWidth(); along += 3)
            headless.Input().Move(along, y);
        headless.Input().Move(slider->GetX() + 10, y);
    });
    Add("dragged from the page", [] { return true; }, [&] {
        // The pointer rests on the slider with the button still held.
        EXPECT_TRUE(ReadOptions(*Menu()) == before);
        const Slider* slider = Menu()->volumeSlider;
        headless.Input().ButtonUp(slider->GetX() + 10, slider->GetY() + slider->GetHeight() / 2);
    });
    Add("released on the slider", [] { return true; }, [&] {
        // Releasing over the slider does not count as a tap on it either.
        EXPECT_TRUE(ReadOptions(*Menu()) == before);
        // Pressed on the slider: the knob follows the stylus off the slider too, to its ends.
        const Slider* slider = Menu()->volumeSlider;
        const int y = slider->GetY() + slider->GetHeight() / 2;
        headless.Input().ButtonDown(slider->GetX() + 5, y);
        // 40 px above the slider, a third of the way along: the slider took this press, so the
        // knob follows x even though the pointer has left it.
        headless.Input().Move(slider->GetX() + slider->GetWidth() / 3, y - 40);
    });
    Add("off the slider", [] { return true; }, [&] {
        const Slider* slider = Menu()->volumeSlider;
        EXPECT_EQ(slider->knobX, slider->GetX() + slider->GetWidth() / 3);
        // x 239 is past the slider's right end; the knob stops at that end, so the value reaches
        // 1.
        headless.Input().Move(239, slider->GetY() + slider->GetHeight() / 2);
        headless.Input().ButtonUp(239, slider->GetY() + slider->GetHeight() / 2);
    });
    Add("released past the end", [] { return true; }, [&] {
        const Slider* slider = Menu()->volumeSlider;
        EXPECT_EQ(slider->GetValue(), 1.0f);
        EXPECT_EQ(AppContext::Instance()->volume, 1.0f);
        // The slider let go: a press beside it that moves back over it changes nothing more.
        const int y = slider->GetY() + slider->GetHeight() / 2;
        // emptyX, found on the page in the first step, lies left of the slider.
        headless.Input().ButtonDown(emptyX, y);
        headless.Input().Move(slider->GetX() + slider->GetWidth() / 2, y);
    });
    Add("pressed beside it", [] { return true; }, [&] {
        EXPECT_EQ(Menu()->volumeSlider->GetValue(), 1.0f);
        // The release is at the cursor, where the pointer rests.
        headless.Input().ButtonUp(Cursor().first, Cursor().second);
        Press(KEY_ESCAPE);
    });
    EXPECT_EQ(Run(), "");
}

// Right held while the pointer rests on the slider moves only the cursor, never the knob, and
// moves that go off the window leave the cursor at its last point on screen.
TEST_F(MenuPointer, TheArrowKeysNeverDragTheSliderAndAPointerOffTheScreenLeavesTheCursor)
{
    int frames = 0;
    int32_t knob = 0;
    Add("menu", [&] { return InMenu() && Menu()->optionsPageButton->visible; },
        [&] { TapWidget(Menu()->optionsPageButton); });
    Add("options page", [&] { return Showing(&MenuScreen::optionsPage); }, [&] {
        const Slider* slider = Menu()->volumeSlider;
        knob = slider->knobX;
        // The pointer on the slider's left end; Right held moves the cursor along it.
        Hover(slider);
        headless.Input().Move(slider->GetX() + 1, slider->GetY() + slider->GetHeight() / 2);
        headless.Input().Key(KEY_RIGHT, true, false);
    });
    // More than twenty frames with Right held carry the cursor along the slider.
    Add("along the slider", [&] { return ++frames > 20; }, [&] {
        EXPECT_GT(Cursor().first, Menu()->volumeSlider->GetX() + 10);
        // The knob kept its place: a cursor moved by keys over the slider does not drag it, even
        // with the pointer on it.
        EXPECT_EQ(Menu()->volumeSlider->knobX, knob);
        headless.Input().Key(KEY_RIGHT, false, false);
        // The pointer leaves the window past its right edge, then its bottom.
        headless.Input().Move(100, 120);
        headless.Input().Move(260, 120);
        headless.Input().Move(100, 400);
    });
    Add("left", [] { return true; }, [&] {
        EXPECT_EQ(Cursor(), std::make_pair(100, 120));
        Press(KEY_ESCAPE);
    });
    EXPECT_EQ(Run(), "");
}

// After a run, the menu cursor takes up the pointer's place from the run, and the first key step
// starts from there.
TEST_F(MenuPointer, AfterARunTheArrowKeysStartFromThePointer)
{
    int frames = 0;
    Add("menu", [&] { return InMenu() && Menu()->playPageButton->visible; },
        [&] { TapWidget(Menu()->playPageButton); });
    Add("play page", [&] { return Showing(&MenuScreen::playPage); }, [&] { TapWidget(Menu()->playButton); });
    Add("riding", [&] { return Playing(); }, [&] {
        // The pointer moves during the run, then Escape ends it.
        headless.Input().Move(40, 200);
        Press(KEY_ESCAPE);
    });
    Add("failed page", [&] { return Showing(&MenuScreen::levelFailedPage); }, [&] {
        // The menu cursor is at the pointer's last place from the run.
        EXPECT_EQ(Cursor(), std::make_pair(40, 200));
        // Cleared, so the first warp recorded comes from the key.
        headless.warps.clear();
        headless.Input().Key(KEY_RIGHT, true, false);
    });
    Add("moved", [&] { return ++frames > 2; }, [&] {
        headless.Input().Key(KEY_RIGHT, false, false);
        ASSERT_FALSE(headless.warps.empty());
        // The first warp is one pixel right of 40, 200, so the key's movement began at the
        // pointer.
        EXPECT_EQ(headless.warps.front(), std::make_pair(41, 200));
        Press(KEY_ESCAPE);
    });
    EXPECT_EQ(Run(), "");
}

// A double click on the run's exit cross ends the run once: the second click lands on the menu's
// cross and must neither quit nor ask to quit, while a later single click there does quit.
TEST_F(MenuPointer, ADoubleClickOnTheRunsCloseCrossLeavesTheProgramInTheMenu)
{
    // The centre of the run's exit area; the same point is clicked again in the menu.
    const int crossX = GameScreen::EXIT_X + GameScreen::EXIT_WIDTH / 2;
    const int crossY = GameScreen::EXIT_Y + GameScreen::EXIT_HEIGHT / 2;
    int frames = 0;
    Add("menu", [&] { return InMenu() && Menu()->playPageButton->visible; },
        [&] { TapWidget(Menu()->playPageButton); });
    Add("play page", [&] { return Showing(&MenuScreen::playPage); }, [&] { TapWidget(Menu()->playButton); });
    // A tap on the cross ends the run, and the next step waits for the menu.
    Add("riding", [&] { return Playing(); }, [&] { Tap(crossX, crossY); });
    Add("ended", [&] { return InMenu(); }, [&] {
        // The second click of the double click comes at once, where the menu has its exit cross.
        headless.Input().ButtonDown(crossX, crossY, true);
        headless.Input().ButtonUp(crossX, crossY);
    });
    // Waits more than 60 frames, so a quit set off by the second click would have had time to
    // show.
    Add("second click", [&] { return ++frames > 60; }, [&] {
        EXPECT_TRUE(InMenu());
        EXPECT_EQ(Menu()->NextScreen(), SCREEN_STAY);
        EXPECT_EQ(app->quitRequested, 0);
        // Past the double-click time the same click quits.
        Tap(crossX, crossY);
    });
    // The test ends once the menu asks to quit; the empty action does nothing more.
    Add("quitting", [&] { return Menu()->NextScreen() == SCREEN_QUIT; }, [] {});
    EXPECT_EQ(Run(), "");
}

TEST_F(MenuPointer, ADoubleClickOnDeleteRemovesOneReplay)
{
    // Three replay files of three bytes each; only their names matter here.
    for (const char* name : {"a.rep", "b.rep", "c.rep"})
        folder.Write(std::string("Replays/") + name, std::vector<uint8_t>{1, 2, 3});
    Add("menu", [&] { return InMenu(); }, [&] { TapPageButton(1); });
    Add("replays page", [&] { return Showing(&MenuScreen::replaysPage); }, [&] {
        ASSERT_EQ(Menu()->replayList->ItemCount(), 3u);
        // Row 1 is the second row, which the checks below find to be b.rep.
        TapRow(Menu()->replayList, 1);
    });
    Add("chosen", [] { return true; }, [&] {
        EXPECT_EQ(Menu()->replayList->selected, 1);
        const ImageButton* remove = Menu()->deleteReplayButton;
        ASSERT_TRUE(Shown(remove));
        const int x = remove->GetX() + remove->GetWidth() / 2;
        const int y = remove->GetY() + remove->GetHeight() / 2;
        // Two clicks in the same frame, the second flagged as a double click: the delete must act
        // once, so only b.rep goes and two rows stay.
        headless.Input().ButtonDown(x, y);
        headless.Input().ButtonUp(x, y);
        headless.Input().ButtonDown(x, y, true);
        headless.Input().ButtonUp(x, y);
    });
    Add("deleted", [] { return true; }, [&] {
        EXPECT_TRUE(folder.Exists("Replays/a.rep"));
        EXPECT_FALSE(folder.Exists("Replays/b.rep"));
        EXPECT_TRUE(folder.Exists("Replays/c.rep"));
        EXPECT_EQ(Menu()->replayList->ItemCount(), 2u);
        Press(KEY_ESCAPE);
    });
    EXPECT_EQ(Run(), "");
}

// One wheel notch over the level list moves it by one row, whether over its body or its scroll
// bar, and one notch over the help text moves it by one line height.
TEST_F(MenuPointer, AWheelNotchMovesTheLevelListByARowAndTheHelpTextByALine)
{
    // Seven finished levels give the list enough rows to scroll, which the play page step asserts.
    WriteProgress(folder, u"rider", u"Beginner", 7);
    int32_t firstTop = 0;
    int32_t line = 0;
    // Reads the help text's top edge for the scroll bar's current value, so one notch can be
    // measured against it.
    auto textTop = [&] {
        TextView* help = Menu()->helpText;
        return help->TextTop(help->Overflow(), help->scrollBar->GetValue());
    };
    // The pointer goes over the widget first, since the wheel acts on what lies under it.
    auto wheelOver = [&](const Widget* widget, int notches) {
        Hover(widget);
        headless.Input().Wheel(notches);
    };
    Add("menu", [&] { return InMenu() && Menu()->playPageButton->visible; },
        [&] { TapWidget(Menu()->playPageButton); });
    Add("play page", [&] { return Showing(&MenuScreen::playPage); }, [&] {
        ASSERT_GT(Menu()->levelList->MaxFirstRow(), 0);
        EXPECT_EQ(Menu()->levelList->FirstVisibleRow(), 0);
        // A notch of -1 scrolls down, so the first visible row goes from 0 to 1.
        wheelOver(Menu()->levelList->body, -1);
    });
    Add("a row down", [] { return true; }, [&] {
        EXPECT_EQ(Menu()->levelList->FirstVisibleRow(), 1);
        // One row down is an offset of 16 px.
        EXPECT_EQ(Menu()->levelList->scrollOffset, 16);
        // A notch of +1 over the scroll bar, not the body, scrolls back up to offset 0.
        wheelOver(Menu()->levelList->scrollBar, 1);
    });
    Add("a row up", [] { return true; }, [&] {
        EXPECT_EQ(Menu()->levelList->scrollOffset, 0);
        TapPageButton(5);
    });
    Add("help page", [&] { return Showing(&MenuScreen::helpPage); }, [&] {
        ASSERT_GT(Menu()->helpText->Overflow(), 0);
        firstTop = textTop();
        int32_t width = 0;
        // Measuring an empty string with the help text's own flags gives one line's height in
        // line.
        GuiManager::GetInstance()->GetPainter()->MeasureText(WideString(), &width, &line,
                                                             uint32_t(Menu()->helpText->textFlags));
        ASSERT_GT(line, 0);
        wheelOver(Menu()->helpText->body, -1);
    });
    Add("a line down", [] { return true; }, [&] {
        // The top is exactly one line higher than before: one notch scrolled one line.
        EXPECT_EQ(textTop(), firstTop - line);
        Press(KEY_ESCAPE);
    });
    EXPECT_EQ(Run(), "");
}
