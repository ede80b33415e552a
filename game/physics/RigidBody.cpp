/*
 * A body is made of vertices that move rigidly. Vertex positions are kept relative to the body; a
 * step turns them about the centre of mass and moves the body's position. Vertices are linked into
 * chains or rings, and their edges carry normals and line offsets. In each step the world calls
 * PreStep, IntegrateVelocity, ResolveContacts and IntegratePosition on every moving body.
 * ResolveContacts gathers a wheel's contact normals into normal, drive and jump sums.
 * IntegratePosition turns the normal sum into rolling, and the next PreStep turns the drive and
 * jump sums into one-step forces.
 */
#include "game/physics/RigidBody.h"

#include "foundation/PtrArray.h"
#include "game/physics/BodyForce.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/Spring.h"

#include <cmath>

namespace {

constexpr Vec3 ZERO{0, 0, 0};
// This value is negative, so a velocity that moves away from a contact, or rests on it within this
// tolerance, is left alone. A velocity is only cut when its normal part is below -1e-7.
constexpr float RESOLVE_EPSILON = -1e-7f;
constexpr float DRIVE_FACTOR = 4500.0f;
constexpr float JUMP_FACTOR = 20000.0f;
constexpr float WHEEL_ANGULAR_DAMPING = 0.999f;
constexpr float ANGULAR_DAMPING = 0.99f;
constexpr float BRAKE_DAMPING = 0.4f;
constexpr float DEGREES_PER_RADIAN = 57.2957764f;
// Two neighbouring single-precision values: one accumulates the angle, the other turns.
constexpr float ANGLE_RADIANS_PER_DEGREE = 0.0174532942f;
constexpr float TURN_RADIANS_PER_DEGREE = 0.0174532924f;

// The comparison is exact: any non-zero component, however small, counts as non-zero.
bool IsZero(const Vec3& v) { return !Vec3::NotEqual(v, ZERO); }

} // namespace

RigidBody::RigidBody(float x, float y, float z, bool isStatic_, bool solid_, bool collides_)
    : world(nullptr)
    , vertexCount(0)
    , stepForceCount(0)
    , forceCount(0)
    , contactCount(0)
    , index(0)
    , springCount(0)
    , polygonIndex(NO_POLYGON)
    , mass(0)
    , angularVelocity(0)
    , angle(0)
    , velocity(ZERO)
    , centreOfMass(ZERO)
    , position{x, y, z}
    , inertia(0)
    , initialPosition{x, y, z}
    , driveSum(ZERO)
    , jumpSum(ZERO)
    , contactNormalSum(ZERO)
    , forceSum(ZERO)
    , torque(ZERO)
    , vertices(nullptr)
    , contacts(nullptr)
    , stepForces(nullptr)
    , forces(nullptr)
    , springs(nullptr)
    , leanRight(0)
    , leanLeft(0)
    , driveLeft(0)
    , driveRight(0)
    , brake(0)
    , jump(0)
    , isStatic(isStatic_)
    , solid(solid_)
    , touched(0)
    , collides(collides_)
{
}

RigidBody::~RigidBody() { Clear(true); }

void RigidBody::Delete(RigidBody* body, bool destroy)
{
    body->Clear(destroy);
    delete body;
}

void RigidBody::Clear(bool destroy)
{
    // Springs and one-step forces are always destroyed. Forces, vertices and contacts are
    // destroyed only when destroy is set. The ring cache is dropped first, because its vertices
    // are about to go.
    ringLink = ringEnd = nullptr;
    PtrArrayClear(springs, springCount, true, Spring::Delete);
    PtrArrayClear(forces, forceCount, destroy, BodyForce::Delete);
    PtrArrayClear(stepForces, stepForceCount, true, BodyForce::Delete);
    PtrArrayClear(vertices, vertexCount, destroy, BodyVertex::Delete);
    PtrArrayClear(contacts, contactCount, destroy, Contact::Delete);
}

// ---- Vertices -------------------------------------------------------------------------------

void RigidBody::SetEdge(BodyVertex* u, const BodyVertex* w) const
{
    // The normal is the edge u to w turned by 90 degrees, unnormalised: (dx, dy) becomes (-dy,
    // dx). The offset puts the line through u in world coordinates. For example, u (0,0), w (2,0)
    // and a body at (0,5) give normal (0,2) and offset -10, so the point (1,5) gives 0*1 + 2*5 -
    // 10 = 0. The offset uses the body's position at this moment and is not updated when the body
    // moves.
    u->edgeNormal.Set(u->position.y - w->position.y, w->position.x - u->position.x, 0.0f);
    u->lineOffset = -(u->edgeNormal.x * (position.x + u->position.x)) - u->edgeNormal.y * (position.y + u->position.y);
}

BodyVertex* RigidBody::AddVertex(BodyVertex* v, BodyVertex* k)
{
    LinkVertex(v, k);
    UpdateMassProperties();
    return v;
}

BodyVertex* RigidBody::RingEnd(BodyVertex* k) const
{
    // The cached end is used only when k is the cached link and that end is still last, meaning
    // its next is null or leads back to k. Otherwise the walk starts at k->next, which must be
    // non-null, and costs one step per vertex.
    if (k == ringLink && ringEnd && (!ringEnd->next || ringEnd->next == k))
        return ringEnd;
    BodyVertex* last = k->next;
    while (last->next && last->next != k)
        last = last->next;
    return last;
}

BodyVertex* RigidBody::LinkVertex(BodyVertex* v, BodyVertex* k)
{
    // A vertex not linked anywhere yet cannot lie on the walk, so the remembered end stays true.
    const bool fresh = !v->next && !v->previous && !v->body && (!k || k->next != v);
    // Any other vertex, or a link other than the cached one, may invalidate the remembered end, so
    // the cache is dropped.
    if (!fresh || k != ringLink)
        ringLink = ringEnd = nullptr;
    v->body = this;
    if (k)
        k->body = this;
    // Without k, or when k is v itself, v is only appended: a single point with no edge.
    if (k && k != v) {
        // When k has no next, k to v starts or extends a chain, and k's edge now points at v.
        // Building with the same k each time makes a ring. First v1 gives k, v1. Then v2 finds
        // k->next set and closes k, v1, v2, back to k. Then v3 goes in after v2: k, v1, v2, v3,
        // back to k.
        if (!k->next) {
            v->previous = k;
            k->next = v;
            SetEdge(k, v);
        } else {
            // Close the ring again: v goes between its last vertex and k.
            BodyVertex* last = RingEnd(k);
            last->next = v;
            v->previous = last;
            SetEdge(last, v);
            k->previous = v;
            v->next = k;
            SetEdge(v, k);
        }
        // Both branches leave a fresh v as the last vertex behind k, so v becomes the cached end.
        if (fresh && (!v->next || v->next == k)) {
            ringLink = k;
            ringEnd = v;
        }
    }
    PtrArrayAppend(vertices, vertexCount, v);
    return v;
}

void RigidBody::RemoveVertex(BodyVertex* v, bool destroy)
{
    // Both neighbours lose their link to v and are not joined to each other. A ring therefore
    // opens into a chain, and a chain splits in two. The previous vertex's edge is zeroed because
    // it no longer leads anywhere.
    if (v->next)
        v->next->previous = nullptr;
    if (v->previous) {
        v->previous->next = nullptr;
        v->previous->edgeNormal = ZERO;
        v->previous->lineOffset = 0.0f;
    }
    v->next = nullptr;
    v->previous = nullptr;
    v->body = nullptr;
    ringLink = ringEnd = nullptr;
    PtrArrayRemove(vertices, vertexCount, v, destroy, BodyVertex::Delete);
    UpdateMassProperties();
}

void RigidBody::ClearVertices(bool destroy)
{
    ringLink = ringEnd = nullptr;
    PtrArrayClear(vertices, vertexCount, destroy, BodyVertex::Delete);
    // With no vertices left, mass, centre of mass and inertia all become zero.
    UpdateMassProperties();
}

BodyVertex* RigidBody::GetVertex(uint32_t i) const { return PtrArrayGet(vertices, vertexCount, i); }

// ---- Forces, springs, contacts --------------------------------------------------------------

BodyForce* RigidBody::AddForce(BodyForce* force)
{
    // Forces created with a null body, such as gravity and spring ends, get their body here.
    force->body = this;
    PtrArrayAppend(forces, forceCount, force);
    return force;
}

void RigidBody::RemoveForce(BodyForce* force, bool destroy)
{
    force->body = nullptr;
    PtrArrayRemove(forces, forceCount, force, destroy, BodyForce::Delete);
}

void RigidBody::ClearForces(bool destroy) { PtrArrayClear(forces, forceCount, destroy, BodyForce::Delete); }

BodyForce* RigidBody::GetForce(uint32_t i) const { return PtrArrayGet(forces, forceCount, i); }

void RigidBody::AddStepForce(BodyForce* force)
{
    // The body owns the force: ClearStepForces destroys it, and the world calls ClearStepForces
    // after every step.
    force->body = this;
    PtrArrayAppend(stepForces, stepForceCount, force);
}

void RigidBody::ClearStepForces() { PtrArrayClear(stepForces, stepForceCount, true, BodyForce::Delete); }

BodyForce* RigidBody::GetStepForce(uint32_t i) const { return PtrArrayGet(stepForces, stepForceCount, i); }

Spring* RigidBody::AddSpring(Spring* spring)
{
    if (!spring->firstForce) {
        // The records are made only when the spring has none; otherwise the spring's existing
        // records are handed on. The second record goes to the body at the spring's second end,
        // which must be non-null.
        spring->firstForce = new BodyForce(nullptr, ZERO);
        spring->secondForce = new BodyForce(nullptr, ZERO);
        spring->firstForce->Clear();
        spring->secondForce->Clear();
    }
    AddForce(spring->firstForce);
    spring->second->body->AddForce(spring->secondForce);
    PtrArrayAppend(springs, springCount, spring);
    return spring;
}

// The spring itself is always destroyed.
void RigidBody::RemoveSpring(Spring* spring) { PtrArrayRemove(springs, springCount, spring, true, Spring::Delete); }

void RigidBody::ClearSprings() { PtrArrayClear(springs, springCount, true, Spring::Delete); }

Spring* RigidBody::GetSpring(uint32_t i) const { return PtrArrayGet(springs, springCount, i); }

Contact* RigidBody::AddContact(Contact* contact)
{
    // Null is skipped, so a contact maker's null result can be passed straight in.
    if (contact)
        PtrArrayAppend(contacts, contactCount, contact);
    return contact;
}

void RigidBody::RemoveContact(Contact* contact, bool destroy)
{
    PtrArrayRemove(contacts, contactCount, contact, destroy, Contact::Delete);
}

void RigidBody::ClearContacts(bool destroy) { PtrArrayClear(contacts, contactCount, destroy, Contact::Delete); }

Contact* RigidBody::GetContact(uint32_t i) const { return PtrArrayGet(contacts, contactCount, i); }

void RigidBody::SetPosition(float x, float y, float z) { position.Set(x, y, z); }

// ---- Mass and force sums --------------------------------------------------------------------

void RigidBody::UpdateMassProperties()
{
    // The result is the mass-weighted mean of the vertices. For example, (0,0) with mass 1 and
    // (4,0) with mass 3 give mass 4 and centre (3,0). With total mass 0 the centre is the raw
    // weighted sum, which is then zero.
    float total = 0.0f;
    Vec3 sum = ZERO;
    for (uint32_t i = 0; i < vertexCount; i++) {
        const BodyVertex* v = vertices[i];
        total = total + v->mass;
        Vec3 weighted;
        Vec3::Scaled(v->position, weighted, v->mass);
        Vec3::Add(sum, sum, weighted);
    }
    centreOfMass = sum;
    if (total != 0.0f)
        Vec3::Scaled(sum, centreOfMass, 1.0f / total);
    mass = total;

    // The moment is taken about the centre, using the full squared distance with z included. The
    // example above gives 9*1 + 1*3 = 12.
    float moment = 0.0f;
    for (uint32_t i = 0; i < vertexCount; i++) {
        const BodyVertex* v = vertices[i];
        Vec3 r;
        Vec3::Sub(v->position, r, centreOfMass);
        moment = moment + ((r.x * r.x + r.y * r.y) + r.z * r.z) * v->mass;
    }
    inertia = moment;
}

Vec3& RigidBody::SumForces(Vec3& out) const
{
    Vec3 sum = ZERO;
    for (uint32_t i = 0; i < forceCount; i++)
        Vec3::Add(sum, sum, forces[i]->force);
    for (uint32_t i = 0; i < stepForceCount; i++)
        Vec3::Add(sum, sum, stepForces[i]->force);
    out = sum;
    return out;
}

Vec3& RigidBody::SumForcesAt(Vec3& out, const BodyVertex* vertex) const
{
    Vec3 sum = ZERO;
    // Forces are matched by pointer. Forces with a null vertex act at the centre, and they are the
    // ones summed when vertex is null.
    for (uint32_t i = 0; i < forceCount; i++)
        if (forces[i]->vertex == vertex)
            Vec3::Add(sum, sum, forces[i]->force);
    for (uint32_t i = 0; i < stepForceCount; i++)
        if (stepForces[i]->vertex == vertex)
            Vec3::Add(sum, sum, stepForces[i]->force);
    out = sum;
    return out;
}

Vec3& RigidBody::SumTorque(Vec3& out, Vec3 pivot) const
{
    Vec3 sum = ZERO;
    auto addTorque = [&](const BodyForce* f) {
        Vec3 arm, t;
        // A force with no vertex acts at the centre of mass, so about that centre it adds no
        // torque. A force (0,-1,0) on arm (2,0,0) gives (0,0,2). IntegrateVelocity subtracts
        // torque.z, which turns the result back into the usual turning sense.
        Vec3::Sub(f->vertex ? f->vertex->position : centreOfMass, arm, pivot);
        Vec3::Cross(t, f->force, arm);
        Vec3::Add(sum, sum, t);
    };
    for (uint32_t i = 0; i < forceCount; i++)
        addTorque(forces[i]);
    for (uint32_t i = 0; i < stepForceCount; i++)
        addTorque(stepForces[i]);
    out = sum;
    return out;
}

// ---- The step -------------------------------------------------------------------------------

const PhysicsSetup& RigidBody::Setup() const
{
    // Outside a world the empty setup's bike pointers are null, so no body counts as a wheel, the
    // frame or the driven wheel.
    static const PhysicsSetup none;
    return world ? world->setup : none;
}

bool RigidBody::IsWheel() const
{
    const PhysicsSetup& setup = Setup();
    return this == setup.wheelBodyLeft || this == setup.wheelBodyRight;
}

void RigidBody::PreStep(float dt)
{
    StepSprings(dt);
    ApplyDrive();
}

void RigidBody::StepSprings(float dt)
{
    if (dt == 0.0f)
        return;
    for (uint32_t i = 0; i < springCount; i++)
        springs[i]->Update(dt);
}

void RigidBody::ApplyDrive()
{
    const PhysicsSetup& setup = Setup();
    // Every body runs this method, but only the driven wheel, chosen by driveDirection, receives
    // the drive force.
    RigidBody* driven = setup.driveDirection ? setup.wheelBodyRight : setup.wheelBodyLeft;

    // The driven wheel spins up while it touches nothing.
    if ((driveLeft || driveRight) && driven && Vec3::Dot(driveSum, driveSum) == 0.0f) {
        // The spin-up reads this body's inputs and driveSum but changes the driven wheel. Each
        // call moves the spin by 0.05 towards negative (right drive) or positive (left drive) and
        // stops once it passes 0.5 in size. For example, -0.48 becomes -0.53 and then stays there.
        if (setup.driveDirection) {
            if (double(driven->angularVelocity) > -0.5)
                driven->angularVelocity = driven->angularVelocity - 0.05f;
        } else {
            if (double(driven->angularVelocity) < 0.5)
                driven->angularVelocity = driven->angularVelocity + 0.05f;
        }
    }

    if (!IsZero(driveSum) && this == driven)
        AddImpulse(driveSum, DRIVE_FACTOR);
    // Any body with a gathered jump sum gets the jump force. Both sums were filled by
    // AccumulateContact during the previous step's contact resolution.
    if (!IsZero(jumpSum))
        AddImpulse(jumpSum, JUMP_FACTOR);
}

void RigidBody::AddImpulse(Vec3& sum, float factor)
{
    // The force is the unit direction times FORCE_SCALE, factor and mass, so the resulting
    // acceleration does not depend on the mass. Callers check that the sum is non-zero before it
    // is normalised. It is zeroed afterwards so it is not applied again.
    Vec3::Normalize(sum);
    Vec3 f;
    Vec3::Scaled(sum, f, FORCE_SCALE);
    Vec3::Scaled(f, f, factor);
    Vec3::Scaled(f, f, mass);
    AddStepForce(new BodyForce(nullptr, f));
    sum = ZERO;
}

void RigidBody::IntegrateVelocity(float dt)
{
    if (dt == 0.0f)
        return;
    // forceSum and torque are kept on the body. A massless body keeps its velocity, and a body
    // with zero inertia keeps its spin.
    SumForces(forceSum);
    if (mass != 0.0f) {
        Vec3 change;
        Vec3::Scaled(forceSum, change, dt);
        Vec3::Divided(change, change, mass);
        Vec3::Add(velocity, velocity, change);
    }
    SumTorque(torque, centreOfMass);
    if (inertia != 0.0f)
        angularVelocity = angularVelocity - (torque.z / inertia) * dt;
}

void RigidBody::ResolveContacts()
{
    // touched is set only in AccumulateContact, which only wheels get past, so braking damps only
    // a wheel's velocity.
    touched = 0;
    float bias = 0.0f;
    for (int pass = 0;; pass++) {
        // From the fourth pass on, each cut leaves a small separating speed of pass * 0.0001
        // (0.0003 on pass 3). At most 11 passes run, numbered 0 to 10.
        if (pass > 2)
            bias = float(pass * 0.0001);
        if (pass > 10)
            break;
        bool changed = false;
        for (uint32_t i = 0; i < contactCount; i++) {
            const Contact* c = contacts[i];
            if (!c->movingVertex->body->solid || !c->staticVertex->body->solid)
                continue;
            float e = Vec3::Dot(velocity, c->normal);
            if (e < RESOLVE_EPSILON) {
                // This runs once per pass in which this contact cuts, so a wheel's sums can grow
                // more than once in a step.
                AccumulateContact(c);
                Vec3 cut;
                // For a unit normal, the new normal speed is bias + RESOLVE_EPSILON. For example,
                // v (0,-2,0) against n (0,1,0) gives e = -2 and leaves -1e-7. That no longer
                // counts as approaching, so the next pass changes nothing.
                Vec3::Scaled(c->normal, cut, (e - bias) - RESOLVE_EPSILON);
                Vec3::Sub(velocity, velocity, cut);
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    // Braking scales the velocity to 0.4 of itself in each step in which the wheel touched.
    if (touched)
        Vec3::Scaled(velocity, velocity, brake ? BRAKE_DAMPING : 1.0f);
}

void RigidBody::AccumulateContact(const Contact* contact)
{
    if (!IsWheel())
        return;
    const Vec3& n = contact->normal;
    Vec3::Add(contactNormalSum, contactNormalSum, n);
    touched = 1;
    if (driveRight) {
        Vec3 d;
        // For a flat contact n (0,1,0), driveRight adds (-1,0,0) and driveLeft adds (1,0,0); both
        // point along the ground.
        Vec3::Cross(d, n, Vec3{0, 0, -1});
        Vec3::Add(driveSum, driveSum, d);
    }
    if (driveLeft) {
        Vec3 d;
        Vec3::Cross(d, n, Vec3{0, 0, 1});
        Vec3::Add(driveSum, driveSum, d);
    }
    if (jump)
        Vec3::Add(jumpSum, jumpSum, n);
}

void RigidBody::IntegratePosition(float dt)
{
    if (dt == 0.0f)
        return;
    const PhysicsSetup& setup = Setup();

    Vec3 move;
    Vec3::Scaled(velocity, move, dt);
    Vec3::Add(position, position, move);

    // Only wheels gather contact normals, so only wheels set wheelOnGround and take their spin
    // from their speed over the ground. For example, v (3,0,0) on n (0,1,0) gives roll (0,0,3) and
    // angular velocity -3 / WHEEL_RADIUS. The sum is cleared for the next step.
    if (!IsZero(contactNormalSum)) {
        if (world)
            world->results.wheelOnGround = 1;
        Vec3::Normalize(contactNormalSum);
        Vec3 roll;
        Vec3::Cross(roll, velocity, contactNormalSum);
        angularVelocity = -(roll.z / WHEEL_RADIUS);
        contactNormalSum = ZERO;
    }
    // Braking overrides the roll, so a braking body does not turn this step.
    if (brake)
        angularVelocity = 0.0f;

    // Angular velocity times dt is converted from radians to the degrees that Rotate takes.
    // Damping follows: 0.999 per step for wheels and 0.99 for other bodies.
    Rotate(angularVelocity * dt * DEGREES_PER_RADIAN);
    angularVelocity = angularVelocity * (IsWheel() ? WHEEL_ANGULAR_DAMPING : ANGULAR_DAMPING);

    // The head sits 16 * scale from the rider anchor, square to the line through the wheels.
    if (this == setup.frameBody && setup.wheelBodyLeft && setup.wheelBodyRight) {
        // The wheels are read where they stand when the frame's turn comes in the world's body
        // loop, so a wheel added after the frame has not moved yet this step. Left (0,0) and right
        // (10,0) give a = (1,0) and p = (0, 16 * bikeScale), and the head goes to the anchor minus
        // p.
        Vec3 a;
        Vec3::Sub(setup.wheelBodyRight->position, a, setup.wheelBodyLeft->position);
        Vec3::Normalize(a);
        Vec3 p{-a.y, a.x, 0.0f};
        Vec3::Normalize(p);
        Vec3::Scaled(p, p, setup.bikeScale * 16.0f);
        if (BodyVertex* head = setup.headVertex) {
            if (setup.riderAnchor)
                Vec3::Sub(setup.riderAnchor->position, head->position, p);
            Vec3 arm;
            Vec3::Sub(head->position, arm, centreOfMass);
            // The head's own velocity is the frame's spin at the head: (0,0,angularVelocity) times
            // the arm, as a cross product.
            Vec3::Cross(head->ownVelocity, Vec3{0, 0, angularVelocity}, arm);
        }
    }
}

void RigidBody::Rotate(float degrees)
{
    // angle keeps a running total in radians, while the vertices turn by this call's degrees only.
    angle = angle + degrees * ANGLE_RADIANS_PER_DEGREE;
    float radians = degrees * TURN_RADIANS_PER_DEGREE;
    float s = float(std::sin(double(radians)));
    float c = float(std::cos(double(radians)));

    for (uint32_t i = 0; i < vertexCount; i++) {
        BodyVertex* v = vertices[i];
        // A vertex exactly at the centre stays put. The others are turned as offsets from the
        // centre and then put back.
        if (!Vec3::NotEqual(v->position, centreOfMass))
            continue;
        Vec3 r;
        Vec3::Sub(v->position, r, centreOfMass);
        Vec3::Rotated2D(r, r, s, c);
        Vec3::Add(r, v->position, centreOfMass);
    }
    for (uint32_t i = 0; i < springCount; i++) {
        Spring* spring = springs[i];
        // Spring offsets turn with the body. Each body at a spring's second end turns by the same
        // degrees about its own centre of mass, and passes the turn on through its own springs.
        Vec3::Rotated2D(spring->restOffset, spring->restOffset, s, c);
        Vec3::Rotated2D(spring->currentOffset, spring->currentOffset, s, c);
        Vec3::Rotated2D(spring->previousOffset, spring->previousOffset, s, c);
        if (spring->second->body)
            spring->second->body->Rotate(degrees);
    }
}

void RigidBody::Reset()
{
    for (uint32_t i = 0; i < vertexCount; i++)
        vertices[i]->RestoreSavedPosition();
    position = initialPosition;
    leanRight = leanLeft = driveLeft = driveRight = brake = jump = 0;
    driveSum = jumpSum = contactNormalSum = ZERO;
    velocity = ZERO;
    angularVelocity = 0.0f;
    angle = 0.0f;
    UpdateMassProperties();
    // Contacts are destroyed and springs are reset. Unlike in ResetMotion, forceSum, torque and
    // touched are left as they are.
    ClearStepForces();
    ClearContacts(true);
    for (uint32_t i = 0; i < springCount; i++)
        springs[i]->Reset();
}

void RigidBody::ResetMotion()
{
    ClearStepForces();
    ClearContacts(true);
    // Vertices keep their current positions, turned or not, while angle goes back to 0.
    position = initialPosition;
    angularVelocity = 0.0f;
    angle = 0.0f;
    velocity = ZERO;
    driveSum = jumpSum = contactNormalSum = ZERO;
    forceSum = ZERO;
    torque = ZERO;
    leanRight = leanLeft = driveLeft = driveRight = brake = jump = 0;
    touched = 0;
}

void RigidBody::ConstrainStepForces()
{
    for (uint32_t f = 0; f < stepForceCount; f++) {
        Vec3& force = stepForces[f]->force;
        bool changed = false;
        for (int pass = 0; pass < 10; pass++) {
            changed = false;
            for (uint32_t i = 0; i < contactCount; i++) {
                const Contact* c = contacts[i];
                // A force that does not point away from a contact by more than 1e-7 is replaced by
                // its projection on that contact's tangent. A force still changing in the tenth
                // pass is set to zero.
                if (Vec3::Dot(force, c->normal) < 1e-7f) {
                    Vec3::ProjectOnto(force, Vec3(force), c->tangent);
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
        if (changed)
            force = ZERO;
    }
}
