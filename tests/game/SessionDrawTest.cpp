// The game frame: the level drawn into the display's back buffer at the draw rate, while the
// frames between keep the previous view under the head-up display.
#include "tests/game/SessionFixture.h"

#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "graphics/Surface.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessBackend.h"
#include "tools/SamplePack.h"

#include <vector>

namespace {

const std::string ROOM = RoomLevel("ground brick\nsky sky\nstart 2 1.6\nexit 20 1\n");

constexpr uint16_t HUD_MARK = 0x1234;  // no level drawing makes this value
constexpr uint64_t FRAME_US = 12500;    // 80 frames per second

class SessionDraw : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        previousBackend = SetWindowBackend(&headless);
        window = CreateAppWindow(u"test", DefaultWindowProc, 240, 320);
        display = Display::Open(window, {240, 320, 0, 1});
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        if (ctx) {
            ctx->display = nullptr;
            ctx->screenSurface = nullptr;
        }
        SessionTest::TearDown();
        display.reset();
        DestroyAppWindow(window);
        Message message;
        while (PollMessage(message)) {
        }
        SetWindowBackend(previousBackend);
    }

    void StartRoom()
    {
        for (const SampleFile& file : SamplePackFiles({}))
            folder.Write(file.path, file.bytes);
        WriteLevel("Maps\\Pack\\01.lev", ROOM);
        Start();
        ctx->imageLibrary->LoadMenuImages();
        ctx->display = display.get();
        ctx->screenSurface = &screen;
        session->SetPack(u"Pack");
        session->UseLastReplay();
        session->StartLevel();
        ASSERT_FALSE(ctx->stopFlag);
        ASSERT_NE(session->LoadedLevel(), nullptr);
    }

    uint16_t* BackBuffer() { return display->GetBackBuffer().pixels; }

    // One frame as the game screen runs it: the draw (the view when due, then the head-up
    // display), the present, then the update. True when the view was drawn.
    bool Frame()
    {
        uint16_t* pixels = BackBuffer();
        const std::vector<uint16_t> before(pixels, pixels + 240 * 320);
        EXPECT_TRUE(display->BeginFrame());
        session->DrawFrame();
        const bool drawn = pixels[5 * 240 + 5] != HUD_MARK;
        if (!drawn) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), pixels)) << "the previous view changed";
        }
        pixels[5 * 240 + 5] = HUD_MARK;
        pixels[300 * 240 + 200] = uint16_t(frames++);
        display->EndFrame(DISPLAY_PRESENT_ALL);
        clock.Advance(FRAME_US);
        session->Tick();
        return drawn;
    }

    HeadlessBackend headless;
    WindowBackend* previousBackend = nullptr;
    WindowHandle window = NO_WINDOW;
    std::unique_ptr<Display> display;
    Surface screen;
    uint32_t frames = 0;
};

TEST_F(SessionDraw, TheViewIsDrawnAtTheDrawRateAndTheFramesBetweenKeepIt)
{
    StartRoom();
    const struct {
        int rate;
        bool (*due)(int frame);  // frames counted from 1 after the run's start
    } cases[] = {
        // Draw n of a window is due n * 1000 / rate ms after its start; the clock reads 0, 12,
        // 25, 37, 50, ... ms at the frames: every second frame at 40, three in eight at 30.
        {40, [](int f) { return f % 2 == 1; }},
        {30, [](int f) { return f % 8 == 1 || f % 8 == 4 || f % 8 == 7; }},
    };
    for (const auto& c : cases) {
        ctx->drawRate = c.rate;
        session->RestartLevel();
        ASSERT_FALSE(ctx->stopFlag);
        int draws = 0;
        for (int f = 1; f <= 160; f++) {
            const bool drawn = Frame();
            EXPECT_EQ(drawn, c.due(f)) << "rate " << c.rate << ", frame " << f;
            draws += drawn;
        }
        EXPECT_EQ(draws, 2 * c.rate);
        // The screen surface wraps the back buffer, and the view holds the level.
        EXPECT_EQ(screen.Pixels(), BackBuffer());
        EXPECT_EQ(screen.Width(), 240);
        EXPECT_EQ(screen.Height(), 320);
        EXPECT_EQ(BackBuffer()[245 * 240 + 5], SamplePixel(SampleImage::Panel));
        EXPECT_EQ(headless.presentedWidth, 240);
    }
    // A stopped run draws nothing, due or not.
    ctx->stopFlag = 1;
    for (int f = 0; f < 4; f++) {
        uint16_t* pixels = BackBuffer();
        pixels[5 * 240 + 5] = HUD_MARK;
        session->DrawFrame();
        EXPECT_EQ(pixels[5 * 240 + 5], HUD_MARK);
        clock.Advance(FRAME_US * 10);
    }
}

TEST_F(SessionDraw, NothingIsDrawnWithoutAScreenOrALevel)
{
    StartRoom();
    ctx->screenSurface = nullptr;
    BackBuffer()[5 * 240 + 5] = HUD_MARK;
    session->DrawFrame();
    EXPECT_EQ(BackBuffer()[5 * 240 + 5], HUD_MARK);
    EXPECT_EQ(session->drawsInWindow, 0u);
    // Without a display the screen surface is drawn as it stands.
    ctx->screenSurface = &screen;
    ctx->display = nullptr;
    ASSERT_EQ(screen.Create(240, 320, false), RASTER_OK);
    session->DrawFrame();
    EXPECT_EQ(screen.Pixels()[245 * 240 + 5], SamplePixel(SampleImage::Panel));
    EXPECT_EQ(session->drawsInWindow, 1u);
    // Without a level the draw is counted and draws nothing.
    session->UnloadLevel();
    screen.Clear();
    clock.Advance(FRAME_US * 10);
    session->Tick();
    session->DrawFrame();
    EXPECT_EQ(screen.Pixels()[245 * 240 + 5], 0);
}

} // namespace
