// The level viewer over a small level of the level text format, drawn with the sample image pack.
#include "frontend/LevelViewerScreen.h"

#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"
#include "platform/KeyCodes.h"
#include "tests/game/ProgramFolder.h"
#include "tools/LevelText.h"
#include "tools/SamplePack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A room 80 file units wide; the floor at y 4 is 100 units below the start at the start scale.
const char* ROOM = R"(
title "Look"
ground brick
sky sky
polygon outer
  40 4
  -40 4
  -40 -20
  40 -20
end
start 2 1.6
exit 30 3
)";

constexpr float START_SCALE = 25; // 10 + 15
constexpr float START_X = 2 * START_SCALE;
constexpr float START_Y = 1.6f * START_SCALE;

bool IsSky(uint16_t pixel) { return (pixel & 0xFC00) == 0x4000; }
bool IsBrick(uint16_t pixel) { return (pixel & 0xFF00) == 0x8200; }

bool IsBikePixel(uint16_t pixel)
{
    for (SampleImage image : {SampleImage::Wheel, SampleImage::WheelReversed, SampleImage::Bike, SampleImage::BikeReversed})
        for (uint32_t frame = 0; frame < 8; frame++)
            if (pixel == SamplePixel(image, frame))
                return true;
    return false;
}

class LevelViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const SampleFile& file : SamplePackFiles({}))
            folder.Write(file.path, file.bytes);
        ASSERT_EQ(screen.Create(240, 320, false), RASTER_OK);
    }
    void TearDown() override
    {
        viewer.Leave();
        AppContext::Instance()->ClearBike();
    }

    void WriteLevel(const std::string& text)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileLevelTextToBytes(text, &bytes, &error)) << error;
        folder.Write("Maps\\Viewer01.lev", bytes);
    }
    // Mounts the folder and enters the viewer.
    void Enter()
    {
        ctx = folder.Mount();
        ctx->imageLibrary->Shutdown();
        ctx->imageLibrary->LoadMenuImages();
        ASSERT_EQ(viewer.Enter(), 1);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            EXPECT_EQ(viewer.Draw(&screen), 0);
    }
    uint16_t At(int32_t x, int32_t y) const { return screen.Pixels()[y * 240 + x]; }
    int32_t BikePixelsInView() const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < 240; y++)
            for (int32_t x = 0; x < 240; x++)
                n += IsBikePixel(At(x, y));
        return n;
    }

    ProgramFolder folder;
    AppContext* ctx = nullptr;
    Surface screen;
    LevelViewerScreen viewer;
};

TEST_F(LevelViewer, EnterBuildsAtTheStartScaleOnTheStartPosition)
{
    WriteLevel(ROOM);
    Enter();
    ASSERT_TRUE(viewer.HasLevel());
    EXPECT_EQ(viewer.scene->scale, START_SCALE);
    EXPECT_EQ(viewer.scene->cameraX, START_X);
    EXPECT_EQ(viewer.scene->cameraY, START_Y);
    EXPECT_EQ(viewer.direction, LevelViewerScreen::DIRECTION_NONE);
    EXPECT_EQ(viewer.NextScreen(), SCREEN_STAY);
    // Without a key held the camera stays.
    Frames(3);
    EXPECT_EQ(viewer.scene->cameraX, START_X);
    EXPECT_EQ(viewer.scene->cameraY, START_Y);
    EXPECT_EQ(viewer.Leave(), 0);
    EXPECT_FALSE(viewer.scene);
    EXPECT_FALSE(viewer.HasLevel());
}

TEST_F(LevelViewer, AHeldArrowMovesTheCameraFiveUnitsAFrame)
{
    WriteLevel(ROOM);
    struct Case {
        int key;
        int32_t direction;
        float dx, dy;
    };
    const Case cases[] = {
        {37, LevelViewerScreen::DIRECTION_LEFT, -5, 0},
        {39, LevelViewerScreen::DIRECTION_RIGHT, 5, 0},
        {38, LevelViewerScreen::DIRECTION_UP, 0, -5},
        {40, LevelViewerScreen::DIRECTION_DOWN, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Enter();
        EXPECT_EQ(viewer.OnKeyDown(c.key), 0);
        EXPECT_EQ(viewer.direction, c.direction);
        Frames(4);
        EXPECT_EQ(viewer.scene->cameraX, START_X + 4 * c.dx);
        EXPECT_EQ(viewer.scene->cameraY, START_Y + 4 * c.dy);
        // Released, it stops.
        EXPECT_EQ(viewer.OnKeyUp(c.key), 0);
        Frames(2);
        EXPECT_EQ(viewer.scene->cameraX, START_X + 4 * c.dx);
        EXPECT_EQ(viewer.scene->cameraY, START_Y + 4 * c.dy);
        viewer.Leave();
    }
}

TEST_F(LevelViewer, OnlyTheHeldDirectionsOwnKeyStopsIt)
{
    WriteLevel(ROOM);
    Enter();
    struct Case {
        const char* name;
        std::vector<int> down;
        int up;
        int32_t direction;
    };
    const Case cases[] = {
        {"right, then left released", {KEY_RIGHT}, KEY_LEFT, LevelViewerScreen::DIRECTION_RIGHT},
        {"right released", {KEY_RIGHT}, KEY_RIGHT, LevelViewerScreen::DIRECTION_NONE},
        {"left then up, left released", {KEY_LEFT, KEY_UP}, KEY_LEFT, LevelViewerScreen::DIRECTION_UP},
        {"down, up released", {KEY_DOWN}, KEY_UP, LevelViewerScreen::DIRECTION_DOWN},
        {"down released", {KEY_DOWN}, KEY_DOWN, LevelViewerScreen::DIRECTION_NONE},
        {"up, another key released", {KEY_UP}, KEY_ENTER, LevelViewerScreen::DIRECTION_UP},
        {"left, then a key that is no arrow", {KEY_LEFT, 'A'}, KEY_LEFT, LevelViewerScreen::DIRECTION_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer.direction = LevelViewerScreen::DIRECTION_NONE;
        for (int key : c.down)
            viewer.OnKeyDown(key);
        viewer.OnKeyUp(c.up);
        EXPECT_EQ(viewer.direction, c.direction);
    }
}

TEST_F(LevelViewer, InsertAndDeleteRebuildOneScaleLargerOrSmaller)
{
    WriteLevel(ROOM);
    Enter();
    struct Case {
        int key;
        float scale;
    };
    const Case cases[] = {{45, 26}, {45, 27}, {46, 26}, {46, 25}, {46, 24}, {65, 24}, {13, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        viewer.OnKeyDown(c.key);
        EXPECT_EQ(viewer.scene->scale, c.scale);
        EXPECT_TRUE(viewer.HasLevel());
        // The world follows the scale: the floor's right end at (40, 4) file units.
        ASSERT_EQ(viewer.scene->polygons.count, 1u);
        EXPECT_EQ(viewer.scene->polygons[0].vertices[0].x, 40 * c.scale);
        EXPECT_EQ(viewer.scene->polygons[0].vertices[0].y, 4 * c.scale);
        EXPECT_EQ(viewer.direction, LevelViewerScreen::DIRECTION_NONE);
        EXPECT_EQ(viewer.NextScreen(), SCREEN_STAY);
    }
    // Down through scale 0 to a mirrored world and back: every frame still draws.
    for (int i = 0; i < 27; i++) {
        viewer.OnKeyDown(KEY_DELETE);
        Frames(1);
    }
    EXPECT_EQ(viewer.scene->scale, -3);
    for (int i = 0; i < 27; i++) {
        viewer.OnKeyDown(KEY_INSERT);
        Frames(1);
    }
    EXPECT_EQ(viewer.scene->scale, 24);
    EXPECT_TRUE(viewer.HasLevel());
}

TEST_F(LevelViewer, KeysTwentyFourAndNinetyOneEndIt)
{
    WriteLevel(ROOM);
    struct Case {
        int key;
        int32_t next;
    };
    const Case cases[] = {{24, SCREEN_MENU}, {91, SCREEN_MENU}, {27, SCREEN_STAY}, {13, SCREEN_STAY},
                          {45, SCREEN_STAY}, {92, SCREEN_STAY}, {23, SCREEN_STAY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Enter();
        viewer.OnKeyDown(c.key);
        EXPECT_EQ(viewer.NextScreen(), c.next);
        viewer.OnKeyUp(c.key);
        EXPECT_EQ(viewer.NextScreen(), c.next);
        viewer.Leave();
    }
    // Entering again starts over.
    Enter();
    EXPECT_EQ(viewer.NextScreen(), SCREEN_STAY);
}

TEST_F(LevelViewer, AFrameShowsTheGroundAndNoBike)
{
    WriteLevel(ROOM);
    Enter();
    // A bike the game would draw in the middle of the view.
    auto left = std::make_unique<RigidBody>(START_X - 20, START_Y, 0, false, true, true);
    auto right = std::make_unique<RigidBody>(START_X + 20, START_Y, 0, false, true, true);
    auto frame = std::make_unique<RigidBody>(START_X, START_Y - 20, 0, false, false, true);
    auto anchor = std::make_unique<BodyVertex>(Vec3{0, 0, 0}, 0, 11.2f, 0, 1);
    ctx->wheelBodyLeft = left.get();
    ctx->wheelBodyRight = right.get();
    ctx->frameBody = frame.get();
    ctx->riderAnchor = anchor.get();

    std::fill_n(screen.Pixels(), 240 * 320, uint16_t(0x1234));
    Frames(1);
    // The floor (world y 100) is 60 units below the camera (y 40): view row 180 (60 below the
    // view's middle) and below are ground, above it sky.
    for (int32_t x = 0; x < 240; x += 7) {
        EXPECT_TRUE(IsSky(At(x, 10))) << x;
        EXPECT_TRUE(IsSky(At(x, 178))) << x;
        EXPECT_TRUE(IsBrick(At(x, 181))) << x;
        EXPECT_TRUE(IsBrick(At(x, 239))) << x;
    }
    EXPECT_EQ(At(200, 300), SamplePixel(SampleImage::Panel));
    EXPECT_EQ(BikePixelsInView(), 0);
    // The scene itself would have drawn it there.
    viewer.scene->Draw(&screen, true);
    EXPECT_GT(BikePixelsInView(), 0);

    // Scrolled down by 10 frames (50 units), the floor comes 50 rows up.
    viewer.OnKeyDown(KEY_DOWN);
    Frames(10);
    EXPECT_TRUE(IsSky(At(120, 128)));
    EXPECT_TRUE(IsBrick(At(120, 131)));
    EXPECT_EQ(BikePixelsInView(), 0);
}

TEST_F(LevelViewer, AMissingOrUnbuildableLevelLeavesAnEmptyScene)
{
    // The room stretched to x = 1400 file units: it loads at scale 10 but leaves the world at 25
    // (the text compiler refuses it, so the writer makes it).
    LevelSource wide;
    std::string error;
    ASSERT_TRUE(CompileLevelText(ROOM, &wide, &error)) << error;
    wide.polygons[0].vertices[0].x = 1400;
    wide.polygons[0].vertices[3].x = 1400;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // empty: no file
        float cameraX;              // after two frames to the right
    };
    const Case cases[] = {
        {"missing", {}, 10},
        {"not a level", {'j', 'u', 'n', 'k'}, 10},
        // The start is read from the file: (2, 1.6) at scale 25.
        {"too wide at the start scale", ::WriteLevel(wide), 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Remove("Maps\\Viewer01.lev");
        if (!c.bytes.empty())
            folder.Write("Maps\\Viewer01.lev", c.bytes);
        Enter();
        EXPECT_FALSE(viewer.HasLevel());
        ASSERT_TRUE(viewer.scene);
        EXPECT_EQ(viewer.scene->polygons.count, 0u);
        // Keys and frames go on without a level.
        for (int key : {KEY_RIGHT, KEY_INSERT, KEY_DELETE, KEY_DELETE})
            viewer.OnKeyDown(key);
        Frames(2);
        EXPECT_EQ(viewer.scene->cameraX, c.cameraX);
        EXPECT_FALSE(viewer.HasLevel());
        viewer.Leave();
    }
    // The wide level is built again once the scale is small enough.
    Enter();
    EXPECT_FALSE(viewer.HasLevel());
    for (int i = 0; i < 3; i++)
        viewer.OnKeyDown(KEY_DELETE);
    EXPECT_EQ(viewer.scene->scale, 22);
    EXPECT_TRUE(viewer.HasLevel());
    EXPECT_EQ(viewer.scene->polygons[0].vertices[0].x, 1400 * 22);
}

TEST_F(LevelViewer, DrawAndKeysBeforeEnterDoNothing)
{
    EXPECT_EQ(viewer.Draw(&screen), 0);
    EXPECT_EQ(viewer.OnKeyDown(KEY_INSERT), 0);
    EXPECT_EQ(viewer.OnKeyUp(KEY_LEFT), 0);
    EXPECT_FALSE(viewer.HasLevel());
    EXPECT_EQ(viewer.Leave(), 0);
}

} // namespace
