#pragma once
// Every body of the loaded level (static ground and object bodies, the bike's three bodies),
// the level they were made from and the collision grid, and the fixed physics step. Loops run over the
// bodies in the order they were added.
#include "foundation/Vec3.h"
#include "game/physics/PhysicsSetup.h"

#include <cstdint>
#include <functional>

class BodyVertex;
class CollisionGrid;
class Contact;
class PhysicsLevel;
class RigidBody;
class Surface;

class PhysicsWorld {
public:
    // Called by every step after the bodies moved and before separated contacts are pruned; it
    // carries its own context.
    using StepListener = std::function<void(PhysicsWorld& world, float dt)>;

    // Every field zero or null.
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Destroy(destroy), then frees the world.
    static void Delete(PhysicsWorld* world, bool destroy);
    // Deletes the grid, clears the bodies with the flag, deletes the level.
    void Destroy(bool destroy);

    // Gives the body its gravity force (setup.gravity for the mass it has now) and appends it.
    RigidBody* AddBody(RigidBody* body);
    // Clears the body's world and removes it (destroying it when the flag is set).
    void RemoveBody(RigidBody* body, bool destroy);
    void ClearBodies(bool destroy);
    RigidBody* GetBody(uint32_t index) const;

    // One step of PHYSICS_DT (results.wheelOnGround cleared first); returns PHYSICS_DT.
    float Step();
    void PreStepAll(float dt);
    void IntegrateVelocities(float dt);
    void ResolveAllContacts();
    void IntegratePositions(float dt);
    void ClearAllStepForces();
    void ConstrainStepForces();
    // Every body back to its start; every level object back to its kind in the file.
    void Reset();

    // Creates the grid over the level's bounds and enters every static vertex.
    void BuildGrid(uint32_t cellSize);
    // CollideBody for every moving, colliding body.
    void CollideAll(float dt);
    // Swept broad phase of one moving body against the grid.
    void CollideBody(RigidBody* body, float dt);
    // Creates the contacts still missing between moving vertex a and static vertex b.
    void CollideVertices(BodyVertex* a, BodyVertex* b, float dt);
    // A new edge contact of a with the edge from b to its next vertex, or null.
    Contact* MakeEdgeContact(BodyVertex* a, BodyVertex* b, float dt);
    // A new vertex contact between a and b, or null.
    Contact* MakeVertexContact(BodyVertex* a, BodyVertex* b, float dt);
    // Removes every contact that no longer holds.
    void PruneContacts();
    // Pushes both wheels out of the ground edges around them; returns 0.
    int SettleWheels();
    // Moves the body out of the ground edges around its vertices; returns 0.
    int PushOutOfGround(RigidBody* body);
    // The smallest time of impact below start over the solid, colliding bodies' contacts.
    float MinContactTime(float start) const;
    // Whether the vertex of the body is active in its level polygon.
    bool IsPolygonVertexActive(uint32_t bodyIndex, uint32_t vertexIndex) const;
    // Debug view: the broad phase's cells and static vertices, the contacts' static vertices
    // and the bike, centred on viewCentre shifted by lookAheadX.
    void DebugDraw(Surface& target, float lookAheadX);

    RigidBody** bodies;
    uint32_t bodyCount;
    PhysicsLevel* level;
    Vec3 viewCentre;
    CollisionGrid* grid;
    StepListener stepListener;
    PhysicsSetup setup;
    PhysicsResults results;

private:
    // Calls visit once for every vertex not yet visited in the cells of the range (clamped to
    // the grid), in column, row and cell order, then clears the visited flags.
    template <class Visit>
    void VisitCells(int64_t xFrom, int64_t xTo, int64_t yFrom, int64_t yTo, Visit visit);
    // Marks a vertex visited by the running query and remembers it.
    void Remember(BodyVertex* vertex);
    // Clears the visited flags of the remembered vertices.
    void ForgetVisited();

    BodyVertex** visitedList;
    uint32_t visitedCount;
    uint32_t visitedCapacity;
};
