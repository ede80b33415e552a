/*
 * Checks the SDL input layer: the table from SDL key codes to the game's virtual key codes, the
 * whole-number scaling and centring of a 240 by 320 screen in a window's area, and the mapping of
 * points each way. It also checks how SDL events become window messages. Event tests feed
 * hand-built SDL_Events through TranslateSdlEvent into the headless back end's input and read the
 * messages back as lines through the fixture's Drain.
 */
#include "HeadlessFixture.h"

#include "platform/sdl/SdlInput.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

TEST(SdlKeys, TableOfVirtualKeyCodes)
{
    struct Case {
        SDL_Keycode key;
        int code;
    };
    // Letters and digits map to their character codes, both Enter keys to 13, and left and right
    // Shift or Ctrl to one code. Keys outside the table give 0.
    const Case cases[] = {
        {SDLK_a, 65}, {SDLK_m, 77}, {SDLK_z, 90}, {SDLK_0, 48}, {SDLK_9, 57},
        {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8}, {SDLK_SPACE, 32},
        {SDLK_LEFT, 37}, {SDLK_UP, 38}, {SDLK_RIGHT, 39}, {SDLK_DOWN, 40},
        {SDLK_LSHIFT, 16}, {SDLK_RSHIFT, 16}, {SDLK_LCTRL, 17}, {SDLK_RCTRL, 17}, {SDLK_ESCAPE, 27},
        {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109}, {SDLK_MINUS, 0xBD}, {SDLK_PERIOD, 0xBE},
        {SDLK_F1, 193}, {SDLK_F2, 194}, {SDLK_F3, 195}, {SDLK_F4, 196},
        // Keys the game has no code for.
        {SDLK_F5, 0}, {SDLK_TAB, 0}, {SDLK_KP_1, 0}, {SDLK_LALT, 0}, {SDLK_COMMA, 0}, {SDLK_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.key), c.code) << SDL_GetKeyName(c.key);
}

TEST(SdlLayout, WholeScaleCentred)
{
    struct Case {
        int areaWidth, areaHeight;
        int scale, x, y;
    };
    // The cases expect the largest whole scale that fits both sides, at least 1, with half the
    // leftover as the offset. For 500x700 that is scale 2 (480x640), x = 20/2 = 10 and y = 60/2 =
    // 30. For 719x959, scale 3 would need 720x960, so the scale is 2 and x = 239/2 = 119. For
    // 100x100 the offset is negative: (100-240)/2 = -70.
    const Case cases[] = {
        {480, 640, 2, 0, 0},    // the first window size
        {240, 320, 1, 0, 0},
        {500, 700, 2, 10, 30},  // letterboxed
        {1000, 700, 2, 260, 30},
        {719, 959, 2, 119, 159}, // one pixel short of 3
        {720, 960, 3, 0, 0},
        {100, 100, 1, -70, -110}, // smaller than the screen: scale 1, cut
    };
    for (const Case& c : cases) {
        ScreenLayout layout = FitScreen(c.areaWidth, c.areaHeight, 240, 320);
        EXPECT_EQ(layout.scale, c.scale) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(layout.x, c.x) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(layout.y, c.y) << c.areaWidth << "x" << c.areaHeight;
    }
}

TEST(SdlLayout, AreaPointsToScreenPixels)
{
    ScreenLayout layout = FitScreen(500, 700, 240, 320); // scale 2 at (10, 30)
    struct Case {
        int ax, ay, sx, sy;
    };
    // Points left of or above the screen round down, not toward zero: (9-10)/2 gives -1. Points
    // past the end are not clamped: 490 gives 240.
    const Case cases[] = {
        {10, 30, 0, 0}, {11, 31, 0, 0}, {12, 32, 1, 1}, {489, 669, 239, 319},
        {9, 29, -1, -1}, {0, 0, -5, -15}, {490, 670, 240, 320},
    };
    for (const Case& c : cases) {
        int sx = 0, sy = 0;
        AreaToScreen(layout, c.ax, c.ay, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.ax;
        EXPECT_EQ(sy, c.sy) << c.ay;
    }
}

namespace {

SDL_Event KeyEvent(uint32_t type, SDL_Keycode key, int repeat)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = uint8_t(repeat);
    return event;
}

SDL_Event ButtonEvent(uint32_t type, int button, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = uint8_t(button);
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event MotionEvent(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event WindowEvent(uint8_t what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

} // namespace

using SdlEvents = HeadlessTest;

TEST_F(SdlEvents, BecomeTheHandheldsMessages)
{
    MakeWindow();
    WindowInput& input = headless.Input();
    // Scale 2 with no offset, so each area point maps to half its coordinates.
    ScreenLayout layout = FitScreen(480, 640, 240, 320);
    const SDL_Event events[] = {
        WindowEvent(SDL_WINDOWEVENT_SHOWN), // a new X11 window is shown, hidden and shown again
        WindowEvent(SDL_WINDOWEVENT_HIDDEN),
        WindowEvent(SDL_WINDOWEVENT_SHOWN),
        KeyEvent(SDL_KEYDOWN, SDLK_LEFT, 0),
        KeyEvent(SDL_KEYDOWN, SDLK_LEFT, 1), // SDL's own repeat
        KeyEvent(SDL_KEYUP, SDLK_LEFT, 0),
        KeyEvent(SDL_KEYDOWN, SDLK_F5, 0),   // no code
        ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100),
        MotionEvent(100, 100),               // no button held
        ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 21, 41),
        MotionEvent(-30, -1),                // dragged past the top left
        MotionEvent(479, 639),
        ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 900, 900),
        WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
        WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
        WindowEvent(SDL_WINDOWEVENT_RESTORED),
        WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
        WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
        WindowEvent(SDL_WINDOWEVENT_CLOSE),
    };
    for (const SDL_Event& event : events)
        TranslateSdlEvent(event, input, layout);
    // The show and hide events, the SDL repeat, the key with no code and the right button give
    // nothing. Motion with no button held is a hover. The drag past the top left and the release
    // at (900, 900) are clamped to the screen's corners. The two focus gains give one activate 1.
    // Close is followed by destroy.
    EXPECT_THAT(Drain(), ElementsAre("down 37", "up 37", "hover 50 50", "press 10 20", "move 0 0", "move 239 319",
                                     "release 239 319", "activate 0", "activate 1", "close", "destroy"));
}

TEST_F(SdlEvents, ClickCountsAndTheWheelBecomeDoubleClicksAndNotches)
{
    MakeWindow();
    WindowInput& input = headless.Input();
    ScreenLayout layout = FitScreen(480, 640, 240, 320);
    auto click = [](uint32_t type, int clicks) {
        SDL_Event event = ButtonEvent(type, SDL_BUTTON_LEFT, 20, 40);
        event.button.clicks = uint8_t(clicks);
        return event;
    };
    auto wheel = [](int y, uint32_t direction) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        event.wheel.direction = direction;
        return event;
    };
    const SDL_Event events[] = {
        MotionEvent(20, 40),
        click(SDL_MOUSEBUTTONDOWN, 1), click(SDL_MOUSEBUTTONUP, 1),
        click(SDL_MOUSEBUTTONDOWN, 2), click(SDL_MOUSEBUTTONUP, 2),
        click(SDL_MOUSEBUTTONDOWN, 3), click(SDL_MOUSEBUTTONUP, 3), // a third click starts again
        click(SDL_MOUSEBUTTONDOWN, 4), click(SDL_MOUSEBUTTONUP, 4),
        wheel(1, SDL_MOUSEWHEEL_NORMAL),
        wheel(-2, SDL_MOUSEWHEEL_NORMAL),
        wheel(1, SDL_MOUSEWHEEL_FLIPPED),
        wheel(0, SDL_MOUSEWHEEL_NORMAL),                            // sideways only
        WindowEvent(SDL_WINDOWEVENT_LEAVE),
        wheel(1, SDL_MOUSEWHEEL_NORMAL),                            // over another window
        MotionEvent(900, 40),                                       // in the border: off the screen
        wheel(1, SDL_MOUSEWHEEL_NORMAL),
    };
    for (const SDL_Event& event : events)
        TranslateSdlEvent(event, input, layout);
    // A click count of 2 or 4 turns the press into a double click, and a count of 3 is a plain
    // press again. A flipped wheel turns the sign around. A wheel with no vertical part, after the
    // pointer leaves, or over the border gives nothing. Every wheel is placed at the last pointer
    // position, (20, 40) halved.
    EXPECT_THAT(Drain(), ElementsAre("hover 10 20", "press 10 20", "release 10 20", "double click 10 20",
                                     "release 10 20", "press 10 20", "release 10 20", "double click 10 20",
                                     "release 10 20", "wheel 1 10 20", "wheel -2 10 20", "wheel -1 10 20"));
}

TEST(SdlPointer, AWarpLandsInTheMiddleOfTheScreenPixelItAimsAt)
{
    struct Case {
        int areaWidth, areaHeight;
        int screenX, screenY;
        int areaX, areaY;
    };
    // A warp lands at x * scale + scale / 2 plus the offset. For 800x700 the scale is 2 (3 would
    // need 960 rows), with borders of 160 and 30, so 10 becomes 181. For 1000x1000 the scale is 3,
    // with borders of 140 and 20, so 5 becomes 156.
    const Case cases[] = {
        {480, 640, 0, 0, 1, 1},
        {480, 640, 239, 319, 479, 639},
        {240, 320, 120, 160, 120, 160},      // scale 1
        {800, 700, 10, 20, 160 + 21, 30 + 41}, // scale 2, centred: 160 and 30 pixels of border
        {1000, 1000, 5, 5, 140 + 16, 20 + 16}, // scale 3
    };
    for (const Case& c : cases) {
        const ScreenLayout layout = FitScreen(c.areaWidth, c.areaHeight, 240, 320);
        int areaX = 0, areaY = 0;
        ScreenToArea(layout, c.screenX, c.screenY, areaX, areaY);
        EXPECT_EQ(areaX, c.areaX) << c.areaWidth;
        EXPECT_EQ(areaY, c.areaY) << c.areaWidth;
        // The echo of the warp comes back as the same screen pixel.
        int screenX = -1, screenY = -1;
        // Mapping the warped point back must land on the pixel aimed at, so the pointer's echo
        // does not move it.
        AreaToScreen(layout, areaX, areaY, screenX, screenY);
        EXPECT_EQ(screenX, c.screenX);
        EXPECT_EQ(screenY, c.screenY);
    }
}

TEST_F(SdlEvents, LostPictureAsksForARedraw)
{
    MakeWindow();
    ScreenLayout layout = FitScreen(480, 640, 240, 320);
    // Exposure and a size change report true, asking for a redraw. A move or a key reports false.
    EXPECT_TRUE(TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_EXPOSED), headless.Input(), layout));
    EXPECT_TRUE(TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), headless.Input(), layout));
    EXPECT_FALSE(TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_MOVED), headless.Input(), layout));
    EXPECT_FALSE(TranslateSdlEvent(KeyEvent(SDL_KEYDOWN, SDLK_a, 0), headless.Input(), layout));
}
