// A whole run without screens: a small level from the level text format, driven through the tick
// by a script of input changes stamped by race time, on a virtual clock; its replay read by an
// independent reader and played back through the session.
#include "tests/game/ReplayReader.h"
#include "tests/game/SessionFixture.h"

#include "game/BestTimes.h"
#include "game/LevelScene.h"
#include "game/UserList.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// A room of 50 x 12 file units with its floor at y = 2; the bike starts at the right and rides
// left over two food objects to the exit.
const std::string RUN_LEVEL = RoomLevel("start 30 1.6\nfood 24 1.4\nfood 16 1.4\nexit 6 1.4\n", 40, "Headless run");

struct InputChange {
    float raceTimeMs;
    uint32_t byte;
    uint8_t value;
};

// Turned round and back while standing, then throttle in bursts that keep the front wheel down.
const InputChange SCRIPT[] = {
    {0, INPUT_THROTTLE, 1},    {100, INPUT_THROTTLE, 0},  {100, INPUT_TURN, 1},     {400, INPUT_TURN, 1},
    {500, INPUT_THROTTLE, 1},  {875, INPUT_THROTTLE, 0},  {1200, INPUT_THROTTLE, 1}, {1600, INPUT_THROTTLE, 0},
    {1850, INPUT_THROTTLE, 1}, {2225, INPUT_THROTTLE, 0}, {2450, INPUT_THROTTLE, 1}, {2825, INPUT_THROTTLE, 0},
    {3050, INPUT_THROTTLE, 1}, {3425, INPUT_THROTTLE, 0}, {3650, INPUT_THROTTLE, 1}, {4050, INPUT_THROTTLE, 0},
    {4250, INPUT_THROTTLE, 1}, {4550, INPUT_THROTTLE, 0},
};

constexpr float FRAME_MS = 25;  // one tick per step at 40 steps per second

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SessionRun : public SessionTest {
protected:
    // Ticks one frame after applying the script's changes due at the coming step.
    void Frame(size_t& next)
    {
        while (next < std::size(SCRIPT) && SCRIPT[next].raceTimeMs <= ctx->raceTimeMs) {
            input[SCRIPT[next].byte] = SCRIPT[next].value;
            next++;
        }
        AdvanceMs(uint64_t(FRAME_MS));
        session->Tick();
    }

    // The bike's state as a replay frame records it.
    void ExpectBikeAt(const ParsedFrame& frame, float raceTime)
    {
        const Vec3& anchor = ctx->riderAnchor->position;
        const Vec3& body = ctx->frameBody->position;
        const float now[8] = {ctx->wheelBodyLeft->position.x,  ctx->wheelBodyLeft->position.y,
                              ctx->wheelBodyRight->position.x, ctx->wheelBodyRight->position.y,
                              anchor.x + body.x,               anchor.y + body.y,
                              ctx->wheelBodyLeft->angle,       ctx->wheelBodyRight->angle};
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(Bits(now[i]), frame.bits[i]) << "value " << i << " at race time " << raceTime << ": "
                                                   << now[i] << " against " << frame.Value(i);
    }
};

TEST_F(SessionRun, RidesTheLevelStoresItsResultAndPlaysItBackFrameForFrame)
{
    WriteLevel("Maps\\Pack\\01.lev", RUN_LEVEL);
    WriteLevel("Maps\\Pack\\02.lev", RUN_LEVEL);
    WriteLevel("Maps\\Other\\01.lev", RUN_LEVEL);
    Start();
    session->SetPlayer(u"rider");
    session->SetPack(u"Pack");
    ASSERT_EQ(session->LevelName(), u"01.lev");
    session->UseLastReplay();
    session->StartLevel();
    ASSERT_FALSE(ctx->stopFlag);
    played.clear();

    // The live run.
    size_t next = 0;
    int frames = 0;
    for (; frames < 1000 && !ctx->stopFlag; frames++)
        Frame(next);
    ASSERT_TRUE(ctx->stopFlag);
    EXPECT_TRUE(ctx->raceOver);
    EXPECT_FALSE(ctx->crashed);
    EXPECT_EQ(session->LoadedLevel()->CountObjectsOfType(OBJECT_FOOD), 0);
    const float raceTime = ctx->raceTimeMs;
    EXPECT_GT(raceTime, 4000.0f);
    session->EndLevel();
    EXPECT_EQ(ctx->finalTimeMs, raceTime);

    // The best time and the pack progress, in memory.
    ctx->bestTimes->Select(u"Pack\\01.lev");
    ASSERT_EQ(ctx->bestTimes->SelectionCount(), 1u);
    EXPECT_EQ(ctx->bestTimes->SelectedAt(0)->timeMs, raceTime);
    EXPECT_TRUE(ctx->bestTimes->SelectedAt(0)->name.Equals(u"rider"));
    const PackProgress* progress = ctx->userList->Current()->FindProgress(u"Pack");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->levelsDone, 1u);

    // The replay, read by the independent reader.
    const std::filesystem::path replayFile = folder.folder.disk / "Replays" / "LastReplay.rep";
    ASSERT_TRUE(std::filesystem::exists(replayFile));
    int status = 0;
    const ParsedReplay parsed = ReadWithPython(replayFile.string(), (folder.folder.disk / "Maps/Pack/01.lev").string(), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(parsed.names, "01.lev Pack rider");
    char trailer[32];
    std::snprintf(trailer, sizeof trailer, "%08x 0 0", Bits(raceTime));
    EXPECT_EQ(parsed.trailer, trailer);
    // Every event of the run, in order: two turns, the two food objects, and a sound chunk for
    // each recorded sound the tick asked for.
    int turns = 0, sounds = 0;
    std::vector<std::string> takes;
    for (const std::string& e : parsed.events) {
        turns += e == "turn";
        sounds += e.rfind("sound", 0) == 0;
        if (e.rfind("take", 0) == 0)
            takes.push_back(e);
    }
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(takes, (std::vector<std::string>{"take 1", "take 2"}));
    EXPECT_EQ(sounds, Played(SOUND_START) + Played(SOUND_TIRE) + Played(SOUND_SPRING_1));
    EXPECT_GT(Played(SOUND_START), 0);
    size_t eventFrames = 0;
    for (const ParsedFrame& f : parsed.frames)
        eventFrames += f.role == "event";
    EXPECT_EQ(eventFrames, size_t(turns + sounds) + takes.size());

    // Playback, after another selection: the replay brings its level and pack back.
    const std::string recorded = FileBytes(replayFile);
    session->SetPack(u"Other");
    session->SelectLevel(0);
    ASSERT_TRUE(session->UseNamedReplay(u"LastReplay.rep"));
    session->StartLevel();
    ASSERT_FALSE(ctx->stopFlag);
    EXPECT_EQ(session->currentPack, u"Pack");
    EXPECT_EQ(session->LevelName(), u"01.lev");
    EXPECT_EQ(ctx->finalTimeMs, raceTime);

    // The last frame recorded at each race time, and the closing one.
    std::vector<std::pair<float, const ParsedFrame*>> byTime;
    for (const ParsedFrame& f : parsed.frames) {
        const float t = f.Value(8);
        if (!byTime.empty() && byTime.back().first == t)
            byTime.back().second = &f;
        else
            byTime.push_back({t, &f});
    }
    size_t checked = 0, at = 0;
    for (int f = 0; f < 1000 && !ctx->stopFlag; f++) {
        const float before = ctx->raceTimeMs;
        const bool wasOver = ctx->raceOver;
        AdvanceMs(uint64_t(FRAME_MS));
        session->Tick();
        if (wasOver)
            continue;
        while (at < byTime.size() && byTime[at].first < before)
            at++;
        if (at < byTime.size() && byTime[at].first == before) {
            ExpectBikeAt(*byTime[at].second, before);
            checked++;
        }
    }
    EXPECT_TRUE(ctx->stopFlag);
    EXPECT_FALSE(ctx->crashed);
    EXPECT_EQ(checked, byTime.size());
    EXPECT_EQ(session->LoadedLevel()->CountObjectsOfType(OBJECT_FOOD), 0);
    session->EndLevel();

    // Watching stores and writes nothing.
    ctx->bestTimes->Select(u"Pack\\01.lev");
    EXPECT_EQ(ctx->bestTimes->SelectionCount(), 1u);
    EXPECT_EQ(FileBytes(replayFile), recorded);
}

} // namespace

// The session on a grid of 80 frames a second, its clock started on the grid's first boundary.
class GridClockTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        Start();
        grid.frequency = 1000000;
        grid.rate = 80;
        previousGrid = SetFrameGrid(&grid);
        session->ResetTiming();
    }
    void TearDown() override
    {
        SetFrameGrid(previousGrid);
        SessionTest::TearDown();
    }
    FrameGrid grid;
    const FrameGrid* previousGrid = nullptr;
};

// The session clock reads the frame grid: a pause and a resume handled between frames, each a
// fraction of a millisecond after a boundary, hold exactly the time between two boundaries.
TEST_F(GridClockTest, KeepsToTheGridAcrossAPause)
{
    clock.now = 25000 + 700;
    session->Pause();
    clock.now = 100000 + 1300;
    session->Resume();
    clock.now = 112500 + 900;
    session->Tick();
    EXPECT_EQ(ctx->clockMs, 37.0f); // 25 ms before the pause and 12.5 after it
}

// The clock's whole milliseconds are exact: a frame a whole number of steps after the start reads
// those steps' time, never a millisecond short, so a gate due then opens in that frame.
TEST_F(GridClockTest, ReadsBoundariesToTheWholeMillisecond)
{
    for (uint64_t periods : {1u, 2u, 5u, 326u, 3263u, 80u * 3600u}) {
        clock.now = periods * 12500 + 600; // read as the boundary, not 0.6 ms past it
        session->Tick();
        EXPECT_EQ(ctx->clockMs, float(periods * 25 / 2)) << periods << " periods";
    }
}
