// The level list shows each level of a numbered pack as "NN title", with "(X)" after a skipped
// one: every title of the default folder's packs fits a row of the list as it is drawn.
#include "tests/data/GameFolder.h"

#include "frontend/LocalizationTable.h"
#include "frontend/MenuEntries.h"
#include "game/LevelFile.h"
#include "graphics/BitmapFont.h"

#include <cstdio>

namespace {

namespace fs = std::filesystem;

// A list row's text starts 3 pixels in and is clipped 27 pixels before the list's right edge.
constexpr int32_t ROW_TEXT_MARGIN = 3 + 27;

TEST(LevelTitles, EveryPackTitleFitsARowOfTheLevelList)
{
    MountedGameFolder game;
    ASSERT_TRUE(game.mounted);
    LocalizationTable table;
    ASSERT_TRUE(table.Load(game.Root(), WideString(u"localizations\\default.loc")));
    BitmapFont font;
    ASSERT_TRUE(font.Load(game.Root(), WideString(u"images\\font2")));
    const int32_t room = table.Entry(ENTRY_LEVEL_LIST).width - ROW_TEXT_MARGIN;

    int32_t checked = 0;
    for (const char* pack : {"Beginner", "Expert"}) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(GameFolder() / "Maps" / pack))
            if (entry.path().extension() == ".lev")
                files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        for (size_t j = 0; j < files.size(); j++) {
            const std::string path = std::string("Maps\\") + pack + "\\" + files[j].string();
            LevelFile level;
            const WideString title = level.ReadTitle(WideString::FromUtf8(path).CStr(), game.Root());
            ASSERT_FALSE(title.ToUtf8().empty()) << path;
            char number[16];
            std::snprintf(number, sizeof number, "%.2d ", int(j + 1));
            const WideString row = WideString::Concat(WideString::FromUtf8(number + title.ToUtf8()), WideString(u"(X)"));
            int32_t w = 0, h = 0;
            font.MeasureText(row, w, h);
            EXPECT_LE(w, room) << path << ": " << row.ToUtf8();
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
}

} // namespace
