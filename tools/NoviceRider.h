#pragma once
// A model of a new player riding by feel, for measuring how forgiving a level is. The rider
// looks at the bike every step and wants:
//   - the throttle held while the nose is less than throttleLimit degrees above level;
//   - a lean toward level while the bike tilts more than leanLimit degrees either way.
// "Level" is square to the screen's down unless the rider knows gravity. Every change the
// rider wants reaches the keys only after a reaction delay, drawn for each change from a seeded
// generator. A skill the rider may know on top:
//   - turn:    while the next goal (the nearest food left, else the exit) lies behind, let go
//              of the throttle and brake, and turn the bike round once it has slowed to a walk;
//   - gravity: level is measured square to the gravity of the moment, not to the screen;
//   - loop:    while the bike goes fast (six file units a second), keep the throttle and do
//              not lean, whatever the tilt: speed carries it round the wall of a round room.
#include "tools/SolutionRun.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

enum NoviceSkill : uint32_t {
    NOVICE_SKILL_NONE = 0,
    NOVICE_SKILL_TURN = 1,
    NOVICE_SKILL_GRAVITY = 2,
    NOVICE_SKILL_LOOP = 4,
};

struct NoviceStyle {
    double throttleLimit = 20; // degrees of nose-up below which the throttle is held
    double leanLimit = 30;     // degrees of tilt past which the rider leans toward level
    uint32_t reactionMinMs = 200;
    uint32_t reactionMaxMs = 300;
    uint32_t skills = NOVICE_SKILL_NONE;
};

// The skill of a name ("turn", "gravity", "loop"); false for any other name.
bool ParseNoviceSkill(const std::string& name, uint32_t& skill);

// One seeded ride of a level of the program folder on disk (written to as a live run is: pass
// a copy). The same seed always gives the same ride. With inputs, the changes that reached the
// keys are kept there as a solution script that rides the same way.
RunResult RideLikeANovice(const std::filesystem::path& programFolder, const std::u16string& pack,
                          const std::u16string& level, const NoviceStyle& style, uint64_t seed,
                          const RunOptions& options = {}, std::vector<InputChange>* inputs = nullptr);

struct NoviceSummary {
    uint32_t rides = 0;
    uint32_t finished = 0;
    double medianMs = 0; // of the finished rides; 0 when none finished
};

// Called after each ride with its seed and what it came to.
using NoviceRideDone = std::function<void(uint64_t seed, const RunResult& result)>;

// Rides seeds first .. first + count - 1 and sums them up.
NoviceSummary RideSeeds(const std::filesystem::path& programFolder, const std::u16string& pack,
                        const std::u16string& level, const NoviceStyle& style, uint64_t first, uint32_t count,
                        const RunOptions& options = {}, const NoviceRideDone& done = {});
