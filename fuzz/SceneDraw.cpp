// Levels from outside drawn from any camera, with the bike anywhere at any wheel angle and the
// race clocks at any values: every frame stays on the screen surface.
//
// Input: 4 floats (camera x, camera y, the scene scale, a wheel angle), 2 floats (the clock and
// the race-over clock), one flag byte, then the ".lev" bytes.
#include "game/AppContext.h"
#include "game/LevelScene.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"
#include "graphics/ScreenSize.h"
#include "tools/SamplePack.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The sample images are made once, because the instance is static, and are shared by every run.
struct Sprites {
    std::unique_ptr<Surface> exit, food, killer, wheel, wheelReversed, crash, sky, brick, tree;
    Sprites()
    {
        const SamplePackOptions options;
        exit = MakeSampleImage("qexit.pzi", options);
        food = MakeSampleImage("qfood.pzi", options);
        killer = MakeSampleImage("qkiller.pzi", options);
        wheel = MakeSampleImage("wheel640.pzi", options);
        wheelReversed = MakeSampleImage("wheel1640.pzi", options);
        crash = MakeSampleImage("bam.pzi", options);
        sky = MakeSampleImage("sky.pzi", options);
        brick = MakeSampleImage("brick.pzi", options);
        tree = MakeSampleImage("tree1.pzi", options);
    }
};

// Takes the next four bytes as a float's raw bits in host byte order. When fewer than four remain,
// it returns 0 and consumes nothing.
float TakeFloat(const uint8_t*& data, size_t& size)
{
    float v = 0;
    if (size >= 4) {
        std::memcpy(&v, data, 4);
        data += 4;
        size -= 4;
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sprites sprites;
    static Surface screen;
    if (screen.Width() == 0)
        screen.Create(SCREEN_WIDTH, SCREEN_HEIGHT, false);
    const float cameraX = TakeFloat(data, size), cameraY = TakeFloat(data, size);
    const float scale = TakeFloat(data, size), angle = TakeFloat(data, size);
    const float clockMs = TakeFloat(data, size), raceOverClockMs = TakeFloat(data, size);
    // Flag bits: 0 sky, 1 race over, 2 crashed, 3 drive direction, 4 look-ahead taken from the
    // angle instead of -60, 5 pictures.
    const uint8_t flags = size ? data[0] : 0;
    if (size) {
        data++;
        size--;
    }
    // LoadBytes takes a 32-bit size, so larger inputs are skipped.
    if (size > 0xFFFFFFFFu)
        return 0;

    LevelScene scene;
    // The scale comes straight from the input, so it may be zero, negative, huge or NaN.
    scene.scale = scale;
    if (!scene.LoadBytes(data, uint32_t(size)))
        return 0;
    scene.exitSprite = sprites.exit.get();
    scene.foodSprite = sprites.food.get();
    scene.killerSprite = sprites.killer.get();
    scene.wheelSprites[0] = sprites.wheel.get();
    scene.wheelSprites[1] = sprites.wheelReversed.get();
    scene.crashSprite = sprites.crash.get();
    scene.skyImage = flags & 1 ? sprites.sky.get() : nullptr;
    scene.groundTexture = sprites.brick.get();
    // Every picture slot, however many the level declares, gets the tree sprite.
    for (uint32_t i = 0; i < scene.pictureSprites.count; i++)
        scene.pictureSprites[i] = sprites.tree.get();

    // The bike at the camera, turned by the angle.
    AppContext* ctx = AppContext::Instance();
    // The wheels sit 20 to each side of the camera and the frame 20 above it. The angle is also
    // used as a position offset, so a NaN or huge angle reaches the positions too.
    RigidBody left(cameraX - 20, cameraY, 0, false, true, true), right(cameraX + 20, cameraY + angle, 0, false, true, true);
    RigidBody frame(cameraX, cameraY - 20, 0, false, false, true);
    BodyVertex anchor(Vec3{angle, -angle, 0}, 0, 11.2f, 0, 1);
    left.angle = angle;
    right.angle = -angle * 3;
    // The context points at these locals for both draws; ClearBike runs after the draws, before
    // the locals go out of scope.
    ctx->wheelBodyLeft = &left;
    ctx->wheelBodyRight = &right;
    ctx->frameBody = &frame;
    ctx->riderAnchor = &anchor;
    ctx->clockMs = clockMs;
    ctx->raceOverClockMs = raceOverClockMs;
    ctx->raceOver = flags & 2 ? 1 : 0;
    ctx->crashed = flags & 4 ? 1 : 0;
    ctx->driveDirection = flags & 8 ? 1 : 0;
    ctx->crashPoint = Vec3{cameraX + angle, cameraY - angle, 0};
    ctx->lookAheadX = flags & 16 ? angle : -60;
    ctx->showPictures = flags & 32 ? 1 : 0;

    scene.SetCamera(cameraX, cameraY);
    scene.Draw(&screen, true);
    // The second draw reuses the angle and the clock as a camera position, giving the same scene a
    // second, unrelated view.
    scene.SetCamera(angle, clockMs);
    scene.Draw(&screen, true);
    ctx->ClearBike();
    return 0;
}
