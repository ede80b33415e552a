// Vertices, edges, forces and springs.
#include "PhysicsFixtures.h"

#include "game/physics/BodyForce.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/Spring.h"

#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace {

using Elements = PhysicsTest;

TEST_F(Elements, VertexStartsAtItsSavedPositionWithNoIndices)
{
    BodyVertex v(Vec3{3, 4, 0}, 2, 5, 0.5f, 1);
    EXPECT_EQ(v.savedPosition.x, 3);
    EXPECT_EQ(v.polygonVertexIndex, -1);
    EXPECT_EQ(v.objectIndex, -1);
    EXPECT_EQ(v.body, nullptr);
    v.position = Vec3{9, 9, 0};
    v.visited = 1;
    v.RestoreSavedPosition();
    EXPECT_EQ(v.position.x, 3);
    EXPECT_EQ(v.position.y, 4);
    EXPECT_EQ(v.visited, 0);
}

TEST_F(Elements, LinkingBuildsAPointAChainAndThenARing)
{
    RigidBody body(10, 20, 0, true, true, true);
    BodyVertex* a = body.AddVertex(new BodyVertex(Vec3{0, 0, 0}, 0, 1, 0, 1), nullptr);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->edgeNormal.y, 0);

    BodyVertex* b = body.AddVertex(new BodyVertex(Vec3{4, 0, 0}, 0, 1, 0, 1), a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->previous, a);
    EXPECT_EQ(b->next, nullptr);  // no closing edge yet
    // (a.y - b.y, b.x - a.x); offset from the world position with the body's position.
    EXPECT_EQ(a->edgeNormal.x, 0);
    EXPECT_EQ(a->edgeNormal.y, 4);
    EXPECT_EQ(a->lineOffset, -(0 * (10 + 0.0f)) - 4 * (20 + 0.0f));

    BodyVertex* c = body.AddVertex(new BodyVertex(Vec3{0, 3, 0}, 0, 1, 0, 1), a);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->previous, c);
    EXPECT_EQ(b->edgeNormal.x, -3);
    EXPECT_EQ(b->edgeNormal.y, -4);
    EXPECT_EQ(c->edgeNormal.x, 3);
    EXPECT_EQ(c->edgeNormal.y, 0);
    EXPECT_EQ(body.vertexCount, 3u);
    EXPECT_EQ(c->index, 2);
    EXPECT_EQ(c->body, &body);

    body.RemoveVertex(b, true);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(c->previous, nullptr);
    EXPECT_EQ(a->edgeNormal.y, 0);
    EXPECT_EQ(a->lineOffset, 0);
    EXPECT_EQ(body.vertexCount, 2u);
    EXPECT_EQ(body.GetVertex(1), c);  // the last vertex moved into the hole
}

// Links made by a plain model of the ring rules (a full walk every time) against the body's,
// for scripts that build rings vertex by vertex, mix link vertices and remove vertices between.
TEST_F(Elements, LinkingMatchesAPlainWalkOfTheRing)
{
    struct Op {
        int link;   // -1: no link vertex; otherwise the vertex (by creation number) to link to
        int remove; // >= 0: remove that vertex instead of adding one
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
    };
    auto ring = [](int n) {
        std::vector<Op> ops{{-1, -1}};
        for (int i = 1; i < n; i++)
            ops.push_back({0, -1});
        return ops;
    };
    auto join = [](std::vector<Op> a, const std::vector<Op>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"one ring of 40", ring(40)},
        {"links to alternating vertices", {{-1, -1}, {0, -1}, {1, -1}, {0, -1}, {1, -1}, {0, -1}, {2, -1}, {0, -1}}},
        {"the newest vertex removed, then more", join(ring(6), {{-1, 5}, {0, -1}, {0, -1}})},
        {"a middle vertex removed, then more", join(ring(6), {{-1, 2}, {0, -1}, {0, -1}, {0, -1}})},
        {"the link vertex's neighbour removed", join(ring(5), {{-1, 1}, {0, -1}, {0, -1}})},
        {"two rings in one body, built in turns",
         {{-1, -1}, {0, -1}, {0, -1}, {-1, -1}, {3, -1}, {3, -1}, {0, -1}, {3, -1}, {0, -1}, {3, -1}}},
        {"a vertex given as its own link", {{-1, -1}, {0, -1}, {2, -1}, {0, -1}, {0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody body(3, 7, 0, true, true, true);
        std::vector<BodyVertex*> made;
        // The model: next and previous by creation number, -1 for none, and each vertex's edge
        // target (-1: no edge).
        std::vector<int> next, previous, edgeTo;
        auto setEdge = [&](int u, int w) { edgeTo[size_t(u)] = w; };
        for (const Op& op : c.ops) {
            if (op.remove >= 0) {
                const int v = op.remove;
                if (next[size_t(v)] >= 0)
                    previous[size_t(next[size_t(v)])] = -1;
                if (previous[size_t(v)] >= 0) {
                    next[size_t(previous[size_t(v)])] = -1;
                    edgeTo[size_t(previous[size_t(v)])] = -1;
                }
                next[size_t(v)] = previous[size_t(v)] = -1;
                body.RemoveVertex(made[size_t(v)], false);
                continue;
            }
            const int v = int(made.size());
            const float angle = float(v) * 0.7f;
            made.push_back(new BodyVertex(Vec3{10 * std::cos(angle) + float(v), 10 * std::sin(angle), 0}, 0, 1, 0, 1));
            next.push_back(-1);
            previous.push_back(-1);
            edgeTo.push_back(-1);
            const int k = op.link;
            if (k == v) { // its own link: nothing is linked
                body.LinkVertex(made.back(), made.back());
                continue;
            }
            if (k >= 0 && next[size_t(k)] < 0) {
                previous[size_t(v)] = k;
                next[size_t(k)] = v;
                setEdge(k, v);
            } else if (k >= 0) {
                int last = next[size_t(k)];
                while (next[size_t(last)] >= 0 && next[size_t(last)] != k)
                    last = next[size_t(last)];
                next[size_t(last)] = v;
                previous[size_t(v)] = last;
                setEdge(last, v);
                previous[size_t(k)] = v;
                next[size_t(v)] = k;
                setEdge(v, k);
            }
            body.LinkVertex(made.back(), k >= 0 ? made[size_t(k)] : nullptr);
        }
        auto number = [&](const BodyVertex* p) {
            for (size_t i = 0; i < made.size(); i++)
                if (made[i] == p)
                    return int(i);
            return -1;
        };
        for (size_t i = 0; i < made.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(number(made[i]->next), next[i]);
            EXPECT_EQ(number(made[i]->previous), previous[i]);
            if (edgeTo[i] >= 0) {
                const Vec3& u = made[i]->position;
                const Vec3& w = made[size_t(edgeTo[i])]->position;
                EXPECT_EQ(made[i]->edgeNormal.x, u.y - w.y);
                EXPECT_EQ(made[i]->edgeNormal.y, w.x - u.x);
            }
        }
        // Removed vertices are no longer the body's: free them here.
        for (BodyVertex* v : made)
            if (!v->body)
                delete v;
    }
}

// Mass properties computed once for the finished body carry the same bits as after every
// vertex, and as sums taken plainly in vertex order.
TEST_F(Elements, MassPropertiesOnceEqualMassPropertiesEveryTime)
{
    const int sizes[] = {1, 2, 3, 17, 500};
    for (int n : sizes) {
        SCOPED_TRACE(n);
        RigidBody each(0, 0, 0, true, true, true), once(0, 0, 0, true, true, true);
        BodyVertex* firstEach = nullptr;
        BodyVertex* firstOnce = nullptr;
        std::vector<std::array<float, 3>> points;
        for (int i = 0; i < n; i++) {
            const float x = std::sin(float(i) * 1.3f) * 97.5f + float(i) * 0.37f, y = std::cos(float(i) * 0.9f) * 13.25f;
            const float m = 0.5f + float(i % 7) * 0.3f;
            points.push_back({x, y, m});
            BodyVertex* a = each.AddVertex(new BodyVertex(Vec3{x, y, 0}, 0, m, 0, 1), firstEach);
            BodyVertex* b = once.LinkVertex(new BodyVertex(Vec3{x, y, 0}, 0, m, 0, 1), firstOnce);
            firstEach = firstEach ? firstEach : a;
            firstOnce = firstOnce ? firstOnce : b;
        }
        once.UpdateMassProperties();
        float total = 0, sx = 0, sy = 0;
        for (const auto& [x, y, m] : points) {
            total = total + m;
            sx = sx + x * m;
            sy = sy + y * m;
        }
        const float r = 1.0f / total, cx = sx * r, cy = sy * r;
        float moment = 0;
        for (const auto& [x, y, m] : points)
            moment = moment + (((x - cx) * (x - cx) + (y - cy) * (y - cy)) + 0.0f * 0.0f) * m;
        for (const RigidBody* body : {&each, &once}) {
            EXPECT_EQ(std::bit_cast<uint32_t>(body->mass), std::bit_cast<uint32_t>(total));
            EXPECT_EQ(std::bit_cast<uint32_t>(body->centreOfMass.x), std::bit_cast<uint32_t>(cx));
            EXPECT_EQ(std::bit_cast<uint32_t>(body->centreOfMass.y), std::bit_cast<uint32_t>(cy));
            EXPECT_EQ(std::bit_cast<uint32_t>(body->inertia), std::bit_cast<uint32_t>(moment));
        }
    }
}

// The Part's case: a vertex 3 in front of or behind an edge is pushed against the normal.
TEST_F(Elements, OneSidedSeparationPointsAgainstTheNormalOnBothSides)
{
    // Edge from (1, 100) to (-1, 100): normal (0, -2), pointing up the screen.
    RigidBody* ground = MakeGround({{1, 100}, {-1, 100}});
    BodyVertex* b = ground->GetVertex(0);
    for (float y : {97.0f, 103.0f}) {
        RigidBody probe(0, y, 0, false, true, true);
        BodyVertex* a = probe.AddVertex(new BodyVertex(Vec3{0, 0, 0}, 0, 1, 0, 1), nullptr);
        Vec3 s;
        BodyVertex::SeparationFromEdge(s, *a, *b, true);
        EXPECT_EQ(s.x, 0) << y;
        EXPECT_FLOAT_EQ(s.y, 3.0f) << y;  // the normal's length 2 is exact for the fast root
        // Without the flag: from the centre to the line.
        BodyVertex::SeparationFromEdge(s, *a, *b, false);
        EXPECT_FLOAT_EQ(s.y, 100 - y) << y;
    }
    delete ground;
}

TEST_F(Elements, SeparationFromLineIsOneSided)
{
    Vec3 s;
    SeparationFromLine(s, Vec3{0, 97, 0}, Vec3{1, 100, 0}, Vec3{0, -2, 0}, 200);
    EXPECT_FLOAT_EQ(s.y, 3);
    SeparationFromLine(s, Vec3{0, 103, 0}, Vec3{1, 100, 0}, Vec3{0, -2, 0}, 200);
    EXPECT_FLOAT_EQ(s.y, 3);
}

TEST_F(Elements, ForceRecordsClearAndFreeOnlyWhenAsked)
{
    BodyVertex v(Vec3{0, 0, 0}, 0, 1, 0, 1);
    BodyForce f(&v, Vec3{1, 2, 3});
    EXPECT_EQ(f.index, 0);
    EXPECT_EQ(f.body, nullptr);
    f.Clear();
    EXPECT_EQ(f.vertex, nullptr);
    EXPECT_EQ(f.force.z, 0);
    BodyForce::Delete(&f, false);  // not freed: f lives on the stack
}

struct SpringRig {
    RigidBody frame{0, 0, 0, false, false, true};
    RigidBody* wheel = nullptr;
    BodyVertex* axle = nullptr;
    Spring* spring = nullptr;

    explicit SpringRig(uint32_t mode = SPRING_BOTH)
    {
        axle = frame.AddVertex(new BodyVertex(Vec3{-20, 25, 0}, 0, 12, 0, 1), nullptr);
        wheel = MakeCircle(-26, 32, 12);
        spring = new Spring(axle, wheel->GetVertex(0), mode);
        frame.AddSpring(spring);
    }
    ~SpringRig() { delete wheel; }
};

TEST_F(Elements, SpringStartsUnloadedAndOwnsNoForceRecords)
{
    SpringRig rig;
    EXPECT_EQ(rig.spring->initialOffset.x, 6);
    EXPECT_EQ(rig.spring->initialOffset.y, -7);
    EXPECT_EQ(rig.frame.forceCount, 1u);
    EXPECT_EQ(rig.wheel->forceCount, 1u);
    EXPECT_EQ(rig.frame.GetForce(0), rig.spring->firstForce);
    EXPECT_EQ(rig.wheel->GetForce(0), rig.spring->secondForce);
    rig.spring->Update(PHYSICS_DT);
    EXPECT_EQ(rig.spring->firstForce->force.x, 0);  // at rest: no force
    EXPECT_EQ(rig.spring->firstForce->vertex, rig.axle);
    EXPECT_EQ(rig.spring->secondForce->vertex, rig.wheel->GetVertex(0));
}

// Still bodies: F = (rest - current) * 500 * 0.0005 * 8 = 2 * (rest - current), then the clamp.
TEST_F(Elements, SpringForceTable)
{
    struct Case {
        float restDx, restDy;
        float expectX, expectY, tolerance;
    } cases[] = {
        {1, 0, 2, 0, 0},
        {0, -3, 0, -6, 0},
        {10, 5, 20, 10, 0},
        {99, 0, 198, 0, 0},           // length 198: below the clamp
        {125, 0, 200, 0, 200 * 0.006f},  // 250 along x becomes 200 (approximate length)
        {0, -200, 0, -200, 200 * 0.006f},
    };
    for (const Case& c : cases) {
        SpringRig rig;
        rig.spring->restOffset.x += c.restDx;
        rig.spring->restOffset.y += c.restDy;
        rig.spring->Update(PHYSICS_DT);
        const Vec3& f = rig.spring->firstForce->force;
        const Vec3& g = rig.spring->secondForce->force;
        // A plain reference of the unclamped force, factor by factor.
        float rx = ((c.restDx * 500.0f + 0.0f) * 0.0005f) * 8.0f;
        if (c.tolerance == 0) {
            EXPECT_EQ(f.x, rx) << c.restDx;
        }
        EXPECT_NEAR(f.x, c.expectX, c.tolerance + 1e-4f) << c.restDx;
        EXPECT_NEAR(f.y, c.expectY, c.tolerance + 1e-4f) << c.restDy;
        EXPECT_EQ(g.x, -f.x);
        EXPECT_EQ(g.y, -f.y);
    }
}

TEST_F(Elements, SpringDampsTheChangeOfTheOffset)
{
    SpringRig rig;
    Join(&rig.frame);
    rig.wheel->position.y += 0.5f;  // offset.y shrinks by 0.5 in one update
    rig.spring->Update(PHYSICS_DT);
    // (rest - current) * 500 = 250 and (previous - current) * 4000 = 2000 in y, times 0.004.
    float expected = ((0.5f * 500.0f + 0.5f * 4000.0f) * 0.0005f) * 8.0f;
    EXPECT_FLOAT_EQ(rig.spring->firstForce->force.y, expected);
    EXPECT_EQ(roles.results.suspensionHit, 0);
}

TEST_F(Elements, SpringModesWriteOnlyTheirEnds)
{
    SpringRig first(SPRING_FIRST_ONLY);
    first.spring->secondForce->force = Vec3{7, 7, 7};
    first.spring->restOffset.x += 1;
    first.spring->Update(PHYSICS_DT);
    EXPECT_EQ(first.spring->firstForce->force.x, 2);
    EXPECT_EQ(first.spring->secondForce->force.x, 7);  // keeps what it had

    SpringRig second(SPRING_SECOND_ONLY);
    second.spring->restOffset.x += 1;
    second.spring->Update(PHYSICS_DT);
    EXPECT_EQ(second.spring->firstForce->force.x, 0);
    EXPECT_EQ(second.spring->secondForce->force.x, -2);
}

TEST_F(Elements, AJumpOfTheOffsetSetsSuspensionHitEvenWithoutAStep)
{
    SpringRig rig;
    Join(&rig.frame);
    rig.wheel->position.x += 3.9f;
    rig.spring->Update(0);
    EXPECT_EQ(roles.results.suspensionHit, 0);
    rig.wheel->position.x += 4.5f;
    rig.spring->Update(0);
    EXPECT_EQ(roles.results.suspensionHit, 1);
    EXPECT_EQ(rig.spring->firstForce->force.x, 0);  // dt 0: no force

    // Reset puts the wheel back; with the frame moved the offset still jumps.
    roles.results.suspensionHit = 0;
    rig.spring->restOffset.x = 50;
    rig.frame.position.y = 5;
    rig.spring->Reset();
    EXPECT_EQ(rig.wheel->position.x, -26);
    EXPECT_EQ(rig.spring->restOffset.x, rig.spring->initialOffset.x);
    EXPECT_EQ(roles.results.suspensionHit, 1);
    EXPECT_EQ(rig.spring->secondForce->force.x, 0);
}

TEST_F(Elements, AnUnattachedSpringMeasuresButWritesNoForce)
{
    RigidBody a(0, 0, 0, false, false, true), b(10, 0, 0, false, true, true);
    BodyVertex* va = a.AddVertex(new BodyVertex(Vec3{0, 0, 0}, 0, 1, 0, 1), nullptr);
    BodyVertex* vb = b.AddVertex(new BodyVertex(Vec3{0, 0, 0}, 0, 1, 0, 1), nullptr);
    Spring s(va, vb, SPRING_BOTH);
    b.position.x = 20;
    s.Update(PHYSICS_DT);  // outside a world the jump is reported to no one
    EXPECT_EQ(s.currentOffset.x, -20);
    Join(&a);
    b.position.x = 30;
    s.Update(PHYSICS_DT);
    EXPECT_EQ(s.currentOffset.x, -30);
    EXPECT_EQ(roles.results.suspensionHit, 1);
}

} // namespace
