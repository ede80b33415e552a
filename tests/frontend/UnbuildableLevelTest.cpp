// Levels the game cannot start, played from the play page in the whole program over a copy of
// the built program folder: a damaged file, grounds that would take too long to build, to hold
// or to ride, and a file too large to read. Each gives the failed-run page, which offers the
// skip the pack allows, and changes no file but those every failed start writes: the rider's
// profile, whose progress in the pack stays, and the run's recording.
#include "tests/frontend/JourneyFixture.h"

#include "frontend/MenuEntries.h"
#include "game/LevelAdmission.h"
#include "game/LevelFile.h"
#include "game/LevelScene.h"
#include "game/UserList.h"
#include "game/UserProfile.h"
#include "tests/support/CostlyLevels.h"
#include "tools/LevelWriter.h"

#include <map>
#include <set>

namespace {

// A ground whose top is a comb of teeth as deep as the level: far more span pairs than a level
// may have at the game's scale, though a small file.
std::vector<uint8_t> DeepComb()
{
    LevelSource level;
    level.title = "Comb";
    LevelSourcePolygon ground{POLYGON_OUTER, {}};
    for (int i = 0; i < 300; i++)
        ground.vertices.push_back({-900.0 + 6.0 * i, i % 2 ? 1000.0 : -1000.0});
    ground.vertices.push_back({900, 1010});
    ground.vertices.push_back({-900, 1010});
    level.polygons.push_back(ground);
    level.objects.push_back({-890, -990, OBJECT_START, 0, 0});
    level.objects.push_back({-880, -990, OBJECT_EXIT, 0, 0});
    return WriteLevel(level);
}

// A ground of 4,000 flat edges back and forth across the level, each crossing thousands of
// cells of the collision grid: too many for a level, though few spans.
std::vector<uint8_t> WideSerpent()
{
    LevelSource level;
    level.title = "Serpent";
    LevelSourcePolygon ground{POLYGON_OUTER, {}};
    for (int i = 0; i < 4000; i++)
        ground.vertices.push_back({i % 2 ? 900.0 : -900.0, 0.05 * i});
    level.polygons.push_back(ground);
    level.objects.push_back({-890, -10, OBJECT_START, 0, 0});
    level.objects.push_back({-880, -10, OBJECT_EXIT, 0, 0});
    return WriteLevel(level);
}

// A sound level, which builds at any size up to the largest file the game reads, padded past it.
std::vector<uint8_t> Oversized()
{
    std::vector<uint8_t> bytes = WriteLevel(BigRoom());
    bytes.resize(size_t(LEVEL_MAX_FILE_BYTES) + 1, 0);
    return bytes;
}

// Every file below the folder, by its path relative to it.
std::map<std::string, std::vector<uint8_t>> Files(const std::filesystem::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path());
    return files;
}

std::set<std::string> Changed(const std::map<std::string, std::vector<uint8_t>>& before,
                              const std::map<std::string, std::vector<uint8_t>>& after)
{
    std::set<std::string> changed;
    for (const auto& [name, bytes] : after) {
        auto old = before.find(name);
        if (old == before.end() || old->second != bytes)
            changed.insert(name);
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name))
            changed.insert(name);
    return changed;
}

} // namespace

// The rider's progress in the pack on disk: levels done, or -1 without an entry.
int64_t LevelsDoneOnDisk(const std::filesystem::path& folder, const char16_t* pack)
{
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.string());
    UserList users;
    users.Load(fileSystem->GetRoot());
    const UserProfile* rider = users.FindByName(u"rider");
    const PackProgress* progress = rider ? rider->FindProgress(pack) : nullptr;
    return progress ? int64_t(progress->levelsDone) : -1;
}

TEST_F(MenuJourney, LevelsThatCannotStartGiveTheFailedPageAndKeepTheRidersProgress)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a damaged file", {'P', 'O', 'T', '1', '4', 1, 2, 3}},
        {"a ground too deep to build", DeepComb()},
        {"a ground across too many grid cells", WideSerpent()},
        {"a ground whose collision grid would not fit in memory", RunsLevel(800000)},
        {"a ground with too many vertices for one step to meet", CrowdedCellLevel(int(SCENE_MAX_STEP_ENTRIES) + 1)},
        {"a ground whose edges would take too long to enter into the grid", LongWalkLevel(2000)},
        {"a file too large", Oversized()},
    };
    // Two levels of the pack done: its third, the one to play, is the one that cannot start.
    {
        std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
        UserList users;
        UserProfile* rider = users.Add(UserList::NewUser(u"rider"));
        PackProgress* progress = UserProfile::NewProgress(u"Beginner");
        progress->levelsDone = 2;
        progress->currentLevel = 2;
        rider->AddProgress(progress);
        ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
    }
    ASSERT_EQ(LevelsDoneOnDisk(folder.disk, u"Beginner"), 2);
    const std::filesystem::path level = folder.disk / "Maps" / "Beginner" / "03.lev";
    std::map<std::string, std::vector<uint8_t>> before;
    auto prepare = [&](const Case& c) {
        std::ofstream(level, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        before = Files(folder.disk);
    };
    Add("menu with the rider", [&] { return InMenu() && Menu()->playPageButton->visible; },
        [&] { TapWidget(Menu()->playPageButton); });
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        Add(std::string("play page for ") + c.name, [&] { return Showing(&MenuScreen::playPage); }, [&] {
            AppContext* ctx = AppContext::Instance();
            EXPECT_EQ(Utf8(std::u16string(ctx->session->CurrentPackName())), "Beginner") << c.name;
            EXPECT_EQ(ctx->session->CurrentLevelIndex(), 2) << c.name;
            prepare(c);
            TapWidget(Menu()->playButton);
        });
        Add(std::string("result of ") + c.name,
            [&] { return Showing(&MenuScreen::levelFailedPage) || Showing(&MenuScreen::levelCompletePage) || Playing(); },
            [&, i] {
                AppContext* ctx = AppContext::Instance();
                MenuScreen* menu = Menu();
                EXPECT_EQ(menu->shownPage, menu->levelFailedPage) << c.name;
                EXPECT_EQ(Utf8(menu->failedReasonLabel->text), Text(ENTRY_LEVEL_CANNOT_START)) << c.name;
                EXPECT_FALSE(menu->failedRetryButton->visible) << c.name;
                EXPECT_FALSE(menu->failedNextButton->visible) << c.name;
                EXPECT_TRUE(menu->failedSkipButton->visible) << c.name;
                EXPECT_TRUE(ctx->crashed) << c.name;
                const std::set<std::string> changed = Changed(before, Files(folder.disk));
                for (const std::string& name : changed)
                    EXPECT_TRUE(name == "Users.dat" || name == "Replays/LastReplay.rep") << c.name << ": " << name;
                ASSERT_NE(ctx->userList->Current(), nullptr);
                const PackProgress* progress = ctx->userList->Current()->FindProgress(u"Beginner");
                ASSERT_NE(progress, nullptr) << c.name;
                EXPECT_EQ(progress->levelsDone, 2u) << c.name;
                EXPECT_EQ(LevelsDoneOnDisk(folder.disk, u"Beginner"), 2) << c.name;
                if (i + 1 < std::size(cases))
                    TapWidget(menu->playPageButton);
                else
                    Press(KEY_ESCAPE);
            });
    }
    EXPECT_EQ(Run(3000), "");
    EXPECT_EQ(LevelsDoneOnDisk(folder.disk, u"Beginner"), 2) << "after quitting";
}
