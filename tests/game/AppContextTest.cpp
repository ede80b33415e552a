/*
 * Tests the process-wide AppContext. Instance() hands back one shared object that starts with the
 * default settings. ResetRace puts the per-race fields back to fixed values. Instance(true)
 * destroys the context and returns null, and the next Instance() builds a new one.
 */
#include "game/AppContext.h"

#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

struct FreshContext : ::testing::Test {
    // Throwing the context away before and after each test keeps one test's changes, such as a
    // raised physicsRate, from reaching the next test.
    void SetUp() override { AppContext::Instance(true); }
    void TearDown() override { AppContext::Instance(true); }
};

TEST_F(FreshContext, InstanceIsCreatedOnceAndHoldsTheDefaults)
{
    AppContext* c = AppContext::Instance();
    EXPECT_EQ(AppContext::Instance(), c);
    EXPECT_EQ(c->volume, 1.0f);
    EXPECT_EQ(c->drawRate, 30);
    EXPECT_EQ(c->bikeScale, 4.0f / 3.0f);
    // The six default control keys in slot order: the four arrows, then enter, then the first
    // button.
    const int keys[6] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(c->controlKeys[i], keys[i]);
    EXPECT_EQ(c->onlineLogin, std::u16string_view(u"unnamed"));
    EXPECT_EQ(c->onlinePassword, std::u16string_view(u"guest"));
    EXPECT_EQ(c->imagePackName, std::u16string_view(u"default"));
    // These geometry values are thirds, so they are compared with a tolerance, while the whole
    // numbers of point 4 are compared exactly.
    EXPECT_NEAR(c->bikeGeometry[0].x, -20.0f / 3, 1e-6);
    EXPECT_NEAR(c->bikeGeometry[3].y, 76.0f / 3, 1e-5);
    EXPECT_EQ(c->bikeGeometry[4].x, 20.0f);
    EXPECT_EQ(c->bikeGeometry[4].y, 32.0f);
    EXPECT_STREQ(c->online.serverAddress, "127.0.0.1");
    EXPECT_EQ(c->online.port, 80);
}

TEST_F(FreshContext, RaceResetRestoresRateGravityAndFlags)
{
    AppContext* c = AppContext::Instance();
    c->physicsRate = 55;
    c->gravity = Vec3{10, -450, 0};
    c->finalTimeMs = 1234;
    c->crashed = 1;
    c->raceOver = 1;
    c->stopFlag = 1;
    c->driveDirection = 0;
    c->lookAheadX = 60;
    // Any non-null address serves here: the test only checks that ResetRace sets these pointers
    // back to null, and nothing reads through them.
    int dummy;
    c->frameBody = reinterpret_cast<RigidBody*>(&dummy);
    c->wheelVertexLeft = reinterpret_cast<BodyVertex*>(&dummy);
    c->ResetRace();
    EXPECT_EQ(c->physicsRate, 40);
    EXPECT_EQ(c->gravity.y, 450.0f);
    EXPECT_EQ(c->gravity.x, 0.0f);
    EXPECT_EQ(c->finalTimeMs, 0.0f);
    EXPECT_EQ(c->crashed, 0);
    EXPECT_EQ(c->raceOver, 0);
    EXPECT_EQ(c->stopFlag, 0);
    EXPECT_EQ(c->driveDirection, 1);
    // ResetRace writes fixed values rather than undoing changes: lookAheadX becomes -60 whatever
    // it held, and raceOverClockMs becomes -1 though the test never set it.
    EXPECT_EQ(c->lookAheadX, -60.0f);
    EXPECT_EQ(c->raceOverClockMs, -1.0f);
    EXPECT_EQ(c->frameBody, nullptr);
    EXPECT_EQ(c->wheelVertexLeft, nullptr);
}

} // namespace

#include "foundation/VirtualFileSystem.h"
#include "game/ImageLibrary.h"

namespace {

TEST_F(FreshContext, OwnsTheImageLibraryAndReleasesTheFileSystem)
{
    AppContext* c = AppContext::Instance();
    ASSERT_NE(c->imageLibrary, nullptr);
    EXPECT_TRUE(c->imageLibrary->PackName().IsEmpty());
    EXPECT_EQ(c->imageLibrary->MenuImage(0), nullptr);
    // Destroying the context frees the file system in its cell (the leak checker watches).
    *c->fileSystem = new VirtualFileSystem;
    EXPECT_EQ(AppContext::Instance(true), nullptr);
    // After the reset, the next Instance() builds a fresh context with an image library of its
    // own.
    EXPECT_NE(AppContext::Instance()->imageLibrary, nullptr);
}

} // namespace
