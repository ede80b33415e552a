// The menu's part of the default program folder: the 43 menu images through the image library,
// with the sizes the widgets cut and place them by, and the localisation table with every entry
// the menu reads, every rectangle on the screen and every text fitting where it is drawn.
#include "tests/data/GameFolder.h"

#include "frontend/LocalizationTable.h"
#include "frontend/MenuEntries.h"
#include "frontend/MenuScreen.h"
#include "game/ImageLibrary.h"
#include "game/UserProfile.h"
#include "graphics/BitmapFont.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t TOP_BAR = 27;
constexpr int32_t BUTTON_W = 115, BUTTON_H = 28; // page and orange buttons
constexpr int32_t SPIN_H = 25;
constexpr int32_t EDIT_H = 28;
constexpr int32_t SLIDER_W = 90, SLIDER_H = 21;
constexpr int32_t SCROLL_BAR_W = 21;
constexpr int32_t BOX_MAX_TEXT_W = SCREEN_WIDTH - 30; // a message box is 30 wider than its text

struct Rect4 {
    int32_t x, y, w, h;
};

bool Inside(const Rect4& r, const Rect4& area)
{
    return r.w > 0 && r.h > 0 && r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w &&
           r.y + r.h <= area.y + area.h;
}

std::string Show(const Rect4& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

class MenuData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game.mounted) << GameFolder();
        ASSERT_TRUE(table.Load(game.Root(), WideString(u"localizations\\default.loc")));
        for (uint32_t i = 0; i < 4; i++)
            ASSERT_TRUE(fonts[i].Load(game.Root(), WideString(FONT_PATHS[i]))) << i;
    }

    Rect4 At(uint32_t n) const
    {
        const LocalizedText& e = table.Entry(n);
        return {e.x, e.y, e.width, e.height};
    }
    std::u16string Text(uint32_t n) const { return table.Text(n); }
    // Width and height of a text in font2, fontbold, fontsmall or font20.
    void Measure(uint32_t font, uint32_t n, int32_t& w, int32_t& h) const
    {
        fonts[font].MeasureText(WideString(table.Text(n)), w, h);
    }
    int32_t BarHeight() const { return At(121).h; }
    // The place between the two bars, where pages show.
    Rect4 PageArea() const { return {0, TOP_BAR, SCREEN_WIDTH, SCREEN_HEIGHT - BarHeight() - TOP_BAR}; }

    MountedGameFolder game;
    LocalizationTable table;
    BitmapFont fonts[4]; // font2, fontbold, fontsmall, font20
};

TEST_F(MenuData, EveryMenuImageLoadsWithTheSizeItsWidgetsUse)
{
    ImageLibrary library;
    library.LoadMenuImages();
    for (uint32_t i = 0; i < MENU_IMAGE_COUNT; i++)
        EXPECT_TRUE(library.MenuImage(i)) << WideString(MENU_IMAGE_PATHS[i]).ToUtf8();

    const Rect4 page = At(6);
    const struct {
        const char16_t* name;
        int32_t width, height; // 0: not checked
        bool clear;            // carries transparent pixels
    } sizes[] = {
        {u"Background", 240, 320, false},   {u"Background2top", 240, TOP_BAR, false},
        {u"Background2bottom", 240, BarHeight(), false},
        {u"BlueButtonON", 115, 28, true},   {u"BlueButtonOFF", 115, 28, true},
        {u"OrangeButtonON", 115, 28, true}, {u"OrangeButtonOFF", 115, 28, true},
        {u"GoButtonON", 115, 28, true},     {u"GoButtonOFF", 115, 28, true},
        {u"LOrangeButtonON", At(26).w, At(26).h, true}, {u"LOrangeButtonOFF", At(26).w, At(26).h, true},
        {u"ExitButtonON", 37, 24, true},    {u"ExitButtonOFF", 37, 24, true},
        {u"HelpON", 32, 24, true},          {u"HelpOFF", 32, 24, true},
        {u"Scroller", 15, 20, false},       {u"ScrollBar", 21, 13, false},
        {u"ScrollArrows", 15, 60, false},   {u"List", 13, 13, false},
        {u"messagebox", 13, 13, false},     {u"Listhead", 15, 10, false},
        {u"Selection", 0, 18, false},       {u"CheckBox", 19, 19, false},
        {u"CheckBoxItem", 15, 15, true},    {u"barON", 90, 21, false},
        {u"barOFF", 90, 21, false},         {u"KeyboardButtons", 228, 68, false},
        {u"KeyboardButtonsON", 228, 68, false}, {u"KeyboardKeys", 228, 68, true},
        {u"Key1", 19, 17, false},           {u"Key2", 38, 17, false},
        {u"Key3", 57, 34, true},            {u"Key4", 76, 17, false},
        {u"KeyboardLayout", 240, 90, false}, {u"Layout", page.w, page.h, false},
        {u"layoutwin", page.w, page.h, false}, {u"layoutloose", page.w, page.h, false},
        {u"adv", 240, 320, false},          {u"loading", 240, 320, false},
    };
    for (const auto& size : sizes) {
        const std::string name = WideString(size.name).ToUtf8();
        Surface* image = library.FindMenuImage(size.name);
        ASSERT_TRUE(image) << name;
        if (size.width) {
            EXPECT_EQ(image->Width(), size.width) << name;
        }
        EXPECT_EQ(image->Height(), size.height) << name;
        if (size.clear) {
            ASSERT_TRUE(image->HasAlpha()) << name;
            const uint8_t* plane = image->Plane();
            EXPECT_TRUE(std::find(plane, plane + image->Width() * image->Height(), 0) !=
                        plane + image->Width() * image->Height())
                << name;
        }
    }
    // The exit button's first columns are clear: the help button covers them in the menu.
    Surface* exit = library.FindMenuImage(u"ExitButtonOFF");
    ASSERT_TRUE(exit && exit->HasAlpha());
    EXPECT_EQ(exit->Plane()[12 * exit->Width() + 2], 0);
    // The Enter highlight is an L: its top-left cell is clear, the rest is not.
    Surface* enter = library.FindMenuImage(u"Key3");
    ASSERT_TRUE(enter && enter->HasAlpha());
    EXPECT_EQ(enter->Plane()[8 * enter->Width() + 9], 0);
    EXPECT_EQ(enter->Plane()[25 * enter->Width() + 9], 255);
    library.Shutdown();
}

TEST_F(MenuData, TheLocalisationTableHoldsEveryEntryTheMenuReads)
{
    EXPECT_GE(table.Count(), 137u);
    EXPECT_EQ(std::u16string(table.LanguageName()), u"English");
    // Entries whose text the menu shows (7, the exit button's caption, is left empty: the
    // button carries a cross).
    const uint32_t texts[] = {0,  1,  2,  3,  4,  5,  6,  10, 11, 12, 13, 14, 18, 20,  21,  23,  25,  26,
                              28, 30, 31, 33, 34, 35, 37, 39, 41, 42, 43, 44, 45, 46,  47,  48,  51,  52,
                              53, 54, 55, 56, 57, 58, 59, 62, 63, 64, 65, 66, 67, 73,  74,  75,  76,  77,
                              78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 89, 90, 91, 92,  93,  94,  95,  96,
                              97, 98, 100, 101, 102, 103, 104, 105, 106, 107, 112, 115, 116, 117, 119, 120,
                              122, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136};
    for (uint32_t n : texts) {
        EXPECT_NE(Text(n), u"Undefined") << n;
        EXPECT_FALSE(Text(n).empty()) << n;
        // One part: an empty line would cut the text short.
        EXPECT_EQ(table.Entry(n).PartCount(), 1) << n;
    }
    EXPECT_TRUE(Text(7).empty());
}

TEST_F(MenuData, EveryRectangleLiesOnTheScreen)
{
    const Rect4 bottomBar{0, SCREEN_HEIGHT - BarHeight(), SCREEN_WIDTH, BarHeight()};
    ASSERT_GT(BarHeight(), 3 * BUTTON_H);
    // The raised keyboard panel (at 227, 90 high) covers the bottom bar.
    EXPECT_LE(bottomBar.y, 227);

    // The page buttons in the bottom bar, none over another.
    for (uint32_t n = 0; n < 6; n++) {
        const Rect4 r{At(n).x, At(n).y, BUTTON_W, BUTTON_H};
        EXPECT_TRUE(Inside(r, bottomBar)) << n << " " << Show(r);
        for (uint32_t m = 0; m < n; m++) {
            const bool apart = r.x + r.w <= At(m).x || At(m).x + BUTTON_W <= r.x || r.y + r.h <= At(m).y ||
                               At(m).y + BUTTON_H <= r.y;
            EXPECT_TRUE(apart) << n << " and " << m;
        }
    }
    // The exit button and the help button 18 pixels to its left, in the top bar.
    const Rect4 topBar{0, 0, SCREEN_WIDTH, TOP_BAR};
    EXPECT_TRUE(Inside({At(7).x, At(7).y, 37, 24}, topBar));
    EXPECT_TRUE(Inside({At(7).x - 18, At(7).y, 32, 24}, topBar));
    // The title on the background, between the bars.
    EXPECT_TRUE(Inside(At(112), PageArea())) << Show(At(112));
    // The keyboard in its panel.
    EXPECT_GE(At(9).x + 2, 0);
    EXPECT_LE(At(9).x + 2 + 228, SCREEN_WIDTH);

    // Each page where it slides to, between the bars.
    for (uint32_t n : {6u, 10u, 11u, 12u, 13u, 14u, 28u, 37u})
        EXPECT_TRUE(Inside(At(n), PageArea())) << n << " " << Show(At(n));

    // The widgets of the pages, as offsets inside their page.
    enum class Placement { Whole, ButtonAt, Spin, SpinBelow, EditWidth, SliderAt };
    const struct {
        uint32_t pageEntry;
        std::vector<uint32_t> entries;
        Placement placement;
    } widgets[] = {
        {6, {25, 26, 46, 47, 48, 49, 50, 51, 52}, Placement::Whole},
        {6, {8}, Placement::Spin},
        {10, {17, 18, 39}, Placement::Whole},
        {10, {16}, Placement::Spin},
        {14, {19, 20, 21, 55}, Placement::Whole},
        {12, {22, 23}, Placement::Whole},
        {12, {24}, Placement::Spin},
        {37, {40}, Placement::Whole},
        {28, {30, 107, 31}, Placement::Whole},
        {28, {29}, Placement::EditWidth},
        {28, {43, 44, 45}, Placement::ButtonAt},
        {28, {63, 64, 65, 66, 67, 117, 68, 69, 70, 71, 72, 118}, Placement::Whole},
        {11, {33, 34, 100, 53, 116, 115, 35, 54, 73}, Placement::Whole},
        {11, {36}, Placement::SpinBelow},
        {11, {38}, Placement::SliderAt},
        {13, {88, 99}, Placement::Whole},
    };
    for (const auto& group : widgets) {
        const Rect4 page{0, 0, At(group.pageEntry).w, At(group.pageEntry).h};
        for (uint32_t n : group.entries) {
            Rect4 r = At(n);
            switch (group.placement) {
            case Placement::Whole: break;
            case Placement::ButtonAt: r.w = BUTTON_W, r.h = BUTTON_H; break;
            case Placement::Spin: r.h = SPIN_H; break;
            case Placement::SpinBelow: r.y += 20, r.h = SPIN_H; break;
            case Placement::EditWidth: r.h = EDIT_H; break;
            case Placement::SliderAt: r.w = SLIDER_W, r.h = SLIDER_H; break;
            }
            EXPECT_TRUE(Inside(r, page)) << "entry " << n << " " << Show(r) << " on page " << group.pageEntry;
            // Below the page's title.
            if (group.pageEntry != 37) {
                EXPECT_GE(r.y, 21) << "entry " << n;
            }
        }
    }
    // The lists show whole rows: a row of 16 pixels and its selection bar (18) fit in each.
    for (uint32_t n : {17u, 19u, 22u})
        EXPECT_GE(At(n).h % 16, 6) << n;
}

TEST_F(MenuData, TextsFitWhereTheyAreDrawn)
{
    int32_t w = 0, h = 0;
    // Captions of buttons (centred, clipped to the button).
    for (uint32_t n : {0, 1, 2, 3, 4, 5, 18, 20, 21, 23, 25, 26, 30, 31, 39, 43, 44, 45, 51, 52, 55, 73, 107}) {
        const int32_t width = n == 26 ? At(26).w : BUTTON_W;
        Measure(0, n, w, h);
        EXPECT_LE(w, width - 6) << n;
    }
    // Labels, switch captions (the box and a gap of 24 pixels take the rest) and page titles.
    for (uint32_t n : {35, 46, 47, 48, 54, 63, 64, 65, 66, 67, 112, 117}) {
        Measure(0, n, w, h);
        EXPECT_LE(w, At(n).w) << n;
    }
    for (uint32_t n : {33, 34, 53, 100, 115, 116}) {
        Measure(0, n, w, h);
        EXPECT_LE(w, At(n).w - 24) << n;
    }
    for (uint32_t n : {6, 10, 11, 12, 13, 14, 28, 37, 74}) {
        Measure(0, n, w, h);
        EXPECT_LE(w, SCREEN_WIDTH - 40) << n;
    }
    // A greeting with a long name stays clear of the help button.
    fonts[0].MeasureText(WideString::Concat(WideString(table.Text(75)), WideString(u"Maximilian")), w, h);
    EXPECT_LE(3 + w, At(7).x - 18);
    // The result pages' big texts, one line across the page.
    for (uint32_t n : {57, 58, 59, 62, 119, 133}) {
        Measure(3, n, w, h);
        EXPECT_LE(w, At(28).w) << n;
        EXPECT_LE(h, 40) << n;
    }
    // Message boxes: the box is 30 wider than its text and must stay on the screen.
    for (uint32_t n : {120, 126, 127, 128, 131, 132, 134, 135, 136}) {
        Measure(0, n, w, h);
        EXPECT_LE(w, BOX_MAX_TEXT_W) << n;
    }
    // A failed login: three lines and the reason.
    fonts[0].MeasureText(WideString::Concat(WideString(u"Connecting... OK\nLogging in...Failed\n"), WideString(table.Text(56))),
                         w, h);
    EXPECT_LE(w, BOX_MAX_TEXT_W);
    // Help: a title in the regular font over a body in the small one, 60 pixels of box besides.
    for (uint32_t title = 76; title <= 91; title += 2) {
        if (title == 88)
            title = 89;
        int32_t tw = 0, th = 0;
        Measure(0, title, tw, th);
        Measure(2, title + 1, w, h);
        EXPECT_LE(std::max(tw, w), BOX_MAX_TEXT_W) << title + 1;
        EXPECT_LE(th + h + 60, SCREEN_HEIGHT - 20) << title + 1;
    }
    // Topics: every line within the text view's body, left of its scroll bar.
    const int32_t bodyWidth = At(88).w - SCROLL_BAR_W - 1;
    for (uint32_t n = 93; n <= 98; n++) {
        Measure(2, n, w, h);
        EXPECT_LE(3 + w, bodyWidth) << n;
    }
    for (uint32_t n = 101; n <= 106; n++) {
        Measure(0, n, w, h);
        EXPECT_LE(w, At(99).w - 22) << n;
    }
}

// The fonts are proportional, so spaces cannot line up a column: no line of a help text holds
// a run of spaces. A table puts tabs between its columns instead, so that every key of the keys
// table starts on one tab stop.
TEST_F(MenuData, HelpTextsAlignNoColumnWithSpaces)
{
    // The lines of a text, which ends them with "\r\n".
    auto lines = [](const std::u16string& text) {
        std::vector<std::u16string> out;
        for (size_t start = 0, end; start <= text.size(); start = end + 1) {
            end = std::min(text.find(u'\n', start), text.size());
            out.push_back(text.substr(start, end - start));
            if (!out.back().empty() && out.back().back() == u'\r')
                out.back().pop_back();
        }
        return out;
    };
    for (uint32_t n = 76; n <= 98; n++) {
        if (n == 88)
            continue;
        for (const std::u16string& line : lines(Text(n)))
            EXPECT_EQ(line.find(u"  "), std::u16string::npos)
                << "entry " << n << ", line " << WideString(line).ToUtf8();
    }

    // The keys topic names the controls page's six rows in its order, each by its caption with
    // its default key as the page shows it (a hardware button with its key on the keyboard), and
    // then the keys that are fixed. Every key starts on the same tab stop.
    const char16_t* const KEYBOARD[] = {u"F1", u"F2", u"F3", u"F4"};
    std::vector<std::u16string> captions, keys;
    for (const ControlKeyRow& row : CONTROL_KEY_ROWS) {
        const int32_t key = DEFAULT_CONTROL_KEYS[row.slot];
        std::u16string name(MenuScreen::KeyName(key).View());
        ASSERT_FALSE(name.empty()) << key;
        if (key >= KEY_BUTTON_1 && key <= KEY_BUTTON_4)
            name += std::u16string(u" (") + KEYBOARD[key - KEY_BUTTON_1] + u")";
        captions.push_back(Text(row.captionEntry));
        keys.push_back(name);
    }
    std::vector<std::u16string> rows, plain;
    for (const std::u16string& line : lines(Text(94)))
        (line.find(u'\t') != std::u16string::npos ? rows : plain).push_back(line);
    ASSERT_EQ(rows.size(), captions.size());
    const BitmapFont& small = fonts[2];
    auto width = [&](const std::u16string& text) {
        int32_t w = 0, h = 0;
        small.MeasureText(WideString(text), w, h);
        return w;
    };
    const int32_t stop = width(rows[0]) - width(keys[0]);
    EXPECT_EQ(stop % BitmapFont::TAB_WIDTH, 0) << stop;
    for (size_t i = 0; i < rows.size(); i++) {
        const size_t tabs = rows[i].find(u'\t');
        const std::string shown = WideString(rows[i]).ToUtf8();
        EXPECT_EQ(rows[i].substr(0, tabs), captions[i]) << shown;
        const size_t keyAt = rows[i].find_first_not_of(u'\t', tabs);
        EXPECT_EQ(rows[i].substr(keyAt), keys[i]) << shown;
        // Measured widths hold 2 pixels more than the advance; a gap of at least 3 is left.
        EXPECT_LE(width(captions[i]) - 2 + 3, stop) << shown;
        // The caption, its tabs and the key measure as the stop and the key alone.
        EXPECT_EQ(width(rows[i]), stop + width(keys[i])) << shown;
    }
    // The two keys Controls does not change, and what they do.
    std::u16string prose;
    for (const std::u16string& line : plain)
        prose += line + u" ";
    for (const char16_t* fixed : {u"Fixed: Shift jumps, Ctrl pauses too", u"Escape goes back to the menu"})
        EXPECT_NE(prose.find(fixed), std::u16string::npos) << WideString(fixed).ToUtf8();
}

} // namespace
