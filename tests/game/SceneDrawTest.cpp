// Pixel probes on frames of small levels drawn with the sample image pack: every sprite frame
// has a colour of its own, and the sky and the ground texture encode their pixel positions, so
// a probe tells which image, frame and texel landed where.
#include "game/LevelScene.h"

#include "ProgramFolder.h"
#include "game/ImageLibrary.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"
#include "platform/Clock.h"
#include "tools/ImageWriter.h"
#include "tools/LevelText.h"
#include "tools/SamplePack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr uint16_t MARK_GREEN = 0x07E0;  // exit and bike marks
constexpr uint16_t MARK_RED = 0xF800;    // food
constexpr uint16_t MARK_BLUE = 0xAEDC;   // killers: (173, 216, 230)
const uint16_t PANEL = SamplePixel(SampleImage::Panel);

// A room 2000 units wide around the origin: the view inside it is all sky.
const std::string ROOM = "ground brick\nsky sky\npolygon outer\n-1000 -1000\n1000 -1000\n1000 1000\n-1000 1000\nend\n";

class SceneDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousClock = SetClockSource(&clock);
        ASSERT_EQ(screen.Create(240, 320, false), RASTER_OK);
    }
    void TearDown() override
    {
        AppContext::Instance()->ClearBike();
        scene.reset();
        SetClockSource(previousClock);
    }

    void WritePack(const SamplePackOptions& options = {})
    {
        for (const SampleFile& file : SamplePackFiles(options))
            folder.Write(file.path, file.bytes);
    }

    // Loads level text at scale 1 (file units are world units) in a new scene over the folder.
    void Load(const std::string& text)
    {
        scene.reset();
        ctx = folder.Mount();
        // Images are read again from the folder as it is now.
        ctx->imageLibrary->Shutdown();
        ctx->imageLibrary->LoadMenuImages();
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileLevelTextToBytes(text, &bytes, &error)) << error;
        scene = std::make_unique<LevelScene>();
        scene->scale = 1;
        ASSERT_TRUE(scene->LoadBytes(bytes.data(), uint32_t(bytes.size())));
    }

    // Fills the screen with a value no drawing makes, then draws a frame.
    void Draw(float cameraX, float cameraY, bool bike = true)
    {
        std::fill_n(screen.Pixels(), 240 * 320, uint16_t(0x1234));
        scene->SetCamera(cameraX, cameraY);
        scene->Draw(&screen, bike);
    }

    uint16_t At(int32_t x, int32_t y) const { return screen.Pixels()[y * 240 + x]; }

    // True when every pixel of the rectangle has the value.
    bool Filled(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t value) const
    {
        for (int32_t j = y; j < y + h; j++)
            for (int32_t i = x; i < x + w; i++)
                if (At(i, j) != value)
                    return false;
        return true;
    }

    ProgramFolder folder;
    ManualClock clock;
    ClockSource* previousClock = nullptr;
    AppContext* ctx = nullptr;
    std::unique_ptr<LevelScene> scene;
    Surface screen;
};

TEST_F(SceneDraw, TheSkyScrollsAtAFifthOfTheCameraAndWrapsEvery240Pixels)
{
    WritePack();
    Load(ROOM);
    const struct {
        float cameraX, cameraY;
        int32_t offset;
    } cases[] = {
        {0, 0, 16}, {5, 0, 15}, {100, 0, 236}, {-5, 0, 17}, {600, 0, 136}, {0, 50, 16}, {-300, -40, 76},
    };
    for (const auto& c : cases) {
        Draw(c.cameraX, c.cameraY);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 240; y++)
            for (int32_t x = 0; x < 240; x++)
                wrong += At(x, y) != SampleSkyPixel(((x - c.offset) % 240 + 240) % 240, y);
        EXPECT_EQ(wrong, 0) << "camera x " << c.cameraX;
    }
}

TEST_F(SceneDraw, ASkySmallerThanTheViewIsTiledAndDoesNotScroll)
{
    SamplePackOptions options;
    options.skyWidth = 200;
    options.skyHeight = 300;
    WritePack(options);
    Load(ROOM);
    for (float cameraX : {0.0f, 100.0f}) {
        Draw(cameraX, 0);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 240; y++)
            for (int32_t x = 0; x < 240; x++)
                wrong += At(x, y) != SampleSkyPixel(x % 200, y);
        EXPECT_EQ(wrong, 0) << "camera x " << cameraX;
        EXPECT_EQ(At(5, 245), PANEL);  // the taller sky stays out of the panel
    }
}

TEST_F(SceneDraw, WithoutTheSkyTheViewIsBlack)
{
    WritePack();
    for (int option = 0; option < 2; option++) {
        Load(option ? ROOM : "ground brick\nsky nosuch\npolygon\n-1000 -1000\n1000 -1000\n1000 1000\n-1000 1000\nend\n");
        ctx->showSky = uint8_t(option ? 0 : 1);
        Draw(0, 0);
        EXPECT_TRUE(Filled(0, 0, 240, 240, 0)) << option;
        EXPECT_EQ(At(0, 240), PANEL);
    }
}

TEST_F(SceneDraw, TheGroundTextureFillsOutsidePolygonZeroAndInsideTheOthers)
{
    // A room 0..200 x 0..200 with a block at 60..100 and a grass block at 120..160.
    const std::string level = "ground brick\nsky sky\n"
                              "polygon\n0 0\n200 0\n200 200\n0 200\nend\n"
                              "polygon\n60 60\n100 60\n100 100\n60 100\nend\n"
                              "polygon grass\n120 120\n160 120\n160 160\n120 160\nend\n";
    const struct {
        const char* what;
        bool groundImage;
        float cameraX, cameraY;
    } cases[] = {
        {"pack with the ground image", true, 100, 100},
        {"pack without it", false, 100, 100},
        {"fractional camera", true, 100.7f, 99.2f},
    };
    for (const auto& c : cases) {
        SamplePackOptions options;
        options.groundImage = c.groundImage;
        WritePack(options);
        if (!c.groundImage)
            folder.Remove("images\\packs\\default\\ground.pzi");
        Load(level);
        Draw(c.cameraX, c.cameraY);
        // World point (x, y) lands on view pixel (x + ox, y + oy).
        const int32_t ox = int32_t(120 - c.cameraX), oy = int32_t(120 - c.cameraY);
        const auto brick = [&](int32_t vx, int32_t vy) {
            return SampleBrickPixel(((vx - ox) % 16 + 16) % 16, ((vy - oy) % 8 + 8) % 8);
        };
        const struct {
            int32_t x, y;  // world
            bool ground;
        } probes[] = {
            {-10, 50, true},  {50, -10, true},   {210, 30, true},  {30, 205, true},  // outside the room
            {30, 30, false},  {180, 40, false},  {110, 110, false},                 // the room's air
            {62, 62, true},   {80, 80, true},    {98, 97, true},                    // the block
            {125, 125, !c.groundImage}, {155, 140, !c.groundImage},                // grass
        };
        for (const auto& p : probes) {
            const int32_t vx = p.x + ox, vy = p.y + oy;
            const uint16_t pixel = At(vx, vy);
            if (p.ground)
                EXPECT_EQ(pixel, brick(vx, vy)) << c.what << ": " << p.x << ", " << p.y;
            else
                EXPECT_EQ(pixel & 0xFC00, 0x4000) << c.what << ": sky at " << p.x << ", " << p.y;
        }
    }

    // Without the level's ground texture there is no ground.
    Load("ground nosuch\nsky sky\npolygon\n0 0\n200 0\n200 200\n0 200\nend\n");
    Draw(100, 100);
    for (int32_t y = 0; y < 240; y++)
        for (int32_t x = 0; x < 240; x++)
            ASSERT_EQ(At(x, y) & 0xFC00, 0x4000) << x << ", " << y;
}

TEST_F(SceneDraw, PicturesLieUnderTheGroundAndFollowTheCamera)
{
    WritePack();
    // One picture in the air, one half under the floor at y = 100.
    Load("ground brick\nsky sky\npolygon\n-500 -500\n500 -500\n500 100\n-500 100\nend\n"
         "picture tree1 10.7 -5.5\npicture tree1 -50 95\npicture nosuch 0 0\n");
    const uint16_t tree = SamplePixel(SampleImage::Picture);
    Draw(0.5f, 0);
    // x = (int) 10.7 = 10, then (int) (10 - (0.5 - 120)) = 129; y = (int) (-5 + 120) = 115.
    EXPECT_TRUE(Filled(129, 115, 10, 10, tree));
    EXPECT_NE(At(128, 115), tree);
    EXPECT_NE(At(139, 124), tree);
    EXPECT_NE(At(129, 125), tree);
    // The second: view rows 215..224, of which those from the floor's row 220 on are ground.
    // x = (int) (-50 + 119.5) = 69.
    EXPECT_TRUE(Filled(69, 215, 10, 5, tree));
    EXPECT_FALSE(Filled(69, 220, 10, 1, tree));
    ctx->showPictures = 0;
    Draw(0.5f, 0);
    EXPECT_NE(At(130, 116), tree);
}

TEST_F(SceneDraw, ObjectsShowTheFrameOfTheAnimationCounter)
{
    WritePack();  // exit 3 frames, food 2, killer 4
    Load(ROOM + "exit -50 0\nfood 0 0\nkiller 50 0\nstart 0 60\nfood 0 -60\n");
    scene->SetObjectType(4, OBJECT_TAKEN);
    const struct {
        uint64_t ticks;  // since the scene was made
        uint32_t exit, food, killer;
    } cases[] = {
        {0, 0, 0, 0}, {149999, 0, 0, 0}, {150000, 1, 1, 1}, {450000, 0, 1, 3}, {1000000, 0, 0, 2}, {1650000, 2, 1, 3},
    };
    uint64_t now = 0;
    for (const auto& c : cases) {
        clock.Advance(c.ticks - now);
        now = c.ticks;
        Draw(0, 0);
        // Top-left corners: exit (int) ((-50 - 16) + 120) = 54, (int) (-17 + 120) = 103; food
        // 120 - 13 = 107, 120 - 15 = 105; killer 157, 107.
        EXPECT_TRUE(Filled(54, 103, 33, 34, SamplePixel(SampleImage::Exit, c.exit))) << c.ticks;
        EXPECT_TRUE(Filled(107, 105, 26, 30, SamplePixel(SampleImage::Food, c.food))) << c.ticks;
        EXPECT_TRUE(Filled(157, 107, 27, 27, SamplePixel(SampleImage::Killer, c.killer))) << c.ticks;
        EXPECT_EQ(At(53, 103) & 0xFC00, 0x4000);
        EXPECT_EQ(At(87, 136) & 0xFC00, 0x4000);
        EXPECT_EQ(At(54, 137) & 0xFC00, 0x4000);
        // Neither the start nor the taken food is drawn.
        for (int32_t y : {60, 180})
            EXPECT_EQ(At(120, y) & 0xFC00, 0x4000) << y;
    }
}

TEST_F(SceneDraw, ObjectsAreDrawnLessThan140UnitsFromTheCamera)
{
    WritePack();
    folder.Remove("_menu\\Bottomlayer.pzi");  // rows 240.. stay visible
    Load(ROOM + "exit 60 139.9\nexit 100 140\nexit 60 -139.9\nexit 60 -140\nexit 139.9 0\nexit 140 0\n"
                "exit -139.9 0\nexit -140 0\n");
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(scene->IsObjectVisible(i), i % 2 == 0) << i;
    EXPECT_FALSE(scene->IsObjectVisible(8));
    Draw(0, 0);
    // At y = 139.9 the sprite's rows start at (int) (139.9 - 17 + 120) = 242.
    const uint16_t exit = SamplePixel(SampleImage::Exit);
    EXPECT_TRUE(Filled(164, 242, 33, 34, exit));
    EXPECT_NE(At(170, 276), exit);
    // At y = 140 it would cover rows 243..276 at columns 204..236.
    EXPECT_TRUE(Filled(204, 243, 33, 34, 0x1234));
    // What counts is the distance from the camera: 140.1 units.
    Draw(0, -0.2f);
    EXPECT_TRUE(Filled(164, 242, 33, 34, 0x1234));
}

TEST_F(SceneDraw, SheetsLowerThanOneFrameDrawNothing)
{
    WritePack();
    Surface shortSheet;
    ASSERT_EQ(shortSheet.Create(33, 20, false), RASTER_OK);
    std::fill_n(shortSheet.Pixels(), 33 * 20, SamplePixel(SampleImage::Exit));
    ASSERT_TRUE(WriteImageFile((folder.folder.disk / "images/packs/default/qexit.pzi").string(), shortSheet));
    Load(ROOM + "exit 0 0\nfood 50 0\n");
    clock.Advance(150000 * 7);
    Draw(0, 0);
    for (int32_t y = 0; y < 240; y++)
        for (int32_t x = 0; x < 150; x++)
            ASSERT_EQ(At(x, y) & 0xFC00, 0x4000) << x << ", " << y;
    EXPECT_TRUE(Filled(157, 105, 26, 30, SamplePixel(SampleImage::Food, 1)));
}

class SceneBike : public SceneDraw {
protected:
    // A bike of two wheel bodies, a frame body and a rider anchor at the frame's centre.
    void Place(float lx, float ly, float rx, float ry, float fx, float fy)
    {
        left = std::make_unique<RigidBody>(lx, ly, 0, false, true, true);
        right = std::make_unique<RigidBody>(rx, ry, 0, false, true, true);
        frame = std::make_unique<RigidBody>(fx, fy, 0, false, false, true);
        anchor = std::make_unique<BodyVertex>(Vec3{0, 0, 0}, 0, 11.2f, 0, 1);
        ctx->wheelBodyLeft = left.get();
        ctx->wheelBodyRight = right.get();
        ctx->frameBody = frame.get();
        ctx->riderAnchor = anchor.get();
    }

    std::unique_ptr<RigidBody> left, right, frame;
    std::unique_ptr<BodyVertex> anchor;
};

TEST_F(SceneBike, WheelFramesFollowTheWheelAngles)
{
    WritePack();
    Load(ROOM);
    Place(-20, 0, 20, 0, 0, -40);
    const double pi = std::numbers::pi;
    const struct {
        double angle;
        uint32_t frame;
    } cases[] = {
        {-pi / 4, 3}, {pi / 4, 4}, {0, 0},     {-1, 5},     {-2, 2},     {1, 2},    {3, 0},      {1e-6, 0},
        {0.001, 7},   {-pi / 2, 0}, {pi / 2, 0}, {-1.5706, 7}, {100, 2},  {-100, 5}, {0.2, 6},
    };
    for (const auto& c : cases) {
        left->angle = float(c.angle);
        right->angle = float(-c.angle);
        Draw(0, 0);
        // Left wheel: top-left (int) (-20 + 120 - 12) = 88, (int) (120 - 12) = 108; the disc's
        // centre is (100, 120). The right one's is (140, 120).
        EXPECT_EQ(At(100, 120), SamplePixel(SampleImage::Wheel, c.frame)) << c.angle;
        EXPECT_EQ(At(92, 114), SamplePixel(SampleImage::Wheel, c.frame)) << c.angle;
        EXPECT_EQ(At(88, 108) & 0xFC00, 0x4000) << "outside the disc";
    }
    // The right wheel with its own angle, in the other sprite.
    left->angle = 0;
    right->angle = float(-pi / 4);
    Draw(0, 0);
    EXPECT_EQ(At(140, 120), SamplePixel(SampleImage::WheelReversed, 3));
    // Reversed, the sprites change sides.
    ctx->driveDirection = 0;
    Draw(0, 0);
    EXPECT_EQ(At(100, 120), SamplePixel(SampleImage::WheelReversed, 0));
    EXPECT_EQ(At(140, 120), SamplePixel(SampleImage::Wheel, 3));
    // Angles far outside any turn, or not numbers, still give a frame.
    for (float angle : {1e30f, -1e30f, NAN, INFINITY}) {
        right->angle = angle;
        Draw(0, 0);
        EXPECT_EQ(At(140, 120) & ~7u, SamplePixel(SampleImage::Wheel, 0)) << angle;
    }
}

TEST_F(SceneBike, NoWheelsWithoutBothWheelSprites)
{
    SamplePackOptions options;
    options.omit = {"wheel1640.pzi"};
    WritePack(options);
    Load(ROOM);
    Place(-20, 0, 20, 0, 0, -40);
    Draw(0, 0);
    EXPECT_EQ(At(100, 120) & 0xFC00, 0x4000);
    EXPECT_EQ(At(140, 120) & 0xFC00, 0x4000);
    EXPECT_EQ(At(120, 80), SamplePixel(SampleImage::Bike));
}

TEST_F(SceneBike, TheBodyTurnsWithTheLineThroughTheWheels)
{
    WritePack();
    Load(ROOM);
    const uint16_t bike = SamplePixel(SampleImage::Bike);
    const struct {
        const char* what;
        float lx, ly, rx, ry;
        int32_t along[2];   // a point 11 pixels from the centre along the wheel line: bike
        int32_t across[2];  // 11 pixels across it: not
    } cases[] = {
        {"level", -20, 0, 20, 0, {11, 0}, {0, 11}},
        {"upright", 0, -20, 0, 20, {0, 11}, {11, 0}},
        {"downhill", -20, -20, 20, 20, {8, 8}, {8, -8}},
        {"uphill", -20, 20, 20, -20, {8, -8}, {8, 8}},
    };
    for (const auto& c : cases) {
        // The frame at (30, -60) with the anchor at its origin: the body centre is (150, 60).
        Place(c.lx, c.ly, c.rx, c.ry, 30, -60);
        Draw(0, 0);
        EXPECT_EQ(At(150, 60), bike) << c.what;
        EXPECT_EQ(At(150 + c.along[0], 60 + c.along[1]), bike) << c.what;
        EXPECT_EQ(At(150 - c.along[0], 60 - c.along[1]), bike) << c.what;
        EXPECT_NE(At(150 + c.across[0], 60 + c.across[1]), bike) << c.what;
    }
    // The anchor's place on its body counts too, and the reversed bike has its own image.
    anchor->position = Vec3{-10, 5, 0};
    ctx->driveDirection = 0;
    Draw(0, 0);
    EXPECT_EQ(At(140, 65), SamplePixel(SampleImage::BikeReversed));
    EXPECT_EQ(At(140 + 8, 65 - 8), SamplePixel(SampleImage::BikeReversed));  // along the uphill line
}

TEST_F(SceneBike, TheCrashSpriteRunsThroughItsFramesAndStops)
{
    WritePack();
    Load(ROOM);
    ctx->crashPoint = Vec3{30, 0, 0};
    ctx->raceOverClockMs = 1000;
    const struct {
        float clockMs;
        uint8_t raceOver, crashed;
        int32_t frame;  // -1: not drawn
    } cases[] = {
        {1000, 1, 1, 0}, {1049, 1, 1, 0}, {1050, 1, 1, 1}, {1120, 1, 1, 2}, {1150, 1, 1, 3}, {1199, 1, 1, 3},
        {1200, 1, 1, 4}, {6000, 1, 1, 4}, {990, 1, 1, 0},  {1100, 1, 0, -1}, {1100, 0, 1, -1},
    };
    for (const auto& c : cases) {
        ctx->clockMs = c.clockMs;
        ctx->raceOver = c.raceOver;
        ctx->crashed = c.crashed;
        Draw(0, 0);
        // Top-left (int) (30 + 120 - 22) = 128, (int) (120 - 22) = 98: the disc's centre (150, 120).
        if (c.frame < 0)
            EXPECT_EQ(At(150, 120) & 0xFC00, 0x4000) << c.clockMs;
        else
            EXPECT_EQ(At(150, 120), SamplePixel(SampleImage::Crash, uint32_t(c.frame))) << c.clockMs;
    }
}

class SceneMinimap : public SceneDraw {
protected:
    // 800 x 320 units: an 80-pixel map widened to 160 x 88 with the origin at (-40, -28), the
    // room's inside at map pixels 40..120 x 28..60, a bar at map columns 80..82.
    void LoadNarrowLevel(const std::string& objects)
    {
        WritePack();
        Load("ground brick\nsky sky\npolygon\n0 0\n800 0\n800 320\n0 320\nend\n"
             "polygon\n400 0\n420 0\n420 320\n400 320\nend\n" + objects);
        ASSERT_NE(scene->minimap, nullptr);
        ASSERT_EQ(scene->minimap->Width(), 160);
        ASSERT_EQ(scene->minimap->Height(), 88);
    }

    // True when the window shows the map from (sx, sy).
    bool WindowShows(int32_t sx, int32_t sy, int32_t* wrong) const
    {
        *wrong = 0;
        for (int32_t y = 0; y < 60; y++)
            for (int32_t x = 0; x < 120; x++)
                *wrong += At(9 + x, 251 + y) != scene->minimap->Pixels()[(sy + y) * 160 + sx + x];
        return *wrong == 0;
    }

    // Every panel pixel outside the window.
    bool PanelAround() const
    {
        for (int32_t y = 240; y < 320; y++)
            for (int32_t x = 0; x < 240; x++)
                if ((x < 9 || x >= 129 || y < 251 || y >= 311) && At(x, y) != PANEL)
                    return false;
        return true;
    }
};

TEST_F(SceneMinimap, TheWindowFollowsTheCameraWithinTheMap)
{
    LoadNarrowLevel("");
    ctx->lookAheadX = 1e9f;  // the bike's mark far off the screen
    const struct {
        float cameraX, cameraY;
        int32_t sx, sy;
    } cases[] = {
        {0, 0, 0, 0}, {-500, -500, 0, 0}, {400, 160, 20, 14}, {405.5f, 171, 20, 15}, {800, 320, 40, 28},
        {10000, 5000, 40, 28}, {-1e30f, 1e30f, 0, 28}, {NAN, NAN, 0, 0},
    };
    for (const auto& c : cases) {
        Draw(c.cameraX, c.cameraY, false);
        int32_t wrong = 0;
        EXPECT_TRUE(WindowShows(c.sx, c.sy, &wrong)) << c.cameraX << ": " << wrong << " pixels";
    }
    // At the far left the window shows map columns 0 to 119: ground up to column 39, the room's
    // air from 40 on, the bar at 80..82.
    const uint16_t ground = Color(107, 142, 35).ToRGB565();
    Draw(0, 160, false);
    EXPECT_EQ(At(9 + 39, 251 + 30), ground);
    EXPECT_EQ(At(9 + 41, 251 + 30), 0);
    EXPECT_EQ(At(9 + 81, 251 + 30), ground);
    EXPECT_EQ(At(9 + 119, 251 + 30), 0);
    EXPECT_TRUE(PanelAround());
}

TEST_F(SceneMinimap, MarksShowObjectsAndTheBike)
{
    LoadNarrowLevel("exit 200 100\nfood 300 100\nkiller 400 200\nfood 500 100\nstart 600 100\n");
    scene->SetObjectType(3, OBJECT_TAKEN);
    // Camera (400, 160): window at (20, 14). A mark's corner is x / 10 + 40 - 20 + 7 across and
    // y / 10 + 28 - 14 + 249 down.
    Draw(400, 160, false);
    EXPECT_TRUE(Filled(47, 273, 4, 4, MARK_GREEN));
    EXPECT_TRUE(Filled(57, 273, 4, 4, MARK_RED));
    EXPECT_TRUE(Filled(67, 283, 4, 4, MARK_BLUE));
    EXPECT_NE(At(46, 273), MARK_GREEN);
    EXPECT_NE(At(51, 277), MARK_GREEN);
    // The taken food and the start have no mark.
    for (int32_t x = 75; x < 90; x++)
        EXPECT_NE(At(x, 274), MARK_RED) << x;
    // The bike at camera x - lookAheadX = 460: corner (73, 279).
    EXPECT_TRUE(Filled(73, 279, 4, 4, MARK_GREEN));
    ctx->lookAheadX = 60;
    Draw(400, 160, false);
    EXPECT_TRUE(Filled(61, 279, 4, 4, MARK_GREEN));
    EXPECT_TRUE(PanelAround());
}

TEST_F(SceneMinimap, MarksOnlyInsideTheirRange)
{
    // Window at (0, 0) for a camera at (0, 0): corners x / 10 + 47 and y / 10 + 277.
    LoadNarrowLevel("exit 819 100\nkiller 821 100\nfood 300 339\nfood 400 341\nfood -399 100\nfood -401 100\n");
    Draw(0, 0, false);
    EXPECT_EQ(At(128, 287), MARK_GREEN);    // 128.9: drawn, sticking out of the window
    EXPECT_NE(At(132, 287), MARK_BLUE);     // 129.1: not
    EXPECT_EQ(At(77, 310), MARK_RED);       // top 310.9
    EXPECT_NE(At(87, 311), MARK_RED);       // 311.1
    EXPECT_EQ(At(8, 287), MARK_RED);        // left 7.1
    EXPECT_NE(At(6, 287), MARK_RED);        // 6.9
    // The bike's mark has no range: far away it falls off the screen.
    Draw(1e6f, 1e6f, false);
    Draw(-1e6f, -1e6f, false);
}

TEST_F(SceneMinimap, NoWindowAndNoMarksWithoutAMinimap)
{
    WritePack();
    // A flat first polygon gives no extent and so no minimap.
    Load("ground brick\nsky sky\npolygon\n0 0\n50 0\n100 0\nend\nexit 0 0\nfood 10 10\n");
    ASSERT_EQ(scene->minimap, nullptr);
    Draw(0, 0, false);
    EXPECT_TRUE(Filled(0, 240, 240, 80, PANEL));
}

TEST_F(SceneDraw, TheBottomPanelFillsTheRowsBelowTheView)
{
    WritePack();
    Load(ROOM);
    Draw(0, 0);
    EXPECT_TRUE(Filled(0, 240, 240, 11, PANEL));
    EXPECT_TRUE(Filled(0, 311, 240, 9, PANEL));
    EXPECT_TRUE(Filled(0, 251, 9, 60, PANEL));
    EXPECT_TRUE(Filled(129, 251, 111, 60, PANEL));
    // Without the panel image the rows keep what they held.
    folder.Remove("_menu\\Bottomlayer.pzi");
    Load(ROOM);
    Draw(0, 0);
    EXPECT_TRUE(Filled(0, 240, 240, 11, 0x1234));
}

TEST_F(SceneDraw, DrawingOnASurfaceOfAnotherSizeStaysOnIt)
{
    WritePack();
    Load(ROOM + "exit 0 0\n");
    for (auto [w, h] : {std::pair{100, 100}, {240, 100}, {300, 400}}) {
        Surface small;
        ASSERT_EQ(small.Create(w, h, false), RASTER_OK);
        scene->Draw(&small, true);
        if (w >= 240 && h >= 240) {
            EXPECT_EQ(small.Pixels()[0], SampleSkyPixel(240 - 16, 0));
        }
    }
    Surface empty;
    scene->Draw(&empty, true);
    scene->Draw(nullptr, true);
}

} // namespace
