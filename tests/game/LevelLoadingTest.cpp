// Level loading into the physics world, the bike's assembly and the turn-around.
#include "tests/game/SessionFixture.h"

#include "game/LevelScene.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"
#include "game/physics/Spring.h"

namespace {

// Polygons: 0 the room, 1 and 2 plain blocks, 3 grass only (no body), 4 grass and more (a body).
std::string Level(const std::string& objects)
{
    return R"(
title "Loading"
polygon outer
  40 8
  -10 8
  -10 -10
  40 -10
end
polygon
  0 7
  1 7
  1 6
end
polygon
  2 7
  3 7
  3 6
end
polygon grass
  4 7
  5 7
  5 6
end
polygon flags 3
  6 7
  7 7
  7 6
end
)" + objects;
}

class LevelLoading : public SessionTest {
protected:
    // The level is written before Start, and SetPack is called after Start because `session` is
    // used only from Start on. The ASSERT_TRUE returns only from this helper, so a failed load
    // does not stop the calling test by itself.
    void Load(const std::string& objects)
    {
        WriteLevel("Maps\\Pack\\01.lev", Level(objects));
        Start();
        session->SetPack(u"Pack");
        ASSERT_TRUE(session->LoadLevel(u"01.lev", u"Pack"));
    }
    // Takes the world's body pointers in index order, as they are at the time of the call.
    std::vector<RigidBody*> Bodies() const
    {
        std::vector<RigidBody*> out;
        for (uint32_t i = 0; i < session->world->bodyCount; i++)
            out.push_back(session->world->GetBody(i));
        return out;
    }
};

// Every body is static. Polygon 3 is grass only and gets no body, so the solid bodies carry the
// polygon indices 0, 1, 2 and 4. A single non-solid body holds one vertex per object, in the
// text's order, and each vertex has no next.
TEST_F(LevelLoading, BuildsOneBodyPerSolidPolygonAndOneForTheObjects)
{
    Load("start 3.125 6.25\nfood 10 5\nexit 20 5\n");
    std::vector<int32_t> polygons;
    const RigidBody* objects = nullptr;
    for (const RigidBody* body : Bodies()) {
        EXPECT_TRUE(body->isStatic);
        if (!body->solid) {
            EXPECT_EQ(objects, nullptr) << "one objects body";
            objects = body;
        } else {
            polygons.push_back(body->polygonIndex);
        }
    }
    EXPECT_EQ(polygons, (std::vector<int32_t>{0, 1, 2, 4}));
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->polygonIndex, 0);
    ASSERT_EQ(objects->vertexCount, 3u);
    // The radii follow the object order in the text: start, food, exit.
    const float radii[3] = {13, 13, 16};
    for (uint32_t k = 0; k < 3; k++) {
        EXPECT_EQ(objects->GetVertex(k)->objectIndex, int32_t(k));
        EXPECT_EQ(objects->GetVertex(k)->radius, radii[k]);
        EXPECT_EQ(objects->GetVertex(k)->next, nullptr);
    }
    EXPECT_NE(session->world->grid, nullptr);
    EXPECT_EQ(session->world->grid->cellSize, 16);
    EXPECT_EQ(session->levelIndex, 0);
    EXPECT_EQ(session->loadedLevelPath, u"Maps\\Pack\\01.lev");
}

TEST_F(LevelLoading, ALevelWithoutObjectsHasNoObjectsBody)
{
    Load("");
    for (const RigidBody* body : Bodies())
        EXPECT_TRUE(body->solid);
    // Without a start object the bike stands at the start offset from the origin.
    EXPECT_FLOAT_EQ(ctx->startPosition.x, 26.666668f);
    EXPECT_FLOAT_EQ(ctx->startPosition.y, -33.333336f);
}

TEST_F(LevelLoading, TheBikeStandsAtTheStartObject)
{
    Load("start 3.125 6.25\n"); // (100, 200) in world units
    session->BuildBike();
    // The frame stands at the start plus the offset seen in the previous test: 100 + 26.67 =
    // 126.67 and 200 - 33.33 = 166.67. The wheels sit at y 200 - 1.33, with the left wheel at x
    // 100 and the right one 53.33 further on.
    EXPECT_FLOAT_EQ(ctx->frameBody->position.x, 126.66667f);
    EXPECT_FLOAT_EQ(ctx->frameBody->position.y, 166.66666f);
    EXPECT_FLOAT_EQ(ctx->wheelBodyLeft->position.x, 100.00001f);
    EXPECT_FLOAT_EQ(ctx->wheelBodyLeft->position.y, 198.66666f);
    EXPECT_FLOAT_EQ(ctx->wheelBodyRight->position.x, 153.33334f);
    EXPECT_FLOAT_EQ(ctx->wheelBodyRight->position.y, 198.66666f);
    // The frame: head, rider anchor and centre as single points, the axles linked to the centre.
    RigidBody* frame = ctx->frameBody;
    ASSERT_EQ(frame->vertexCount, 5u);
    EXPECT_EQ(frame->GetVertex(0), ctx->headVertex);
    EXPECT_EQ(frame->GetVertex(1), ctx->riderAnchor);
    EXPECT_EQ(frame->GetVertex(2), ctx->frameCentre);
    EXPECT_FLOAT_EQ(ctx->frameCentre->position.y, -8.0f);
    EXPECT_FLOAT_EQ(ctx->riderAnchor->position.y, 1.3333340f);
    EXPECT_FLOAT_EQ(ctx->headVertex->position.y, -17.333332f);
    EXPECT_EQ(ctx->headVertex->radius, 4.0f);
    // Before any turn, the left spring ends at the left wheel vertex; TwoTurnsBringTheBikeBack
    // checks that a turn swaps this.
    EXPECT_EQ(ctx->springLeft->second, ctx->wheelVertexLeft);
    EXPECT_EQ(frame->springCount, 2u);
    // The suspension starts unloaded.
    EXPECT_EQ(ctx->springLeft->restOffset.x, ctx->springLeft->initialOffset.x);
    for (const RigidBody* body : {ctx->frameBody, ctx->wheelBodyLeft, ctx->wheelBodyRight})
        EXPECT_EQ(body->polygonIndex, NO_POLYGON);
    session->RemoveBike();
    EXPECT_EQ(ctx->frameBody, nullptr);
    // After the bike is removed, five bodies remain: the four solid polygons and the objects body.
    EXPECT_EQ(session->world->bodyCount, 5u);
}

// Loading the same path again keeps the existing scene: the camera stays at 1234 and body 0 is the
// same pointer. After the image pack name changes, the scene is rebuilt and the camera returns to
// 0.
TEST_F(LevelLoading, TheLoadedLevelIsKeptUntilTheImagePackChanges)
{
    folder.Write("images\\packs\\default\\sky.pzi", {1});
    folder.Write("images\\packs\\night\\sky.pzi", {1});
    Load("start 2 5\n");
    LevelScene* scene = SceneOf(*session->world);
    scene->cameraX = 1234;
    const RigidBody* first = session->world->GetBody(0);
    EXPECT_TRUE(session->LoadLevel(u"01.lev", u"Pack"));
    EXPECT_EQ(SceneOf(*session->world)->cameraX, 1234.0f);
    EXPECT_EQ(session->world->GetBody(0), first);

    ctx->imagePackName.Set(u"night");
    EXPECT_TRUE(session->LoadLevel(u"01.lev", u"Pack"));
    EXPECT_EQ(SceneOf(*session->world)->cameraX, 0.0f);

    // A level that cannot be read leaves nothing loaded.
    EXPECT_FALSE(session->LoadLevel(u"missing.lev", u"Pack"));
    EXPECT_EQ(session->LoadedLevel(), nullptr);
    EXPECT_EQ(session->world->bodyCount, 0u);
    EXPECT_EQ(session->levelIndex, -1);
}

// A turn flips driveDirection from 1 to 0, swaps the springs' wheel vertices and the wheels' mass
// and velocity, negates angular velocity, and mirrors the axle's x. A second turn restores all of
// these to within 1e-3.
TEST_F(LevelLoading, TwoTurnsBringTheBikeBack)
{
    Load("start 2 5\n");
    session->BuildBike();
    ctx->wheelBodyLeft->velocity = Vec3{1, 2, 0};
    ctx->wheelBodyRight->velocity = Vec3{3, 4, 0};
    ctx->wheelBodyLeft->angularVelocity = 0.5f;
    ctx->wheelBodyLeft->mass = 9;
    // The axle and rider anchor positions are recorded before the turns so they can be compared
    // after the two turns.
    const Vec3 axle = ctx->axleVertexLeft->position;
    const Vec3 anchor = ctx->riderAnchor->position;

    session->TurnAround();
    EXPECT_EQ(ctx->driveDirection, 0);
    EXPECT_EQ(ctx->springLeft->second, ctx->wheelVertexRight);
    EXPECT_EQ(ctx->springRight->second, ctx->wheelVertexLeft);
    EXPECT_EQ(ctx->wheelBodyRight->mass, 9.0f);
    EXPECT_EQ(ctx->wheelBodyRight->angularVelocity, -0.5f);
    EXPECT_EQ(ctx->wheelBodyLeft->velocity.x, 3.0f);
    EXPECT_NEAR(ctx->axleVertexLeft->position.x, -axle.x, 0.5f); // mirrored to the other side

    session->TurnAround();
    EXPECT_EQ(ctx->driveDirection, 1);
    EXPECT_EQ(ctx->springLeft->second, ctx->wheelVertexLeft);
    EXPECT_EQ(ctx->wheelBodyLeft->mass, 9.0f);
    EXPECT_EQ(ctx->wheelBodyLeft->angularVelocity, 0.5f);
    EXPECT_EQ(ctx->wheelBodyLeft->velocity.x, 1.0f);
    EXPECT_NEAR(ctx->axleVertexLeft->position.x, axle.x, 1e-3f);
    EXPECT_NEAR(ctx->axleVertexLeft->position.y, axle.y, 1e-3f);
    EXPECT_NEAR(ctx->riderAnchor->position.x, anchor.x, 1e-3f);
    EXPECT_NEAR(ctx->riderAnchor->position.y, anchor.y, 1e-3f);
}

// With SetPlaybackMode(false), a turn flips driveDirection, records raceTimeMs 300 as
// turnAnimationStartMs and plays the slide sound once. The springs and the axle position are left
// as they were.
TEST_F(LevelLoading, InPlaybackATurnOnlyTurnsTheDirectionTheViewAndTheSound)
{
    Load("start 2 5\n");
    session->BuildBike();
    session->SetPlaybackMode(false);
    const Vec3 axle = ctx->axleVertexLeft->position;
    ctx->raceTimeMs = 300;
    session->TurnAround();
    EXPECT_EQ(ctx->driveDirection, 0);
    EXPECT_EQ(session->turnAnimationStartMs, 300.0f);
    EXPECT_EQ(Played(SOUND_MENU_SLIDE), 1);
    EXPECT_EQ(ctx->springLeft->second, ctx->wheelVertexLeft);
    EXPECT_EQ(ctx->axleVertexLeft->position.x, axle.x);
}

} // namespace
