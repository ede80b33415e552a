// Loading a level through the session: the file read, the scene, the static bodies and the
// collision grid. Levels of 1,000 to 16,000 ground edges, made here, show how the cost grows;
// the shipped levels of the program folder beside this program are loaded as they are.
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "tests/support/TempFolder.h"
#include "tools/LevelText.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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
GameSession* MountSession(const std::u16string& folder)
{
    AppContext::Instance(true);
    AppContext* ctx = AppContext::Instance();
    DestroyVirtualFileSystem(ctx->fileSystem);
    *ctx->fileSystem = new VirtualFileSystem;
    if ((*ctx->fileSystem)->Init(folder.c_str()) != 0)
        return nullptr;
    ctx->session->Init();
    return ctx->session;
}

void LoadRepeatedly(benchmark::State& state, GameSession* session, const char16_t* file, const char16_t* pack)
{
    for (auto _ : state) {
        if (!session->LoadLevel(file, pack)) {
            state.SkipWithError("the level did not load");
            break;
        }
        state.PauseTiming();
        session->UnloadLevel();
        state.ResumeTiming();
    }
}

void BM_LoadMadeLevel(benchmark::State& state)
{
    const int edges = int(state.range(0));
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileLevelTextToBytes(HillLevel(edges), &bytes, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TempFolder folder;
    folder.Write("Maps/Bench/01.lev", bytes);
    GameSession* session = MountSession(folder.Program());
    if (!session || !session->SetPack(u"Bench")) {
        state.SkipWithError("no session");
        return;
    }
    LoadRepeatedly(state, session, u"01.lev", u"Bench");
    state.counters["edges"] = double(edges);
    session->Shutdown();
    AppContext::Instance(true);
}
BENCHMARK(BM_LoadMadeLevel)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The levels shipped in build/game, each loaded from its pack as the menu does.
void BM_LoadShippedLevels(benchmark::State& state)
{
    const std::filesystem::path game = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "game";
    struct Level {
        std::u16string pack;
        std::u16string file;
    };
    std::vector<Level> levels;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game / "Maps", ignored)) {
        if (entry.path().extension() != ".lev")
            continue;
        const std::filesystem::path relative = std::filesystem::relative(entry.path().parent_path(), game / "Maps");
        levels.push_back({relative == "." ? u"" : relative.u16string(), entry.path().filename().u16string()});
    }
    if (levels.empty()) {
        state.SkipWithError("no program folder beside this program (build the game first)");
        return;
    }
    std::u16string folder = (game.u16string() + u"/");
    for (char16_t& c : folder)
        if (c == u'/')
            c = u'\\';
    GameSession* session = MountSession(folder);
    if (!session) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state) {
        for (const Level& level : levels) {
            session->SetPack(level.pack.c_str());
            if (!session->LoadLevel(level.file.c_str(), level.pack.c_str())) {
                state.SkipWithError("a shipped level did not load");
                break;
            }
            state.PauseTiming();
            session->UnloadLevel();
            state.ResumeTiming();
        }
    }
    state.counters["levels"] = double(levels.size());
    session->Shutdown();
    AppContext::Instance(true);
}
BENCHMARK(BM_LoadShippedLevels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
