// Loading "Records.dat" and "Users.dat" the way the game reads them at start-up, for files of
// 1,000 to 64,000 level keys (one time each) and of 1,000 to 64,000 riders (a name, an image pack
// and the progress of one pack each). The goals: every doubling of the file costs at most 2.5
// times the size before it, and 64,000 of either loads in under 0.2 s.
//
// Each load runs in a fresh child process, as at start-up: a new heap, the file read from the
// page cache, the CPU time of the load alone. The sizes take turns, round after round, so that
// whatever else the machine runs falls on every size alike; each size keeps its fastest round.
// Usage: bench_record_files [ROUNDS]  (30 by default)
#include "bench/PlayerFiles.h"
#include "foundation/VirtualFileSystem.h"
#include "game/BestTimes.h"
#include "game/UserList.h"
#include "tools/TempFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SIZES[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000};
constexpr double MAX_DOUBLING_RATIO = 2.5;
constexpr double MAX_LARGEST_SECONDS = 0.2;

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

// One folder per file size, holding the generated file, with a file system over it.
class Folders {
public:
    // The root of a new folder holding name with the given bytes, or null.
    VfsFolder* Root(const std::string& folder, const char* name, const std::string& bytes)
    {
        temp.Write(folder + "/" + name, bytes);
        systems.push_back(MountProgramFolder(temp.Disk(folder).string()));
        return systems.back()->GetRoot();
    }

private:
    TempFolder temp;
    std::vector<std::unique_ptr<VirtualFileSystem>> systems;  // destroyed before the folder
};

// The CPU time of one load of the file in root into an empty table, in a child process: seconds,
// or a negative number when the child failed or the file did not load whole.
template <class Table>
double TimeOneLoad(VfsFolder* root, uint32_t expected)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Table table;
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        table.Load(root);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
        if (table.Count() != expected || table.NeedsBackup())
            seconds = -1;
        const bool sent = write(pipeEnds[1], &seconds, sizeof seconds) == ssize_t(sizeof seconds);
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    double seconds = -1;
    if (child < 0 || read(pipeEnds[0], &seconds, sizeof seconds) != ssize_t(sizeof seconds))
        seconds = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return seconds;
}

struct Series {
    const char* name;
    VfsFolder* (*mount)(Folders& folders, int size);
    double (*time)(VfsFolder* root, uint32_t expected);
    std::vector<VfsFolder*> roots;            // per size, its file's folder
    std::vector<std::vector<double>> rounds;  // per size, the seconds of every round
};

VfsFolder* MountRecords(Folders& folders, int size)
{
    return folders.Root("Records" + std::to_string(size), "Records.dat", RecordsFile(size));
}

VfsFolder* MountUsers(Folders& folders, int size)
{
    return folders.Root("Users" + std::to_string(size), "Users.dat",
                        UsersFile(size, "Pack", [](int i) { return i % 20; }));
}

// Prints each size's fastest and median round, every doubling and the largest size against the
// goals; false when one is missed or a load failed.
bool Summarise(const Series& series)
{
    bool met = true;
    double before = 0;
    std::printf("%s\n", series.name);
    for (size_t s = 0; s < std::size(SIZES); s++) {
        std::vector<double> seconds = series.rounds[s];
        std::sort(seconds.begin(), seconds.end());
        if (seconds.empty() || seconds.front() < 0) {
            std::printf("  %6d  a load failed\n", SIZES[s]);
            met = false;
            continue;
        }
        const double fastest = seconds.front();
        std::printf("  %6d  fastest %8.3f ms  median %8.3f ms", SIZES[s], fastest * 1e3,
                    seconds[seconds.size() / 2] * 1e3);
        if (before > 0) {
            std::printf("  x%.2f", fastest / before);
            met = met && fastest / before <= MAX_DOUBLING_RATIO;
        }
        std::printf("\n");
        before = fastest;
    }
    met = met && before > 0 && before < MAX_LARGEST_SECONDS;
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    Folders folders;
    Series series[] = {
        {"Records.dat (level keys)", MountRecords, TimeOneLoad<BestTimes>, {}, {}},
        {"Users.dat (riders)", MountUsers, TimeOneLoad<UserList>, {}, {}},
    };
    for (Series& one : series) {
        one.rounds.resize(std::size(SIZES));
        for (int size : SIZES)
            one.roots.push_back(one.mount(folders, size));
    }
    for (int round = 0; round < rounds; round++) {
        for (Series& one : series) {
            for (size_t s = 0; s < std::size(SIZES); s++) {
                VfsFolder* root = one.roots[s];
                one.rounds[s].push_back(root ? one.time(root, uint32_t(SIZES[s])) : -1);
            }
        }
    }
    bool met = true;
    for (const Series& one : series)
        met = Summarise(one) && met;
    std::printf("(goals: each doubling at most x%.1f, %d in under %.1f s; the fastest of %d rounds): %s\n",
                MAX_DOUBLING_RATIO, SIZES[std::size(SIZES) - 1], MAX_LARGEST_SECONDS, rounds,
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
