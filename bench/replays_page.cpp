// The Replays page over a copy of the built program folder with 0, 10,000 and 100,000 replays in
// "Replays" (besides LastReplay.rep; names of mixed case, so that the list's order folds them):
// the CPU seconds of the folder scan at the start (the program folder mounted) and of the page's
// list filled (the replays listed, sorted and put into the page's list box).
// The goal: 10x the replays costs at most 12x the time over the empty folder's (scan and page
// together). Each measurement runs in a fresh child process, as a start of the game does; each
// size keeps its fastest of five rounds.
// Usage: bench_replays_page [PROGRAM_FOLDER] (build/game beside this program's folder by default)
#include "bench/ChildRun.h"
#include "foundation/VirtualFileSystem.h"
#include "frontend/MenuScreen.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "gui/GuiManager.h"
#include "gui/ListBox.h"
#include "gui/Picture.h"
#include "gui/SurfacePainter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int REPLAYS[] = {0, 10000, 100000};
constexpr int ROUNDS = 5;

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The replays of the folder: a name of upper and lower case mixed, as players name them.
void WriteReplays(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    const char* const RIDERS[] = {"ann", "Bob", "CAROL", "dave"};
    for (int i = -1; i < count; i++) {
        char name[64];
        if (i < 0)
            std::snprintf(name, sizeof name, "LastReplay.rep");
        else
            std::snprintf(name, sizeof name, "%s_Level%06d.rep", RIDERS[i % 4], (i * 7919) % count);
        std::ofstream(folder / name, std::ios::binary).write("PZR\x11", 4);
    }
}

// In a child: the scan's and the page's CPU seconds with count replays; empty when it failed.
std::vector<double> Measure(const fs::path& program, int count)
{
    const std::vector<double> numbers = InChild(
        program, [&](const fs::path& folder) { WriteReplays(folder / "Replays", count); },
        [&](const fs::path& folder, std::vector<double>& out) {
            AppContext* ctx = AppContext::Instance();
            double from = CpuNow();
            *ctx->fileSystem = MountProgramFolder(folder.string()).release();
            out.push_back(CpuNow() - from);

            SurfacePainter painter;
            auto* gui = new GuiManager(&painter);
            auto* root = new Picture(nullptr);
            root->SetRect(0, 0, 240, 320);
            gui->SetRoot(root);
            MenuScreen menu;
            menu.replayList = new ListBox(root);
            menu.replayList->SetRect(0, 0, 200, 150);
            menu.activeList = menu.replayList;
            from = CpuNow();
            menu.FillReplayList();
            out.push_back(CpuNow() - from);
            const bool listed = *ctx->fileSystem && menu.replayList->ItemCount() == uint32_t(count + 1);
            menu.activeList = menu.replayList = nullptr;
            delete gui;
            return listed;
        });
    return numbers.size() == 2 ? numbers : std::vector<double>();
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path program = ProgramFolderArgument(argc, argv);
    if (program.empty())
        return 2;
    // The sizes take turns, round after round; each keeps its fastest round.
    std::vector<double> scan(std::size(REPLAYS), -1), page(std::size(REPLAYS), -1), total(std::size(REPLAYS), -1);
    bool met = true;
    for (int round = 0; round < ROUNDS; round++) {
        for (size_t s = 0; s < std::size(REPLAYS); s++) {
            const std::vector<double> n = Measure(program, REPLAYS[s]);
            if (n.empty()) {
                std::printf("%8d replays: the page failed in round %d\n", REPLAYS[s], round + 1);
                met = false;
                continue;
            }
            if (total[s] < 0 || n[0] + n[1] < total[s]) {
                scan[s] = n[0];
                page[s] = n[1];
                total[s] = n[0] + n[1];
            }
        }
    }
    std::printf("%8s  %12s  %12s  %12s\n", "replays", "scan CPU s", "page CPU s", "together");
    for (size_t s = 0; s < std::size(REPLAYS); s++)
        std::printf("%8d  %12.4f  %12.4f  %12.4f\n", REPLAYS[s], scan[s], page[s], total[s]);
    // Over the empty folder's time, 10x the replays costs at most 12x.
    const double growth = (total[2] - total[0]) / std::max(total[1] - total[0], 1e-4);
    met = met && total[0] >= 0 && total[1] >= 0 && total[2] >= 0 && growth <= 12;
    std::printf("(goal: %d replays at most 12x the time of %d over the empty folder's; %.1fx): %s\n",
                REPLAYS[2], REPLAYS[1], growth, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
