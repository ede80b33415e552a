// Files of the program folder that cannot be read, in the whole program over a copy of the built
// program folder: each is named once on stderr with why, and nothing else is said.
#include "tests/frontend/JourneyFixture.h"

#include "tests/support/FileSizeLimit.h"

TEST_F(MenuJourney, EachUnreadableFileIsNamedOnceWithWhy)
{
    WriteRiderWithATime();
    folder.Write("images/font2.fnt", "");
    folder.Write("_menu/List.pzi", "abc");
    folder.Write("junk.qdf", "QDF? not an archive");
    int frames = 0;
    Add("menu", [&] { return InMenu() && ++frames > 10; }, [&] { TapPageButton(0); });
    Add("play page", [&] { return Showing(&MenuScreen::playPage); }, [&] { app->Quit(); });
    const auto [stuck, said] = RunSaying();
    ASSERT_EQ(stuck, "");
    EXPECT_EQ(said, "brambleton: archive junk.qdf cannot be read: it is not an archive, or it is damaged\n"
                    "brambleton: font images\\font2.fnt cannot be read: it is empty\n"
                    "brambleton: image _menu\\List.pzi cannot be read: it is not an image the game reads\n");
}
