#pragma once
// A body of the physics engine: vertices linked into a chain or a ring that move as one piece
// with a linear and an angular velocity. It holds its permanent forces (gravity, spring ends),
// its one-step forces (drive, jump), its springs to other bodies and the contacts of its
// vertices with static bodies. The bike's frame, wheels, head and rider anchor are named in its
// world's setup and get their own treatment in the drive, contact and position steps; a body
// outside any world is none of them.
#include "foundation/Vec3.h"

#include <cstdint>

class BodyForce;
class BodyVertex;
class Contact;
class PhysicsWorld;
struct PhysicsSetup;
class Spring;
class Surface;

class RigidBody {
public:
    // Every field zero, except polygonIndex = NO_POLYGON and position = initialPosition.
    RigidBody(float x, float y, float z, bool isStatic, bool solid, bool collides);
    ~RigidBody();
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    // Clear(destroy), then frees the body whatever the flag.
    static void Delete(RigidBody* body, bool destroy);
    // Springs (destroyed), permanent forces, one-step forces (destroyed), vertices, contacts.
    void Clear(bool destroy);

    // Links v behind k (or starts a chain / a single point without k) and appends it.
    BodyVertex* AddVertex(BodyVertex* v, BodyVertex* link);
    // AddVertex without the mass update: a builder adding many vertices calls
    // UpdateMassProperties once when the body is complete (the same bits, in linear time).
    BodyVertex* LinkVertex(BodyVertex* v, BodyVertex* link);
    // Unlinks v from its neighbours and removes it.
    void RemoveVertex(BodyVertex* v, bool destroy);
    void ClearVertices(bool destroy);
    BodyVertex* GetVertex(uint32_t index) const;

    // Appends a permanent force and makes this its body.
    BodyForce* AddForce(BodyForce* force);
    void RemoveForce(BodyForce* force, bool destroy);
    void ClearForces(bool destroy);
    BodyForce* GetForce(uint32_t index) const;

    // Appends a force that lasts one step.
    void AddStepForce(BodyForce* force);
    // Frees every one-step force.
    void ClearStepForces();
    BodyForce* GetStepForce(uint32_t index) const;

    // Creates the spring's two force records when it has none, hands them to the two bodies'
    // permanent forces and appends the spring.
    Spring* AddSpring(Spring* spring);
    void RemoveSpring(Spring* spring);
    void ClearSprings();
    Spring* GetSpring(uint32_t index) const;

    // Appends the contact; null is ignored.
    Contact* AddContact(Contact* contact);
    void RemoveContact(Contact* contact, bool destroy);
    void ClearContacts(bool destroy);
    Contact* GetContact(uint32_t index) const;

    void SetPosition(float x, float y, float z);

    // Mass, centre of mass and moment of inertia from the vertices.
    void UpdateMassProperties();
    // Sum of the permanent, then the one-step forces.
    Vec3& SumForces(Vec3& out) const;
    // Sum of the forces that act at the vertex.
    Vec3& SumForcesAt(Vec3& out, const BodyVertex* vertex) const;
    // Sum of force x arm about the pivot (force first, so of opposite sign to arm x force).
    Vec3& SumTorque(Vec3& out, Vec3 pivot) const;

    // Springs, then drive and jump forces.
    void PreStep(float dt);
    // Spring::Update for every spring, unless dt is 0.
    void StepSprings(float dt);
    // Spins up the driven wheel in the air and turns the gathered drive and jump sums into
    // one-step forces.
    void ApplyDrive();
    // Velocity and angular velocity from the forces and the torque.
    void IntegrateVelocity(float dt);
    // Projects the velocity out of every solid contact it drives into (at most 11 passes).
    void ResolveContacts();
    // A wheel's contact adds to its normal, drive and jump sums.
    void AccumulateContact(const Contact* contact);
    // Moves, rolls, rotates and damps the body; places the bike's head.
    void IntegratePosition(float dt);
    // Turns the body (and the bodies at its springs' second ends) about its centre of mass.
    void Rotate(float degrees);
    // Back to the start: vertices, position, motion, inputs, contacts, one-step forces, springs.
    void Reset();
    // Motion, inputs, contacts and one-step forces back to the start; vertices and springs kept.
    void ResetMotion();
    // Drops the normal part of every one-step force that pushes into a contact.
    void ConstrainStepForces();
    // Debug view: every vertex, every spring and the body at each spring's second end.
    void DebugDraw(Surface& surface, float offsetX, float offsetY) const;

    PhysicsWorld* world;
    uint32_t vertexCount;
    uint32_t stepForceCount;
    uint32_t forceCount;
    uint32_t contactCount;
    int32_t index;
    uint32_t springCount;
    int32_t polygonIndex;
    float mass;
    float angularVelocity;
    float angle;
    Vec3 velocity;
    Vec3 centreOfMass;
    Vec3 position;
    float inertia;
    Vec3 initialPosition;
    Vec3 driveSum;
    Vec3 jumpSum;
    Vec3 contactNormalSum;
    Vec3 forceSum;
    Vec3 torque;
    BodyVertex** vertices;
    Contact** contacts;
    BodyForce** stepForces;
    BodyForce** forces;
    Spring** springs;
    uint8_t leanRight;
    uint8_t leanLeft;
    uint8_t driveLeft;
    uint8_t driveRight;
    uint8_t brake;
    uint8_t jump;
    uint8_t isStatic;
    uint8_t solid;
    uint8_t touched;
    uint8_t collides;

private:
    // Sets u's edge towards w, with this body's position for the line offset.
    void SetEdge(BodyVertex* u, const BodyVertex* w) const;
    // The world's setup, or an empty one outside a world.
    const PhysicsSetup& Setup() const;
    // The vertex where the walk from link's next vertex ends (next null or link).
    BodyVertex* RingEnd(BodyVertex* link) const;
    bool IsWheel() const;
    // A one-step force at the centre along the normalised sum, times factor and mass; sum = 0.
    void AddImpulse(Vec3& sum, float factor);

    // The end of the ring behind ringLink, remembered from the last LinkVertex so that building
    // a ring vertex by vertex does not walk it every time; null when not known.
    BodyVertex* ringLink = nullptr;
    BodyVertex* ringEnd = nullptr;
};
