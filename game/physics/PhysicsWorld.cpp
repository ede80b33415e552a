/*
 * Keeps the world's bodies in a growable array and runs the fixed step as a set order of phases.
 * Each phase is a loop over the bodies in insertion order. The setup is read when a body is added,
 * to give it its gravity force, and by the bodies themselves during the step. The visited list
 * records which vertices a grid query has already handed out, and their flags stay set until
 * ForgetVisited runs.
 */
#include "game/physics/PhysicsWorld.h"

#include "foundation/PtrArray.h"
#include "game/physics/BodyForce.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsLevel.h"
#include "game/physics/RigidBody.h"

PhysicsWorld::PhysicsWorld()
    : bodies(nullptr)
    , bodyCount(0)
    , level(nullptr)
    , viewCentre{0, 0, 0}
    , grid(nullptr)
    , stepListener(nullptr)
    , visitedList(nullptr)
    , visitedCount(0)
    , visitedCapacity(0)
{
}

PhysicsWorld::~PhysicsWorld()
{
    // Destroy leaves grid and level null, so when Delete has already run Destroy, this call finds
    // them gone.
    Destroy(true);
    ReallocBlock(visitedList, 0, 0);
}

void PhysicsWorld::Delete(PhysicsWorld* world, bool destroy)
{
    world->Destroy(destroy);
    delete world;
}

void PhysicsWorld::Destroy(bool destroy)
{
    delete grid;
    grid = nullptr;
    ClearBodies(destroy);
    delete level;
    level = nullptr;
}

RigidBody* PhysicsWorld::AddBody(RigidBody* body)
{
    body->world = this;
    Vec3 gravity;
    // The force is gravity times FORCE_SCALE times the mass the body has at this moment. Gravity
    // (0, -10, 0) and mass 2 give (0, -20 * FORCE_SCALE, 0). Vertices added to the body later do
    // not change this force.
    Vec3::Scaled(setup.gravity, gravity, FORCE_SCALE);
    Vec3::Scaled(gravity, gravity, body->mass);
    body->AddForce(new BodyForce(nullptr, gravity));
    PtrArrayAppend(bodies, bodyCount, body);
    return body;
}

void PhysicsWorld::RemoveBody(RigidBody* body, bool destroy)
{
    body->world = nullptr;
    PtrArrayRemove(bodies, bodyCount, body, destroy, RigidBody::Delete);
}

void PhysicsWorld::ClearBodies(bool destroy) { PtrArrayClear(bodies, bodyCount, destroy, RigidBody::Delete); }

RigidBody* PhysicsWorld::GetBody(uint32_t i) const { return PtrArrayGet(bodies, bodyCount, i); }

float PhysicsWorld::Step()
{
    const float dt = PHYSICS_DT;
    results.wheelOnGround = 0;
    PreStepAll(dt);
    IntegrateVelocities(dt);
    CollideAll(dt);
    // Velocities are cut against contacts before positions move, so bodies do not advance into the
    // ground within this step.
    ResolveAllContacts();
    IntegratePositions(dt);
    // The drive and jump forces added in PreStepAll last for just this step.
    ClearAllStepForces();
    if (stepListener)
        stepListener(*this, dt);
    // The listener still sees this step's contacts, because pruning comes after it.
    PruneContacts();
    return dt;
}

void PhysicsWorld::PreStepAll(float dt)
{
    for (uint32_t i = 0; i < bodyCount; i++)
        if (!bodies[i]->isStatic)
            bodies[i]->PreStep(dt);
}

void PhysicsWorld::IntegrateVelocities(float dt)
{
    for (uint32_t i = 0; i < bodyCount; i++)
        if (!bodies[i]->isStatic)
            bodies[i]->IntegrateVelocity(dt);
}

void PhysicsWorld::ResolveAllContacts()
{
    for (uint32_t i = 0; i < bodyCount; i++) {
        RigidBody* b = bodies[i];
        if (!b->isStatic && b->collides && b->solid)
            b->ResolveContacts();
    }
}

void PhysicsWorld::IntegratePositions(float dt)
{
    for (uint32_t i = 0; i < bodyCount; i++)
        if (!bodies[i]->isStatic)
            bodies[i]->IntegratePosition(dt);
}

void PhysicsWorld::ClearAllStepForces()
{
    for (uint32_t i = 0; i < bodyCount; i++)
        bodies[i]->ClearStepForces();
}

void PhysicsWorld::ConstrainStepForces()
{
    for (uint32_t i = 0; i < bodyCount; i++) {
        RigidBody* b = bodies[i];
        if (!b->isStatic && b->collides && b->solid)
            b->ConstrainStepForces();
    }
}

void PhysicsWorld::Reset()
{
    for (uint32_t i = 0; i < bodyCount; i++)
        bodies[i]->Reset();
    if (level)
        level->RestoreObjects();
}

bool PhysicsWorld::IsPolygonVertexActive(uint32_t bodyIndex, uint32_t vertexIndex) const
{
    const RigidBody* body = GetBody(bodyIndex);
    const BodyVertex* v = body ? body->GetVertex(vertexIndex) : nullptr;
    if (!v)
        return false;
    if (v->polygonVertexIndex == -1)
        return true;
    // An index of -1 marks a vertex not taken from a level polygon, and such a vertex is always
    // active. Without a level, every other vertex counts as inactive.
    return level && level->IsVertexActive(uint32_t(body->polygonIndex), uint32_t(v->polygonVertexIndex));
}

void PhysicsWorld::Remember(BodyVertex* v)
{
    v->visited = 1;
    if (visitedCount == visitedCapacity) {
        // Capacity doubles, starting from 64: 64, 128, 256.
        uint32_t grown = visitedCapacity ? visitedCapacity * 2 : 64;
        visitedList = static_cast<BodyVertex**>(
            ReallocBlock(visitedList, size_t(grown) * sizeof(BodyVertex*), size_t(visitedCount) * sizeof(BodyVertex*)));
        visitedCapacity = grown;
    }
    visitedList[visitedCount++] = v;
}

void PhysicsWorld::ForgetVisited()
{
    // Only the flags and the count are reset; the block is kept for the next query.
    for (uint32_t i = 0; i < visitedCount; i++)
        visitedList[i]->visited = 0;
    visitedCount = 0;
}
