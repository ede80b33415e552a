/*
 * Keeps the world-space offset first minus second between two body vertices and turns it into a
 * capped spring-damper force. Each Update moves the current offset to the previous one, measures
 * it anew, and writes the force to firstForce and its negation to secondForce as the mode allows.
 */
#include "game/physics/Spring.h"

#include "game/physics/BodyForce.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"

Spring::Spring(BodyVertex* first_, BodyVertex* second_, uint32_t mode_)
    : first(first_)
    , second(second_)
    , firstForce(nullptr)
    , secondForce(nullptr)
    , mode(mode_)
    , index(0)
{
    MeasureOffset(initialOffset);
    restOffset = currentOffset = previousOffset = initialOffset;
}

Vec3& Spring::MeasureOffset(Vec3& out) const
{
    Vec3 a, b;
    first->WorldPosition(a);
    second->WorldPosition(b);
    return Vec3::Sub(a, out, b);
}

void Spring::Update(float dt)
{
    previousOffset = currentOffset;
    MeasureOffset(currentOffset);

    Vec3 jump;
    Vec3::Sub(currentOffset, jump, previousOffset);
    // A jump of more than 4 between two measurements flags suspensionHit in the world of the first
    // vertex's body; without a body or a world nothing is flagged.
    if (Vec3::Length(jump) > 4.0f)
        if (PhysicsWorld* world = first->body ? first->body->world : nullptr)
            world->results.suspensionHit = 1;

    Vec3 f{0, 0, 0};
    // With dt 0, as from Reset, the force stays zero; any other dt gives the same force.
    if (dt != 0.0f) {
        Vec3 stretch, motion;
        Vec3::Sub(restOffset, stretch, currentOffset);
        Vec3::Scaled(stretch, stretch, 500.0f);
        Vec3::Sub(previousOffset, motion, currentOffset);
        Vec3::Scaled(motion, motion, 4000.0f);
        // Example: rest (0,0,0) with previous and current (1,0,0) gives stretch (-500,0,0) and no
        // motion, before the two scale factors and the cap.
        Vec3::Add(stretch, f, motion);
        Vec3::Scaled(f, f, FORCE_SCALE);
        Vec3::Scaled(f, f, SPRING_FORCE_FACTOR);
        if (Vec3::Length(f) > 200.0f) {
            Vec3::Normalize(f);
            Vec3::Scaled(f, f, 200.0f);
        }
    }

    // Without firstForce nothing is written, not even secondForce.
    if (!firstForce)
        return;
    if (mode == SPRING_BOTH || mode == SPRING_FIRST_ONLY) {
        firstForce->force = f;
        firstForce->vertex = first;
    }
    if ((mode == SPRING_BOTH || mode == SPRING_SECOND_ONLY) && secondForce) {
        Vec3::Negated(f, secondForce->force);
        secondForce->vertex = second;
    }
}

void Spring::Reset()
{
    if (second->body)
        second->body->Reset();
    restOffset = currentOffset = previousOffset = initialOffset;
    Update(0.0f);
}

void Spring::Delete(Spring* spring, bool) { delete spring; }
