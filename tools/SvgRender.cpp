/*
 * Turns each SVG path into PNG bytes by running rsvg-convert as a child whose standard output is a
 * pipe, with at most RENDERS_AT_ONCE children alive at once. RenderSvgsToPng keeps a FIFO of
 * Render records. It tops the queue up with Start, then Finish drains and reaps the oldest child
 * and stores its bytes in the pngs slot of that record's index. A record reaches Finish only after
 * Start succeeded on it. After the first failure no further child is started, but every started
 * one is still read and reaped.
 */
#include "tools/SvgRender.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr size_t RENDERS_AT_ONCE = 4;

struct Render {
    size_t index = 0;
    pid_t child = 0;
    int output = -1; // the read end of the child's standard output
};

// Starts rsvg-convert on one file with its output into a pipe.
bool Start(const std::string& path, Render& render, std::string& error)
{
    int pipeFds[2];
    // Close-on-exec keeps both ends out of every child. The dup2 copy onto standard output drops
    // the flag, so only that copy survives in the child.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::string program = "rsvg-convert";
    std::string format = "--format=png";
    std::string file = path;
    char* argv[] = {program.data(), format.data(), file.data(), nullptr};
    int spawned = posix_spawnp(&render.child, "rsvg-convert", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or Finish would never see end of file.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        // posix_spawnp returns its error number instead of setting errno.
        error = std::string("cannot run rsvg-convert (librsvg2-bin): ") + std::strerror(spawned);
        return false;
    }
    render.output = pipeFds[0];
    return true;
}

// Reads the child's whole output and waits for it; true when it succeeded with some output.
bool Finish(Render& render, std::vector<uint8_t>& out)
{
    bool readOk = true;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = read(render.output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            readOk = n == 0;
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    close(render.output);
    int status = 0;
    while (waitpid(render.child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that exits with 0 but writes nothing still counts as failed.
    return readOk && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !out.empty();
}

} // namespace

bool RenderSvgsToPng(const std::vector<std::string>& svgPaths, std::vector<std::vector<uint8_t>>& pngs,
                     std::string& error)
{
    pngs.assign(svgPaths.size(), {});
    std::deque<Render> running;
    size_t next = 0;
    bool ok = true;
    while (ok && (next < svgPaths.size() || !running.empty())) {
        while (ok && next < svgPaths.size() && running.size() < RENDERS_AT_ONCE) {
            Render render;
            render.index = next;
            ok = Start(svgPaths[next], render, error);
            if (ok)
                running.push_back(render);
            next++;
        }
        if (running.empty())
            break;
        Render render = running.front();
        running.pop_front();
        // Testing ok keeps the first error message. The oldest child is still drained when a Start
        // in this round has failed.
        if (!Finish(render, pngs[render.index]) && ok) {
            error = "rsvg-convert failed on " + svgPaths[render.index];
            ok = false;
        }
    }
    // Children started before a failure are still collected.
    for (Render& render : running) {
        std::vector<uint8_t> ignored;
        Finish(render, ignored);
    }
    return ok;
}
