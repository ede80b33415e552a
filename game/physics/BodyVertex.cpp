/*
 * Measures how far a vertex's world centre lies from an edge line, as a vector along that line's
 * normal, and constructs and resets vertices.
 */
#include "game/physics/BodyVertex.h"

#include "game/physics/RigidBody.h"

BodyVertex::BodyVertex(const Vec3& position_, float radius_, float mass_, float surfaceFactorA_, float surfaceFactorB_)
    : mass(mass_)
    , position(position_)
    , savedPosition(position_)
    , surfaceFactorA(surfaceFactorA_)
    , surfaceFactorB(surfaceFactorB_)
    , edgeNormal{0, 0, 0}
    , lineOffset(0)
    , ownVelocity{0, 0, 0}
    , polygonVertexIndex(-1)
    , objectIndex(-1)
    , visited(0)
    , body(nullptr)
    , next(nullptr)
    , previous(nullptr)
    , index(0)
    , radius(radius_)
{
}

void BodyVertex::RestoreSavedPosition()
{
    position = savedPosition;
    visited = 0;
}

void BodyVertex::Delete(BodyVertex* vertex, bool) { delete vertex; }

// Needs body to be set, since the constructor leaves it null.
Vec3& BodyVertex::WorldPosition(Vec3& out) const { return Vec3::Add(body->position, out, position); }

// f is the signed distance from the line; which sign of u * f is returned depends on the side.
static Vec3& SignedSeparation(Vec3& out, const Vec3& n, float f, bool sameSide)
{
    Vec3 u;
    // u has unit length, so the result is |f| long: sameSide keeps f * u, otherwise the result is
    // -f * u.
    Vec3::Normalized(u, n);
    if (sameSide)
        return Vec3::Scaled(u, out, f);
    Vec3 negated;
    Vec3::Negated(u, negated);
    return Vec3::Scaled(negated, out, f);
}

Vec3& BodyVertex::SeparationFromEdge(Vec3& out, const BodyVertex& a, const BodyVertex& b, bool oneSided)
{
    Vec3 wa, wb;
    a.WorldPosition(wa);
    b.WorldPosition(wb);
    const Vec3& n = b.edgeNormal;
    // Signed distance of a's centre from the line n.x * x + n.y * y + lineOffset = 0, with z
    // ignored; for example n = (0, 2), offset -4 and centre (5, 3) give (6 - 4) / 2 = 1.
    float f = (n.y * wa.y + wa.x * n.x + b.lineOffset) / Vec3::Length(n);
    Vec3 d;
    Vec3::Sub(wa, d, wb);
    // Without oneSided, behind is false and the result is -f * u, which points from a's centre
    // back to the line.
    bool behind = oneSided && !(Vec3::Dot(d, n) > 0.0f);
    return SignedSeparation(out, n, f, behind);
}

Vec3& SeparationFromLine(Vec3& out, Vec3 p, Vec3 q, Vec3 n, float c)
{
    // Same distance formula, with the side taken from p - q against n.
    float f = (p.y * n.y + p.x * n.x + c) / Vec3::Length(n);
    Vec3 d;
    Vec3::Sub(p, d, q);
    return SignedSeparation(out, n, f, !(Vec3::Dot(d, n) > 0.0f));
}
