// ridenovice FOLDER [--seeds N] [--first SEED] [--throttle DEG] [--lean DEG] [--each]
//            [--script OUT.txt] LEVEL...
// Rides each level of a program folder like a new player (tools/NoviceRider.h) once per seed and
// prints a table: how many rides reached the exit with all the food, and their median race time.
// LEVEL is PACK/NAME, PACK "-" for the levels lying directly in "Maps", with "+turn", "+gravity"
// or "+loop" after it for a skill the rider knows on that level (Beginner/06+turn). Defaults:
// 100 seeds from 1, the throttle held below 20 degrees of nose-up, a lean past 30 degrees. The
// rides work on a copy of FOLDER. With --each, every ride's end is printed too: the seed, how it
// ended, the race time and where the bike was (file units). With --script, the first seed's ride
// of the first level is written as a solution script (ridelevel and drawframe show it). The exit
// status is 0 when every level was ridden.
#include "tools/NoviceRider.h"

#include "game/GameSession.h"
#include "game/physics/RigidBody.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct LevelArgument {
    std::string name; // as given
    std::u16string pack, level;
    uint32_t skills = NOVICE_SKILL_NONE;
};

bool ParseLevel(const std::string& text, LevelArgument& out)
{
    out.name = text;
    std::string rest = text;
    const size_t plus = rest.find('+');
    std::string skills = plus == std::string::npos ? "" : rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    while (!skills.empty()) {
        const size_t next = skills.find('+');
        uint32_t skill;
        if (!ParseNoviceSkill(skills.substr(0, next), skill))
            return false;
        out.skills |= skill;
        skills = next == std::string::npos ? "" : skills.substr(next + 1);
    }
    const size_t slash = rest.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == rest.size())
        return false;
    const std::string pack = rest.substr(0, slash);
    std::string level = rest.substr(slash + 1);
    if (level.size() < 4 || level.compare(level.size() - 4, 4, ".lev") != 0)
        level += ".lev";
    out.pack = PackArgument(pack);
    out.level = std::u16string(level.begin(), level.end());
    return true;
}

bool ParseNumber(const char* text, double low, double high, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return *text && !*end && out >= low && out <= high;
}

} // namespace

int main(int argc, char** argv)
{
    NoviceStyle style;
    double seeds = 100, first = 1;
    std::vector<LevelArgument> levels;
    bool each = false;
    std::string scriptPath;
    bool ok = argc >= 3;
    for (int i = 2; ok && i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--each") {
            each = true;
            continue;
        }
        if (arg == "--script") {
            ok = i + 1 < argc;
            if (ok)
                scriptPath = argv[++i];
            continue;
        }
        const bool valued = arg == "--seeds" || arg == "--first" || arg == "--throttle" || arg == "--lean";
        if (valued) {
            ok = i + 1 < argc;
            double* target = arg == "--seeds" ? &seeds : arg == "--first" ? &first
                             : arg == "--throttle"                        ? &style.throttleLimit
                                                                          : &style.leanLimit;
            const double high = arg == "--seeds" ? 100000 : arg == "--first" ? 1e15 : 180;
            ok = ok && ParseNumber(argv[++i], arg == "--seeds" ? 1 : 0, high, *target);
            continue;
        }
        LevelArgument level;
        ok = ParseLevel(arg, level);
        levels.push_back(level);
    }
    if (!ok || levels.empty()) {
        std::fprintf(stderr,
                     "usage: %s FOLDER [--seeds N] [--first SEED] [--throttle DEG] [--lean DEG] [--each] [--script OUT.txt] PACK/LEVEL[+turn|+gravity|+loop]...\n",
                     argv[0]);
        return 2;
    }

    const fs::path copy = NewTemporaryFolder(argv[0], "ridenovice");
    if (copy.empty())
        return 1;
    std::error_code ec;
    fs::copy(argv[1], copy, fs::copy_options::recursive, ec);

    int status = 0;
    if (!scriptPath.empty()) {
        std::vector<InputChange> inputs;
        NoviceStyle rider = style;
        rider.skills = levels[0].skills;
        RideLikeANovice(copy, levels[0].pack, levels[0].level, rider, uint64_t(first), {}, &inputs);
        const std::string text = "# A novice's ride of " + levels[0].name + ", seed " +
                                 std::to_string(uint64_t(first)) + ".\n" + FormatSolutionScript(inputs);
        std::FILE* out = std::fopen(scriptPath.c_str(), "w");
        if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], scriptPath.c_str());
            status = 1;
        }
    }
    std::printf("| level | finished of %u | median time |\n|---|---|---|\n", unsigned(seeds));
    for (const LevelArgument& level : levels) {
        float x = 0, y = 0;
        RunOptions options;
        NoviceRideDone done;
        if (each) {
            options.afterStep = [&](const AppContext& ctx) {
                x = (ctx.wheelBodyLeft->position.x + ctx.wheelBodyRight->position.x) / 64;
                y = (ctx.wheelBodyLeft->position.y + ctx.wheelBodyRight->position.y) / 64;
            };
            done = [&](uint64_t seed, const RunResult& r) {
                std::printf("  seed %llu: %s at %.0f ms, food %d of %d, at %.1f %.1f\n", (unsigned long long)seed,
                            r.finished ? "finished" : r.crashed ? "crashed" : r.timedOut ? "timed out" : "stopped",
                            double(r.raceTimeMs), r.foodTotal - r.foodLeft, r.foodTotal, double(x), double(y));
            };
        }
        NoviceStyle rider = style;
        rider.skills = level.skills;
        NoviceSummary summary =
            RideSeeds(copy, level.pack, level.level, rider, uint64_t(first), uint32_t(seeds), options, done);
        if (summary.rides == 0)
            status = 1;
        if (summary.finished)
            std::printf("| %s | %u | %.1f s |\n", level.name.c_str(), summary.finished, summary.medianMs / 1000);
        else
            std::printf("| %s | 0 | - |\n", level.name.c_str());
        std::fflush(stdout);
    }
    fs::remove_all(copy, ec);
    return status;
}
