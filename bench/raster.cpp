// The raster library beside pixman, doing the same full-screen operations in one binary:
// an RGB565 + 8-bit alpha blit onto RGB565, solid fills, and a textured outside-polygon fill.
// Prints our time over pixman's for each pair.
#include "graphics/Polygon.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The screen size, so that every benchmark works over one full screen of pixels.
constexpr int W = SCREEN_WIDTH, H = SCREEN_HEIGHT;

// Sprite-like alpha: runs of transparent, opaque and soft edges.
void SpriteAlpha(uint8_t* a, size_t n, uint32_t seed)
{
    // A fixed seed gives the same alpha on every run. Runs are 4 to 43 bytes long, and each is
    // wholly transparent (0), wholly opaque (255) or a random byte. The inner `i < n` cuts the
    // last run short at the end of the plane.
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n;) {
        size_t run = 4 + rng() % 40;
        int kind = int(rng() % 3);
        for (size_t j = 0; j < run && i < n; j++, i++)
            a[i] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
    }
}

// Each pixel takes the low 16 bits of one generator output. With a fixed seed, each run starts
// from the same screen and sprite.
void RandomPixels(uint16_t* p, size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; i++)
        p[i] = uint16_t(rng());
}

// The destination for both libraries. The pixman image wraps the surface's own pixel memory, so
// both write the same buffer. The destructor drops only the pixman image; the Surface member keeps
// its pixels and is destroyed after the destructor body has run.
struct Screen {
    Surface surface;
    pixman_image_t* image;
    Screen()
    {
        surface.Create(W, H, false);
        RandomPixels(surface.Pixels(), size_t(W) * H, 1);
        // The stride is W * 2 bytes, one row of 16-bit pixels. This matches the packed W * H
        // layout that RandomPixels filled. The pointer cast is only what pixman's signature asks
        // for.
        image = pixman_image_create_bits(PIXMAN_r5g6b5, W, H, reinterpret_cast<uint32_t*>(surface.Pixels()), W * 2);
    }
    ~Screen() { pixman_image_unref(image); }
};

// A full-screen sprite whose colour and alpha plane are each wrapped as a pixman image: r5g6b5
// colour with stride W * 2, and an a8 mask with stride W. pixman can then do the same masked blend
// as our Blit.
struct Sprite {
    Surface surface;
    pixman_image_t* color;
    pixman_image_t* mask;
    explicit Sprite(bool soft)
    {
        surface.Create(W, H, true);
        size_t n = size_t(W) * H;
        RandomPixels(surface.Pixels(), n, 2);
        // Soft alpha lies in 1 ... 254, so no pixel can be skipped as transparent or copied as
        // opaque. Every pixel has to be blended. The other case uses sprite-like runs.
        if (soft) {
            std::mt19937 rng(3);
            for (size_t i = 0; i < n; i++)
                surface.Plane()[i] = uint8_t(1 + rng() % 254);
        } else {
            SpriteAlpha(surface.Plane(), n, 3);
        }
        color = pixman_image_create_bits(PIXMAN_r5g6b5, W, H, reinterpret_cast<uint32_t*>(surface.Pixels()), W * 2);
        mask = pixman_image_create_bits(PIXMAN_a8, W, H, reinterpret_cast<uint32_t*>(surface.Plane()), W);
    }
    ~Sprite()
    {
        pixman_image_unref(color);
        pixman_image_unref(mask);
    }
};

template <bool Soft>
void AlphaBlitOurs(benchmark::State& state)
{
    Screen screen;
    Sprite sprite(Soft);
    for (auto _ : state) {
        screen.surface.Blit(0, 0, &sprite.surface, 0, 0, W, H, 255, 0);
        // This makes the writes to the screen count as observable, so the compiler cannot drop or
        // merge the loop's work.
        benchmark::ClobberMemory();
    }
}

template <bool Soft>
void AlphaBlitPixman(benchmark::State& state)
{
    Screen screen;
    Sprite sprite(Soft);
    for (auto _ : state) {
        // OVER with an a8 mask gives `dest = src * m + dest * (1 - m)` per pixel, the same blend
        // as our Blit.
        pixman_image_composite32(PIXMAN_OP_OVER, sprite.color, sprite.mask, screen.image, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
}

void SolidFillOurs(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state) {
        screen.surface.FillRect(0, 0, W, H, Color(40, 120, 200), 255);
        benchmark::ClobberMemory();
    }
}

void SolidFillPixman(benchmark::State& state)
{
    Screen screen;
    uint16_t pixel = Color(40, 120, 200).ToRGB565();
    for (auto _ : state) {
        // pixman_fill takes the stride in 32-bit words, so W / 2 words make one row of W 16-bit
        // pixels. The 16 is bits per pixel. The fill value is the same colour packed to RGB565.
        pixman_fill(reinterpret_cast<uint32_t*>(screen.surface.Pixels()), W / 2, 16, 0, 0, W, H, pixel);
        benchmark::ClobberMemory();
    }
}

void TranslucentFillOurs(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state) {
        screen.surface.FillRect(0, 0, W, H, Color(40, 120, 200, 128), 255);
        benchmark::ClobberMemory();
    }
}

void TranslucentFillPixman(benchmark::State& state)
{
    Screen screen;
    // pixman colours are 16-bit premultiplied channels. Times 257 widens 8 bits to 16 (255 * 257 =
    // 65535). Halving premultiplies by alpha 128 / 255. For example, red becomes 40 * 257 / 2 =
    // 5140 and alpha becomes 128 * 257 = 32896.
    pixman_color_t c = {uint16_t(40 * 257 / 2), uint16_t(120 * 257 / 2), uint16_t(200 * 257 / 2), uint16_t(128 * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&c);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, screen.image, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
}

// A level's outer polygon seen through the screen: the ground fills everything outside it.
struct Ground {
    // The outline passed to Polygon::SetVertices; it is kept in this member.
    std::vector<PolygonVertex> vertices;
    Polygon polygon;
    Surface texture;
    pixman_image_t* textureImage;
    pixman_region32_t region; // the same pixels as our outside fill, for pixman's clip
    // The offsets passed to both fills. pixman gets them negated as its source origin.
    int ox = -1000, oy = -400;
    Ground()
    {
        // 49 ridge points, x from 995 to 1283 in steps of 6, y about 560 ± 65. The fixed corners
        // after them enclose the sky area and the cave.
        for (int i = 0; i <= 48; i++) { // a hilly ridge across the screen, open sky above it
            float x = float(i) * 6.0f + 995.0f;
            vertices.push_back({x, 560.0f + 40.0f * std::sin(float(i) * 0.7f) + 25.0f * std::cos(float(i) * 1.9f)});
        }
        vertices.push_back({1300, 300});
        vertices.push_back({990, 300});
        vertices.push_back({990, 700});
        vertices.push_back({900, 700});
        vertices.push_back({900, -100});
        vertices.push_back({1400, -100});
        vertices.push_back({1400, 560});
        // Closing back to the first ridge point leaves a cave below the ridge.
        polygon.SetVertices(vertices.data(), int32_t(vertices.size()), false);
        // A 64×64 tile with stride 128 bytes. Normal repeat tiles it over the whole screen for
        // pixman.
        texture.Create(64, 64, false);
        RandomPixels(texture.Pixels(), 64 * 64, 4);
        textureImage = pixman_image_create_bits(PIXMAN_r5g6b5, 64, 64, reinterpret_cast<uint32_t*>(texture.Pixels()), 128);
        pixman_image_set_repeat(textureImage, PIXMAN_REPEAT_NORMAL);

        // Our polygon fill is drawn once into a scratch surface. Each row's runs of nonzero pixels
        // then become one-pixel-high boxes. pixman's clip region then covers the pixels that mark
        // has lit.
        Surface mark;
        mark.Create(W, H, false);
        Rect clip(0, 0, W, H);
        mark.FillPolygonColor(&polygon, Color(255, 255, 255), &clip, false, ox, oy);
        std::vector<pixman_box32_t> boxes;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W;) {
                if (!mark.Pixels()[y * W + x]) {
                    x++;
                    continue;
                }
                int x0 = x;
                while (x < W && mark.Pixels()[y * W + x])
                    x++;
                // Boxes take x2 and y2 as exclusive, so a run over x 10 ... 19 on row 5 becomes
                // {10, 5, 20, 6}.
                boxes.push_back({x0, y, x, y + 1});
            }
        // pixman builds one region from all the row boxes. fini in the destructor frees it.
        pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
    }
    ~Ground()
    {
        pixman_region32_fini(&region);
        pixman_image_unref(textureImage);
    }
};

void OutsideFillOurs(benchmark::State& state)
{
    Screen screen;
    Ground ground;
    for (auto _ : state) {
        Rect clip(0, 0, W, H);
        screen.surface.FillPolygonTextured(&ground.polygon, &ground.texture, &clip, false, ground.ox, ground.oy);
        benchmark::ClobberMemory();
    }
}

void OutsideFillPixman(benchmark::State& state)
{
    Screen screen;
    Ground ground;
    // With this clip on the destination, the composite below writes only the region's pixels. The
    // clip is never removed, because the screen dies with the function.
    pixman_image_set_clip_region32(screen.image, &ground.region);
    for (auto _ : state) {
        // SRC copies the texture without blending. The source origin (-ox, -oy) = (1000, 400)
        // means screen pixel (x, y) takes texture pixel ((x + 1000) mod 64, (y + 400) mod 64)
        // through the repeat.
        pixman_image_composite32(PIXMAN_OP_SRC, ground.textureImage, nullptr, screen.image, -ground.ox, -ground.oy, 0,
                                 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
}

// Collects each run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // A single run is stored under its benchmark name, such as "AlphaBlit/ours". With repetitions,
    // only the median aggregate is stored, under the function name. The time is the real time in
    // the reporter's unit. The base class then prints the runs as usual.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Maps each benchmark name to its time. main reads it after all runs.
    std::map<std::string, double> times;
};

} // namespace

// These names are the keys main looks up as "<pair>/ours" and "<pair>/pixman".
BENCHMARK(AlphaBlitOurs<false>)->Name("AlphaBlit/ours");
BENCHMARK(AlphaBlitPixman<false>)->Name("AlphaBlit/pixman");
BENCHMARK(AlphaBlitOurs<true>)->Name("AlphaBlitSoft/ours");
BENCHMARK(AlphaBlitPixman<true>)->Name("AlphaBlitSoft/pixman");
BENCHMARK(SolidFillOurs)->Name("SolidFill/ours");
BENCHMARK(SolidFillPixman)->Name("SolidFill/pixman");
BENCHMARK(TranslucentFillOurs)->Name("TranslucentFill/ours");
BENCHMARK(TranslucentFillPixman)->Name("TranslucentFill/pixman");
BENCHMARK(OutsideFillOurs)->Name("OutsideFill/ours");
BENCHMARK(OutsideFillPixman)->Name("OutsideFill/pixman");

int main(int argc, char** argv)
{
    // This reads the benchmark's command-line flags. A filter can leave a pair with only one side
    // run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nour time / pixman's time:\n");
    for (const char* name : {"AlphaBlit", "AlphaBlitSoft", "SolidFill", "TranslucentFill", "OutsideFill"}) {
        auto ours = reporter.times.find(std::string(name) + "/ours");
        auto theirs = reporter.times.find(std::string(name) + "/pixman");
        // A ratio is printed only when both sides ran and pixman's time is above zero. For
        // example, 2.0 ms ours over 1.6 ms pixman prints 1.250.
        if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0)
            std::printf("  %-16s %.3f\n", name, ours->second / theirs->second);
    }
    // This releases the benchmark library's state after the last report.
    benchmark::Shutdown();
    return 0;
}
