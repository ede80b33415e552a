// The top bar as the program draws it from its own folder: the greeting with the rider's name,
// drawn as the font draws it and cut where the help and exit buttons begin.
#include "tests/frontend/JourneyFixture.h"

#include "graphics/BitmapFont.h"
#include "graphics/Surface.h"
#include "gui/SurfacePainter.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int TOP_BAR_HEIGHT = 27;

struct Rider {
    const char* label;
    const char16_t* name;
    bool reachesTheButtons;
};

const Rider RIDERS[] = {
    {"ShortName", u"Maximilian", false},
    {"LongName", u"Wilhelmina Featherstonehaugh-Cholmondeley Smith", true}, // 47 characters
};

void PrintTo(const Rider& r, std::ostream* os) { *os << r.label; }

class TopBarPicture : public MenuJourney, public ::testing::WithParamInterface<Rider> {
protected:
    // The rows of the top bar in the back buffer.
    static std::vector<uint16_t> TopBarPixels()
    {
        const uint16_t* pixels = AppContext::Instance()->screenSurface->Pixels();
        return std::vector<uint16_t>(pixels, pixels + 240 * TOP_BAR_HEIGHT);
    }
    // The left edge of the leftmost button in the top bar.
    int32_t ButtonsX() const
    {
        const Widget* bar = Menu()->greetingLabel->Parent();
        int32_t left = 240;
        for (uint32_t i = 1; i <= bar->ChildCount(); i++)
            if (const Widget* child = bar->ChildAt(i); dynamic_cast<const ImageButton*>(child))
                left = std::min(left, child->GetX());
        return left;
    }
};

} // namespace

TEST_P(TopBarPicture, TheGreetingIsTheFontsTextCutWhereTheButtonsBegin)
{
    const Rider rider = GetParam();
    WriteProfile(rider.name);
    std::vector<uint16_t> shown, blank;
    WideString greeting;
    int32_t buttonsX = 0;
    Add("menu", [&] { return InMenu() && Menu()->playPageButton->visible; }, [&] {
        greeting = Menu()->greetingLabel->text;
        EXPECT_EQ(Utf8(greeting), Text(75) + Utf8(std::u16string(rider.name)));
        buttonsX = ButtonsX();
        shown = TopBarPixels();
        Menu()->greetingLabel->SetText(WideString(u" "));
    });
    Add("blank greeting", [] { return true; }, [&] {
        blank = TopBarPixels();
        Press(KEY_ESCAPE);
    });
    ASSERT_EQ(Run(), "");
    ASSERT_GT(buttonsX, 100);

    // The greeting's pixels are the ones the blank greeting changes.
    int32_t rightmost = -1;
    for (int y = 0; y < TOP_BAR_HEIGHT; y++)
        for (int x = 0; x < 240; x++)
            if (shown[size_t(y * 240 + x)] != blank[size_t(y * 240 + x)])
                rightmost = std::max(rightmost, x);
    ASSERT_GE(rightmost, 0) << "no greeting drawn";
    EXPECT_LT(rightmost, buttonsX) << "a greeting pixel under the buttons";
    if (rider.reachesTheButtons)
        EXPECT_GE(rightmost, buttonsX - 6) << "the greeting stops short of the buttons";
    else
        EXPECT_LT(rightmost, buttonsX - 20);

    // The same text drawn by the font onto the bar without the greeting, kept left of the buttons.
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    BitmapFont font;
    ASSERT_TRUE(font.Load(fileSystem->GetRoot(), WideString(u"images\\font2")));
    Surface expected;
    ASSERT_EQ(expected.Create(240, TOP_BAR_HEIGHT, false), RASTER_OK);
    std::copy(blank.begin(), blank.end(), expected.Pixels());
    SurfacePainter painter;
    painter.target = &expected;
    painter.fonts[FONT_REGULAR] = &font;
    const Rect room(0, 0, buttonsX, TOP_BAR_HEIGHT);
    painter.DrawText(3, 3, greeting, 0, &room);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), expected.Pixels()));
}

INSTANTIATE_TEST_SUITE_P(Riders, TopBarPicture, ::testing::ValuesIn(RIDERS),
                         [](const ::testing::TestParamInfo<Rider>& info) { return std::string(info.param.label); });
