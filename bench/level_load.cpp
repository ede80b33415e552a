// Loading a level through the session: the file read, the scene, the static bodies and the
// collision grid. Levels made here show how the cost grows (the goal: every doubling costs at
// most 2.2 times the size before it, or the level is refused within 50 ms): a hill of 1,000 to
// 16,000 ground edges, one ground whose top is a zigzag of 16,000 to 4,000,000 points (every
// row of its teeth crosses all of them), the same zigzag with teeth as deep as the level (far
// more spans than a level may have, refused), one ground of 2,000 to 1,000,000 points whose
// long edges cross everywhere, the same of 16,000 to 4,000,000 points in edges of a few units,
// and 12,500 to 800,000 small blocks; files beyond
// the 2 MB a level may have are refused unread. The shipped levels of the program folder
// beside this program are loaded as they are.
//
// Each sample is the CPU time of one load in this process, as the game loads a level from its
// menu (the unload between loads is not timed). The sizes of a table take turns, round after
// round, so that whatever else the machine runs falls on every size alike, and each doubling is
// judged by the median of its rounds' ratios.
// Usage: bench_level_load [ROUNDS [LARGEST]]  (31 rounds by default, the large tables at most
// 5; sizes above LARGEST are left out)
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/LevelFile.h"
#include "tools/TempFolder.h"
#include "tools/LevelText.h"
#include "tools/LevelWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double MAX_DOUBLING_RATIO = 2.2;
constexpr double MAX_REFUSAL_MS = 50;

// A long climb over small bumps: a floor of edges - 2 vertices from right to left under a flat
// sky. The floor rises steadily, so a scan line crosses it a bounded number of times and the
// size of the level alone sets the cost.
std::string HillLevel(int edges)
{
    const int floorPoints = edges - 2;
    std::string text = "title \"Hill\"\npolygon outer\n";
    char line[64];
    for (int i = 0; i < floorPoints; i++) {
        const float x = 1000.0f - 0.12f * float(i);
        std::snprintf(line, sizeof line, "  %.4f %.4f\n", x, -0.02f * x + 0.3f * std::sin(float(i) * 0.9f));
        text += line;
    }
    const float left = 1000.0f - 0.12f * float(floorPoints - 1);
    std::snprintf(line, sizeof line, "  %.4f -40\n  1000 -40\nend\n", left);
    text += line;
    std::snprintf(line, sizeof line, "start %.4f %.4f\nexit %.4f %.4f\n", left + 1, -0.02f * (left + 1) - 1,
                  left + 6, -0.02f * (left + 6) - 1);
    text += line;
    return text;
}

std::vector<uint8_t> HillBytes(int edges)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileLevelTextToBytes(HillLevel(edges), &bytes, &error))
        std::printf("the hill of %d edges did not compile: %s\n", edges, error.c_str());
    return bytes;
}

// A level of the given polygons with a start and an exit above the first one's middle.
std::vector<uint8_t> LevelBytes(std::vector<LevelSourcePolygon> polygons)
{
    LevelSource level;
    level.title = "Made";
    level.polygons = std::move(polygons);
    level.objects.push_back({-1, -30, OBJECT_START, 0, 0});
    level.objects.push_back({1, -30, OBJECT_EXIT, 0, 0});
    return WriteLevel(level);
}

// The ground of one outer polygon: points - 2 teeth points from left to right between y = 0
// and y = depth, then two corners far below. Every sample line through the teeth crosses about
// points edges.
std::vector<uint8_t> ZigzagBytes(int points, double depth)
{
    LevelSourcePolygon ground{POLYGON_OUTER, {}};
    const int teeth = points - 2;
    for (int i = 0; i < teeth; i++)
        ground.vertices.push_back({-1000.0 + 2000.0 * i / (teeth - 1), i % 2 ? depth : 0.0});
    ground.vertices.push_back({1000, 40});
    ground.vertices.push_back({-1000, 40});
    return LevelBytes({std::move(ground)});
}

// One ground crossed everywhere: points random across the level (reach 2000 units) or within a
// few units of their place along it, a quarter unit deep, every other one on the middle line
// where one edge ends and the next begins. Its edges cannot be merged in at once. Long edges
// reach across many cells of the collision grid: past its bound the level is refused.
std::vector<uint8_t> CrossedBytes(int points, double reach)
{
    LevelSourcePolygon ground{POLYGON_OUTER, {}};
    uint32_t seed = 38;
    const double ys[] = {0, 0.25, 0.5, 0.25};
    for (int i = 0; i < points; i++) {
        seed = seed * 1664525u + 1013904223u;
        const double along = reach >= 2000 ? -1000.0 : -1000.0 + 2000.0 * i / points;
        ground.vertices.push_back({along + reach * (seed >> 8) / double(1 << 24), ys[i % 4]});
    }
    return LevelBytes({std::move(ground)});
}

// One wide outer ground and count square blocks of a quarter unit on a grid over the level.
std::vector<uint8_t> BlocksBytes(int count)
{
    std::vector<LevelSourcePolygon> polygons;
    polygons.push_back({POLYGON_OUTER, {{-1000, -40}, {1000, -40}, {1000, 1000}, {-1000, 1000}}});
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double step = 2000.0 / side;
    for (int i = 0; i < count; i++) {
        const double x = -1000 + step * (i % side), y = -20 + step * (i / side) * 0.5;
        polygons.push_back({0, {{x, y}, {x + 0.25, y}, {x + 0.25, y + 0.25}, {x, y + 0.25}}});
    }
    return LevelBytes(std::move(polygons));
}

struct Table {
    const char* title;
    const char* unit;
    std::vector<int> sizes;
    std::vector<uint8_t> (*make)(int size);
    int maxRounds;
};

// Mounts the folder as the program folder of a fresh context with an initialised session.
GameSession* MountSession(const std::string& folder)
{
    AppContext::Instance(true);
    AppContext* ctx = AppContext::Instance();
    DestroyVirtualFileSystem(ctx->fileSystem);
    *ctx->fileSystem = MountProgramFolder(folder).release();
    if (!*ctx->fileSystem)
        return nullptr;
    ctx->session->Init();
    return ctx->session;
}

void CloseSession(GameSession* session)
{
    if (session)
        session->Shutdown();
    AppContext::Instance(true);
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Level {
    std::u16string pack;
    std::u16string file;
};

// The CPU seconds of loading the levels one after another, each unloaded untimed; negative when
// one did not load.
double TimeLoads(GameSession* session, const std::vector<Level>& levels)
{
    double seconds = 0;
    for (const Level& level : levels) {
        if (!session->SetPack(level.pack.c_str()))
            return -1;
        const double start = ThreadSeconds();
        const bool loaded = session->LoadLevel(level.file.c_str(), level.pack.c_str());
        seconds += ThreadSeconds() - start;
        if (!loaded)
            return -1;
        session->UnloadLevel();
    }
    return seconds;
}

// The CPU seconds of one attempt to load the level, and whether it loaded.
double TimeAttempt(GameSession* session, const Level& level, bool* loaded)
{
    *loaded = false;
    if (!session->SetPack(level.pack.c_str()))
        return 0;
    const double start = ThreadSeconds();
    *loaded = session->LoadLevel(level.file.c_str(), level.pack.c_str());
    const double seconds = ThreadSeconds() - start;
    session->UnloadLevel();
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Every sample of one row of the table, in milliseconds, one per round (negative: a load failed).
struct Row {
    std::string name;
    std::vector<double> ms;
    bool refused = false;

    double Fastest() const { return ms.empty() ? -1 : *std::min_element(ms.begin(), ms.end()); }
};

void Sample(Row& row, double seconds) { row.ms.push_back(seconds < 0 ? -1 : seconds * 1e3); }

void PrintRow(const Row& row)
{
    if (row.Fastest() < 0)
        std::printf("  %-16s a load failed", row.name.c_str());
    else
        std::printf("  %-16s fastest %9.3f ms  median %9.3f ms", row.name.c_str(), row.Fastest(), Median(row.ms));
}

// The made levels of a table, all sizes in turn each round; prints the table with every
// doubling against the goal and returns whether all of them met it. A size the game refuses
// meets it when its refusal is quick.
bool MeasureMadeLevels(const Table& table, int rounds)
{
    rounds = std::min(rounds, table.maxRounds);
    TempFolder folder;
    std::vector<Level> levels;
    for (int size : table.sizes) {
        const std::vector<uint8_t> bytes = table.make(size);
        if (bytes.empty())
            return false;
        const std::string file = std::to_string(size) + ".lev";
        folder.Write("Maps/Bench/" + file, bytes);
        levels.push_back({u"Bench", std::u16string(file.begin(), file.end())});
    }
    GameSession* session = MountSession(folder.disk.string());
    if (!session)
        return false;
    std::vector<Row> rows;
    for (int size : table.sizes)
        rows.push_back({std::to_string(size) + " " + table.unit, {}});
    // One untimed round first: the heap and the file cache as after any earlier level.
    for (size_t s = 0; s < levels.size(); s++)
        TimeAttempt(session, levels[s], &rows[s].refused);
    for (Row& row : rows)
        row.refused = !row.refused;
    for (int round = 0; round < rounds; round++)
        for (size_t s = 0; s < levels.size(); s++) {
            bool loaded = false;
            const double seconds = TimeAttempt(session, levels[s], &loaded);
            Sample(rows[s], loaded == !rows[s].refused ? seconds : -1);
        }
    CloseSession(session);

    // A doubling's cost is judged by the ratios of the two sizes within each round, loaded
    // moments apart: their median is what a busy machine disturbs least.
    std::printf("%-58s doubling: fastest  rounds' median\n", table.title);
    bool met = true;
    for (size_t s = 0; s < rows.size(); s++) {
        PrintRow(rows[s]);
        if (rows[s].Fastest() < 0)
            met = false;
        else if (rows[s].refused) {
            const bool quick = Median(rows[s].ms) <= MAX_REFUSAL_MS;
            std::printf("  refused %s", quick ? "quickly" : "SLOWLY");
            met = met && quick;
        } else if (s > 0 && rows[s - 1].Fastest() > 0 && !rows[s - 1].refused) {
            std::vector<double> ratios;
            for (size_t r = 0; r < rows[s].ms.size(); r++)
                ratios.push_back(rows[s].ms[r] / rows[s - 1].ms[r]);
            const double ratio = Median(ratios);
            std::printf("  x%.2f      x%.2f %s", rows[s].Fastest() / rows[s - 1].Fastest(), ratio,
                        ratio <= MAX_DOUBLING_RATIO ? "met" : "NOT met");
            met = met && ratio <= MAX_DOUBLING_RATIO;
        }
        std::printf("\n");
    }
    std::printf("(goal: each doubling at most x%.1f, the median of %d rounds, or refused within %.0f ms): %s\n\n",
                MAX_DOUBLING_RATIO, rounds, MAX_REFUSAL_MS, met ? "met" : "NOT met");
    return met;
}

// The levels shipped in build/game, each loaded from its pack as the menu does, all of them
// once per round; prints their total. False when there are none or one did not load.
bool MeasureShippedLevels(int rounds)
{
    const std::filesystem::path game = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "game";
    std::vector<Level> levels;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game / "Maps", ignored)) {
        if (entry.path().extension() != ".lev")
            continue;
        const std::filesystem::path relative = std::filesystem::relative(entry.path().parent_path(), game / "Maps");
        levels.push_back({relative == "." ? u"" : relative.u16string(), entry.path().filename().u16string()});
    }
    if (levels.empty()) {
        std::printf("Shipped levels: no program folder beside this program (build the game first)\n");
        return false;
    }
    GameSession* session = MountSession(game.string());
    Row row{std::to_string(levels.size()) + " levels", {}};
    bool loaded = session && TimeLoads(session, levels) >= 0;
    for (int round = 0; loaded && round < rounds; round++)
        Sample(row, TimeLoads(session, levels));
    CloseSession(session);
    std::printf("Shipped levels, all of them\n");
    PrintRow(row);
    std::printf("\n");
    return loaded && row.Fastest() >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    const int largest = argc > 2 ? std::atoi(argv[2]) : INT32_MAX;
    const std::vector<int> points = {16000, 32000, 64000, 128000, 256000, 512000, 1000000, 2000000, 4000000};
    const Table tables[] = {
        {"Made levels: a hill", "edges", {1000, 2000, 4000, 8000, 16000}, HillBytes, rounds},
        {"One zigzag ground, teeth a quarter unit deep", "points", points,
         [](int size) { return ZigzagBytes(size, 0.25); }, 5},
        {"One zigzag ground, teeth as deep as the ground", "points", points,
         [](int size) { return ZigzagBytes(size, 39.0); }, 5},
        {"One ground crossed everywhere", "points", {2000, 4000, 8000, 16000, 32000, 64000, 128000, 1000000},
         [](int size) { return CrossedBytes(size, 2000); }, 5},
        {"One ground crossed everywhere in edges of a few units", "points", points,
         [](int size) { return CrossedBytes(size, 4); }, 5},
        {"Small blocks on one ground", "blocks", {12500, 25000, 50000, 100000, 200000, 400000, 800000}, BlocksBytes, 5},
    };
    bool made = true;
    for (Table table : tables) {
        std::erase_if(table.sizes, [largest](int size) { return size > largest; });
        made = MeasureMadeLevels(table, rounds) && made;
    }
    const bool shipped = MeasureShippedLevels(rounds);
    return made && shipped ? 0 : 1;
}
