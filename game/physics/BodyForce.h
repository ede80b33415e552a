#pragma once
// A force acting at a vertex of a body, or at its centre of mass when there is no vertex.
#include "foundation/Vec3.h"

#include <cstdint>

class BodyVertex;
class RigidBody;
class Surface;

class BodyForce {
public:
    // A force at the vertex (null: at the centre of mass); index 0, no body yet.
    BodyForce(BodyVertex* vertex, const Vec3& force);

    // Every field zero or null.
    void Clear();
    // Frees the record only when the flag is set.
    static void Delete(BodyForce* force, bool destroy);
    // Debug view: a green line from where the force acts along the force.
    static void DebugDraw(const BodyForce& force, Surface& surface, float offsetX, float offsetY);

    Vec3 force;
    int32_t index;
    BodyVertex* vertex;
    RigidBody* body;
};
