// The mouse pointer is the menu's cursor, with or without a button held, and the arrow keys move
// the system pointer with the cursor unless the mouse itself is in use; in a run a move without a
// button does nothing.
#include "tests/frontend/JourneyFixture.h"

#include "frontend/GameScreen.h"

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

TEST_F(MenuPointer, ReturnTapsWhereThePointerRestsAndAHoverInARunLeansNothing)
{
    Add("menu", [&] { return InMenu() && Menu()->playPageButton->visible; }, [&] {
        Hover(Menu()->playPageButton);
        Press(KEY_ENTER);
    });
    Add("play page", [&] { return Showing(&MenuScreen::playPage); }, [&] {
        Hover(Menu()->playButton);
        Press(KEY_ENTER);
        EXPECT_TRUE(headless.warps.empty());
    });
    Add("riding", [&] { return Playing(); }, [&] {
        headless.Input().Move(230, 100);  // right of the middle: a held stylus would lean right
        headless.Input().Move(10, 100);
    });
    Add("hovered", [] { return true; }, [&] {
        const auto* game = static_cast<GameScreen*>(app->Switcher()->Game());
        EXPECT_EQ(game->Input()[INPUT_LEAN_LEFT], 0);
        EXPECT_EQ(game->Input()[INPUT_LEAN_RIGHT], 0);
        Press(KEY_ESCAPE);
    });
    Add("failed page", [&] { return Showing(&MenuScreen::levelFailedPage); }, [&] { Press(KEY_ESCAPE); });
    EXPECT_EQ(Run(), "");
}

TEST_F(MenuPointer, TheArrowsMoveThePointerUnlessTheMouseIsInUse)
{
    size_t warps = 0;
    int frames = 0;
    Add("menu", [&] { return InMenu(); }, [&] { headless.Input().Key(KEY_RIGHT, true, false); });
    Add("moving", [&] { return ++frames > 3; }, [&] {
        ASSERT_FALSE(headless.warps.empty());
        EXPECT_EQ(headless.warps.back(), Cursor());
        EXPECT_GT(Cursor().first, 120);
        warps = headless.warps.size();
        headless.Input().Move(50, 60);
    });
    Add("hovered", [] { return true; }, [&] {
        // The cursor went to the pointer and on with the key, but the pointer stays in the hand.
        EXPECT_EQ(headless.warps.size(), warps);
        EXPECT_GT(Cursor().first, 50);
        EXPECT_EQ(Cursor().second, 60);
        headless.Input().ButtonDown(Cursor().first, Cursor().second);
    });
    Add("held", [] { return true; }, [&] {
        EXPECT_EQ(headless.warps.size(), warps);
        headless.Input().ButtonUp(Cursor().first, Cursor().second);
    });
    Add("released", [] { return true; }, [&] {
        ASSERT_GT(headless.warps.size(), warps);
        EXPECT_EQ(headless.warps.back(), Cursor());
        headless.Input().Key(KEY_RIGHT, false, false);
        warps = headless.warps.size();
    });
    Add("key released", [] { return true; }, [&] {
        EXPECT_EQ(headless.warps.size(), warps);
        Press(KEY_ESCAPE);
    });
    EXPECT_EQ(Run(), "");
}
