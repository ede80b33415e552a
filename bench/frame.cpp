// One full game frame (sky, pictures, ground, objects, the bike, the bottom panel and the
// minimap) of a level with about 2,000 ground edges, drawn with the sample image pack while the
// bike and the camera travel along the ground. The frame budget at 80 frames per second is
// 12.5 ms; the goal is a frame below 0.3 ms.
#include "game/AppContext.h"
#include "game/LevelScene.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"
#include "graphics/ScreenSize.h"
#include "tools/FrameRender.h"
#include "tools/LevelText.h"
#include "tools/SamplePack.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int FLOOR_POINTS = 1400;
constexpr float FLOOR_STEP = 0.5f;  // file units between floor vertices (16 world units)
constexpr int ROCKS = 30;
constexpr int ROCK_POINTS = 20;
constexpr int CAMERA_STOPS = 256;
constexpr double FRAME_BUDGET_S = 0.0125;

float FloorX(int i) { return FLOOR_STEP * float(FLOOR_POINTS - 1 - i); }
// Floor height at x in file units: long hills with small bumps, y downward.
float FloorY(float x) { return 4.0f + 2.5f * std::sin(x * 0.05f) + 0.2f * std::sin(x * 1.3f); }

// The air above the wavy floor (polygon 0 fills its outside with ground), rocks lying on the
// floor, objects and pictures along the way.
std::string LevelText()
{
    std::string text = "title \"Frame\"\nground brick\nsky sky\npolygon outer\n";
    char line[96];
    for (int i = 0; i < FLOOR_POINTS; i++) {
        std::snprintf(line, sizeof line, "  %.4f %.4f\n", FloorX(i), FloorY(FloorX(i)));
        text += line;
    }
    std::snprintf(line, sizeof line, "  0 -12\n  %.4f -12\nend\n", FloorX(0));
    text += line;
    for (int r = 0; r < ROCKS; r++) {
        const float cx = 10.0f + 22.0f * float(r), cy = FloorY(cx) - 0.4f;
        text += "polygon\n";
        for (int k = 0; k < ROCK_POINTS; k++) {
            const float a = 6.2831853f * float(k) / ROCK_POINTS;
            const float radius = 0.6f + 0.15f * float(k % 3);
            std::snprintf(line, sizeof line, "  %.4f %.4f\n", cx + radius * std::cos(a), cy + radius * std::sin(a));
            text += line;
        }
        text += "end\n";
    }
    for (int k = 0; k < 40; k++) {
        const float x = 5.0f + 17.0f * float(k);
        std::snprintf(line, sizeof line, "food %.4f %.4f\npicture tree1 %.4f %.4f\n", x, FloorY(x) - 1.5f, x + 3,
                      FloorY(x + 3) - 2.0f);
        text += line;
        if (k % 5 == 0) {
            std::snprintf(line, sizeof line, "killer %.4f %.4f\n", x + 8, FloorY(x + 8) - 0.5f);
            text += line;
        }
    }
    std::snprintf(line, sizeof line, "start 3 %.4f\nexit %.4f %.4f\n", FloorY(3) - 1.0f, FloorX(10),
                  FloorY(FloorX(10)) - 1.0f);
    text += line;
    return text;
}

// A program folder with the sample pack and the level, and a run of it with the bike built.
class FrameSetup {
public:
    FrameSetup()
    {
        folder = std::filesystem::temp_directory_path() / "brambleton_bench_frame";
        std::filesystem::remove_all(folder);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!WriteSamplePack(folder.string(), {}) || !CompileLevelTextToBytes(LevelText(), &bytes, &error)) {
            std::fprintf(stderr, "cannot make the bench folder: %s\n", error.c_str());
            return;
        }
        std::filesystem::create_directories(folder / "Maps" / "Bench");
        FILE* file = std::fopen((folder / "Maps" / "Bench" / "01.lev").c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "cannot write the bench level\n");
            return;
        }
        std::fclose(file);

        FrameRequest request;
        request.folder = folder.string();
        request.level = u"Bench\\01.lev";
        run = std::make_unique<FrameRun>(request);
        ctx = AppContext::Instance();
        scene = run->Scene();
        if (!scene)
            std::fprintf(stderr, "cannot start the bench level: %s\n", run->Error().c_str());
        screen.Create(SCREEN_WIDTH, SCREEN_HEIGHT, false);
    }
    ~FrameSetup()
    {
        run.reset();
        AppContext::Instance(true);
        std::filesystem::remove_all(folder);
    }

    bool Ready() const { return scene && ctx->frameBody && ctx->wheelBodyLeft && ctx->wheelBodyRight; }

    // Puts the bike on the floor at stop k of the way and the camera on it, as the step would.
    void MoveTo(int k)
    {
        const float x = 32.0f * (4.0f + float(k) * (FloorX(0) - 8.0f) / CAMERA_STOPS);
        const float y = 32.0f * FloorY(x / 32.0f) - 14.0f;
        const float dx = x - ctx->wheelBodyLeft->position.x, dy = y - ctx->wheelBodyLeft->position.y;
        for (RigidBody* body : {ctx->frameBody, ctx->wheelBodyLeft, ctx->wheelBodyRight}) {
            body->position.x += dx;
            body->position.y += dy;
        }
        ctx->wheelBodyLeft->angle = float(k) * 0.3f;
        ctx->wheelBodyRight->angle = float(k) * 0.3f;
        scene->SetCamera(0.5f * (ctx->wheelBodyLeft->position.x + ctx->wheelBodyRight->position.x) + ctx->lookAheadX,
                         0.5f * (ctx->wheelBodyLeft->position.y + ctx->wheelBodyRight->position.y));
    }

    std::filesystem::path folder;
    AppContext* ctx = nullptr;
    std::unique_ptr<FrameRun> run;
    LevelScene* scene = nullptr;
    Surface screen;
};

FrameSetup* setup = nullptr;

void FullFrame(benchmark::State& state)
{
    if (!setup || !setup->Ready()) {
        state.SkipWithError("no level");
        return;
    }
    uint32_t edges = 0;
    for (const ScenePolygon& polygon : setup->scene->polygons)
        edges += polygon.vertices.count;
    int k = 0;
    for (auto _ : state) {
        // Moving the bike costs a few additions next to the frame.
        setup->MoveTo(k);
        k = (k + 1) % CAMERA_STOPS;
        setup->scene->Draw(&setup->screen, true);
        benchmark::DoNotOptimize(setup->screen.Pixels()[0]);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["edges"] = edges;
    state.counters["frames_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
}

// The console report, keeping the median frame time for the summary.
class FrameReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianSeconds = run.GetAdjustedRealTime() * 1e-6;  // reported in microseconds
        ConsoleReporter::ReportRuns(runs);
    }

    double medianSeconds = 0;
};

BENCHMARK(FullFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    setup = new FrameSetup;
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    delete setup;
    if (reporter.medianSeconds > 0)
        std::printf("\nfull frame: %.1f us median, %.0f frames per second, %.2f %% of the %.1f ms frame budget "
                    "(goal: below 0.3 ms)\n",
                    reporter.medianSeconds * 1e6, 1.0 / reporter.medianSeconds,
                    100.0 * reporter.medianSeconds / FRAME_BUDGET_S, FRAME_BUDGET_S * 1e3);
    benchmark::Shutdown();
    return 0;
}
