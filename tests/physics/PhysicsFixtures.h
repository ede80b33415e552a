#pragma once
// Small worlds made in code for the physics tests.
#include "game/physics/BodyVertex.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

// A world with the gravity a new run starts with and no bike.
struct TestWorld : PhysicsWorld {
    TestWorld() { setup.gravity = Vec3{0, GRAVITY_STRENGTH, 0}; }
};

// Bodies that a test keeps outside a world join the fixture's world to learn their roles from
// its setup and report to its results.
struct PhysicsTest : ::testing::Test {
    RigidBody* Join(RigidBody* body)
    {
        body->world = &roles;
        return body;
    }
    TestWorld roles;
};

// A static ground ring at the origin, the first vertex unlinked and every further one linked
// to it, as the level loader builds polygons.
inline RigidBody* MakeGround(std::initializer_list<std::pair<float, float>> points, bool solid = true)
{
    RigidBody* body = new RigidBody(0, 0, 0, true, solid, true);
    BodyVertex* first = nullptr;
    int i = 0;
    for (auto [x, y] : points) {
        BodyVertex* v = new BodyVertex(Vec3{x, y, 0}, 0, 8, 0, 1);
        v->polygonVertexIndex = i++;
        body->AddVertex(v, first);
        if (!first)
            first = v;
    }
    body->polygonIndex = 1;
    return body;
}

// A one-vertex circle body (a wheel when radius is 12).
inline RigidBody* MakeCircle(float x, float y, float radius, bool solid = true, float mass = 8)
{
    RigidBody* body = new RigidBody(x, y, 0, false, solid, true);
    body->AddVertex(new BodyVertex(Vec3{0, 0, 0}, radius, mass, 1, 1), nullptr);
    return body;
}

inline Vec3 WorldOf(const BodyVertex& v)
{
    Vec3 w;
    return v.WorldPosition(w);
}
