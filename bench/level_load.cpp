// Loading a level through the session: the file read, the scene, the static bodies and the
// collision grid. Levels of 1,000 to 16,000 ground edges, made here, show how the cost grows
// (the goal: every doubling costs at most 2.2 times the size before it); the shipped levels of
// the program folder beside this program are loaded as they are.
//
// Each sample is the CPU time of one load in this process, as the game loads a level from its
// menu (the unload between loads is not timed). The sizes take turns, round after round, so
// that whatever else the machine runs falls on every size alike, and each doubling is judged by
// the median of its rounds' ratios.
// Usage: bench_level_load [ROUNDS]  (31 by default)
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "tools/TempFolder.h"
#include "tools/LevelText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int SIZES[] = {1000, 2000, 4000, 8000, 16000};
constexpr double MAX_DOUBLING_RATIO = 2.2;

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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Every sample of one row of the table, in milliseconds, one per round (negative: a load failed).
struct Row {
    std::string name;
    std::vector<double> ms;

    double Fastest() const { return ms.empty() ? -1 : *std::min_element(ms.begin(), ms.end()); }
};

void Sample(Row& row, double seconds) { row.ms.push_back(seconds < 0 ? -1 : seconds * 1e3); }

void PrintRow(const Row& row)
{
    if (row.Fastest() < 0)
        std::printf("  %-12s a load failed", row.name.c_str());
    else
        std::printf("  %-12s fastest %8.3f ms  median %8.3f ms", row.name.c_str(), row.Fastest(), Median(row.ms));
}

// The made levels, all sizes in turn each round; prints the table with every doubling against
// the goal and returns whether all of them met it.
bool MeasureMadeLevels(int rounds)
{
    TempFolder folder;
    std::vector<Level> levels;
    for (int edges : SIZES) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!CompileLevelTextToBytes(HillLevel(edges), &bytes, &error)) {
            std::printf("the level of %d edges did not compile: %s\n", edges, error.c_str());
            return false;
        }
        const std::string file = std::to_string(edges) + ".lev";
        folder.Write("Maps/Bench/" + file, bytes);
        levels.push_back({u"Bench", std::u16string(file.begin(), file.end())});
    }
    GameSession* session = MountSession(folder.disk.string());
    std::vector<Row> rows;
    for (int edges : SIZES)
        rows.push_back({std::to_string(edges) + " edges", {}});
    // One untimed round first: the heap and the file cache as after any earlier level.
    bool loaded = session && TimeLoads(session, levels) >= 0;
    for (int round = 0; loaded && round < rounds; round++)
        for (size_t s = 0; s < levels.size(); s++)
            Sample(rows[s], TimeLoads(session, {levels[s]}));
    CloseSession(session);

    // A doubling's cost is judged by the ratios of the two sizes within each round, loaded
    // moments apart: their median is what a busy machine disturbs least.
    std::printf("Made levels                                               doubling: fastest  rounds' median\n");
    bool met = loaded;
    for (size_t s = 0; s < rows.size(); s++) {
        PrintRow(rows[s]);
        if (rows[s].Fastest() < 0)
            met = false;
        else if (s > 0 && rows[s - 1].Fastest() > 0) {
            std::vector<double> ratios;
            for (size_t r = 0; r < rows[s].ms.size(); r++)
                ratios.push_back(rows[s].ms[r] / rows[s - 1].ms[r]);
            const double ratio = Median(ratios);
            std::printf("      x%.2f      x%.2f %s", rows[s].Fastest() / rows[s - 1].Fastest(), ratio,
                        ratio <= MAX_DOUBLING_RATIO ? "met" : "NOT met");
            met = met && ratio <= MAX_DOUBLING_RATIO;
        }
        std::printf("\n");
    }
    std::printf("(goal: each doubling at most x%.1f, the median of %d rounds): %s\n", MAX_DOUBLING_RATIO, rounds,
                met ? "met" : "NOT met");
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
    const bool made = MeasureMadeLevels(rounds);
    const bool shipped = MeasureShippedLevels(rounds);
    return made && shipped ? 0 : 1;
}
