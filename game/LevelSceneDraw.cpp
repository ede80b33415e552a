// Drawing one frame of the game view from the scene's camera: sky, pictures, ground, objects
// and the bike in the 240 x 240 view, then the bottom panel and the minimap below it.
#include "game/LevelScene.h"

#include "foundation/Saturate.h"
#include "foundation/Vec3.h"
#include "game/AppContext.h"
#include "game/ImageLibrary.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"

#include <cmath>
#include <cstring>

namespace {

// The view is a square of 240 by 240 pixels with the camera's point at (120, 120): a world x lands
// at x - cameraX + 120.
constexpr int32_t VIEW_SIZE = 240;
constexpr float VIEW_HALF = 120;
// Objects farther than this from the camera on either axis are skipped; it is 20 beyond the view's
// half, so sprites lying across the view's edge are still drawn.
constexpr float OBJECT_CULL_DISTANCE = 140;
// Elapsed stopwatch ticks per animation step; every object's sheet advances on the same count.
constexpr uint64_t ANIMATION_TICKS_PER_FRAME = 150000;

constexpr int32_t WHEEL_FRAME_SIZE = 25;
constexpr uint32_t WHEEL_FRAMES = 8;
constexpr int32_t CRASH_FRAME_SIZE = 44;
constexpr uint32_t CRASH_LAST_FRAME = 4;

constexpr int32_t MINIMAP_X = 9;
constexpr int32_t MINIMAP_Y = 251;
constexpr int32_t MINIMAP_WINDOW_WIDTH = 120;
constexpr int32_t MINIMAP_WINDOW_HEIGHT = 60;
constexpr int32_t MINIMAP_MARK = 4;
const Color MARK_BIKE(0, 255, 0);

// A sprite sheet of frames stacked vertically.
struct SpriteSheet {
    const Surface* image;
    int32_t width;
    int32_t height;
};

// How each drawn object kind looks: its sprite sheet's frame size and its minimap mark.
struct ObjectLook {
    int32_t kind;
    // A pointer to member, so the table stays constant and each scene's own sprite is taken with
    // this->* when drawn.
    Surface* LevelScene::*sprite;
    int32_t width;
    int32_t height;
    Color mark;
};

const ObjectLook OBJECT_LOOKS[] = {
    {OBJECT_EXIT, &LevelScene::exitSprite, 33, 34, Color(0, 255, 0)},
    {OBJECT_FOOD, &LevelScene::foodSprite, 26, 30, Color(255, 0, 0)},
    {OBJECT_KILLER, &LevelScene::killerSprite, 27, 27, Color(173, 216, 230)},
};

// The look of a kind; null for kinds that are not drawn.
const ObjectLook* LookOf(int32_t kind)
{
    // Kinds missing from the three entries give null, so such objects are neither drawn nor marked
    // on the minimap.
    for (const ObjectLook& look : OBJECT_LOOKS)
        if (look.kind == kind)
            return &look;
    return nullptr;
}

// Frames in a sheet; 0 without the image or when it is lower than one frame.
uint32_t FrameCount(const SpriteSheet& sheet)
{
    // Integer division drops a partial last frame: a 70-pixel-high image of 30-pixel frames holds
    // 2.
    return sheet.image ? uint32_t(sheet.image->Height() / sheet.height) : 0;
}

void BlitFrame(Surface* target, int32_t x, int32_t y, const SpriteSheet& sheet, uint32_t frame)
{
    // Frame n starts n frame heights down; the product is formed in double and saturated, so a
    // large frame number cannot overflow int.
    const Rect source(0, SaturateToInt32(double(frame) * sheet.height), sheet.width, sheet.height);
    target->BlitRect(x, y, sheet.image, &source, 255, 0);
}

// The view clear: 240 rows of 240 pixels set to 0 in one fill.
void ClearView(Surface* target)
{
    // The memset covers 240 x 240 16-bit pixels, so it is taken only for a non-paletted target
    // exactly 240 wide; any other target is cleared through FillRect.
    if (target->Width() == VIEW_SIZE && target->Height() >= VIEW_SIZE && !target->IsPaletted())
        std::memset(target->Pixels(), 0, size_t(VIEW_SIZE) * VIEW_SIZE * sizeof(uint16_t));
    else
        target->FillRect(0, 0, VIEW_SIZE, VIEW_SIZE, Color(0, 0, 0), 255);
}

// The wheel sprite's frame for a body angle: eight frames over a quarter turn.
uint32_t WheelFrame(float angle)
{
    const float a = -angle;
    float b;
    if (a >= 0) {
        // Angles are taken in steps of 0.0001 and reduced modulo a quarter turn of 15707 steps: a
        // = 0.5 leaves 5000, so b is 0.5.
        const uint32_t m = SaturateToUint32(a * 10000.0f) % 15707u;
        b = float(m) * 0.0001f;
    } else {
        // C++ % keeps the dividend's sign, so a negative a gives a remainder in (-15707, 0];
        // adding the quarter turn moves it into the same range as the positive side: a = -0.5
        // gives m = -5000 and b about 1.0708.
        const int32_t m = SaturateToInt32(a * 10000.0f) % 15707;
        b = float(m) * 0.0001f + 1.5707964f;
    }
    // Eight frames per quarter turn: b = 0.5 gives about 2.55 and b = 1.0708 about 5.45 before
    // conversion.
    const uint32_t frame = SaturateToUint32(b * 5.092958f);
    // A value that reaches 8 at the very end of the quarter turn wraps to frame 0, keeping the
    // frame in 0..7.
    return frame == WHEEL_FRAMES ? 0 : frame;
}

} // namespace

void LevelScene::Draw(Surface* target, bool drawBike)
{
    if (!target || !target->Pixels() || target->IsPaletted())
        return;
    // Layers go back to front: sky or a black clear, pictures, ground, objects, the bike, then the
    // bottom panel below the view at y = 240 and the minimap over it.
    const AppContext* ctx = AppContext::Instance();
    if (ctx->showSky)
        DrawSky(target);
    else
        ClearView(target);
    if (ctx->showPictures)
        DrawPictures(target);
    DrawGround(target);
    DrawObjects(target);
    if (drawBike)
        DrawBike(target);
    if (const ImageLibrary* images = ctx->imageLibrary)
        images->BlitMenuImage(0, VIEW_SIZE, target, MENU_IMAGE_BOTTOM_PANEL, 0, 255);
    DrawMinimap(target);
}

void LevelScene::DrawSky(Surface* target)
{
    if (!skyImage) {
        ClearView(target);
        return;
    }
    // The sky moves at a fifth of the camera's speed and wraps every 240 pixels.
    const uint32_t u = SaturateToUint32(double(cameraX) * 0.2 + 24000);
    // Negating u before the modulo makes the sky slide left as the camera moves right.
    const int32_t offset = int32_t((0u - u) % uint32_t(VIEW_SIZE));
    // A sky smaller than the view is tiled over it from the corner and does not scroll.
    if (skyImage->Width() < VIEW_SIZE || skyImage->Height() < VIEW_SIZE) {
        target->TileBlitSourceRect(0, 0, VIEW_SIZE, VIEW_SIZE, skyImage, nullptr, TILE_BOTH, 255);
        return;
    }
    if (offset == 0) {
        target->BlitRect(0, 0, skyImage, nullptr, 255, 0);
        return;
    }
    // Two copies, at offset and at offset - 240, cover the view between them.
    target->BlitRect(offset, 0, skyImage, nullptr, 255, 0);
    target->BlitRect(offset - VIEW_SIZE, 0, skyImage, nullptr, 255, 0);
}

void LevelScene::DrawPictures(Surface* target)
{
    for (uint32_t i = 0; i < pictures.count; i++) {
        if (!HasPictureSprite(i))
            continue;
        // Picture positions are made whole pixels before the camera shift.
        const int32_t px = SaturateToInt32(pictures[i].x);
        const int32_t py = SaturateToInt32(pictures[i].y);
        const int32_t x = SaturateToInt32(float(px) - (cameraX - VIEW_HALF));
        const int32_t y = SaturateToInt32(float(py) - (cameraY - VIEW_HALF));
        target->BlitRect(x, y, pictureSprites[i], nullptr, 255, 0);
    }
}

void LevelScene::DrawGround(Surface* target)
{
    if (!groundTexture)
        return;
    // These offsets move world coordinates into the view for the textured fill.
    const int32_t offsetX = SaturateToInt32(VIEW_HALF - cameraX);
    const int32_t offsetY = SaturateToInt32(VIEW_HALF - cameraY);
    for (const ScenePolygon& polygon : polygons) {
        // While the ground image exists, polygons flagged grass get no textured fill.
        if ((polygon.flags & POLYGON_GRASS) && groundImage)
            continue;
        Rect clip(0, 0, VIEW_SIZE, VIEW_SIZE);
        // An outer polygon is filled outside its outline and any other inside, all clipped to the
        // view.
        const bool inside = !(polygon.flags & POLYGON_OUTER);
        target->FillPolygonTextured(polygon.fill.get(), groundTexture, &clip, inside, offsetX, offsetY);
    }
}

bool LevelScene::IsObjectVisible(uint32_t index) const
{
    if (index >= objects.count)
        return false;
    const SceneObject& object = objects[index];
    return object.kind != OBJECT_TAKEN && std::fabs(object.x - cameraX) < OBJECT_CULL_DISTANCE &&
           std::fabs(object.y - cameraY) < OBJECT_CULL_DISTANCE;
}

void LevelScene::DrawObjects(Surface* target)
{
    // One counter for all objects: 1050000 elapsed ticks give step 7, and a 3-frame sheet then
    // shows frame 1.
    const uint64_t a = animationStopwatch.ElapsedTicks() / ANIMATION_TICKS_PER_FRAME;
    for (uint32_t i = 0; i < objects.count; i++) {
        if (!IsObjectVisible(i))
            continue;
        const SceneObject& object = objects[i];
        const ObjectLook* look = LookOf(object.kind);
        if (!look)
            continue;
        const SpriteSheet sheet{this->*look->sprite, look->width, look->height};
        // A sheet lower than one frame has nothing to show.
        const uint32_t frames = FrameCount(sheet);
        if (frames == 0)
            continue;
        // The sprite is centred on the object's point by half its frame size, rounded down for odd
        // sizes: a 33 x 34 exit frame is shifted 16 left and 17 up.
        const int32_t x = SaturateToInt32((object.x - float(sheet.width / 2)) - (cameraX - VIEW_HALF));
        const int32_t y = SaturateToInt32((object.y - float(sheet.height / 2)) - (cameraY - VIEW_HALF));
        BlitFrame(target, x, y, sheet, uint32_t(a % frames));
    }
}

void LevelScene::DrawBike(Surface* target)
{
    const AppContext* ctx = AppContext::Instance();
    const RigidBody* left = ctx->wheelBodyLeft;
    const RigidBody* right = ctx->wheelBodyRight;
    if (left && right && wheelSprites[0] && wheelSprites[1]) {
        const SpriteSheet forward{wheelSprites[0], WHEEL_FRAME_SIZE, WHEEL_FRAME_SIZE};
        const SpriteSheet backward{wheelSprites[1], WHEEL_FRAME_SIZE, WHEEL_FRAME_SIZE};
        // Each 25-pixel wheel frame is centred on its body by subtracting 12, and its frame
        // follows that body's own angle.
        const auto drawWheel = [&](const RigidBody* body, const SpriteSheet& sheet) {
            const int32_t x = SaturateToInt32(body->position.x + VIEW_HALF - cameraX - 12.0f);
            const int32_t y = SaturateToInt32(body->position.y + VIEW_HALF - cameraY - 12.0f);
            BlitFrame(target, x, y, sheet, WheelFrame(body->angle));
        };
        // The drive direction swaps the two sheets between the wheels: when it is set the left
        // wheel uses the first sheet and the right wheel the second.
        drawWheel(left, ctx->driveDirection ? forward : backward);
        drawWheel(right, ctx->driveDirection ? backward : forward);
    }

    if (left && right && ctx->frameBody && ctx->riderAnchor && ctx->imageLibrary) {
        Vec3 d;
        // d is the unit vector from the left wheel to the right one and is passed with its y
        // negated; the image sits at the sum of the rider anchor's and frame body's positions.
        Vec3::Sub(right->position, d, left->position);
        Vec3::Normalize(d);
        const Vec3& anchor = ctx->riderAnchor->position;
        const Vec3& frame = ctx->frameBody->position;
        const int32_t x = SaturateToInt32(anchor.x + frame.x + VIEW_HALF - cameraX);
        const int32_t y = SaturateToInt32(anchor.y + frame.y + VIEW_HALF - cameraY);
        ctx->imageLibrary->DrawObjectImage(x, y, target, ctx->driveDirection ? bikeImage : reversedBikeImage, d.x,
                                           -d.y);
    }

    if (ctx->raceOver && ctx->crashed && crashSprite) {
        const SpriteSheet crash{crashSprite, CRASH_FRAME_SIZE, CRASH_FRAME_SIZE};
        // The crash sheet steps one frame per 50 ms after the race ended (0.02 per ms) and then
        // holds its last frame: at 250 ms the value is 5, capped to 4.
        uint32_t frame = SaturateToUint32((ctx->clockMs - ctx->raceOverClockMs) * 0.02f);
        if (frame > CRASH_LAST_FRAME)
            frame = CRASH_LAST_FRAME;
        // 22 is half the 44-pixel frame, centring the crash on its point.
        const int32_t x = SaturateToInt32(ctx->crashPoint.x + VIEW_HALF - cameraX - 22.0f);
        const int32_t y = SaturateToInt32(ctx->crashPoint.y + VIEW_HALF - cameraY - 22.0f);
        BlitFrame(target, x, y, crash, frame);
    }
}

void LevelScene::DrawMinimap(Surface* target)
{
    // Without a minimap the window and its marks have no place.
    if (!minimap)
        return;
    const AppContext* ctx = AppContext::Instance();
    // Places a window in a map: at, as whole pixels, is clamped to 0..size - window, and a map
    // smaller than its window gets 0: size 100 with window 120 gives a limit of -20, raised to 0.
    const auto windowOffset = [](double at, int32_t size, int32_t window) {
        int32_t offset = SaturateToInt32(at);
        if (offset < 0)
            return 0;
        if (offset > size - window)
            offset = size - window;
        return offset < 0 ? 0 : offset;
    };
    // The minimap is at a tenth of world scale; subtracting half the window (60 across, 30 down)
    // centres the window on the camera before clamping.
    const int32_t sx = windowOffset(double(cameraX) * 0.1 - minimapOriginX - 60, int32_t(minimapWidth),
                                    MINIMAP_WINDOW_WIDTH);
    const int32_t sy = windowOffset(double(cameraY) * 0.1 - minimapOriginY - 30, int32_t(minimapHeight),
                                    MINIMAP_WINDOW_HEIGHT);
    const Rect window(sx, sy, MINIMAP_WINDOW_WIDTH, MINIMAP_WINDOW_HEIGHT);
    target->BlitRect(MINIMAP_X, MINIMAP_Y, minimap.get(), &window, 255, 0);

    // Marks are centred on the object's minimap point: their corner is 2 pixels up and left.
    const auto markLeft = [&](double x) { return x * 0.1 - minimapOriginX - sx + (MINIMAP_X - 2); };
    const auto markTop = [&](double y) { return y * 0.1 - minimapOriginY - sy + (MINIMAP_Y - 2); };
    for (const SceneObject& object : objects) {
        const ObjectLook* look = LookOf(object.kind);
        if (!look)
            continue;
        const double left = markLeft(object.x);
        const double top = markTop(object.y);
        // A mark is filled only when its corner lies strictly within the window's edges, with the
        // lower bounds moved 2 pixels for the centring (9 - 2 = 7, 251 - 2 = 249).
        if (left > 7 && left < 129 && top > 249 && top < 311)
            target->FillRect(SaturateToInt32(left), SaturateToInt32(top), MINIMAP_MARK, MINIMAP_MARK, look->mark, 255);
    }
    // The bike's mark is put at the camera's x less its look-ahead and, unlike the object marks,
    // is drawn without the window test.
    target->FillRect(SaturateToInt32(markLeft(cameraX - ctx->lookAheadX)), SaturateToInt32(markTop(cameraY)),
                     MINIMAP_MARK, MINIMAP_MARK, MARK_BIKE, 255);
}
