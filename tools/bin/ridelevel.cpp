// ridelevel FOLDER PACK LEVEL SCRIPT [--trace TRACE.csv] [--replay OUT.rep]: rides one level of
// a program folder with a solution script through the headless game session and says how the
// run ended. PACK is a folder of "Maps", or "-" for the levels lying directly in "Maps". The run
// works on a copy of FOLDER, so the folder itself is never written. With --trace, every step's
// race time, wheel centres, rider point and food left go to a CSV file; with --replay, the run's
// recording is kept (drawframe shows moments of it).
#include "game/LevelScene.h"
#include "game/GameSession.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"
#include "tools/SolutionRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::string tracePath, replayPath;
    for (int i = 5; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--trace")
            tracePath = argv[i + 1];
        else if (std::string(argv[i]) == "--replay")
            replayPath = argv[i + 1];
        else
            argc = 0;
    }
    if (argc < 5 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s FOLDER PACK LEVEL SCRIPT [--trace TRACE.csv] [--replay OUT.rep]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[4], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<InputChange> script;
    std::string error;
    if (!in || !ParseSolutionScript(text.str(), script, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[4], in ? error.c_str() : "cannot read");
        return 1;
    }
    const fs::path copy = NewTemporaryFolder(argv[0], "ridelevel");
    if (copy.empty())
        return 1;
    std::error_code ec;
    fs::copy(argv[1], copy, fs::copy_options::recursive, ec);

    std::FILE* trace = tracePath.empty() ? nullptr : std::fopen(tracePath.c_str(), "w");
    RunOptions options;
    if (trace) {
        std::fprintf(trace, "t,lx,ly,rx,ry,ax,ay,food,dir\n");
        options.afterStep = [trace](const AppContext& ctx) {
            const Vec3& l = ctx.wheelBodyLeft->position;
            const Vec3& r = ctx.wheelBodyRight->position;
            Vec3 a = ctx.riderAnchor->position;
            a.x += ctx.frameBody->position.x;
            a.y += ctx.frameBody->position.y;
            std::fprintf(trace, "%g,%g,%g,%g,%g,%g,%g,%d,%d\n", ctx.raceTimeMs, l.x, l.y, r.x, r.y, a.x, a.y,
                         ctx.session->LoadedLevel()->CountObjectsOfType(OBJECT_FOOD), ctx.driveDirection);
        };
    }
    std::string pack = argv[2];
    std::u16string pack16 = PackArgument(pack);
    std::string level = argv[3];
    RunResult result = RunSolution(copy, pack16, std::u16string(level.begin(), level.end()), script, options);
    if (trace)
        std::fclose(trace);
    if (!replayPath.empty())
        fs::copy_file(copy / "Replays" / "LastReplay.rep", replayPath, fs::copy_options::overwrite_existing, ec);
    fs::remove_all(copy, ec);

    if (!result.started) {
        std::printf("not started: the level did not load\n");
        return 1;
    }
    std::printf("%s at %.0f ms, food %d of %d taken\n",
                result.finished ? "finished" : result.crashed ? "crashed" : result.timedOut ? "timed out" : "stopped",
                double(result.raceTimeMs), result.foodTotal - result.foodLeft, result.foodTotal);
    return result.finished ? 0 : 1;
}
