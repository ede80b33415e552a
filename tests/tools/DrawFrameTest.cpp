// The frame renderer and the drawframe command: the bike at a level's start, and a replay shown
// at a race time exactly as the live run drew it then.
#include "ToolTestSupport.h"

#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/LevelScene.h"
#include "game/physics/RigidBody.h"
#include "tests/game/SessionFixture.h"
#include "tools/DiskFile.h"
#include "tools/FrameRender.h"
#include "tools/LevelText.h"
#include "tools/PngImage.h"
#include "tools/SamplePack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tool_test::RunTool;

// A long flat floor at y = 2 (64 world units) with the exit far ahead.
const std::string LEVEL = RoomLevel("ground brick\nsky sky\nstart 2 1.6\nexit 290 1\npicture tree1 4 0\n", 300, "Flat");

class DrawFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const SampleFile& file : SamplePackFiles({}))
            folder.Write(file.path, file.bytes);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileLevelTextToBytes(LEVEL, &bytes, &error)) << error;
        folder.Write("Maps\\Pack\\01.lev", bytes);
    }

    FrameRequest Request() const
    {
        FrameRequest request;
        request.folder = folder.folder.disk.string();
        request.level = u"Pack\\01.lev";
        return request;
    }

    // The image a PNG file holds, or an empty one.
    static RgbaImage ReadPng(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        RgbaImage image;
        std::string error;
        if (!ReadDiskFile(path, bytes) || !DecodePng(bytes, image, error))
            return {};
        return image;
    }

    ProgramFolder folder;
};

TEST_F(DrawFrame, TheBikeStandsAtTheStartInTheMiddleOfTheView)
{
    Surface frame;
    std::string error;
    ASSERT_TRUE(RenderLevelFrame(Request(), frame, &error)) << error;
    ASSERT_EQ(frame.Width(), 240);
    ASSERT_EQ(frame.Height(), 320);
    // The camera is the wheels' midpoint moved 60 units back: the bike's body lies 60 pixels
    // right of the centre, a little above it.
    int32_t bike = 0, right = 0;
    for (int32_t y = 0; y < 240; y++)
        for (int32_t x = 0; x < 240; x++)
            if (frame.Pixels()[y * 240 + x] == SamplePixel(SampleImage::Bike)) {
                bike++;
                right += x > 160 && x < 200;
            }
    EXPECT_GT(bike, 300);
    EXPECT_EQ(right, bike);
    EXPECT_EQ(frame.Pixels()[245 * 240], SamplePixel(SampleImage::Panel));
    // Nothing was written into the folder.
    EXPECT_FALSE(std::filesystem::exists(folder.folder.disk / "Replays"));

    // The command writes the same frame as a PNG.
    const std::string png = (folder.folder.disk / "start.png").string();
    ASSERT_EQ(RunTool("drawframe", {folder.folder.disk.string(), "Pack/01.lev", png}), 0);
    const RgbaImage image = ReadPng(png);
    const RgbaImage expected = RgbaFromSurface(frame);
    EXPECT_EQ(image.width, 240);
    EXPECT_TRUE(image.rgba == expected.rgba);
}

TEST_F(DrawFrame, AReplayShowsTheRunAsItWasDrawn)
{
    // The live run: full throttle for 40 steps, drawn when the race time is 525 ms, when the
    // recording takes a frame (at 0 and 25 ms, then every 125 ms).
    Surface live;
    ASSERT_EQ(live.Create(240, 320, false), RASTER_OK);
    {
        FrameRun run(Request());
        ASSERT_NE(run.Scene(), nullptr) << run.Error();
        GameSession* session = AppContext::Instance()->session;
        (*session->input)[INPUT_THROTTLE] = 1;
        for (int tick = 0; tick < 40; tick++) {
            run.Clock().Advance(25000);
            session->Tick();
            if (AppContext::Instance()->raceTimeMs == 525.0f)
                run.Scene()->Draw(&live, true);
        }
        ASSERT_FALSE(AppContext::Instance()->stopFlag);
        EXPECT_LT(AppContext::Instance()->wheelBodyLeft->position.x, 40.0f);  // from 64, driving left
        session->EndLevel();  // writes Replays\LastReplay.rep
    }
    ASSERT_TRUE(std::filesystem::exists(folder.folder.disk / "Replays" / "LastReplay.rep"));

    FrameRequest request = Request();
    request.replay = u"LastReplay.rep";
    request.raceTimeMs = 525;
    Surface replayed;
    std::string error;
    ASSERT_TRUE(RenderLevelFrame(request, replayed, &error)) << error;
    int32_t differ = 0;
    for (int32_t i = 0; i < 240 * 320; i++)
        differ += live.Pixels()[i] != replayed.Pixels()[i];
    EXPECT_EQ(differ, 0);

    // The start of the replay is another picture.
    request.raceTimeMs = 0;
    Surface start;
    ASSERT_TRUE(RenderLevelFrame(request, start, &error)) << error;
    EXPECT_NE(std::vector<uint16_t>(start.Pixels(), start.Pixels() + 240 * 240),
              std::vector<uint16_t>(replayed.Pixels(), replayed.Pixels() + 240 * 240));

    const std::string png = (folder.folder.disk / "replay.png").string();
    ASSERT_EQ(RunTool("drawframe", {folder.folder.disk.string(), "--replay", "LastReplay.rep", "--time", "525", png}), 0);
    EXPECT_TRUE(ReadPng(png).rgba == RgbaFromSurface(replayed).rgba);
}

TEST_F(DrawFrame, RefusesWhatItCannotDraw)
{
    const std::string root = folder.folder.disk.string(), png = (folder.folder.disk / "x.png").string();
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{root, "Pack/02.lev", png}, 1},                            // no such level
        {{root + "/nowhere", "Pack/01.lev", png}, 1},               // no such folder
        {{root, "--replay", "missing.rep", png}, 1},                // no such replay
        {{root, "--replay", "../x.rep", png}, 1},                   // not a file name
        {{root, "Pack/01.lev", root + "/no/such/dir/x.png"}, 1},  // cannot write
        {{root, "Pack/01.lev"}, 2},
        {{root, "--replay", "a.rep", "--time", "soon", png}, 2},
        {{root, "--time"}, 2},
    };
    for (const auto& c : cases) {
        std::string command = tool_test::Quote(tool_test::Tool("drawframe"));
        for (const std::string& a : c.arguments)
            command += " " + tool_test::Quote(a);
        EXPECT_EQ(tool_test::RunCommand(command + " 2>/dev/null").status, c.status) << command;
    }
    EXPECT_FALSE(std::filesystem::exists(png));
}

} // namespace
