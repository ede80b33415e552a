/*
 * Builds contacts between a moving and a static vertex, decides when a contact has come apart, and
 * looks up a vertex pair's contact in either vertex's body.
 */
#include "game/physics/Contact.h"

#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"

Contact::Contact(const Vec3& normal_, const Vec3& tangent_, const Vec3& point_, float timeOfImpact_,
                 BodyVertex* movingVertex_, BodyVertex* staticVertex_, float surfaceProductA_, float surfaceProductB_,
                 uint32_t kind_)
    : normal(normal_)
    , tangent(tangent_)
    , point(point_)
    , surfaceProductA(surfaceProductA_)
    , surfaceProductB(surfaceProductB_)
    , timeOfImpact(timeOfImpact_)
    , movingVertex(movingVertex_)
    , staticVertex(staticVertex_)
    , index(0)
    , kind(kind_)
{
    // The normal and tangent are kept at unit length.
    Vec3::Normalize(normal);
    Vec3::Normalize(tangent);
}

void Contact::Delete(Contact* contact, bool destroy)
{
    if (destroy)
        delete contact;
}

bool Contact::IsSeparated(const Contact& c)
{
    const BodyVertex& a = *c.movingVertex;
    const BodyVertex& b = *c.staticVertex;
    // One unit of slack beyond the radii: radii 3 and 0 give reach 4, so centres exactly 4 apart
    // still count as touching.
    float reach = a.radius + b.radius + 1.0f;
    Vec3 wa, wb;
    a.WorldPosition(wa);
    b.WorldPosition(wb);
    if (c.kind == CONTACT_VERTEX) {
        Vec3 d;
        Vec3::Sub(wa, d, wb);
        return Vec3::Length(d) > reach;
    }
    // An edge that lost its end vertex no longer holds anything.
    if (!b.next)
        return true;
    Vec3 s, foot, wn;
    BodyVertex::SeparationFromEdge(s, a, b, true);
    Vec3::Add(wa, foot, s);
    b.next->WorldPosition(wn);
    // Separated when a is beyond reach of the edge's line and s points against the contact normal.
    if (Vec3::Length(s) > reach && Vec3::Dot(s, c.normal) < 0.0f)
        return true;
    Vec3 toStart, toEnd;
    Vec3::Sub(foot, toStart, wb);
    Vec3::Sub(foot, toEnd, wn);
    // Otherwise separated once foot lies past an end of the edge: for edge (0,0)-(10,0) and foot
    // (12,0), (12,0)·(2,0) = 24 > 0.
    return Vec3::Dot(toStart, toEnd) > 0.0f;
}

static Contact* FindIn(const RigidBody* body, const BodyVertex* a, const BodyVertex* b, int32_t kind)
{
    if (!body)
        return nullptr;
    for (uint32_t i = 0; i < body->contactCount; i++) {
        Contact* c = body->contacts[i];
        // Either order of the pair matches, and CONTACT_ANY accepts every kind.
        bool pair = (c->movingVertex == a && c->staticVertex == b) || (c->movingVertex == b && c->staticVertex == a);
        if (pair && (kind == CONTACT_ANY || c->kind == uint32_t(kind)))
            return c;
    }
    return nullptr;
}

Contact* FindContact(const BodyVertex* a, const BodyVertex* b, int32_t kind)
{
    // a's body is searched before b's, and the first match wins.
    if (Contact* c = FindIn(a->body, a, b, kind))
        return c;
    return FindIn(b->body, a, b, kind);
}
