#pragma once
// The one application-wide record: the managers, the bike's bodies, the race clocks and flags,
// gravity, the bike layout, the options, the control keys and the online login.
#include "foundation/Vec3.h"
#include "foundation/WideString.h"
#include "game/BikeBuilder.h"

#include <cstdint>

class VirtualFileSystem;
class SoundManager;
class ImageLibrary;
class GameSession;
class UserList;
class BestTimes;
class TrigTables;
class Surface;
class Display;
class RigidBody;
class BodyVertex;
class Spring;

// Settings of the online service (not stored in any file).
struct OnlineSettings {
    const char* serverAddress = "127.0.0.1";
    uint16_t port = 80;
    const char* hostName = "localhost";
    const char16_t* defaultPassword = u"guest";
    uint32_t timeoutMs = 10000;
};

class AppContext {
public:
    // The one context, created on first use; Instance(true) destroys it (tests use this to
    // start again from the defaults) and returns null.
    static AppContext* Instance(bool destroy = false);
    // The context when one was made, or null; never makes one.
    static AppContext* Find();

    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Options, keys, login and bike layout back to their defaults.
    void SetDefaults();
    // ClearBike, then ResetRaceState.
    void ResetRace();
    // Clears the race clocks and flags for a new run.
    void ResetRaceState();
    // Keeps the built bike's bodies, vertices and springs.
    void SetBike(const BikeBodies& bike);
    // Forgets the bike's bodies, vertices and springs.
    void ClearBike();
    // Releases the owned managers.
    void Destroy();

    VirtualFileSystem** fileSystem = nullptr;
    SoundManager* soundManager = nullptr;
    ImageLibrary* imageLibrary = nullptr;
    GameSession* session = nullptr;
    UserList* userList = nullptr;
    BestTimes* bestTimes = nullptr;
    TrigTables* trigTables = nullptr;
    Surface* screenSurface = nullptr;
    Display* display = nullptr;

    RigidBody* frameBody = nullptr;
    RigidBody* wheelBodyLeft = nullptr;
    RigidBody* wheelBodyRight = nullptr;
    BodyVertex* axleVertexLeft = nullptr;
    BodyVertex* axleVertexRight = nullptr;
    BodyVertex* riderAnchor = nullptr;
    BodyVertex* headVertex = nullptr;
    BodyVertex* wheelVertexLeft = nullptr;
    BodyVertex* wheelVertexRight = nullptr;
    BodyVertex* frameCentre = nullptr;
    Spring* springLeft = nullptr;
    Spring* springRight = nullptr;

    Vec3 startPosition{};
    Vec3 crashPoint{};
    Vec3 gravity{};
    Vec3 bikeGeometry[5]{};

    float clockMs = 0;
    float raceTimeMs = 0;
    float previousClockMs = 0;
    float lookAheadX = -60;
    float raceOverClockMs = -1;
    float finalTimeMs = 0;
    float lastReplayFrameMs = 0;
    float volume = 1.0f;
    float drivenWheelSpeed = 0;
    float bikeScale = BIKE_SCALE;
    int drawRate = 30;
    int physicsRate = 40;
    int controlKeys[6] = {}; // DEFAULT_CONTROL_KEYS from SetDefaults

    WideString onlineLogin;
    WideString onlinePassword;
    WideString imagePackName;

    uint8_t crashEndsRace = 1;
    uint8_t wheelOnGround = 0;
    uint8_t showSky = 1;
    uint8_t showPictures = 1;
    uint8_t practiceMode = 0;
    uint8_t suspensionHit = 0;
    uint8_t gameSound = 1;   // sounds are on until a profile is applied
    uint8_t menuSounds = 1;
    uint8_t crashed = 0;
    uint8_t aborted = 0;
    uint8_t raceOver = 0;
    uint8_t driveDirection = 1;
    uint8_t stopFlag = 0;
    uint8_t crashSoundPlayed = 0;

    OnlineSettings online;

private:
    bool IsPlayback() const;
};
