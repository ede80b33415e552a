/*
 * Builds, clears and frees BodyForce records; a new force has index 0 and no body.
 */
#include "game/physics/BodyForce.h"

BodyForce::BodyForce(BodyVertex* vertex_, const Vec3& force_)
    : force(force_)
    , index(0)
    , vertex(vertex_)
    , body(nullptr)
{
}

void BodyForce::Clear()
{
    force = Vec3{0, 0, 0};
    index = 0;
    vertex = nullptr;
    body = nullptr;
}

// With destroy false the record stays allocated.
void BodyForce::Delete(BodyForce* force, bool destroy)
{
    if (destroy)
        delete force;
}
