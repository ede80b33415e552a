#pragma once
// Scenario harness: a level from the level text format, ridden by the bike through the same
// level and bike builders and the same rider controls as a game run, with a hash of the moving
// state after every step. It needs no application context.
#include "game/BikeBuilder.h"
#include "game/physics/PhysicsWorld.h"

#include <cstdint>
#include <string>
#include <string_view>

// A closed room in the level text format, from x = -10 to right (file units) and from y = -10 to
// its floor at y = 2 (64 world units), followed by the level's object lines. The room is the
// outer polygon: its edges run so that their normals point into the room.
inline std::string RoomLevel(const std::string& objects, int right = 30, const std::string& title = "Room")
{
    const std::string r = std::to_string(right);
    return "title \"" + title + "\"\npolygon outer\n  " + r + " 2\n  -10 2\n  -10 -10\n  " + r + " -10\nend\n" + objects;
}

// The player's inputs of one step.
struct ScenarioInput {
    bool leanLeft = false;
    bool leanRight = false;
    bool throttle = false;
    bool brake = false;
};

// Inputs by step number.
using ScenarioScript = ScenarioInput (*)(int step);

// What the step listener saw, for the checks of a scenario.
struct ScenarioEvents {
    int firstWheelContactStep = -1;  // a wheel touched the ground
    int firstHeadContactStep = -1;   // the head touched the ground
    int frontWheelLiftStep = -1;     // the front wheel off the ground while the rear one touches
};

class Scenario {
public:
    // Compiles and loads the level, adds its bodies and grid, builds and settles the bike.
    explicit Scenario(std::string_view levelText);
    // The same from the bytes of a ".lev" file.
    Scenario(const uint8_t* levelBytes, uint32_t size);
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Applies the inputs and runs one physics step; returns the state hash after it.
    uint64_t Step(const ScenarioInput& input);
    // Runs the script for the steps; returns the hash of all the per-step hashes.
    uint64_t Run(ScenarioScript script, int steps);
    // A new run as a restart does it: bike removed, world reset, bike rebuilt and settled.
    void Restart();
    // The world reset with the bike kept (every body back to its start), then settled.
    void ResetInPlace();
    // Hash of every moving body's state, its contacts and springs, and the physics results.
    uint64_t StateHash() const;

    PhysicsWorld world;
    BikeBodies bike;
    ScenarioEvents events;
    bool loaded = false;

private:
    void Load(const uint8_t* bytes, uint32_t size);
    void ResetRun();
    // The step listener: the events of the step, and the view centred between the wheels.
    void SeeStep();

    Vec3 geometry[5];
    Vec3 start{0, 0, 0};
    float raceTimeMs = 0;
    float lastLeanMs = -1;
    float lastJumpMs = -1;
    int stepNumber = 0;
};
