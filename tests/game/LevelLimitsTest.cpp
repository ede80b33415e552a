// The bounds of what a level may cost the game once it runs, each one step under (the level
// starts) and one step over (it is refused); the file size limit on a level that would build;
// and an allocation that fails while a level loads.
#include "tests/game/SessionFixture.h"
#include "tests/support/CostlyLevels.h"
#include "tests/support/LevelCostParts.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/PlainHeap.h"
#include "platform/FileFaults.h"
#include "tests/support/Says.h"

#include "game/LevelAdmission.h"
#include "game/LevelFile.h"
#include "game/LevelScene.h"
#include "game/physics/PhysicsWorld.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace {

// The largest sizes of the runs and of the long edges that start, counted once.
constexpr int RUNS_UNDER = 706330;
constexpr int WALK_UNDER = 839;

// Where the crowd of CrowdedCellLevel lies: the count stops once its cell, the grid's column
// 2200 and row 3800 (half a unit each from the room's corner at -1000, -1000), holds one vertex
// more than a step may meet; the window about it spans three cells each way.
const char* const CROWDED_CELL_PLACE = "; at least 2049 vertex entries in the cells from x 99.5 to 101, y 899.5 to "
                                       "901, where a step may meet 2048: use fewer vertices there, or spread them "
                                       "further apart";
// Where DeepZigzagLevel(16000) is deepest: every row of its teeth meets its 15,999 slopes, the
// side of its ground on the left and the two walls of the room.
const char* const DEEP_ZIGZAG_PLACE = "; the rows from y 900 to 939 meet 16002 edges each, between x -1000 and 1000: "
                                      "use fewer edges across those rows, or less height there";

// A hill of that many floor vertices over 2,000 units.
std::vector<uint8_t> HillLevel(int vertices)
{
    LevelSource level;
    level.title = "Hill";
    LevelSourcePolygon ground{POLYGON_OUTER, {}};
    for (int i = 0; i < vertices; i++) {
        const double x = 1000 - 2000.0 * i / (vertices - 1);
        ground.vertices.push_back({x, 4 * std::sin(x / 25)});
    }
    ground.vertices.push_back({-1000, -60});
    ground.vertices.push_back({1000, -60});
    level.polygons.push_back(ground);
    level.objects.push_back({-995, 4 * std::sin(-995 / 25.0) - 1.5, OBJECT_START, 0, 0});
    return WriteLevel(level);
}

// A small level padded with zeros after its pictures to that many bytes.
std::vector<uint8_t> PaddedLevel(size_t size)
{
    std::vector<uint8_t> bytes = ::WriteLevel(BigRoom());
    bytes.resize(size, 0);
    return bytes;
}

class LevelLimits : public SessionTest {
protected:
    bool Loads(const std::vector<uint8_t>& bytes)
    {
        folder.Write("Maps\\Pack\\01.lev", bytes);
        if (!ctx) {
            Start();
            session->SetPack(u"Pack");
        }
        session->UnloadLevel();
        return session->LoadLevel(u"01.lev", u"Pack");
    }
};

TEST_F(LevelLimits, EachBoundStartsALevelOneStepUnderAndRefusesOneStepOver)
{
    // The steps under and over were counted once; the room and the runs' last cells add to the
    // cells that the runs' count names.
    const struct {
        const char* bound;
        std::vector<uint8_t> (*make)(int size);
        int under;
        Reason over;
        std::string place; // where, as the refusal's line tells it
    } cases[] = {
        {"grid memory (SCENE_MAX_GRID_BYTES) by cells of runs", RunsLevel, RUNS_UNDER, Reason::GridTooBig, ""},
        {"entries one step meets (SCENE_MAX_STEP_ENTRIES) by vertices in one cell", CrowdedCellLevel,
         int(SCENE_MAX_STEP_ENTRIES), Reason::TooCrowded, CROWDED_CELL_PLACE},
        {"cells the build walks (SCENE_MAX_GRID_WORK) by long edges", LongWalkLevel, WALK_UNDER, Reason::TooLong,
         ""},
    };
    for (const auto& c : cases) {
        for (int size : {c.under, c.under + 1}) {
            const std::vector<uint8_t> bytes = c.make(size);
            LevelFile file;
            ASSERT_TRUE(file.LoadBytes(bytes.data(), uint32_t(bytes.size()))) << c.bound;
            const LevelAdmission admission = AdmitLevel(file);
            std::printf("%s, %d: at most %llu cells walked", c.bound, size,
                        (unsigned long long)CostPartsOf(file).work.walk);
            if (admission.refusal != Reason::TooLong) {
                const GridCount count = GridCountOf(file);
                std::printf(", %llu bytes, %u entries in %u x %u cells", (unsigned long long)count.bytes,
                            count.mostNearby, BROAD_PHASE_WINDOW, BROAD_PHASE_WINDOW);
            }
            std::printf("\n");
            EXPECT_EQ(admission.refusal, size == c.under ? Reason::None : c.over) << c.bound << ", " << size;
            // A refusal tells the level's maker which file and why, in one line.
            testing::internal::CaptureStderr();
            EXPECT_EQ(Loads(bytes), size == c.under) << c.bound << ", " << size;
            const std::string told = testing::internal::GetCapturedStderr();
            EXPECT_EQ(told, size == c.under ? std::string()
                                            : Says("level Maps\\Pack\\01.lev cannot start: ")
                                                  + ReasonText(c.over) + c.place + "\n")
                << c.bound << ", " << size;
        }
    }
}

// Three long ramps from one corner of a 2,000-unit level to the other: the build walks only
// the cells along their edges, far fewer than their boxes hold, and the level starts.
TEST_F(LevelLimits, LongRampsAcrossTheLevelStart)
{
    LevelSource level = BigRoom();
    for (int i = 0; i < 3; i++) {
        const double rise = 20.0 * i;
        level.polygons.push_back({0, {{-999, 999}, {999, -999 + rise}, {999, 999}}});
    }
    const std::vector<uint8_t> bytes = ::WriteLevel(level);
    LevelFile file;
    ASSERT_TRUE(file.LoadBytes(bytes.data(), uint32_t(bytes.size())));
    EXPECT_LT(CostPartsOf(file).work.walk, SCENE_MAX_GRID_WORK / 16);
    EXPECT_EQ(AdmitLevel(file).refusal, Reason::None);
    EXPECT_TRUE(Loads(bytes));
}

// A zigzag ground over 2,000 units of that many teeth 39 units deep.
void AddDeepZigzag(LevelSource& level, int teeth)
{
    LevelSourcePolygon ground{0, {}};
    for (int i = 0; i < teeth; i++)
        ground.vertices.push_back({-999.0 + 1998.0 * i / (teeth - 1), i % 2 ? 939.0 : 900.0});
    ground.vertices.push_back({999, 950});
    ground.vertices.push_back({-999, 950});
    level.polygons.push_back(ground);
}
std::vector<uint8_t> DeepZigzagLevel(int teeth)
{
    LevelSource level = BigRoom();
    AddDeepZigzag(level, teeth);
    return WriteLevel(level);
}

// A level over two bounds at once is refused for the first it passes: the stages in their order
// (the spans, the walk and the entries edge by edge, the floor, the count), and within the walk
// and within the count, the vertices in theirs.
TEST_F(LevelLimits, ALevelOverTwoBoundsIsRefusedForTheFirstItPasses)
{
    using Add = void (*)(LevelSource&);
    const Add deep = [](LevelSource& l) { AddDeepZigzag(l, 16000); };
    const Add walk = [](LevelSource& l) { AddLongWalk(l, WALK_UNDER + 1); };
    const Add slivers = [](LevelSource& l) { AddStackedSlivers(l, 10, 140); };
    const Add runs = [](LevelSource& l) { AddRuns(l, RUNS_UNDER + 1); };
    const Add crowd = [](LevelSource& l) { AddCrowdedCell(l, int(SCENE_MAX_STEP_ENTRIES) + 1); };
    const Add shelves = [](LevelSource& l) {
        for (double y : {0.25, 0.75})
            for (int k = 0; k < 400; k++)
                l.polygons.push_back({0, {{-100, y}, {100, y}}});
    };
    const struct {
        const char* name;
        std::vector<Add> parts; // in the order of the level's polygons
        Reason refusal;
    } cases[] = {
        {"too deep, then crowded", {crowd, deep}, Reason::TooDeep},
        {"too deep, then past the walk", {walk, deep}, Reason::TooDeep},
        {"past the walk, then crowded", {crowd, walk}, Reason::TooLong},
        {"past the walk before the entries", {walk, slivers}, Reason::TooLong},
        {"past the entries before the walk", {slivers, walk}, Reason::GridTooBig},
        {"past the entries, then crowded", {crowd, slivers}, Reason::GridTooBig},
        {"crowded by the floor, then past the count's memory", {runs, shelves}, Reason::TooCrowded},
        {"past the count's memory before a crowd", {runs, crowd}, Reason::GridTooBig},
        {"a crowd before the count's memory", {crowd, runs}, Reason::TooCrowded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSource level = BigRoom();
        for (Add add : c.parts)
            add(level);
        const std::vector<uint8_t> bytes = ::WriteLevel(level);
        LevelFile file;
        ASSERT_TRUE(file.LoadBytes(bytes.data(), uint32_t(bytes.size())));
        EXPECT_EQ(AdmitLevel(file).refusal, c.refusal);
    }
}

// The scan conversion's bound holds at the game's scale from the first build on: a level whose
// spans fit at the menu's scale but not at the game's is refused before anything is built.
// Rows of long slivers laid over each other: the entries their edges make at the least take
// more than the grid's memory in slots alone, so the level is refused before its count.
TEST_F(LevelLimits, EntriesBeyondTheGridsMemoryAreRefusedBeforeTheCount)
{
    const std::vector<uint8_t> bytes = StackedSliversLevel(10, 140);
    LevelFile file;
    ASSERT_TRUE(file.LoadBytes(bytes.data(), uint32_t(bytes.size())));
    const LevelCostParts parts = CostPartsOf(file);
    EXPECT_LE(parts.work.walk, SCENE_MAX_GRID_WORK);
    EXPECT_GT(parts.work.joined * 8, SCENE_MAX_GRID_BYTES);
    EXPECT_EQ(AdmitLevel(file).refusal, Reason::GridTooBig);
    // Refused at once: the grid is never counted, which would take more memory than the grid
    // may hold before it stopped.
    if (PLAIN_HEAP) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(AdmitWithLittleMemory(file, Reason::GridTooBig), testing::ExitedWithCode(0), "");
    }
    EXPECT_FALSE(Loads(bytes));
}

TEST_F(LevelLimits, SpansAreJudgedAtTheGamesScaleBeforeTheFirstBuild)
{
    const struct {
        int teeth;
        bool loads;
    } cases[] = {{4000, true}, {16000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.teeth);
        const std::vector<uint8_t> bytes = DeepZigzagLevel(c.teeth);
        LevelScene scene;
        EXPECT_EQ(scene.LoadBytes(bytes.data(), uint32_t(bytes.size())), c.loads);
        EXPECT_EQ(scene.polygons.count, c.loads ? 2u : 0u);
        EXPECT_EQ(Loads(bytes), c.loads);
    }
}

// Every way a level read through the session fails is told on stderr with its own reason.
TEST_F(LevelLimits, ARefusalIsToldWithItsReason)
{
    LevelSource far = BigRoom();
    far.objects.push_back({5000, 0, OBJECT_FOOD, 0, 0});
    std::vector<uint8_t> cut = ::WriteLevel(BigRoom());
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;  // none: no file
        Reason refusal;
        std::string place;
    } cases[] = {
        {"cut short", cut, Reason::LevelDamaged, ""},
        {"over 2 MB", PaddedLevel(size_t(LEVEL_MAX_FILE_BYTES) + 1), Reason::LevelTooLarge, ""},
        {"an object beyond the world", ::WriteLevel(far), Reason::OutsideWorld, ""},
        {"teeth too deep", DeepZigzagLevel(16000), Reason::TooDeep, DEEP_ZIGZAG_PLACE},
        {"long edges past the walk", LongWalkLevel(WALK_UNDER + 1), Reason::TooLong, ""},
        {"slivers past the grid's memory", StackedSliversLevel(10, 140), Reason::GridTooBig, ""},
        {"one cell past the step", CrowdedCellLevel(int(SCENE_MAX_STEP_ENTRIES) + 1), Reason::TooCrowded,
         CROWDED_CELL_PLACE},
        {"no file", {}, Reason::NotThere, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        if (c.bytes.empty()) {
            folder.Remove("Maps\\Pack\\01.lev");
            session->UnloadLevel();
            EXPECT_FALSE(session->LoadLevel(u"01.lev", u"Pack"));
        } else {
            EXPECT_FALSE(Loads(c.bytes));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  Says("level Maps\\Pack\\01.lev cannot start: ") + ReasonText(c.refusal) + c.place
                      + "\n");
    }
    // The next level read into the scene of one refused with a place tells its own reason alone.
    for (const std::vector<uint8_t>& next : {std::vector<uint8_t>(), cut}) {
        EXPECT_FALSE(Loads(CrowdedCellLevel(int(SCENE_MAX_STEP_ENTRIES) + 1)));
        testing::internal::CaptureStderr();
        if (next.empty())
            folder.Remove("Maps\\Pack\\01.lev");
        else
            folder.Write("Maps\\Pack\\01.lev", next);
        EXPECT_FALSE(session->LoadLevel(u"01.lev", u"Pack"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  Says("level Maps\\Pack\\01.lev cannot start: ")
                      + ReasonText(next.empty() ? Reason::NotThere : Reason::LevelDamaged) + "\n");
    }
}

// A level the game may not read, or a folder in the place of one, is told as what it is, never
// as a file that is not there. Root reads every file: the permission is refused through the
// read-open seam.
TEST_F(LevelLimits, AnUnreadableLevelIsToldWithTheSystemsReason)
{
    ASSERT_TRUE(Loads(::WriteLevel(BigRoom())));
    std::filesystem::create_directories(folder.folder.Disk("Maps/Pack/02.lev"));
    folder.Mount();
    const struct {
        const char16_t* file;
        int refused;  // the errno of the refused read, or 0
        const char* said;
    } cases[] = {
        {u"01.lev", EACCES, "level Maps\\Pack\\01.lev cannot start: Permission denied\n"},
        {u"02.lev", 0, "level Maps\\Pack\\02.lev cannot start: Is a directory\n"},
        {u"03.lev", 0, "level Maps\\Pack\\03.lev cannot start: the file is not there\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideString(c.file).ToUtf8());
        session->UnloadLevel();
        if (c.refused)
            InjectFileFault(FileCall::ReadOpen, 0, c.refused);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(session->LoadLevel(c.file, u"Pack"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), Says(c.said));
        ResetFileFaults();
    }
    session->UnloadLevel();
    EXPECT_TRUE(session->LoadLevel(u"01.lev", u"Pack"));
}

TEST_F(LevelLimits, TheFileSizeLimitRefusesALevelThatWouldBuild)
{
    EXPECT_TRUE(Loads(PaddedLevel(size_t(LEVEL_MAX_FILE_BYTES))));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Loads(PaddedLevel(size_t(LEVEL_MAX_FILE_BYTES) + 1)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Says("level Maps\\Pack\\01.lev cannot start: ") + ReasonText(Reason::LevelTooLarge) + "\n");
}

// Loads the hill with the address space capped a little above what the process uses, then,
// with the cap lifted, the small level, and ends the process: 0 when the hill was refused and
// the small level loads, 1 when the hill loaded, 2 when the session was left unusable, 3 when
// the failure escaped the load (which ends the game).
[[noreturn]] void LoadUnderCap(GameSession* session, uint64_t slackMb)
{
    int code = 3;
    try {
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        rlimit capped = old;
        capped.rlim_cur = AddressSpace() + (slackMb << 20);
        setrlimit(RLIMIT_AS, &capped);
        const bool loaded = session->LoadLevel(u"01.lev", u"Pack");
        setrlimit(RLIMIT_AS, &old);
        const bool clean = loaded || (!session->LoadedLevel() && !session->world->grid && session->world->bodyCount == 0);
        session->UnloadLevel();
        const bool small = session->LoadLevel(u"02.lev", u"Pack");
        code = !clean || !small ? 2 : loaded ? 1 : 0;
    } catch (...) {
    }
    _exit(code);
}

bool RefusedOrLoaded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) <= 1; }

TEST_F(LevelLimits, AFailedAllocationWhileLoadingRefusesTheLevelAndTheGameGoesOn)
{
    if (!PLAIN_HEAP)
        GTEST_SKIP() << "the sanitizer's allocator ends the process when it runs out";
    // Each case runs in a new process of its own, whose heap holds only what this test made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteLevel("Maps\\Pack\\02.lev", RoomLevel("start 0 1\n"));
    folder.Write("Maps\\Pack\\01.lev", HillLevel(120000));  // some 30 MB once loaded
    Start();
    session->SetPack(u"Pack");
    EXPECT_EXIT(LoadUnderCap(session, 1), testing::ExitedWithCode(0), "") << "1 MB to spare: refused";
    EXPECT_EXIT(LoadUnderCap(session, 4), RefusedOrLoaded, "") << "4 MB to spare";
    EXPECT_EXIT(LoadUnderCap(session, 16), RefusedOrLoaded, "") << "16 MB to spare";
    EXPECT_EXIT(LoadUnderCap(session, 512), testing::ExitedWithCode(1), "") << "512 MB to spare: loaded";
}

} // namespace
