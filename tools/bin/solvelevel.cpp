// solvelevel FOLDER PACK LEVEL SOLUTION.txt: searches for inputs that ride a level to its exit
// and writes them as the solution script, keeping the file's comment lines. PACK is a folder of
// "Maps", or "-" for the levels lying directly in "Maps". The comment lines that start with "#@"
// steer the search:
//
//   #@ waypoint X Y R     a point to reach, in level file units, within R; in order
//   #@ allow turn         also try turning around ("jump": jumping; "tilt": any tilt of the
//                         bike, which is otherwise held against a run beyond 35 degrees)
//   #@ tilt X0 X1         any tilt is fine while the bike is between these x (file units)
//   #@ beam N             how many runs to keep at each decision (default 8)
//   #@ step N             physics steps between decisions (default 10)
//
// Without waypoints the food objects in file order and then the exit are the waypoints. The
// search is a beam search over held inputs, changed every few steps. Every run in the beam
// is a process of its own: a run is continued by forking it, so nothing is ever simulated twice.
// The script found is checked by riding it once more from the start, as the tests do.
#include "game/GameSession.h"
#include "game/LevelFile.h"
#include "game/LevelScene.h"
#include "game/physics/BodyVertex.h"
#include "game/physics/RigidBody.h"
#include "tools/SolutionRun.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr float FILE_TO_WORLD = 32.0f; // the level loader's scale
constexpr uint32_t MAX_DECISIONS = 1200;
// The search gives up when its best score has not grown for this many decisions.
constexpr uint32_t STALL_DECISIONS = 100;

struct Waypoint {
    float x, y, reach;   // world units
    int32_t food = -1;   // the food object at the point, which counts as reached once taken
};

// Inputs held for one decision; throttle 2 holds it for the first half only.
struct Action {
    const char* name;
    uint8_t throttle, brake, leanLeft, leanRight, turn, jump;
};

const Action BASIC_ACTIONS[] = {
    {"coast", 0, 0, 0, 0, 0, 0},         {"throttle", 1, 0, 0, 0, 0, 0}, {"pulse", 2, 0, 0, 0, 0, 0},
    {"pulse+left", 2, 0, 1, 0, 0, 0},    {"pulse+right", 2, 0, 0, 1, 0, 0}, {"left", 0, 0, 1, 0, 0, 0},
    {"right", 0, 0, 0, 1, 0, 0},         {"brake", 0, 1, 0, 0, 0, 0},
};
const Action TURN_ACTION = {"turn", 0, 0, 0, 0, 1, 0};
const Action JUMP_ACTION = {"throttle+jump", 1, 0, 0, 0, 0, 1};
// Tilts of the wheel line beyond this (degrees) count against a run, unless the route allows them:
// a bike riding on one wheel goes fast but rarely far.
constexpr double TILT_ALLOWED = 35;

enum class NodeState : int32_t { Alive = 0, Dead = 1, Finished = 2 };
// The id of the report that says the inputs were written.
constexpr int64_t REPORT_WRITTEN = -2;
// How long a report may take before the run that owes it is given up (it died without one).
constexpr int REPORT_TIMEOUT_MS = 30000;

// What a run tells the coordinator after each decision; small enough for one atomic
// pipe write.
struct Report {
    int64_t id;
    double score;
    NodeState state;
    int32_t reached;
    float raceTimeMs;
    int32_t key[6]; // a coarse picture of the bike's state, to keep the beam varied
};

struct Search {
    int stepsPerDecision = 10;
    bool freeTilt = false;
    std::vector<std::pair<float, float>> freeTiltRanges; // world x ranges where any tilt is fine
    fs::path dir; // the working copy of the folder, and the runs' command pipes
    std::vector<Waypoint> waypoints;
    std::vector<Action> actions;
    int resultPipe = -1;
    int64_t* nextId = nullptr; // shared between all processes
};

std::string CommandPath(const Search& search, int64_t id)
{
    return (search.dir / ("node-" + std::to_string(id))).string();
}

// One run of the search, living in its own process.
class Node {
public:
    Node(const Search& search, HeadlessRun& run) : search(search), run(run) {}

    // Serves the coordinator's commands until told to stop; never returns.
    [[noreturn]] void Serve(int64_t id)
    {
        for (;;) {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            const std::string path = CommandPath(search, id);
            int fd = open(path.c_str(), O_RDONLY);
            char command = 'X';
            if (fd >= 0) {
                if (read(fd, &command, 1) != 1)
                    command = 'X';
                close(fd);
            }
            unlink(path.c_str());
            if (command == 'P') {
                std::ofstream((search.dir / "found.txt").string()) << FormatSolutionScript(history);
                Report done{};
                done.id = REPORT_WRITTEN;
                if (write(search.resultPipe, &done, sizeof done) != sizeof done)
                    _exit(1);
                _exit(0);
            }
            if (command != 'E')
                _exit(0);
            // Expand: every action goes on in a child of its own. This run waits on, so that it
            // can still be asked for its inputs when no child survives; its command pipe is made
            // again first, so that no command to it can go astray.
            mkfifo(path.c_str(), 0600);
            const pid_t parent = getpid();
            for (const Action& action : search.actions) {
                pid_t child = fork();
                if (child == 0) {
                    id = __atomic_fetch_add(search.nextId, 1, __ATOMIC_SEQ_CST);
                    Advance(action);
                    Report report = Describe(id);
                    if (report.state != NodeState::Dead)
                        mkfifo(CommandPath(search, id).c_str(), 0600);
                    if (write(search.resultPipe, &report, sizeof report) != sizeof report || report.state == NodeState::Dead)
                        _exit(0);
                    break; // serve as the new run
                }
                if (child < 0) {
                    Report failed{};
                    failed.id = -1;
                    failed.state = NodeState::Dead;
                    if (write(search.resultPipe, &failed, sizeof failed) != sizeof failed)
                        _exit(1);
                }
            }
            (void)parent;
        }
    }

    // The first report, of the run as it starts.
    Report Describe(int64_t id)
    {
        AppContext& ctx = run.Context();
        Report report{};
        report.id = id;
        report.raceTimeMs = ctx.raceTimeMs;
        report.reached = reached;
        const RunResult result = run.Result();
        if (result.finished) {
            report.state = NodeState::Finished;
            report.score = 1e12 - ctx.raceTimeMs;
            return report;
        }
        if (!result.started || result.crashed || run.Stopped()) {
            report.state = NodeState::Dead;
            return report;
        }
        const Vec3& l = ctx.wheelBodyLeft->position;
        const Vec3& r = ctx.wheelBodyRight->position;
        const float mx = (l.x + r.x) / 2, my = (l.y + r.y) / 2;
        double distance = 0;
        if (size_t(reached) < search.waypoints.size()) {
            const Waypoint& w = search.waypoints[size_t(reached)];
            distance = std::hypot(double(mx - w.x), double(my - w.y));
        }
        const int32_t foodTaken = result.foodTotal - result.foodLeft;
        const double tilt = std::atan2(double(r.y - l.y), double(r.x - l.x)) * 180 / 3.14159265;
        bool free = search.freeTilt;
        for (const auto& [from, to] : search.freeTiltRanges)
            free = free || (mx >= std::min(from, to) && mx <= std::max(from, to));
        const double tiltPenalty = free ? 0 : std::max(0.0, std::fabs(tilt) - TILT_ALLOWED) * 8;
        report.score = reached * 1e7 + foodTaken * 1e5 - distance - tiltPenalty;
        const Vec3& v = ctx.frameBody->velocity;
        const int32_t key[6] = {int32_t(std::lround(mx / 6)), int32_t(std::lround(my / 6)),
                                int32_t(std::lround(tilt / 12)), int32_t(std::lround(v.x / 2)),
                                int32_t(std::lround(v.y / 2)), reached * 2 + ctx.driveDirection};
        std::copy(key, key + 6, report.key);
        return report;
    }

private:
    void Set(uint32_t byte, uint8_t value)
    {
        if (run.Input()[byte] != value) {
            run.Input()[byte] = value;
            history.push_back({run.Context().raceTimeMs, byte, value});
        }
    }

    // Holds the action's inputs for one decision's steps, counting the waypoints reached.
    void Advance(const Action& action)
    {
        Set(INPUT_THROTTLE, action.throttle != 0);
        Set(INPUT_BRAKE, action.brake);
        Set(INPUT_LEAN_LEFT, action.leanLeft);
        Set(INPUT_LEAN_RIGHT, action.leanRight);
        Set(INPUT_JUMP, action.jump);
        if (action.turn) {
            run.Input()[INPUT_TURN] = 1;
            history.push_back({run.Context().raceTimeMs, INPUT_TURN, 1});
        }
        for (int step = 0; step < search.stepsPerDecision && !run.Stopped();) {
            if (action.throttle == 2 && step == search.stepsPerDecision / 2)
                Set(INPUT_THROTTLE, 0);
            if (run.Frame())
                step++;
            AppContext& ctx = run.Context();
            if (!ctx.wheelBodyLeft || size_t(reached) >= search.waypoints.size())
                continue;
            const Vec3& l = ctx.wheelBodyLeft->position;
            const Vec3& r = ctx.wheelBodyRight->position;
            const Waypoint& w = search.waypoints[size_t(reached)];
            const LevelScene* scene = ctx.session->LoadedLevel();
            const bool taken = w.food >= 0 && scene->objects[uint32_t(w.food)].kind == OBJECT_TAKEN;
            if (taken || std::hypot((l.x + r.x) / 2 - w.x, (l.y + r.y) / 2 - w.y) <= w.reach)
                reached++;
        }
    }

    const Search& search;
    HeadlessRun& run;
    std::vector<InputChange> history;
    int32_t reached = 0;
};

bool SendCommand(const Search& search, int64_t id, char command)
{
    int fd = open(CommandPath(search, id).c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    bool ok = write(fd, &command, 1) == 1;
    close(fd);
    return ok;
}

// Tells every run still waiting to stop: each one that has its command pipe open takes the
// command at once; the others have none and are not waiting.
void StopAllRuns(const Search& search)
{
    for (int round = 0; round < 50; round++) {
        bool any = false;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(search.dir, ec)) {
            if (entry.path().filename().string().rfind("node-", 0) != 0)
                continue;
            any = true;
            int fd = open(entry.path().c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                char command = 'X';
                if (write(fd, &command, 1) != 1) {
                }
                close(fd);
            }
        }
        if (!any)
            return;
        usleep(20000);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

void ReapChildren()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

bool ReadReport(int fd, Report& report)
{
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, REPORT_TIMEOUT_MS) <= 0)
        return false;
    size_t got = 0;
    while (got < sizeof report) {
        ssize_t n = read(fd, reinterpret_cast<char*>(&report) + got, sizeof report - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// The "#@" lines of the solution file.
bool ReadRoute(const std::string& text, Search& search, size_t& beam, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    search.actions.assign(std::begin(BASIC_ACTIONS), std::end(BASIC_ACTIONS));
    while (std::getline(in, line)) {
        if (line.rfind("#@", 0) != 0)
            continue;
        std::istringstream words(line.substr(2));
        std::string key;
        words >> key;
        if (key == "waypoint") {
            float x, y, r;
            if (!(words >> x >> y >> r)) {
                error = "bad waypoint: " + line;
                return false;
            }
            search.waypoints.push_back({x * FILE_TO_WORLD, y * FILE_TO_WORLD, r * FILE_TO_WORLD});
        } else if (key == "allow") {
            std::string what;
            while (words >> what) {
                if (what == "turn")
                    search.actions.push_back(TURN_ACTION);
                else if (what == "jump")
                    search.actions.push_back(JUMP_ACTION);
                else if (what == "tilt")
                    search.freeTilt = true;
            }
        } else if (key == "tilt") {
            float from, to;
            if (!(words >> from >> to)) {
                error = "bad tilt range: " + line;
                return false;
            }
            search.freeTiltRanges.push_back({from * FILE_TO_WORLD, to * FILE_TO_WORLD});
        } else if (key == "beam") {
            words >> beam;
        } else if (key == "step") {
            words >> search.stepsPerDecision;
        } else {
            error = "unknown route line: " + line;
            return false;
        }
    }
    return true;
}

// Food in file order, then the exit, from the started level.
void DefaultWaypoints(const LevelScene& scene, Search& search)
{
    for (int pass = 0; pass < 2; pass++) {
        const int32_t kind = pass == 0 ? OBJECT_FOOD : OBJECT_EXIT;
        for (uint32_t i = 0; i < scene.objects.count; i++) {
            const SceneObject& o = scene.objects[i];
            if (o.initialKind == kind)
                search.waypoints.push_back({o.x, o.y, 16, kind == OBJECT_FOOD ? int32_t(i) : -1});
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FOLDER PACK LEVEL SOLUTION.txt\n", argv[0]);
        return 2;
    }
    const std::string pack = argv[2], level = argv[3];
    const std::u16string pack16 = PackArgument(pack);
    const std::u16string level16(level.begin(), level.end());
    std::string solutionText;
    {
        std::ifstream in(argv[4], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        solutionText = text.str();
    }
    Search search;
    size_t beam = 8;
    std::string error;
    if (!ReadRoute(solutionText, search, beam, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[4], error.c_str());
        return 1;
    }

    search.dir = NewTemporaryFolder(argv[0], "solvelevel");
    if (search.dir.empty())
        return 1;
    const fs::path copy = search.dir / "folder";
    std::error_code ec;
    fs::copy(argv[1], copy, fs::copy_options::recursive, ec);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 1;
    search.resultPipe = pipeFds[1];
    search.nextId = static_cast<int64_t*>(
        mmap(nullptr, sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    *search.nextId = 1;
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    pid_t root = fork();
    if (root == 0) {
        close(pipeFds[0]);
        HeadlessRun run;
        if (!run.Start(copy, pack16, level16))
            _exit(1);
        const LevelScene& scene = *run.Context().session->LoadedLevel();
        if (search.waypoints.empty())
            DefaultWaypoints(scene, search);
        // A waypoint set on a food object is reached when the food is taken.
        for (Waypoint& w : search.waypoints) {
            for (uint32_t i = 0; i < scene.objects.count; i++) {
                const SceneObject& o = scene.objects[i];
                if (o.initialKind == OBJECT_FOOD && std::hypot(o.x - w.x, o.y - w.y) < 4)
                    w.food = int32_t(i);
            }
        }
        Node node(search, run);
        Report report = node.Describe(0);
        if (report.state == NodeState::Alive)
            mkfifo(CommandPath(search, 0).c_str(), 0600);
        if (write(search.resultPipe, &report, sizeof report) != sizeof report || report.state != NodeState::Alive)
            _exit(1);
        node.Serve(0);
    }
    close(pipeFds[1]);

    std::vector<Report> layer;
    Report first;
    if (!ReadReport(pipeFds[0], first) || first.state != NodeState::Alive) {
        std::fprintf(stderr, "%s: the level does not start\n", argv[0]);
        return 1;
    }
    layer.push_back(first);
    Report best = first;
    int64_t found = -1;
    std::vector<int64_t> previous; // the runs expanded last, still waiting
    uint32_t lastGain = 0;
    for (uint32_t decision = 0; decision < MAX_DECISIONS && found < 0 && decision - lastGain < STALL_DECISIONS;
         decision++) {
        // Keep the best runs, one per coarse state; stop the others.
        std::sort(layer.begin(), layer.end(), [](const Report& a, const Report& b) { return a.score > b.score; });
        std::set<std::vector<int32_t>> seen;
        std::vector<int64_t> keep;
        for (const Report& r : layer) {
            std::vector<int32_t> key(r.key, r.key + 6);
            if (keep.size() < beam && seen.insert(key).second)
                keep.push_back(r.id);
            else
                SendCommand(search, r.id, 'X');
        }
        if (keep.empty())
            break;
        for (int64_t id : previous)
            SendCommand(search, id, 'X');
        previous = keep;
        for (int64_t id : keep)
            SendCommand(search, id, 'E');
        layer.clear();
        const size_t expected = keep.size() * search.actions.size();
        for (size_t i = 0; i < expected; i++) {
            Report r;
            if (!ReadReport(pipeFds[0], r))
                break;
            if (r.state == NodeState::Dead)
                continue;
            if (r.score > best.score) {
                best = r;
                lastGain = decision;
            }
            if (r.state == NodeState::Finished && found < 0) {
                found = r.id;
                continue;
            }
            layer.push_back(r);
        }
        ReapChildren();
        if (decision % 20 == 0)
            std::fprintf(stderr, "%.1f s: %zu runs, best reached %d, score %.0f\n", double(best.raceTimeMs) / 1000,
                         layer.size(), best.reached, best.score);
    }
    int64_t asked = found;
    if (found < 0 && !previous.empty())
        asked = previous[0]; // the best of the last runs that lived, for a look at where it got stuck
    for (const Report& r : layer) {
        if (r.id != asked)
            SendCommand(search, r.id, 'X');
    }
    for (int64_t id : previous) {
        if (id != asked)
            SendCommand(search, id, 'X');
    }
    bool written = false;
    if (asked >= 0 && SendCommand(search, asked, 'P')) {
        for (Report r; !written && ReadReport(pipeFds[0], r);)
            written = r.id == REPORT_WRITTEN;
    }
    StopAllRuns(search);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (found < 0) {
        std::ifstream in((search.dir / "found.txt").string());
        std::stringstream text;
        text << in.rdbuf();
        if (written)
            std::ofstream(std::string(argv[4]) + ".partial", std::ios::binary) << text.str();
        std::fprintf(stderr, "%s: no run reached the exit; the best reached waypoint %d at %.1f s%s\n", argv[0],
                     best.reached, double(best.raceTimeMs) / 1000, written ? " (its inputs: SOLUTION.partial)" : "");
        fs::remove_all(search.dir, ec);
        return 1;
    }
    std::string script;
    {
        std::ifstream in((search.dir / "found.txt").string());
        std::stringstream text;
        text << in.rdbuf();
        script = text.str();
    }
    std::vector<InputChange> changes;
    ParseSolutionScript(script, changes, error);
    const RunResult check = RunSolution(copy, pack16, level16, changes);
    fs::remove_all(search.dir, ec);
    if (!check.finished) {
        std::fprintf(stderr, "%s: the script found does not finish when ridden again\n", argv[0]);
        return 1;
    }
    std::string header;
    std::istringstream in(solutionText);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0)
            header += line + "\n";
    }
    std::ofstream(argv[4], std::ios::binary) << header << script;
    std::printf("finished at %.0f ms with %zu input changes\n", double(check.raceTimeMs), changes.size());
    return 0;
}
