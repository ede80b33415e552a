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
//
// Then levels are started and ridden as a player meets them, each in a process of its own:
// long edges over many grid rows (22 to 5,400 edges 2,000 units long; more do not fit in the
// world) and dense vertices where the bike starts (2,031 to 260,000 teeth over the 10 units
// about it) and long ramps from one corner of a 2,000-unit level to the other (1 to 96), each
// growing until refused; two big levels that must keep loading (rolling hills of 120,000
// points, the zigzag of 128,000 ridden on its teeth); and thin polygons 1,900 to 1,950 units
// long stacked over the same cells (10 and 12 rows of 116 and 140 copies). Each row gives the CPU
// time of the start, the peak memory of the process and the CPU time per simulated second of
// riding with the throttle held (at most 3 simulated seconds or 3 s of CPU), against the goals:
// a start within 1 s, 256 MB, 250 ms per simulated second, or a refusal within 100 ms. The start
// judged is the level's second in its process, as after an earlier level; the first, in a fresh
// heap, is shown beside it. A child that runs out of its address space aborts; the bench goes on.
//
// Usage: bench_level_load [ROUNDS [LARGEST]]  (31 rounds by default, the large tables at most
// 5; sizes above LARGEST are left out of the growing tables)
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/LevelFile.h"
#include "tools/LevelText.h"
#include "tools/LevelWriter.h"
#include "tools/SolutionRun.h"
#include "tools/TempFolder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A level of the given polygons with a start and an exit, by default side by side above the
// first one's middle.
std::vector<uint8_t> LevelBytes(std::vector<LevelSourcePolygon> polygons, LevelSourceVertex start = {-1, -30},
                                LevelSourceVertex exit = {1, -30})
{
    LevelSource level;
    level.title = "Made";
    level.polygons = std::move(polygons);
    level.objects.push_back({start.x, start.y, OBJECT_START, 0, 0});
    level.objects.push_back({exit.x, exit.y, OBJECT_EXIT, 0, 0});
    return WriteLevel(level);
}

// The ground of one outer polygon: points - 2 teeth points from left to right between y = 0
// and y = depth, then two corners far below. Every sample line through the teeth crosses about
// points edges.
LevelSourcePolygon ZigzagGround(int points, double depth)
{
    LevelSourcePolygon ground{POLYGON_OUTER, {}};
    const int teeth = points - 2;
    for (int i = 0; i < teeth; i++)
        ground.vertices.push_back({-1000.0 + 2000.0 * i / (teeth - 1), i % 2 ? depth : 0.0});
    ground.vertices.push_back({1000, 40});
    ground.vertices.push_back({-1000, 40});
    return ground;
}

std::vector<uint8_t> ZigzagBytes(int points, double depth) { return LevelBytes({ZigzagGround(points, depth)}); }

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

// A riding level of one ground whose floor at floorY runs through x = 0: the bike starts a
// unit above it, the exit lies out of its reach 8 units higher.
std::vector<uint8_t> RidingBytes(LevelSourcePolygon ground, double floorY)
{
    return LevelBytes({std::move(ground)}, {0, floorY - 1}, {0, floorY - 9});
}

// Long edges over many grid rows: under a sky 10 units high, a floor of one run from x = 1000
// to -1000 and below it a serpentine of runs of the same length, each 0.74 units below the one
// before, closed round the left; the runs lie about y = 0, as far as the world reaches. Every
// run lies along a row of the collision grid, across all of its cells. The sky is one of the
// long edges; edges is even.
std::vector<uint8_t> LongEdgesBytes(int edges)
{
    const int runs = edges - 1;
    const double top = -0.74 * (runs - 1) / 2;
    LevelSourcePolygon ground{POLYGON_OUTER, {{-1001, top - 10}, {1001, top - 10}, {1001, top}, {-1000, top}}};
    double y = top;
    for (int run = 1; run < runs; run++) {
        y = top + 0.74 * run;
        const double from = run % 2 ? -1000 : 1000;
        ground.vertices.push_back({from, y});
        ground.vertices.push_back({-from, y});
    }
    ground.vertices.push_back({-1001, y});
    return RidingBytes(std::move(ground), top);
}

// Many vertices where the bike rides: a floor at y = 0 whose 10 units about the start are teeth
// points alternately on it and 2 units below it.
std::vector<uint8_t> DenseStartBytes(int teeth)
{
    LevelSourcePolygon ground{POLYGON_OUTER, {{1000, 0}}};
    for (int i = 0; i < teeth; i++)
        ground.vertices.push_back({5.0 - 10.0 * i / (teeth - 1), i % 2 ? 2.0 : 0.0});
    ground.vertices.push_back({-1000, 0});
    ground.vertices.push_back({-1000, -40});
    ground.vertices.push_back({1000, -40});
    return RidingBytes(std::move(ground), 0);
}

// A sensible big level: rolling hills of points - 2 vertices over 2,000 units, from right to
// left under a sky.
double HillsY(double x) { return 3.0 * std::sin(x * 0.05) + 0.2 * std::sin(x * 1.3); }

std::vector<uint8_t> RollingHillsBytes(int points)
{
    LevelSourcePolygon ground{POLYGON_OUTER, {}};
    const int floor = points - 2;
    for (int i = 0; i < floor; i++) {
        const double x = 1000.0 - 2000.0 * i / (floor - 1);
        ground.vertices.push_back({x, HillsY(x)});
    }
    ground.vertices.push_back({-1000, -40});
    ground.vertices.push_back({1000, -40});
    return RidingBytes(std::move(ground), HillsY(0));
}

// The zigzag of a quarter unit as the floor of the air above it: its teeth from right to left
// under a sky, so that the bike rides on them.
std::vector<uint8_t> ZigzagFloorBytes(int points)
{
    LevelSourcePolygon ground = ZigzagGround(points, 0.25);
    ground.vertices.resize(size_t(points - 2));
    std::reverse(ground.vertices.begin(), ground.vertices.end());
    ground.vertices.push_back({-1000, -40});
    ground.vertices.push_back({1000, -40});
    return RidingBytes(std::move(ground), 0);
}

// Long ramps from one corner of a 2,000-unit level to the other: a room, and ramps triangles
// whose long edges rise from its bottom left corner to its top right one, each a little below
// the one before. The bike starts on them near the bottom.
std::vector<uint8_t> RampsBytes(int ramps)
{
    std::vector<LevelSourcePolygon> polygons;
    polygons.push_back({POLYGON_OUTER, {{1000, 1000}, {-1000, 1000}, {-1000, -1000}, {1000, -1000}}});
    for (int i = 0; i < ramps; i++)
        polygons.push_back({0, {{-999, 999}, {999, -999 + 10.0 * i}, {999, 999}}});
    return LevelBytes(std::move(polygons), {-900, 880}, {0, -200});
}

// Thin polygons 1,900 to 1,950 units long laid over the same cells: size = rows * 1000 + copies,
// each row of copies 30 units below the one before, every copy a sliver of a triangle a fiftieth
// of a unit thick.
std::vector<uint8_t> StackedThinBytes(int size)
{
    const int rows = size / 1000, copies = size % 1000;
    std::vector<LevelSourcePolygon> polygons;
    polygons.push_back({POLYGON_OUTER, {{1000, 1000}, {-1000, 1000}, {-1000, -1000}, {1000, -1000}}});
    for (int row = 0; row < rows; row++)
        for (int copy = 0; copy < copies; copy++) {
            const double y = -500 + 30.0 * row, left = -950 - 5.0 * (copy % 11);
            polygons.push_back({0, {{left, y}, {950, y + 0.01}, {950, y + 0.02}}});
        }
    return LevelBytes(std::move(polygons), {0, 990}, {10, 990});
}

struct Table {
    const char* title;
    const char* unit;
    std::vector<int> sizes;
    std::vector<uint8_t> (*make)(int size);
    int maxRounds;
};

// Writes the made level of the size as "Maps/Bench/<size>.lev" of the folder; returns the file
// name and the file's size, or an empty name when the level did not compile.
std::string WriteBenchLevel(const TempFolder& folder, std::vector<uint8_t> (*make)(int size), int size,
                            size_t* fileBytes = nullptr)
{
    const std::vector<uint8_t> bytes = make(size);
    if (bytes.empty())
        return {};
    const std::string file = std::to_string(size) + ".lev";
    folder.Write("Maps/Bench/" + file, bytes);
    if (fileBytes)
        *fileBytes = bytes.size();
    return file;
}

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
        const std::string file = WriteBenchLevel(folder, table.make, size);
        if (file.empty())
            return false;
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

// The riding tables: each size is started and ridden by a child process of its own (this
// program again), under an address-space limit, so that its peak memory is its own and a level
// that exhausts memory ends the child only.
constexpr double MAX_START_S = 1.0;
constexpr double MAX_PEAK_MB = 256;
constexpr double MAX_RIDE_CPU_PER_S = 0.25;
constexpr double MAX_RIDE_REFUSAL_S = 0.1;
constexpr rlim_t CHILD_ADDRESS_SPACE = rlim_t(1536) << 20;
constexpr rlim_t CHILD_CPU_S = 120;
// Riding stops after this much race time or this much CPU time, whichever comes first.
constexpr float RIDE_RACE_MS = 3000;
constexpr double RIDE_MAX_CPU_S = 3;
constexpr const char* RIDE_OPTION = "--ride";

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The child: starts "Maps\Bench\<file>" of the folder as a live run twice, the first one
// (in a fresh process) ended before the second as the game ends a run, rides the second with the
// throttle held, and writes "started first-start-seconds start-seconds steps riding-seconds" to
// the result file.
int RideChild(const char* folder, const char* file, const char* resultPath)
{
    const std::string name = file;
    const std::u16string level(name.begin(), name.end());
    double first = ProcessSeconds();
    {
        HeadlessRun run;
        run.Start(folder, u"Bench", level);
        first = ProcessSeconds() - first;
    }
    HeadlessRun run;
    const double before = ProcessSeconds();
    const bool started = run.Start(folder, u"Bench", level);
    const double start = ProcessSeconds() - before;
    int steps = 0;
    double riding = 0;
    if (started) {
        run.Input()[INPUT_THROTTLE] = 1;
        const AppContext& ctx = run.Context();
        while (!run.Stopped() && !ctx.raceOver && steps * RACE_MS_PER_STEP < RIDE_RACE_MS && riding < RIDE_MAX_CPU_S) {
            const double frame = ProcessSeconds();
            const bool stepped = run.Frame();
            riding += ProcessSeconds() - frame;
            steps += stepped;
        }
    }
    FILE* out = std::fopen(resultPath, "w");
    if (!out)
        return 1;
    std::fprintf(out, "%d %.9f %.9f %d %.9f\n", started ? 1 : 0, first, start, steps, riding);
    std::fclose(out);
    // The level's teardown is not measured.
    std::fflush(nullptr);
    _exit(0);
}

// What one child made of a level.
struct Ride {
    bool ended = false;     // the child wrote its result
    bool started = false;
    double firstStartS = 0; // CPU seconds of the first start in a fresh process, or of its refusal
    double startS = 0;      // CPU seconds of the second start, or of its refusal
    int steps = 0;
    double ridingS = 0;     // CPU seconds of the steps
    double peakMB = 0;
    std::string failure;    // how the child ended when it did not end well

    double SimulatedS() const { return steps * RACE_MS_PER_STEP / 1000.0; }
    double RidingPerSimulatedS() const { return steps > 0 ? ridingS / SimulatedS() : 0; }
};

// Starts this program as a child on the level, waits for it and reads what it made.
Ride RideInChild(const TempFolder& folder, const std::string& file)
{
    Ride ride;
    const std::string resultPath = folder.Disk("ride-result").string();
    const std::string logPath = folder.Disk("ride-log").string();
    std::filesystem::remove(resultPath);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        ride.failure = "cannot fork";
        return ride;
    }
    if (child == 0) {
        const rlimit space{CHILD_ADDRESS_SPACE, CHILD_ADDRESS_SPACE};
        const rlimit cpu{CHILD_CPU_S, CHILD_CPU_S};
        setrlimit(RLIMIT_AS, &space);
        setrlimit(RLIMIT_CPU, &cpu);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        const std::string disk = folder.disk.string();
        const char* args[] = {"bench_level_load", RIDE_OPTION, disk.c_str(), file.c_str(), resultPath.c_str(), nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(args));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) {
            ride.failure = "lost the child";
            return ride;
        }
    ride.peakMB = double(usage.ru_maxrss) / 1024.0;
    if (WIFSIGNALED(status)) {
        const std::string log = ReadWholeFile<std::string>(logPath);
        char peak[32];
        std::snprintf(peak, sizeof peak, ") at %.0f MB", ride.peakMB);
        ride.failure = std::string("aborts (") + strsignal(WTERMSIG(status)) +
                       (log.find("bad_alloc") != std::string::npos ? ", std::bad_alloc" : "") + peak;
        return ride;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ride.failure = "the child failed";
        return ride;
    }
    FILE* in = std::fopen(resultPath.c_str(), "r");
    int started = 0;
    ride.ended = in && std::fscanf(in, "%d %lf %lf %d %lf", &started, &ride.firstStartS, &ride.startS, &ride.steps,
                                       &ride.ridingS) == 5;
    if (in)
        std::fclose(in);
    ride.started = started != 0;
    if (!ride.ended)
        ride.failure = "no result from the child";
    return ride;
}

struct RideTable {
    const char* title;
    const char* unit;
    std::vector<int> sizes;
    std::vector<uint8_t> (*make)(int size);
};

// Prints one row against the goals and returns whether it met them.
bool PrintRide(const std::string& name, size_t bytes, const Ride& ride)
{
    std::printf("  %-14s %6.0f KB  ", name.c_str(), double(bytes) / 1024.0);
    if (!ride.failure.empty()) {
        std::printf("%-55s NOT met\n", ride.failure.c_str());
        return false;
    }
    if (!ride.started) {
        const bool quick = ride.startS <= MAX_RIDE_REFUSAL_S;
        std::printf("refused in %.3f s (%7.3f s)%-28s %s\n", ride.startS, ride.firstStartS, "",
                    quick ? "met" : "NOT met: slow refusal");
        return quick;
    }
    std::string missed;
    if (ride.startS > MAX_START_S)
        missed += " start";
    if (ride.peakMB > MAX_PEAK_MB)
        missed += " memory";
    if (ride.steps == 0 || ride.RidingPerSimulatedS() > MAX_RIDE_CPU_PER_S)
        missed += " riding";
    std::printf("%7.3f s (%7.3f s)  %5.0f MB  %7.3f s over %4.2f s  %s%s\n", ride.startS, ride.firstStartS,
                ride.peakMB, ride.RidingPerSimulatedS(), ride.SimulatedS(), missed.empty() ? "met" : "NOT met:",
                missed.c_str());
    return missed.empty();
}

// Each size of the table in a child of its own, smallest first; a table that grows stops at
// the first size refused. Prints the table against the goals and returns whether every size met them.
bool MeasureRides(const RideTable& table, bool growUntilRefused)
{
    TempFolder folder;
    std::printf("%s\n  %-14s %9s  %-20s %8s  %s\n", table.title, "", "file", "start (first)", "peak",
                "riding per simulated s");
    bool met = true;
    for (int size : table.sizes) {
        size_t bytes = 0;
        const std::string file = WriteBenchLevel(folder, table.make, size, &bytes);
        if (file.empty())
            return false;
        const Ride ride = RideInChild(folder, file);
        std::filesystem::remove(folder.Disk("Maps/Bench/" + file));
        met = PrintRide(std::to_string(size) + " " + table.unit, bytes, ride) && met;
        if (growUntilRefused && ride.ended && !ride.started)
            break;
    }
    std::printf("(goals: a start within %.0f s of CPU, the second in its process, the first in brackets; peak memory "
                "of the process at most %.0f MB; riding with the throttle held at most %.0f ms of CPU per simulated "
                "second; or refused within %.0f ms. Each size in a process of its own, limited to %llu MB of address "
                "space): %s\n\n",
                MAX_START_S, MAX_PEAK_MB, MAX_RIDE_CPU_PER_S * 1e3, MAX_RIDE_REFUSAL_S * 1e3,
                static_cast<unsigned long long>(CHILD_ADDRESS_SPACE >> 20), met ? "met" : "NOT met");
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == RIDE_OPTION)
        return RideChild(argv[2], argv[3], argv[4]);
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
    const RideTable growing[] = {
        {"Long edges over many grid rows: runs 2,000 units long, 0.74 units apart", "edges",
         {22, 42, 86, 170, 338, 676, 1350, 2700, 5400}, LongEdgesBytes},
        {"Dense vertices at the start: teeth 2 units deep over the 10 units about it", "teeth",
         {2031, 4062, 8125, 16250, 32500, 65000, 130000, 260000}, DenseStartBytes},
        {"Long ramps from one corner of a 2,000-unit level to the other", "ramps", {1, 2, 3, 6, 12, 24, 48, 96},
         RampsBytes},
    };
    for (RideTable table : growing) {
        std::erase_if(table.sizes, [largest](int size) { return size > largest; });
        made = MeasureRides(table, true) && made;
    }
    const RideTable sensible[] = {
        {"A sensible big level: rolling hills over 2,000 units", "points", {120000}, RollingHillsBytes},
        {"The zigzag of a quarter unit, ridden on its teeth", "points", {128000}, ZigzagFloorBytes},
        {"Thin polygons stacked over the same cells: rows x 1000 + copies", "", {10116, 10140, 12116, 12140},
         StackedThinBytes},
    };
    for (const RideTable& table : sensible)
        made = MeasureRides(table, false) && made;
    const bool shipped = MeasureShippedLevels(rounds);
    return made && shipped ? 0 : 1;
}
