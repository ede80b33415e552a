// The whole game, paced as it runs (80 frames a second at most, the real clock), over the
// headless window back end on a copy of the built program folder:
// - with 1 to 100,000 riders in "Users.dat": the CPU share of a second in the menu, then the
//   frames a second and the race clock of a run of the first level, ridden by its solution;
// - with a pack of 1,000 and 10,000 levels, all of them open to the rider: the time the Play page
//   takes to open, the first time and again (the fastest of three; the Riders page between), the
//   fastest of three starts of the game for each.
// The goals: idle within 1 percentage point of one rider's at 100,000 riders and a run at its full
// rate (the race clock keeps up with the wall clock); the page growth no worse than linear (10x
// the levels costs at most 12x the time over the empty pack's) and a 10,000-level pack's page
// opened again within 0.1 s (the first open reads each title once).
//
// Each measurement runs in a fresh child process, as a start of the game does.
// Usage: bench_menu_tables [PROGRAM_FOLDER [SOLUTIONS]] (build/game beside this program's folder,
// and data/solutions of the source tree the build folder lies in, by default)
#include "bench/ChildRun.h"
#include "bench/PlayerFiles.h"
#include "frontend/GameApplication.h"
#include "frontend/MenuScreen.h"
#include "frontend/ScreenSwitcher.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/SoundManager.h"
#include "gui/GuiManager.h"
#include "gui/ListBox.h"
#include "platform/KeyCodes.h"
#include "platform/SoundSystem.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/NullSoundBackend.h"
#include "tools/SolutionRun.h"
#include "tools/TempFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int RIDERS[] = {1, 1000, 10000, 100000};
constexpr int LEVELS[] = {0, 1000, 10000};
constexpr double IDLE_SECONDS = 3.0;
constexpr double RUN_SECONDS = 4.0;
constexpr int REOPENS = 3;      // the page opened again: the fastest counts
constexpr int PAGE_ROUNDS = 3;  // starts of the game for each pack size: the fastest counts
constexpr const char* FIRST_PACK = "Beginner";
constexpr const char* BIG_PACK = "Many";

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void WriteFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The game with a hook after every frame.
class BenchApplication final : public GameApplication {
public:
    int OnFrame() override
    {
        const int result = GameApplication::OnFrame();
        if (onFrame)
            onFrame();
        if (onDrive)
            onDrive();
        return result;
    }
    MenuScreen* Menu() const { return static_cast<MenuScreen*>(Switcher()->Menu()); }
    bool InMenu() const { return Switcher()->Current() == Switcher()->Menu(); }
    bool InGame() const { return Switcher()->Current() == Switcher()->Game(); }

    std::function<void()> onFrame;
    std::function<void()> onDrive;  // the keys of a ride, before the next frame
};

// Steps that each wait for their condition, then act; the game quits after the last.
struct Script {
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void Add(std::function<bool()> ready, std::function<void()> act)
    {
        steps.push_back({std::move(ready), std::move(act)});
    }
    void Frame(BenchApplication& app)
    {
        if (next < steps.size() && steps[next].ready()) {
            steps[next].act();
            next++;
        }
        if (next == steps.size() || Now() - start > 120)
            app.Quit();
    }
    std::vector<Step> steps;
    size_t next = 0;
    double start = Now();
};

bool Settled()
{
    GuiManager* gui = GuiManager::GetInstance();
    return gui && !gui->IsAnimating() && gui->AnimationCount() == 0;
}

// Runs the game in folder with the script that steps makes; false when it did not run through.
bool RunGame(const fs::path& folder, const std::function<void(BenchApplication&, Script&, HeadlessBackend&)>& steps)
{
    HeadlessBackend headless;
    SetWindowBackend(&headless);
    AppContext* ctx = AppContext::Instance();
    delete ctx->soundManager;
    ctx->soundManager = new SoundManager(std::make_unique<SoundSystem>(std::make_unique<NullSoundBackend>()));
    BenchApplication app;
    app.instanceId = APP_INSTANCE_ID;
    app.programFolder = folder.string();
    Script script;
    steps(app, script, headless);
    app.onFrame = [&] { script.Frame(app); };
    headless.onWait = [] {};
    app.Run();
    return script.next == script.steps.size();
}

// Idle CPU share in the menu, then frames a second and race seconds per second of a run of the
// first level, ridden by its solution.
std::vector<double> MenuAndRun(const fs::path& program, const std::vector<InputChange>& solution, int riders)
{
    return InChild(
        program,
        [&](const fs::path& folder) {
            WriteFile(folder / "Users.dat", UsersFile(riders, FIRST_PACK, [](int) { return 0; }));
        },
        [&](const fs::path& folder, std::vector<double>& numbers) {
            double from = 0, cpuFrom = 0, raceFrom = 0;
            int frames = 0;
            return RunGame(folder, [&](BenchApplication& app, Script& script, HeadlessBackend& headless) {
                script.Add([&] { return app.InMenu() && Settled(); }, [&] { from = Now(); });
                script.Add([&] { return Now() - from > 1.0; }, [&] {
                    from = Now();
                    cpuFrom = CpuNow();
                });
                script.Add([&] { return Now() - from > IDLE_SECONDS; }, [&] {
                    numbers.push_back((CpuNow() - cpuFrom) / (Now() - from));
                    app.Menu()->ShowPlayPage(nullptr);
                });
                script.Add([&] { return Settled() && app.Menu()->shownPage == app.Menu()->playPage; },
                           [&] { app.Menu()->OnPlayLevel(nullptr); });
                size_t due = 0;
                app.onDrive = [&] {
                    const float race = AppContext::Instance()->raceTimeMs;
                    for (; due < solution.size() && solution[due].raceTimeMs <= race && app.InGame(); due++)
                        headless.Input().Key(ControlKeyOf(solution[due].input, AppContext::Instance()->controlKeys),
                                             solution[due].value != 0, false);
                };
                script.Add([&] { return app.InGame() && AppContext::Instance()->session->LoadedLevel(); }, [&] {
                    from = Now();
                    raceFrom = AppContext::Instance()->raceTimeMs;
                    frames = 0;
                });
                script.Add([&] { return ++frames && Now() - from > RUN_SECONDS; }, [&] {
                    const double seconds = Now() - from;
                    numbers.push_back(frames / seconds);
                    numbers.push_back((AppContext::Instance()->raceTimeMs - raceFrom) / 1000.0 / seconds);
                });
            });
        });
}

// Seconds the Play page takes to open: the first time, then each time again.
std::vector<double> PlayPage(const fs::path& program, int levels)
{
    return InChild(
        program,
        [&](const fs::path& folder) {
            const fs::path pack = folder / "Maps" / BIG_PACK;
            fs::create_directories(pack);
            const std::string level = ReadWholeFile<std::string>(folder / "Maps" / FIRST_PACK / "01.lev");
            for (int i = 0; i < levels; i++)
                WriteFile(pack / (Numbered("L", i) + ".lev"), level);
            WriteFile(folder / "Users.dat", UsersFile(1, BIG_PACK, [&](int) { return levels > 0 ? levels - 1 : 0; }));
        },
        [&](const fs::path& folder, std::vector<double>& numbers) {
            return RunGame(folder, [&](BenchApplication& app, Script& script, HeadlessBackend&) {
                for (int open = 0; open < 1 + REOPENS; open++) {
                    script.Add([&] { return app.InMenu() && Settled(); }, [&] {
                        const double from = Now();
                        app.Menu()->ShowPlayPage(nullptr);
                        numbers.push_back(Now() - from);
                        if (app.Menu()->activeList->ItemCount() != uint32_t(levels))
                            numbers.clear();
                    });
                    script.Add([&] { return Settled(); }, [&] { app.Menu()->ShowUsersPage(nullptr); });
                }
            });
        });
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path program = ProgramFolderArgument(argc, argv);
    if (program.empty())
        return 2;
    const fs::path solutions =
        argc > 2 ? fs::path(argv[2]) : program.parent_path().parent_path() / "data" / "solutions";
    std::vector<InputChange> solution;
    std::string error;
    if (!ParseSolutionScript(ReadWholeFile<std::string>(solutions / FIRST_PACK / "01.txt"), solution, error)
        || solution.empty()) {
        std::fprintf(stderr, "no solution of the first level under %s\n", solutions.c_str());
        return 2;
    }
    bool met = true;
    std::printf("%8s  %10s  %10s  %12s\n", "riders", "idle CPU", "run fps", "race s / s");
    double oneRider = -1;
    for (int riders : RIDERS) {
        const std::vector<double> n = MenuAndRun(program, solution, riders);
        if (n.size() != 3) {
            std::printf("%8d  the run failed\n", riders);
            met = false;
            continue;
        }
        if (riders == 1)
            oneRider = n[0];
        std::printf("%8d  %9.1f%%  %10.1f  %12.3f\n", riders, n[0] * 100, n[1], n[2]);
        if (riders == RIDERS[std::size(RIDERS) - 1])
            met = met && oneRider >= 0 && n[0] - oneRider <= 0.01 && n[2] >= 0.97;
    }
    std::printf("\n%8s  %12s  %12s\n", "levels", "first open", "again");
    // The sizes take turns, round after round; each keeps its fastest round.
    std::vector<double> first(std::size(LEVELS), -1), again(std::size(LEVELS), -1);
    for (int round = 0; round < PAGE_ROUNDS; round++) {
        for (size_t s = 0; s < std::size(LEVELS); s++) {
            const std::vector<double> n = PlayPage(program, LEVELS[s]);
            if (n.size() != 1 + REOPENS) {
                std::printf("%8d  a page failed in round %d\n", LEVELS[s], round + 1);
                met = false;
                continue;
            }
            const double reopened = *std::min_element(n.begin() + 1, n.end());
            first[s] = first[s] < 0 ? n[0] : std::min(first[s], n[0]);
            again[s] = again[s] < 0 ? reopened : std::min(again[s], reopened);
        }
    }
    for (size_t s = 0; s < std::size(LEVELS); s++) {
        if (first[s] < 0)
            std::printf("%8d  the page failed\n", LEVELS[s]);
        else
            std::printf("%8d  %9.1f ms  %9.1f ms\n", LEVELS[s], first[s] * 1e3, again[s] * 1e3);
    }
    // Over the empty pack's time, 10x the levels costs at most 12x; the page opens again within
    // 0.1 s (the first open reads every title once).
    for (const std::vector<double>* times : {&first, &again}) {
        const std::vector<double>& t = *times;
        met = met && t[0] >= 0 && t[1] >= 0 && t[2] >= 0 && t[2] - t[0] <= 12 * std::max(t[1] - t[0], 1e-4);
    }
    met = met && again[2] < 0.1;
    std::printf("(goals: idle within 1 point of one rider's at %d riders, the race clock at full rate; "
                "10x the levels at most 12x the page's time, %d levels opened again within 0.1 s): %s\n",
                RIDERS[std::size(RIDERS) - 1], LEVELS[std::size(LEVELS) - 1], met ? "met" : "NOT met");
    return met ? 0 : 1;
}
