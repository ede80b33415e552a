#include "tools/NoviceRider.h"

#include "game/GameSession.h"
#include "game/LevelScene.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double DEGREES = 180.0 / 3.14159265358979323846;
constexpr double STEPS_PER_SECOND = 40;
// The turn skill: the goal must lie this far behind (world units), and the bike go slower than
// this along its facing (world units a second).
constexpr double TURN_GOAL_BEHIND = 64;
constexpr double TURN_WALK_SPEED = 64;
constexpr float TURN_REST_MS = 1500;
// The loop skill holds on above this speed (world units a second).
constexpr double LOOP_SPEED = 192;

// splitmix64: the same draws on every machine and library.
struct Draws {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Between(uint32_t low, uint32_t high) { return low + uint32_t(Next() % (uint64_t(high - low) + 1)); }
};

struct Pending {
    float atMs;
    uint32_t input;
    uint8_t value;
};

struct Vec2 {
    double x, y;
};
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// What the rider sees of the bike: its pitch (degrees, nose up positive, in (-180, 180]), the
// lean that brings the nose down, and the goal's place along the bike's facing.
struct View {
    double pitch = 0;
    uint32_t noseDownLean = INPUT_LEAN_LEFT;
    double goalAhead = 0; // world units along the facing, negative when behind
    Vec2 mid{0, 0};       // between the wheel centres
    Vec2 along{0, 0};     // unit vector from the rear wheel to the front one
};

View Look(const AppContext& ctx, uint32_t skills)
{
    const RigidBody* front = ctx.driveDirection ? ctx.wheelBodyLeft : ctx.wheelBodyRight;
    const RigidBody* rear = ctx.driveDirection ? ctx.wheelBodyRight : ctx.wheelBodyLeft;
    Vec2 down{0, 1};
    const double g = std::hypot(double(ctx.gravity.x), double(ctx.gravity.y));
    if ((skills & NOVICE_SKILL_GRAVITY) && g > 0)
        down = {ctx.gravity.x / g, ctx.gravity.y / g};
    const Vec2 up{-down.x, -down.y};

    Vec2 along{double(front->position.x) - rear->position.x, double(front->position.y) - rear->position.y};
    const double length = std::hypot(along.x, along.y);
    if (length > 0)
        along = {along.x / length, along.y / length};
    // The bike's own up: square to the wheel line, on the side of the head.
    const Vec2 mid{(double(front->position.x) + rear->position.x) / 2, (double(front->position.y) + rear->position.y) / 2};
    const Vec2 head{double(ctx.frameBody->position.x) + ctx.headVertex->position.x,
                    double(ctx.frameBody->position.y) + ctx.headVertex->position.y};
    Vec2 bikeUp{-along.y, along.x};
    if (Dot(bikeUp, {head.x - mid.x, head.y - mid.y}) < 0)
        bikeUp = {along.y, -along.x};

    View view;
    view.pitch = std::atan2(Dot(along, up), Dot(bikeUp, up)) * DEGREES;
    // A positive spin turns the wheel line by (-y, x) (y grows downward).
    view.noseDownLean = Dot({-along.y, along.x}, up) < 0 ? INPUT_LEAN_RIGHT : INPUT_LEAN_LEFT;
    view.mid = mid;
    view.along = along;

    // The goal: the nearest food left, else an exit.
    const LevelScene* scene = ctx.session->LoadedLevel();
    double best = -1;
    Vec2 goal = mid;
    for (int32_t wanted : {OBJECT_FOOD, OBJECT_EXIT}) {
        for (const SceneObject& object : scene->objects) {
            if (object.kind != wanted)
                continue;
            const double d = std::hypot(object.x - mid.x, object.y - mid.y);
            if (best < 0 || d < best) {
                best = d;
                goal = {object.x, object.y};
            }
        }
        if (best >= 0)
            break;
    }
    view.goalAhead = Dot({goal.x - mid.x, goal.y - mid.y}, along);
    return view;
}

} // namespace

bool ParseNoviceSkill(const std::string& name, uint32_t& skill)
{
    if (name == "turn")
        skill = NOVICE_SKILL_TURN;
    else if (name == "gravity")
        skill = NOVICE_SKILL_GRAVITY;
    else if (name == "loop")
        skill = NOVICE_SKILL_LOOP;
    else
        return false;
    return true;
}

RunResult RideLikeANovice(const std::filesystem::path& programFolder, const std::u16string& pack,
                          const std::u16string& level, const NoviceStyle& style, uint64_t seed, const RunOptions& options,
                          std::vector<InputChange>* inputs)
{
    HeadlessRun run;
    if (!run.Start(programFolder, pack, level))
        return run.Result();
    AppContext& ctx = run.Context();
    Draws draws{seed};
    std::vector<Pending> pending;
    uint8_t wanted[INPUT_RECORD_BYTES] = {};
    float lastDueMs[INPUT_RECORD_BYTES] = {};
    float turnRestUntilMs = 0;

    auto react = [&](uint32_t input, uint8_t value) {
        const float due =
            std::max(ctx.raceTimeMs + float(draws.Between(style.reactionMinMs, style.reactionMaxMs)), lastDueMs[input]);
        lastDueMs[input] = due;
        pending.push_back({due, input, value});
    };
    auto want = [&](uint32_t input, uint8_t value) {
        if (wanted[input] != value) {
            wanted[input] = value;
            react(input, value);
        }
    };
    // The speed along the facing (world units a second) from the last two steps.
    Vec2 lastMid{0, 0};
    bool moved = false;
    auto decide = [&]() {
        const View view = Look(ctx, style.skills);
        const double speedAhead =
            moved ? Dot({view.mid.x - lastMid.x, view.mid.y - lastMid.y}, view.along) * STEPS_PER_SECOND : 0;
        lastMid = view.mid;
        moved = true;
        const bool onTheWall = (style.skills & NOVICE_SKILL_LOOP) && speedAhead >= LOOP_SPEED;
        const bool goalBehind = (style.skills & NOVICE_SKILL_TURN) && view.goalAhead < -TURN_GOAL_BEHIND;
        want(INPUT_THROTTLE, !goalBehind && (onTheWall || view.pitch < style.throttleLimit));
        want(INPUT_BRAKE, goalBehind && speedAhead >= TURN_WALK_SPEED);
        uint32_t lean = INPUT_RECORD_BYTES;
        if (!onTheWall && view.pitch > style.leanLimit)
            lean = view.noseDownLean;
        else if (!onTheWall && view.pitch < -style.leanLimit)
            lean = view.noseDownLean == INPUT_LEAN_LEFT ? INPUT_LEAN_RIGHT : INPUT_LEAN_LEFT;
        want(INPUT_LEAN_LEFT, lean == INPUT_LEAN_LEFT);
        want(INPUT_LEAN_RIGHT, lean == INPUT_LEAN_RIGHT);
        if (goalBehind && ctx.raceTimeMs >= turnRestUntilMs && speedAhead < TURN_WALK_SPEED) {
            turnRestUntilMs = ctx.raceTimeMs + TURN_REST_MS;
            // A press: the session lets go of the key itself once it has turned the bike.
            react(INPUT_TURN, 1);
        }
    };

    uint32_t steps = 0;
    decide();
    while (!run.Stopped() && steps < options.maxSteps) {
        // Changes that are due reach the keys in the order the rider made them.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->atMs <= ctx.raceTimeMs) {
                run.Input()[it->input] = it->value;
                if (inputs)
                    inputs->push_back({ctx.raceTimeMs, it->input, it->value});
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        if (run.Frame()) {
            steps++;
            if (options.afterStep)
                options.afterStep(ctx);
            if (!run.Stopped())
                decide();
        }
    }
    RunResult result = run.Result();
    result.timedOut = !run.Stopped();
    run.Finish();
    return result;
}

NoviceSummary RideSeeds(const std::filesystem::path& programFolder, const std::u16string& pack,
                        const std::u16string& level, const NoviceStyle& style, uint64_t first, uint32_t count,
                        const RunOptions& options, const NoviceRideDone& done)
{
    NoviceSummary summary;
    std::vector<double> times;
    for (uint32_t i = 0; i < count; i++) {
        const RunResult result = RideLikeANovice(programFolder, pack, level, style, first + i, options);
        if (!result.started)
            break;
        if (done)
            done(first + i, result);
        summary.rides++;
        if (result.finished) {
            summary.finished++;
            times.push_back(result.raceTimeMs);
        }
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        const size_t n = times.size();
        summary.medianMs = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }
    return summary;
}
