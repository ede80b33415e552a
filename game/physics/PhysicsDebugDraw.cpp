// The debug view of the physics: nothing in the game draws it.
#include "foundation/Saturate.h"
#include "game/physics/BodyForce.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"
#include "game/physics/Spring.h"
#include "game/physics/VisitCells.h"
#include "graphics/Surface.h"

#include <cmath>

namespace {

const Color DARK_RED(139, 0, 0);
const Color BLUE(0, 0, 255);
const Color LIGHT_YELLOW(255, 255, 224);
const Color RED(255, 0, 0);
const Color YELLOW(255, 255, 0);
const Color GREEN(0, 255, 0);

// Shifts both ends by the view offset and turns them to whole pixels before drawing at full
// opacity.
void Line(Surface& s, float x0, float y0, float x1, float y1, float ox, float oy, Color color)
{
    s.DrawLineAA(SaturateToInt32(x0 + ox), SaturateToInt32(y0 + oy), SaturateToInt32(x1 + ox), SaturateToInt32(y1 + oy),
                 color, 255);
}

Vec3 World(const BodyVertex& v)
{
    Vec3 w;
    return v.WorldPosition(w);
}

} // namespace

// Mode 0 draws in blue and any other mode in light yellow. A vertex that belongs to no body draws
// nothing.
void BodyVertex::DebugDraw(const BodyVertex& v, Surface& surface, float ox, float oy, int mode)
{
    if (!v.body)
        return;
    const Color color = mode == 0 ? BLUE : LIGHT_YELLOW;
    const Vec3 w = World(v);
    if (v.radius != 0.0f) {
        // A circle is drawn as ten chords of 36 degrees each.
        const double step = 2.0 * 3.14159265358979323846 / 10.0;
        for (int i = 0; i < 10; i++) {
            float x0 = w.x + v.radius * float(std::cos(step * i)), y0 = w.y + v.radius * float(std::sin(step * i));
            float x1 = w.x + v.radius * float(std::cos(step * (i + 1))), y1 = w.y + v.radius * float(std::sin(step * (i + 1)));
            Line(surface, x0, y0, x1, y1, ox, oy, color);
        }
    }
    // The edge is drawn only when its next vertex belongs to a body.
    if (v.next && v.next->body) {
        const Vec3 n = World(*v.next);
        Line(surface, w.x, w.y, n.x, n.y, ox, oy, color);
    }
    // The numbers (polygon index, vertex index) need the image library's font: not drawn.
}

void BodyForce::DebugDraw(const BodyForce& f, Surface& surface, float ox, float oy)
{
    if (!f.body)
        return;
    Vec3 at;
    // The force is drawn from its vertex, or from the body's centre of mass when it has no vertex,
    // as a line as long as the force itself.
    if (f.vertex)
        at = World(*f.vertex);
    else
        Vec3::Add(f.body->position, at, f.body->centreOfMass);
    Line(surface, at.x, at.y, at.x + f.force.x, at.y + f.force.y, ox, oy, GREEN);
}

void Spring::DebugDraw(const Spring& spring, Surface& surface, float ox, float oy)
{
    const Vec3 a = World(*spring.first), b = World(*spring.second);
    Line(surface, a.x, a.y, b.x, b.y, ox, oy, RED);
}

void Contact::DebugDraw(const Contact& c, Surface& surface, float ox, float oy)
{
    Line(surface, c.point.x, c.point.y, c.point.x + c.normal.x * 20.0f, c.point.y + c.normal.y * 20.0f, ox, oy, YELLOW);
}

void RigidBody::DebugDraw(Surface& surface, float ox, float oy) const
{
    for (uint32_t i = 0; i < vertexCount; i++)
        BodyVertex::DebugDraw(*vertices[i], surface, ox, oy, 0);
    for (uint32_t i = 0; i < springCount; i++) {
        Spring::DebugDraw(*springs[i], surface, ox, oy);
        // The body at each spring's second end is drawn in turn, so bodies joined to this one by
        // springs are drawn from it.
        if (springs[i]->second->body)
            springs[i]->second->body->DebugDraw(surface, ox, oy);
    }
}

void PhysicsWorld::DebugDraw(Surface& target, float lookAheadX)
{
    // Puts the view centre, shifted by lookAheadX, at (120, 120) on the target: with a view centre
    // of (500, 300) and a look-ahead of 40, ox = -420, so x = 540 draws at 120.
    const float ox = 120.0f - viewCentre.x - lookAheadX;
    const float oy = 120.0f - viewCentre.y;

    if (grid) {
        const int64_t cs = grid->cellSize;
        for (uint32_t b = 0; b < bodyCount; b++) {
            RigidBody* body = bodies[b];
            if (body->isStatic || !body->collides)
                continue;
            // The velocity is truncated to whole numbers here before the step is applied.
            const int64_t reachX = SaturateToInt32(float(SaturateToInt32(body->velocity.x)) * PHYSICS_DT / float(cs));
            const int64_t reachY = SaturateToInt32(float(SaturateToInt32(body->velocity.y)) * PHYSICS_DT / float(cs));
            for (uint32_t i = 0; i < body->vertexCount; i++) {
                const BodyVertex* v = body->vertices[i];
                if (body == setup.frameBody && v != setup.headVertex)
                    continue;
                const Vec3 w = World(*v);
                const BroadPhaseCells cells(grid->CellX(w.x), grid->CellY(w.y), reachX, reachY);
                uint32_t fromX, toX, fromY, toY;
                // When either axis fails to clamp, the vertex's cells are neither outlined nor
                // searched.
                if (!ClampToGrid(cells.xFrom, cells.xTo, grid->cellsPerSide, fromX, toX) ||
                    !ClampToGrid(cells.yFrom, cells.yTo, grid->cellsPerSide, fromY, toY))
                    continue;
                for (int64_t x = fromX; x <= toX; x++) {
                    for (int64_t y = fromY; y <= toY; y++) {
                        // Cell x spans minX + x * cs to minX + (x + 1) * cs: with a minX of -100
                        // and a cs of 16, cell 3 spans -52 to -36.
                        float left = float(grid->minX + x * cs), right = float(grid->minX + (x + 1) * cs);
                        float top = float(grid->minY + y * cs), bottom = float(grid->minY + (y + 1) * cs);
                        Line(target, left, top, right, top, ox, oy, DARK_RED);
                        Line(target, right, top, right, bottom, ox, oy, DARK_RED);
                        Line(target, right, bottom, left, bottom, ox, oy, DARK_RED);
                        Line(target, left, bottom, left, top, ox, oy, DARK_RED);
                    }
                }
                // Draws every static vertex found in the searched cells, on top of their outlines.
                VisitCells(cells.xFrom, cells.xTo, cells.yFrom, cells.yTo,
                           [&](BodyVertex* u) { BodyVertex::DebugDraw(*u, target, ox, oy, 0); });
            }
        }
    }
    for (uint32_t b = 0; b < bodyCount; b++) {
        const RigidBody* body = bodies[b];
        if (!body->solid || !body->collides)
            continue;
        // Marks in light yellow the static vertex of each contact held by solid, colliding bodies.
        for (uint32_t c = 0; c < body->contactCount; c++)
            BodyVertex::DebugDraw(*body->contacts[c]->staticVertex, target, ox, oy, 1);
    }
    // The frame body is drawn last, together with the bodies joined to it by springs.
    if (setup.frameBody)
        setup.frameBody->DebugDraw(target, ox, oy);
}
