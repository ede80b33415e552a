// The collision half of the physics world: the grid of static vertices, the swept broad and
// narrow phases, pruning and the settling of the wheels.
#include "foundation/Saturate.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsLevel.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"
#include "game/physics/VisitCells.h"

#include <cmath>

namespace {

Vec3 World(const BodyVertex& v)
{
    Vec3 w;
    return v.WorldPosition(w);
}

} // namespace

// Rebuilds the grid from scratch: the old one is freed first, and without a level the bounds stay
// at zero. Only static bodies enter it, each vertex filed in every cell its edge to the next
// vertex crosses; a vertex without a next vertex uses p1 = p0, so it lands only in the cells of
// its own point.
void PhysicsWorld::BuildGrid(uint32_t cellSize)
{
    delete grid;
    grid = nullptr;
    float bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
    if (level)
        level->GetBounds(&bx0, &bx1, &by0, &by1);
    grid = new CollisionGrid(SaturateToInt32(double(cellSize)), SaturateToInt32(bx0), SaturateToInt32(bx1),
                             SaturateToInt32(by0), SaturateToInt32(by1));
    for (uint32_t b = 0; b < bodyCount; b++) {
        RigidBody* body = bodies[b];
        if (!body->isStatic)
            continue;
        for (uint32_t i = 0; i < body->vertexCount; i++) {
            BodyVertex* v = body->vertices[i];
            Vec3 p0 = World(*v);
            Vec3 p1 = v->next ? World(*v->next) : p0;
            grid->VisitEdgeCells(p0.x, p0.y, p1.x, p1.y, [&](uint32_t x, uint32_t y) { grid->Add(x, y, v); });
        }
    }
}

// Only moving bodies that collide search the grid; static bodies gain no contacts here.
void PhysicsWorld::CollideAll(float dt)
{
    for (uint32_t i = 0; i < bodyCount; i++) {
        RigidBody* b = bodies[i];
        if (!b->isStatic && b->collides)
            CollideBody(b, dt);
    }
}

// Does nothing until BuildGrid has made a grid.
void PhysicsWorld::CollideBody(RigidBody* body, float dt)
{
    if (!grid)
        return;
    const bool frame = body == setup.frameBody;
    const float cs = float(grid->cellSize);
    // The reach of one step in cells; a non-finite velocity reaches nothing.
    const int64_t reachX = SaturateToInt32(body->velocity.x * dt / cs);
    const int64_t reachY = SaturateToInt32(body->velocity.y * dt / cs);

    for (uint32_t i = 0; i < body->vertexCount; i++) {
        BodyVertex* v = body->vertices[i];
        // On the frame body only the head vertex is tested.
        if (frame && v != setup.headVertex)
            continue;
        Vec3 w = World(*v);
        const BroadPhaseCells cells(grid->CellX(w.x), grid->CellY(w.y), reachX, reachY);
        VisitCells(cells.xFrom, cells.xTo, cells.yFrom, cells.yTo, [&](BodyVertex* u) {
            if (u->body->isStatic)
                CollideVertices(v, u, dt);
        });
    }
}

// Both lookups run before the radius test. Only a moving circle (radius above zero) makes
// contacts. A static circle gets one vertex contact unless any contact with it exists. For a
// static edge vertex, a missing contact adds the edge contact plus the vertex contacts of both
// ends, while an existing contact of one kind adds whichever contacts of the other kind are
// missing, for b and for its next vertex.
void PhysicsWorld::CollideVertices(BodyVertex* a, BodyVertex* b, float dt)
{
    BodyVertex* n = b->next;
    Contact* p = FindContact(a, b, CONTACT_ANY);
    Contact* q = n ? FindContact(a, n, CONTACT_ANY) : nullptr;
    if (a->radius == 0.0f)
        return;
    RigidBody* body = a->body;
    if (b->radius != 0.0f) {
        if (!p)
            body->AddContact(MakeVertexContact(a, b, dt));
        return;
    }
    if (!p) {
        body->AddContact(MakeEdgeContact(a, b, dt));
        body->AddContact(MakeVertexContact(a, b, dt));
        if (n && (!q || !FindContact(a, n, CONTACT_VERTEX)))
            body->AddContact(MakeVertexContact(a, n, dt));
    } else if (p->kind == CONTACT_EDGE) {
        if (!FindContact(a, b, CONTACT_VERTEX))
            body->AddContact(MakeVertexContact(a, b, dt));
        if (n && (!q || !FindContact(a, n, CONTACT_VERTEX)))
            body->AddContact(MakeVertexContact(a, n, dt));
    } else {
        if (!FindContact(a, b, CONTACT_EDGE))
            body->AddContact(MakeEdgeContact(a, b, dt));
        if (n && (!q || !FindContact(a, n, CONTACT_EDGE)))
            body->AddContact(MakeEdgeContact(a, n, dt));
    }
}

// A vertex without a next vertex has no edge, so it gives no edge contact.
Contact* PhysicsWorld::MakeEdgeContact(BodyVertex* a, BodyVertex* b, float dt)
{
    BodyVertex* n = b->next;
    if (!n)
        return nullptr;
    Vec3 s;
    BodyVertex::SeparationFromEdge(s, *a, *b, true);
    float d = Vec3::Length(s);

    Vec3 v;
    // v is the velocity of a relative to b, each body's velocity plus the vertex's own velocity.
    Vec3::Add(a->body->velocity, v, a->ownVelocity);
    Vec3::Sub(v, v, b->body->velocity);
    Vec3::Sub(v, v, b->ownVelocity);

    Vec3 along;
    Vec3::ProjectOnto(along, v, b->edgeNormal);
    Vec3::Scaled(along, along, dt);
    float reach = Vec3::Length(along);

    float gap = d - a->radius;
    float g = gap < 0.0f ? 0.0f : gap;
    // When a gap remains and the relative velocity points against the separation s, no contact
    // forms.
    if (Vec3::Dot(v, s) < 0.0f && g > 0.0f)
        return nullptr;
    if (reach < g)
        return nullptr;
    // t is the share of the step spent closing the gap: a gap of 2 with a reach of 8 and dt 0.55
    // gives t = 0.25 * 0.55 = 0.1375.
    float t = reach != 0.0f ? (g / reach) * dt : 0.0f;

    Vec3 u, p, step;
    Vec3::Normalized(u, b->edgeNormal);
    Vec3::Scaled(a->body->velocity, p, t);
    Vec3::Scaled(a->ownVelocity, step, t);
    Vec3::Add(p, p, step);
    Vec3::Add(p, p, a->position);
    Vec3::Add(p, p, a->body->position);
    Vec3::Scaled(u, step, a->radius);
    Vec3::Sub(p, p, step);

    Vec3 wb = World(*b), wn = World(*n), toStart, toEnd;
    Vec3::Sub(p, toStart, wb);
    Vec3::Sub(p, toEnd, wn);
    // A positive dot product means both edge ends lie on the same side of p, so the touch falls
    // beyond the edge and is left to the vertex contacts.
    if (Vec3::Dot(toStart, toEnd) > 0.0f)
        return nullptr;

    Vec3 tangent;
    Vec3::Sub(n->position, tangent, b->position);
    return new Contact(b->edgeNormal, tangent, p, t, a, b, a->surfaceFactorA * b->surfaceFactorA,
                       a->surfaceFactorB * b->surfaceFactorB, CONTACT_EDGE);
}

// w is the velocity of b relative to a, and d the vector from a's centre to b's centre.
Contact* PhysicsWorld::MakeVertexContact(BodyVertex* a, BodyVertex* b, float dt)
{
    Vec3 wa = World(*a), wb = World(*b);
    Vec3 w, d;
    Vec3::Sub(b->body->velocity, w, a->body->velocity);
    Vec3::Sub(w, w, a->ownVelocity);
    Vec3::Add(w, w, b->ownVelocity);
    Vec3::Sub(wb, d, wa);
    float reach = a->radius + b->radius;

    float t = 0.0f;
    if (Vec3::Length(d) > reach) {
        // When the centres are apart and not closing there is no contact; a zero relative velocity
        // also stops here, before the division by Dot(w, w).
        if (Vec3::Dot(w, d) >= 0.0f)
            return nullptr;
        // Times at which the centres are reach apart: t^2 + 2 b t + c = 0.
        float k = 1.0f / Vec3::Dot(w, w);
        float half = k * Vec3::Dot(w, d);
        // For example d = (10, 0), w = (-5, 0) and reach 4 give half = -2 and c = 3.36, so s =
        // 0.8, t2 = 1.2 and t1 = 2.8. The earlier root, 1.2, is taken, and it is then refused
        // because it exceeds dt 0.55.
        float c = (Vec3::Dot(d, d) - reach * reach) * k;
        if (!(half * half > c))
            return nullptr;
        float s = float(std::sqrt(double(half * half - c)));
        float t1 = s - half;
        float t2 = -half - s;
        if (t2 >= 0.0f)
            t = t2;
        else if (t1 >= 0.0f)
            t = t1;
        else
            return nullptr;
    }
    if (t > dt)
        return nullptr;

    // pa is where a's centre will be at t, moving by its body's velocity and its own; b is held
    // where it is now.
    Vec3 pa, step;
    Vec3::Scaled(a->body->velocity, step, t);
    Vec3::Add(wa, pa, step);
    Vec3::Scaled(a->ownVelocity, step, t);
    Vec3::Add(pa, pa, step);
    Vec3 u, p;
    Vec3::Sub(pa, u, wb);
    Vec3::Normalize(u);
    Vec3::Scaled(u, step, a->radius);
    // The contact point lies on a's circle on the side facing b.
    Vec3::Sub(pa, p, step);

    // The tangent is the normal turned a quarter turn, flipped to point along a's body velocity.
    Vec3 tangent{-u.y, u.x, 0.0f};
    if (Vec3::Dot(a->body->velocity, tangent) < 0.0f)
        Vec3::Negate(tangent);
    return new Contact(u, tangent, p, t, a, b, a->surfaceFactorA * b->surfaceFactorA,
                       a->surfaceFactorB * b->surfaceFactorB, CONTACT_VERTEX);
}

void PhysicsWorld::PruneContacts()
{
    for (uint32_t i = 0; i < bodyCount; i++) {
        RigidBody* body = bodies[i];
        for (uint32_t c = 0; c < body->contactCount;) {
            Contact* contact = body->contacts[c];
            if (Contact::IsSeparated(*contact))
                body->RemoveContact(contact, true);  // the last contact moves into slot c
            else
                c++;
        }
    }
}

// Pushes the wheels only when both wheel bodies are set, and always returns 0.
int PhysicsWorld::SettleWheels()
{
    if (setup.wheelBodyLeft && setup.wheelBodyRight) {
        PushOutOfGround(setup.wheelBodyLeft);
        PushOutOfGround(setup.wheelBodyRight);
    }
    return 0;
}

int PhysicsWorld::PushOutOfGround(RigidBody* body)
{
    const BodyVertex* anchor = setup.riderAnchor;
    if (!grid || !anchor || !anchor->body)
        return 0;
    for (uint32_t i = 0; i < body->vertexCount; i++) {
        BodyVertex* v = body->vertices[i];
        Vec3 w = World(*v);
        int64_t cx = grid->CellX(w.x), cy = grid->CellY(w.y);
        // Searches 10 cells each way about the vertex's cell, 21 x 21 cells in all.
        VisitCells(cx - 10, cx + 10, cy - 10, cy + 10, [&](BodyVertex* d) {
            // Only ground edges push; a corner without a next vertex has no edge.
            if (!d->body->isStatic || d->radius != 0.0f || !d->next)
                return;
            Vec3 s, foot;
            BodyVertex::SeparationFromEdge(s, *v, *d, true);
            // now is read again for each edge, so an edge visited later sees the body already
            // moved by earlier edges, while the cells searched stay those of w.
            Vec3 now = World(*v);
            Vec3::Add(now, foot, s);
            Vec3 toStart, toEnd;
            Vec3::Sub(d->position, toStart, foot);
            Vec3::Sub(d->next->position, toEnd, foot);
            float overlap = v->radius - Vec3::Length(s);
            // The edge pushes only when the foot of the separation falls strictly between its ends
            // and the circle reaches past it. The body then moves by the overlap along the
            // direction of the anchor's separation from that edge.
            if (Vec3::Dot(toStart, toEnd) < 0.0f && overlap > 0.0f) {
                Vec3 e, move;
                BodyVertex::SeparationFromEdge(e, *anchor, *d, true);
                Vec3::Normalize(e);
                Vec3::Scaled(e, move, overlap);
                Vec3::Sub(body->position, body->position, move);
            }
        });
    }
    return 0;
}

// Returns start when no solid, colliding body holds a contact earlier than it.
float PhysicsWorld::MinContactTime(float start) const
{
    float best = start;
    for (uint32_t i = 0; i < bodyCount; i++) {
        const RigidBody* body = bodies[i];
        if (!body->solid || !body->collides)
            continue;
        for (uint32_t c = 0; c < body->contactCount; c++)
            if (body->contacts[c]->timeOfImpact < best)
                best = body->contacts[c]->timeOfImpact;
    }
    return best;
}
