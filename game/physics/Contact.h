#pragma once
// A touch, present or within the coming step, between a vertex of a moving body and a static
// vertex (CONTACT_VERTEX: circle against circle) or a static edge (CONTACT_EDGE: circle against
// the edge from staticVertex to its next vertex). It lives in the moving body's contact array
// until pruning finds it separated.
#include "foundation/Vec3.h"

#include <cstdint>

class BodyVertex;
class Surface;

enum ContactKind : uint32_t {
    CONTACT_VERTEX = 0,
    CONTACT_EDGE = 1,
};

class Contact {
public:
    // Stores normal and tangent normalised; index 0.
    Contact(const Vec3& normal, const Vec3& tangent, const Vec3& point, float timeOfImpact, BodyVertex* movingVertex,
            BodyVertex* staticVertex, float surfaceProductA, float surfaceProductB, uint32_t kind);

    // Frees the contact only when the flag is set.
    static void Delete(Contact* contact, bool destroy);
    // Whether the contact no longer holds (the vertices moved more than 1.0 apart).
    static bool IsSeparated(const Contact& contact);
    // Debug view: a yellow line from the point along the normal, 20 units long.
    static void DebugDraw(const Contact& contact, Surface& surface, float offsetX, float offsetY);

    Vec3 normal;
    Vec3 tangent;
    Vec3 point;
    float surfaceProductA;
    float surfaceProductB;
    float timeOfImpact;
    BodyVertex* movingVertex;
    BodyVertex* staticVertex;
    int32_t index;
    uint32_t kind;
};

// Kind that FindContact accepts as any kind.
constexpr int32_t CONTACT_ANY = -1;

// The first contact between a and b (either order) of the kind (CONTACT_ANY: any) in the
// contacts of a's body, then of b's body; null when there is none.
Contact* FindContact(const BodyVertex* a, const BodyVertex* b, int32_t kind);
