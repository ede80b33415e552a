// The menu over broken localisation tables: the smallest tables that once overflowed its
// placement arithmetic, each entered, tapped through and drawn.
#include "tests/frontend/MenuFixture.h"
#include "tests/support/Says.h"

#include "gui/OnScreenKeyboard.h"
#include "gui/SpinBox.h"

#include <climits>

namespace {

// A table of count entries with zero rectangles and texts "T<n>", one entry replaced.
std::vector<uint8_t> BrokenTable(uint32_t count, uint32_t n, const LocalizationEntry& replaced)
{
    LocalizationSource table;
    table.language = u"Broken";
    for (uint32_t i = 0; i < count; i++)
        table.entries.push_back(i == n ? replaced : LocalizationEntry{0, 0, 0, 0, EntryText(i)});
    return BuildLocalizationFile(table);
}

Widget* HelpButton(MenuScreen&)
{
    std::vector<ImageButton*> buttons;
    FindAll(GuiManager::GetInstance()->Root(), buttons);
    for (ImageButton* b : buttons)
        if (b->releasedImage == std::u16string_view(u"_menu\\HelpOFF.pzi"))
            return b;
    return nullptr;
}
Widget* BottomBar(MenuScreen& menu) { return menu.keyboardPanel->Parent(); }
Widget* Keyboard(MenuScreen& menu) { return menu.keyboard; }
Widget* PlayPackSpinBox(MenuScreen& menu) { return menu.playPackSpinBox; }
Widget* ImagePackSpinBox(MenuScreen& menu) { return menu.imagePackSpinBox; }

// One entry moved far out, the widget it places and where that widget must land.
struct FarEntry {
    const char* name;
    uint32_t count; // the smallest table holding the entry
    uint32_t entry;
    LocalizationEntry value;
    Widget* (*widget)(MenuScreen&);
    int32_t wantX, wantY;
};

void PrintTo(const FarEntry& e, std::ostream* os) { *os << e.name; }

constexpr int32_t PARKED = MenuScreen::PARKED_PAGE_Y;

const FarEntry FAR_ENTRIES[] = {
    // Page widgets: the page's parked place is added to the entry's.
    {"PackSpinBoxBelowTheRange", 17, 16, {0, INT_MAX - 1, 100, 20, u"pack"}, PlayPackSpinBox, 0, INT_MAX},
    {"PackSpinBoxAtTheTop", 17, 16, {-5, INT_MAX - PARKED, 100, 20, u"pack"}, PlayPackSpinBox, -5, INT_MAX},
    {"PackSpinBoxAtTheBottom", 17, 16, {7, INT_MIN, 100, 20, u"pack"}, PlayPackSpinBox, 7, INT_MIN + PARKED},
    {"ImagePackSpinBox", 37, 36, {3, INT_MAX - 25, 0, 0, u"images"}, ImagePackSpinBox, 3, INT_MAX},
    // The frame: the help button left of the exit button, the keyboard, the bottom bar's height.
    {"HelpButton", 8, 7, {INT_MIN + 3, 1, 0, 0, u"exit"}, HelpButton, INT_MIN, 1},
    {"Keyboard", 10, 9, {INT_MAX - 1, 0, 0, 0, u""}, Keyboard, INT_MAX, 328},
    {"BottomBar", 122, 121, {0, 0, 240, INT_MIN, u""}, BottomBar, 0, INT_MAX},
};

class MenuTableTest : public MenuTest, public testing::WithParamInterface<FarEntry> {
protected:
    // Taps every page button of the test layout, lets the slides run, and draws.
    void TapAround()
    {
        for (uint32_t n = 0; n < 6; n++) {
            TapPageButton(n);
            Updates(8);
        }
        menu.Draw();
    }
};

} // namespace

TEST_P(MenuTableTest, EntriesNearTheIntegerLimitsPlaceWidgetsAtTheLimits)
{
    const FarEntry& c = GetParam();
    folder.Write("localizations\\default.loc", BrokenTable(c.count, c.entry, c.value));
    Prepare(false, true);
    Enter();
    Widget* widget = c.widget(menu);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetX(), c.wantX);
    EXPECT_EQ(widget->GetY(), c.wantY);
    TapAround();
}

INSTANTIATE_TEST_SUITE_P(Limits, MenuTableTest, testing::ValuesIn(FAR_ENTRIES),
                         [](const testing::TestParamInfo<FarEntry>& info) { return std::string(info.param.name); });

namespace {

constexpr size_t KEEP_HALF = SIZE_MAX;

// A damaged copy of the test layout's table and what the menu must still offer over it.
struct DamagedTable {
    const char* name;
    size_t keep;        // bytes of the table kept (0: all, KEEP_HALF: the first half)
    uint32_t count;     // the entry count written (0: as built)
    int32_t exitX;      // where the exit button lands
    bool titleDefined;  // the title entry was read
    uint32_t missing;   // an entry the table announces but does not hold
};

void PrintTo(const DamagedTable& t, std::ostream* os) { *os << t.name; }

const DamagedTable DAMAGED_TABLES[] = {
    {"CountFarAboveTheRecords", 0, 0x7FFFFFFF, MenuLayout::EXIT_X, true, 200},
    {"CutInHalf", KEEP_HALF, 0, MenuLayout::EXIT_X, false, 121},
    {"OnlyTheFirstEntries", 52 + 5 * 20, 0, 0, false, 121},
};

class DamagedMenuTable : public MenuTest, public testing::WithParamInterface<DamagedTable> {};

} // namespace

// The menu reads its table at every entry: a damaged one is told the first time only, and again
// only when what is wrong with it changes.
TEST_F(MenuTest, ADamagedTableIsToldOnceOverEveryEntryOfTheMenu)
{
    std::vector<uint8_t> table = MenuTable(122);
    table.resize(table.size() / 2);
    folder.Write("localizations\\default.loc", table);
    Prepare(false, true);
    testing::internal::CaptureStderr();
    Enter();
    Leave();
    Enter();
    Leave();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind(Says("localisation localizations\\default.loc is damaged: 122 entries announced, "), 0), 0u)
        << said;
    table.resize(table.size() / 2);
    folder.Write("localizations\\default.loc", table);
    folder.Mount();
    testing::internal::CaptureStderr();
    Enter();
    Leave();
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Mended, it says nothing; damaged again the same way, it is told again.
    folder.Write("localizations\\default.loc", MenuTable(122));
    folder.Mount();
    testing::internal::CaptureStderr();
    Enter();
    Leave();
    folder.Write("localizations\\default.loc", table);
    folder.Mount();
    Enter();
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind(Says("localisation localizations\\default.loc is damaged: 122 entries announced, "), 0), 0u)
        << said;
}

// A damaged table is reported with its name; the menu shows what could be read, "Undefined"
// for the rest, and its exit button still quits.
TEST_P(DamagedMenuTable, IsReportedAndTheMenuStillQuits)
{
    const DamagedTable& c = GetParam();
    std::vector<uint8_t> table = MenuTable(122);
    if (c.count)
        for (int i = 0; i < 4; i++)
            table[48 + size_t(i)] = uint8_t(c.count >> (8 * i));
    table.resize(c.keep == 0 ? table.size() : c.keep == KEEP_HALF ? table.size() / 2 : c.keep);
    folder.Write("localizations\\default.loc", table);
    Prepare(false, true);
    testing::internal::CaptureStderr();
    Enter();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("localizations\\default.loc is damaged: "), std::string::npos) << said;
    EXPECT_EQ(std::u16string(menu.Text(112)) == u"Undefined", !c.titleDefined);
    EXPECT_EQ(std::u16string(menu.Text(c.missing)), u"Undefined");

    std::vector<ImageButton*> buttons;
    FindAll(Gui()->Root(), buttons);
    ImageButton* exit = nullptr;
    for (ImageButton* b : buttons)
        if (b->releasedImage == std::u16string_view(u"_menu\\ExitButtonOFF.pzi"))
            exit = b;
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->GetX(), c.exitX);
    menu.Draw();
    Tap(exit->GetX() + 30, exit->GetY() + 10);  // right of the help button
    EXPECT_EQ(menu.NextScreen(), SCREEN_QUIT);
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedMenuTable, testing::ValuesIn(DAMAGED_TABLES),
                         [](const testing::TestParamInfo<DamagedTable>& info) { return std::string(info.param.name); });
