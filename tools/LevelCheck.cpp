#include "tools/LevelCheck.h"

#include "foundation/WideString.h"
#include "game/AppContext.h"
#include "game/ContactRules.h"
#include "game/ImageLibrary.h"
#include "game/LevelAdmission.h"
#include "game/LevelFile.h"
#include "game/BikeBuilder.h"
#include "game/LevelGround.h"
#include "game/LevelWorld.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/Contact.h"
#include "game/physics/PhysicsWorld.h"
#include "game/physics/RigidBody.h"
#include "tools/PlaneGeometry.h"
#include "tools/Scenario.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// A point where the game puts it, in file units: rounded to float first as the ground's
// vertices are (the game's scale, a power of two, changes nothing else).
PlanePoint GamePoint(double x, double y) { return PlanePoint{double(float(x)), double(float(y))}; }

std::vector<PlanePoint> Ring(const LevelSourcePolygon& polygon)
{
    std::vector<PlanePoint> ring;
    for (const LevelSourceVertex& v : polygon.vertices)
        ring.push_back(GamePoint(v.x, v.y));
    return ring;
}

// Whether the game builds the polygon as ground the bike meets.
bool IsGround(const LevelSource& level, size_t i) { return IsGroundKind(uint32_t(i), level.polygons[i].flags); }

// Whether the ground lies outside the polygon: the first one always, any other made outer.
bool IsOuter(const LevelSource& level, size_t i) { return i == 0 || (level.polygons[i].flags & POLYGON_OUTER) != 0; }

// Whether the game has an object image of this name (its file name is the name plus ".pzi").
bool IsGameImage(const std::string& name)
{
    for (const char16_t* file : OBJECT_IMAGE_NAMES)
        if (WideString(file).ToUtf8() == name + ".pzi")
            return true;
    return false;
}

// Loads the ".lev" bytes into the world's new ground and prepares it for the bike, as the game
// starts a level: false, with the reason in the ground's refusal, when the game would not.
bool LoadAsTheGame(const std::vector<uint8_t>& bytes, PhysicsWorld& world)
{
    world.level = new LevelGround();
    LevelGround& ground = *GroundOf(world);
    return ground.LoadBytes(bytes.data(), uint32_t(bytes.size())) && PrepareLevelScene(world, BIKE_SCALE);
}

// How long a run with no input is followed for a killer it meets: its first half second.
constexpr int FIRST_STEPS = 20;

// The step that crashes a run with no input in its first moments: the objects the bike touched
// in it, and when.
struct CrashAtTheStart {
    std::vector<bool> touched; // by object
    float raceTimeMs = 0;      // the race time of the step
};

// The first FIRST_STEPS of a run with no input, stepped as the game steps a live run (the
// scenario harness builds and steps it through the game's builders and controls) and judged
// each step by the game's own rules, until the run ends: the step that crashed it, if one did.
CrashAtTheStart CrashOfARunLeftAlone(const std::vector<uint8_t>& bytes, size_t objects)
{
    CrashAtTheStart crash{std::vector<bool>(objects)};
    Scenario run(bytes.data(), uint32_t(bytes.size()));
    if (!run.loaded)
        return crash;
    // The rules read the bike and write the race's end through the application context: a
    // context is made for the run when there is none, and left without the bike either way.
    const bool made = !AppContext::Find();
    AppContext* ctx = AppContext::Instance();
    ctx->ResetRace();
    ctx->SetBike(run.bike);
    int step = 0;
    run.world.stepListener = [&](PhysicsWorld& world, float dt) {
        UpdateViewAndRules(world, dt);
        if (!ctx->crashed)
            return;
        crash.raceTimeMs = float(step + 1) * RACE_MS_PER_STEP;
        for (const RigidBody* body : {run.bike.frame, run.bike.wheelLeft, run.bike.wheelRight})
            for (uint32_t c = 0; c < body->contactCount; c++) {
                const int32_t k = body->GetContact(c)->staticVertex->objectIndex;
                if (k >= 0 && size_t(k) < objects)
                    crash.touched[size_t(k)] = true;
            }
    };
    for (; step < FIRST_STEPS && !ctx->raceOver; step++)
        run.Step(ScenarioInput{});
    ctx->ResetRace();
    if (made)
        AppContext::Instance(true);
    return crash;
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

class LevelChecker {
public:
    LevelChecker(const LevelSource& level, const LevelTextLines& lines)
        : level(level)
        , lines(lines)
    {
        for (const LevelSourcePolygon& polygon : level.polygons)
            rings.push_back(Ring(polygon));
    }

    std::vector<LevelWarning> Run()
    {
        Textures();
        for (size_t i = 0; i < level.polygons.size(); i++)
            if (IsGround(level, i))
                Polygon(i);
        Objects();
        std::stable_sort(warnings.begin(), warnings.end(), [](const LevelWarning& a, const LevelWarning& b) {
            return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
        });
        return warnings;
    }

private:
    void Warn(int line, std::string what) { warnings.push_back(LevelWarning{line, std::move(what)}); }

    void Textures()
    {
        if (level.groundTexture.empty())
            Warn(0, "no \"ground\" line: the ground is not drawn");
        else if (!IsGameImage(level.groundTexture))
            Warn(lines.ground,
                 "ground texture \"" + level.groundTexture
                     + "\" is not one of the game's images: the ground is not drawn");
        if (!level.skyTexture.empty() && !IsGameImage(level.skyTexture))
            Warn(lines.sky,
                 "sky texture \"" + level.skyTexture + "\" is not one of the game's images: the sky is black");
        for (size_t i = 0; i < level.pictures.size(); i++) {
            const std::string& name = level.pictures[i].name;
            if (!name.empty() && !IsGameImage(name))
                Warn(lines.pictures[i], "picture \"" + name + "\" is not one of the game's images: it is left out");
        }
    }

    void Polygon(size_t i)
    {
        const std::vector<PlanePoint>& ring = rings[i];
        const std::vector<int>& at = lines.vertices[i];
        const std::string what = i == 0             ? "the air polygon"
                                 : IsOuter(level, i) ? "the outer polygon"
                                                     : "the solid polygon";
        const std::string of = " of line " + std::to_string(lines.polygons[i]);
        if (const std::optional<EdgePair> crossing = FirstCrossing(ring)) {
            Warn(at[crossing->second],
                 what + of + " crosses itself: the edge from this vertex crosses the edge from line "
                     + std::to_string(at[crossing->first]));
            return;
        }
        // The ground's edges face the air when the air lies on the right of each one.
        const bool outer = IsOuter(level, i);
        const double area = TwiceSignedArea(ring);
        if (outer ? !(area > 0) : !(area < 0)) {
            const std::string wrong = outer ? "anticlockwise" : "clockwise";
            const std::string right = outer ? "clockwise, the air inside" : "anticlockwise, the air outside";
            Warn(lines.polygons[i], what + " runs " + wrong + " on the screen: the bike falls through its edges, "
                                        "which must run " + right + " on the right of each");
        }
    }

    // Whether the point lies in ground the game builds.
    bool InGround(PlanePoint p) const
    {
        for (size_t i = 0; i < level.polygons.size(); i++)
            if (IsGround(level, i) && RingContains(rings[i], p) == !IsOuter(level, i))
                return true;
        return false;
    }

    void Objects()
    {
        int start = -1; // the first start object, where the game builds the bike
        bool hasExit = false;
        for (size_t i = 0; i < level.objects.size(); i++) {
            if (level.objects[i].kind == OBJECT_START && start < 0)
                start = int(i);
            hasExit |= level.objects[i].kind == OBJECT_EXIT;
        }
        if (start < 0)
            Warn(0, "no \"start\" line: the bike starts at the level's point (0, 0)");
        if (!hasExit)
            Warn(0, "no \"exit\" line: the level cannot be finished");

        // The level's extent over every polygon's vertices, as the game bounds it.
        bool extent = false;
        PlanePoint low, high;
        for (const LevelSourcePolygon& polygon : level.polygons)
            for (const LevelSourceVertex& v : polygon.vertices) {
                const PlanePoint p = GamePoint(v.x, v.y);
                low = extent ? PlanePoint{std::min(low.x, p.x), std::min(low.y, p.y)} : p;
                high = extent ? PlanePoint{std::max(high.x, p.x), std::max(high.y, p.y)} : p;
                extent = true;
            }
        const std::string range = extent
            ? " (x " + Number(low.x) + " to " + Number(high.x) + ", y " + Number(low.y) + " to " + Number(high.y) + ")"
            : " (it has no ground)";
        const CrashAtTheStart crash = CrashOfARunLeftAlone(WriteLevel(level), level.objects.size());
        for (size_t i = 0; i < level.objects.size(); i++) {
            const LevelSourceObject& object = level.objects[i];
            if (object.kind == OBJECT_KILLER) {
                if (crash.touched[i])
                    Warn(lines.objects[i], "a run with no input meets the killer at " + Number(crash.raceTimeMs)
                                               + " ms and crashes: the bike starts too close to it");
                continue;
            }
            const bool isStart = int(i) == start;
            if (object.kind != OBJECT_EXIT && object.kind != OBJECT_FOOD && !isStart)
                continue;
            const std::string what = isStart ? "the start" : object.kind == OBJECT_EXIT ? "the exit" : "the food";
            const std::string unreachable
                = isStart ? "the bike cannot move, and every run ends at its time limit" : "it cannot be reached";
            const PlanePoint p = GamePoint(object.x, object.y);
            if (!extent || p.x < low.x || p.x > high.x || p.y < low.y || p.y > high.y)
                Warn(lines.objects[i], what + " lies outside the level" + range + ": " + unreachable);
            else if (InGround(p))
                Warn(lines.objects[i], what + " lies inside the ground" + (isStart ? ": " + unreachable : ""));
        }
    }

    const LevelSource& level;
    const LevelTextLines& lines;
    std::vector<std::vector<PlanePoint>> rings; // each polygon where the game puts it
    std::vector<LevelWarning> warnings;
};

// The line whose part of the file passes LEVEL_MAX_FILE_BYTES; 0 when none does.
int LineOverSize(const LevelSource& level, const LevelTextLines& lines)
{
    int64_t offset = LEVEL_POLYGONS_OFFSET + LEVEL_COUNT_BYTES;
    auto passes = [&](uint32_t bytes) { return (offset += bytes) > LEVEL_MAX_FILE_BYTES; };
    for (size_t i = 0; i < level.polygons.size(); i++) {
        if (passes(LEVEL_POLYGON_HEAD_BYTES))
            return lines.polygons[i];
        for (size_t j = 0; j < level.polygons[i].vertices.size(); j++)
            if (passes(LEVEL_VERTEX_BYTES))
                return lines.vertices[i][j];
    }
    offset += LEVEL_COUNT_BYTES;
    for (size_t i = 0; i < level.objects.size(); i++)
        if (passes(LEVEL_OBJECT_BYTES))
            return lines.objects[i];
    offset += LEVEL_COUNT_BYTES;
    for (size_t i = 0; i < level.pictures.size(); i++)
        if (passes(LEVEL_PICTURE_BYTES))
            return lines.pictures[i];
    return 0;
}

} // namespace

std::string WarningText(const LevelWarning& warning)
{
    return (warning.line ? "line " + std::to_string(warning.line) + ": " : std::string()) + "warning: " + warning.what;
}

std::optional<std::string> GameRefusalOf(const std::vector<uint8_t>& bytes)
{
    if (int64_t(bytes.size()) > LEVEL_MAX_FILE_BYTES)
        return ReasonText(Reason::LevelTooLarge);
    // As the game starts a level: loaded and admitted, then prepared for the bike.
    try {
        PhysicsWorld world;
        if (LoadAsTheGame(bytes, world))
            return std::nullopt;
        const LevelGround& ground = *GroundOf(world);
        return RefusalWithPlace(ground.refusal, ground.refusalPlace);
    } catch (const std::bad_alloc&) {
        return ReasonText(Reason::OutOfMemory);
    }
}

std::vector<LevelWarning> LevelWarnings(const LevelSource& level, const LevelTextLines& lines)
{
    return LevelChecker(level, lines).Run();
}

bool BuildLevelText(std::string_view text, std::vector<uint8_t>* bytes, std::vector<LevelWarning>* warnings,
                    std::string* error)
{
    warnings->clear();
    LevelSource level;
    LevelTextLines lines;
    if (!CompileLevelText(text, &level, error, &lines))
        return false;
    std::vector<uint8_t> out = WriteLevel(level);
    if (const std::optional<std::string> refusal = GameRefusalOf(out)) {
        const int line = int64_t(out.size()) > LEVEL_MAX_FILE_BYTES ? LineOverSize(level, lines) : 0;
        *error
            = (line ? "line " + std::to_string(line) + ": " : std::string()) + "the game refuses the level: " + *refusal;
        return false;
    }
    *warnings = LevelWarnings(level, lines);
    *bytes = std::move(out);
    return true;
}
