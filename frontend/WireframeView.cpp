/*
 * Draws each physics body as lines into a 240-square view over the screen's top rows. The view is
 * shifted so the camera centre, moved by the look-ahead, sits in its middle. The strip below gets
 * the bottom-panel image or a plain colour.
 */
#include "frontend/WireframeView.h"

#include "game/AppContext.h"
#include "game/ImageLibrary.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"
#include "graphics/Surface.h"

namespace {

constexpr int VIEW_SIDE = 240;
constexpr Color PLAIN_PANEL(40, 40, 48);

} // namespace

void DrawWireframeView(const PhysicsWorld& world, Surface& screen)
{
    // Only a screen exactly 240 wide, at least 240 tall and with pixels is drawn; any other screen
    // stays untouched.
    if (screen.Width() != VIEW_SIDE || screen.Height() < VIEW_SIDE || !screen.Pixels())
        return;
    // The view's rows are the first rows of the screen: a surface over them clips the lines.
    Surface view;
    view.Attach(VIEW_SIDE, VIEW_SIDE, screen.Pixels(), nullptr);
    view.Fill(nullptr, Color(0, 0, 0), 255);
    const float ox = VIEW_SIDE / 2 - world.viewCentre.x - AppContext::Instance()->lookAheadX;
    const float oy = VIEW_SIDE / 2 - world.viewCentre.y;
    for (uint32_t i = 0; i < world.bodyCount; i++)
        world.bodies[i]->DebugDraw(view, ox, oy);

    const ImageLibrary* images = AppContext::Instance()->imageLibrary;
    if (images && images->MenuImage(MENU_IMAGE_BOTTOM_PANEL))
        images->DrawMenuImage(0, VIEW_SIDE, &screen, MENU_IMAGE_BOTTOM_PANEL);
    else
        screen.FillRect(0, VIEW_SIDE, VIEW_SIDE, screen.Height() - VIEW_SIDE, PLAIN_PANEL, 255);
}
