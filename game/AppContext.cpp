/*
 * Creates, resets and tears down the single application-wide context. Instance makes it on first
 * call, Instance(true) deletes it so the next call starts again from the constructor, and Find
 * only reports whether one exists. The constructor creates the owned managers, lets each saved
 * table make its object, then applies SetDefaults. Destroy, which the destructor calls, releases
 * them all again.
 */
#include "game/AppContext.h"

#include "foundation/TrigTables.h"
#include "foundation/VirtualFileSystem.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/SavedTables.h"
#include "game/SoundManager.h"
#include "game/UserProfile.h"
#include "game/physics/PhysicsConstants.h"

namespace {
AppContext* instance = nullptr;
}

AppContext* AppContext::Instance(bool destroy)
{
    if (destroy) {
        // Deleting runs the destructor and so Destroy; nulling instance lets a later Instance()
        // build a fresh context.
        delete instance;
        instance = nullptr;
        return nullptr;
    }
    if (!instance)
        instance = new AppContext();
    return instance;
}

AppContext* AppContext::Find() { return instance; }

AppContext::AppContext()
{
    // fileSystem is a heap slot holding a VirtualFileSystem pointer that starts null. Destroy
    // hands the slot to DestroyVirtualFileSystem before deleting the slot itself.
    fileSystem = new VirtualFileSystem*(nullptr);
    soundManager = new SoundManager();
    imageLibrary = new ImageLibrary();
    session = new GameSession();
    // Each registered saved table creates its own object through its make hook; the matching free
    // hooks run in Destroy.
    for (const SavedTable& table : SavedTables())
        table.make(*this);
    trigTables = new TrigTables();
    // SetDefaults leaves the race clocks alone, so they keep their field initialisers until
    // ResetRaceState runs.
    SetDefaults();
}

AppContext::~AppContext() { Destroy(); }

void AppContext::SetDefaults()
{
    volume = 1.0f;
    drawRate = 30;
    crashEndsRace = 1;
    crashPoint = Vec3{0, 0, 0};
    bikeScale = BIKE_SCALE;
    DefaultBikeGeometry(bikeGeometry, bikeScale);
    showSky = 1;
    showPictures = 1;
    practiceMode = 0;
    wheelOnGround = 0;
    crashSoundPlayed = 0;
    imagePackName.Set(u"default");
    onlineLogin.Set(u"unnamed");
    onlinePassword.Set(online.defaultPassword);
    for (int i = 0; i < 6; i++)
        controlKeys[i] = DEFAULT_CONTROL_KEYS[i];
    screenSurface = nullptr;
    display = nullptr;
}

void AppContext::ResetRace()
{
    ClearBike();
    ResetRaceState();
}

bool AppContext::IsPlayback() const { return session && session->IsPlaybackMode(); }

void AppContext::ResetRaceState()
{
    physicsRate = 40;
    raceOverClockMs = -1;
    drivenWheelSpeed = 0;
    suspensionHit = 0;
    driveDirection = 1;
    stopFlag = 0;
    raceOver = 0;
    clockMs = 0;
    raceTimeMs = 0;
    previousClockMs = 0;
    lookAheadX = -60;
    crashSoundPlayed = 0;
    // During playback the finished run's final time and its crash and abort flags survive the
    // reset; only a live race clears them.
    if (!IsPlayback()) {
        finalTimeMs = 0;
        crashed = 0;
        aborted = 0;
    }
    lastReplayFrameMs = 0;
    gravity = Vec3{0, GRAVITY_STRENGTH, 0};
    crashPoint = Vec3{0, 0, 0};
    wheelOnGround = 0;
}

void AppContext::SetBike(const BikeBodies& bike)
{
    frameBody = bike.frame;
    wheelBodyLeft = bike.wheelLeft;
    wheelBodyRight = bike.wheelRight;
    axleVertexLeft = bike.axleLeft;
    axleVertexRight = bike.axleRight;
    frameCentre = bike.frameCentre;
    riderAnchor = bike.riderAnchor;
    headVertex = bike.head;
    wheelVertexLeft = bike.wheelVertexLeft;
    wheelVertexRight = bike.wheelVertexRight;
    springLeft = bike.springLeft;
    springRight = bike.springRight;
}

// The wheel vertices die with the bike too: no pointer to any part of it is kept.
void AppContext::ClearBike() { SetBike({}); }

void AppContext::Destroy()
{
    // The null check matters because the slot itself is passed to DestroyVirtualFileSystem.
    // Deleting the other null pointers does nothing.
    if (fileSystem) {
        DestroyVirtualFileSystem(fileSystem);
        delete fileSystem;
        fileSystem = nullptr;
    }
    delete soundManager;
    soundManager = nullptr;
    delete imageLibrary;
    imageLibrary = nullptr;
    delete session;
    session = nullptr;
    // ClearBike only nulls the bike pointers; it frees nothing.
    ClearBike();
    for (const SavedTable& table : SavedTables())
        table.free(*this);
    delete trigTables;
    trigTables = nullptr;
}
