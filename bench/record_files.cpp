// Loading "Records.dat" and "Users.dat" from disk, the way the game reads them at start-up, for
// files of 1,000 to 64,000 level keys (one time each) and of 1,000 to 64,000 riders (a name, an
// image pack and the progress of one pack each). The goals: every doubling of the file costs at
// most 2.5 times the size before it, and 64,000 of either loads in under 0.2 s. The summary
// takes the CPU time of the fastest of ten repetitions, which other work on a busy machine
// disturbs least; on an idle machine the wall time is the same (one thread, the file cached).
#include "foundation/VirtualFileSystem.h"
#include "game/BestTimes.h"
#include "game/UserList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SIZES[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000};
constexpr double MAX_DOUBLING_RATIO = 2.5;
constexpr double MAX_LARGEST_SECONDS = 0.2;

struct Bytes {
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            data.push_back(char(v >> (8 * i)));
    }
    void Zeros(size_t n) { data.append(n, '\0'); }
    // UTF-16LE units of an ASCII text with its NUL.
    void Text(const std::string& s)
    {
        for (char c : s) {
            data.push_back(c);
            data.push_back('\0');
        }
        Zeros(2);
    }
    std::string data;
};

std::string Numbered(const char* prefix, int i)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%06d", prefix, i);
    return text;
}

std::string RecordsFile(int keys)
{
    Bytes b;
    for (int i = 0; i < keys; i++) {
        const std::string name = Numbered("Rider", i % 97), key = Numbered("Pack\\Level", i) + ".lev";
        b.U32(uint32_t(i));
        b.Zeros(16);
        b.U32(0x47000000u + uint32_t(i % 4096));  // a time of a little over 32 s
        b.U32(uint32_t(name.size() + 1));
        b.U32(uint32_t(key.size() + 1));
        b.Text(name);
        b.Text(key);
    }
    return b.data;
}

std::string UsersFile(int riders)
{
    Bytes b;
    const std::string pack = "default", progress = "Pack";
    for (int i = 0; i < riders; i++) {
        const std::string name = Numbered("Rider", i);
        b.U32(uint32_t(i));
        b.U32(0x3F800000u);  // volume 1.0
        for (int k = 0; k < 6; k++)
            b.data.push_back(char(k % 2));
        b.U32(uint32_t(name.size() + 1));
        b.U32(uint32_t(pack.size() + 1));
        b.U32(0);
        b.U32(0);
        for (uint32_t key : {37u, 39u, 38u, 40u, 13u, 193u})
            b.U32(key);
        b.Text(name);
        b.Text(pack);
        b.U32(1);
        b.U32(uint32_t(progress.size() + 1));
        b.Text(progress);
        b.U32(uint32_t(i % 20));
        b.U32(uint32_t(i % 20));
        b.U32(0);
    }
    return b.data;
}

// One folder per file size, holding the generated file, with a file system over it.
class Folders {
public:
    Folders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-records-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            base = pattern;
    }
    ~Folders()
    {
        systems.clear();
        std::error_code ignored;
        if (!base.empty())
            std::filesystem::remove_all(base, ignored);
    }

    // The root of a folder holding name with the given bytes, or null.
    VfsFolder* Root(const std::string& folder, const char* name, const std::string& bytes)
    {
        auto found = systems.find(folder);
        if (found != systems.end())
            return found->second->GetRoot();
        if (base.empty())
            return nullptr;
        const std::filesystem::path path = base / folder;
        std::filesystem::create_directories(path);
        std::ofstream(path / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        auto system = std::make_unique<VirtualFileSystem>();
        std::u16string disk;
        for (char c : path.string() + "/")
            disk.push_back(c == '/' ? u'\\' : char16_t(c));
        system->Init(disk.c_str());
        VfsFolder* root = system->GetRoot();
        systems[folder] = std::move(system);
        return root;
    }

private:
    std::filesystem::path base;
    std::map<std::string, std::unique_ptr<VirtualFileSystem>> systems;
};

Folders* folders = nullptr;

template <class Table>
void LoadFile(benchmark::State& state, const char* name, std::string (*make)(int))
{
    const int n = int(state.range(0));
    VfsFolder* root = folders->Root(std::string(name) + std::to_string(n), name, make(n));
    if (!root) {
        state.SkipWithError("no folder");
        return;
    }
    Table table;
    for (auto _ : state) {
        state.PauseTiming();
        table.Clear();
        state.ResumeTiming();
        table.Load(root);
        benchmark::DoNotOptimize(table.Count());
    }
    if (table.Count() != uint32_t(n) || table.NeedsBackup())
        state.SkipWithError("the file did not load whole");
    state.counters["records"] = table.Count();
}

void LoadRecords(benchmark::State& state) { LoadFile<BestTimes>(state, "Records.dat", RecordsFile); }
void LoadUsers(benchmark::State& state) { LoadFile<UserList>(state, "Users.dat", UsersFile); }

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : SIZES)
        b->Arg(n);
    // The fastest of ten repetitions: the one least disturbed by whatever else the machine runs.
    b->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(10)->ReportAggregatesOnly(true)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

BENCHMARK(LoadRecords)->Apply(Sizes);
BENCHMARK(LoadUsers)->Apply(Sizes);

// Keeps the fastest seconds of every benchmark and size.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // A single repetition reports its run, several their fastest.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "min")
                fastest[run.run_name.function_name][std::atoi(run.run_name.args.c_str())] =
                    run.GetAdjustedCPUTime() * 1e-3;  // reported in milliseconds
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, std::map<int, double>> fastest;
};

// Prints the cost of every doubling and the largest size against the goals; false when one is
// missed.
bool Summarise(const MedianReporter& reporter)
{
    bool met = !reporter.fastest.empty();
    for (const auto& [name, bySize] : reporter.fastest) {
        std::printf("\n%s:", name.c_str());
        double before = 0;
        for (const auto& [size, seconds] : bySize) {
            if (before > 0) {
                const double ratio = seconds / before;
                std::printf(" x%.2f", ratio);
                met = met && ratio <= MAX_DOUBLING_RATIO;
            }
            before = seconds;
        }
        if (!bySize.empty()) {
            const auto& [largest, seconds] = *bySize.rbegin();
            std::printf("; %d loads in %.4f s of CPU time", largest, seconds);
            met = met && seconds < MAX_LARGEST_SECONDS;
        }
    }
    std::printf("\n(goals: each doubling at most x%.1f, 64000 in under %.1f s): %s\n", MAX_DOUBLING_RATIO,
                MAX_LARGEST_SECONDS, met ? "met" : "NOT met");
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    folders = new Folders;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    delete folders;
    const bool met = Summarise(reporter);
    benchmark::Shutdown();
    return met ? 0 : 1;
}
