#!/usr/bin/python3
"""What showing a ride costs: the game's and the X server's CPU and the frames presented a second,
by window size and display path, each run a whole game process on an Xvfb.

  display.py [--runs N] [--seconds S] [--replay FILE] [--windows NAME,...] [--paths PATH,...]
             GAME [GAME ...]

Each GAME is a built game executable with its program folder beside it (build/game/brambleton);
the folder is copied first, with a rider made through the first GAME's menu, so that the runs
have a profile's draw rate (40 a second). Every GAME is run with each display path
(BRAMBLETON_DISPLAY=surface and =renderer) in a window of 480 x 640 and of 960 x 1280, and full
screen on an Xvfb of 1920 x 1080 and of 3840 x 2160 (the windows 480x640, 960x1280,
full-1920x1080 and full-3840x2160; --windows and --paths choose some); the runs take turns so that
a busy machine weighs on all of them alike.

A run resizes the window, then watches a replay of the first beginner level's solution (made with
the first GAME's build/tools/ridelevel from data/solutions, or --replay) from the replays page:
the camera follows the bike for its whole ride. From 1.5 s into the replay for S seconds it takes
the CPU time of the game and of the Xvfb from /proc and counts the presents: the calls of
SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects and SDL_RenderPresent, counted by a small
library put before SDL with LD_PRELOAD (built here with cc). Prints the median of each column.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The window test's own Xvfb start.
sys.path.insert(0, os.path.join(HERE, "..", "tests", "frontend"))
from window_check import start_xvfb  # noqa: E402

PATHS = ["surface", "renderer"]
# (name, window size, Xvfb screen size)
SIZES = [
    ("480x640", (480, 640), (1920, 1440)),
    ("960x1280", (960, 1280), (1920, 1440)),
    ("full-1920x1080", (1920, 1080), (1920, 1080)),
    ("full-3840x2160", (3840, 2160), (3840, 2160)),
]
SCREEN = (240, 320)
STEP = 30  # seconds any one step may take

# Screen points of the menu: the riders and replays page buttons, the new rider button, the first
# row of the replay list and the watch button.
RIDERS = (179, 240)
NEW_RIDER = (119, 97)
REPLAYS = (179, 270)
FIRST_REPLAY = (100, 58)
WATCH = (60, 178)

COUNTER_SOURCE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static unsigned long* counter;

__attribute__((constructor)) static void open_counter(void)
{
    const char* path = getenv("PRESENT_COUNTER");
    int fd = path ? open(path, O_RDWR) : -1;
    if (fd < 0)
        return;
    void* p = mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p != MAP_FAILED)
        counter = p;
}

static void count(void)
{
    if (counter)
        __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
}

int SDL_UpdateWindowSurface(void* window)
{
    static int (*real)(void*);
    if (!real)
        real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    count();
    return real(window);
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int n)
{
    static int (*real)(void*, const void*, int);
    if (!real)
        real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    count();
    return real(window, rects, n);
}

void SDL_RenderPresent(void* renderer)
{
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    count();
    real(renderer);
}
"""


def fail(what):
    sys.exit("display.py: " + what)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_counter(path):
    with open(path, "rb") as f:
        return int.from_bytes(f.read(8), "little")


def xdotool(display, *args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, timeout=STEP, check=True).stdout.decode()


def window_point(size, point):
    """The window pixel in the middle of a screen pixel, the screen scaled and centred as the game
    places it."""
    scale = max(1, min(size[0] // SCREEN[0], size[1] // SCREEN[1]))
    left = (size[0] - SCREEN[0] * scale) // 2
    top = (size[1] - SCREEN[1] * scale) // 2
    return left + point[0] * scale + scale // 2, top + point[1] * scale + scale // 2


def click(display, window, size, point):
    x, y = window_point(size, point)
    xdotool(display, "mousemove", "--window", window, x, y)
    time.sleep(0.2)
    xdotool(display, "click", "1")


class Game:
    def __init__(self, game, display, path, counter, shim):
        env = dict(os.environ, DISPLAY=display, BRAMBLETON_DISPLAY=path, SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        if counter:
            env.update(LD_PRELOAD=shim, PRESENT_COUNTER=counter)
        self.display = display
        self.process = subprocess.Popen([game], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = xdotool(display, "search", "--sync", "--name", "^Brambleton$").split()[0]
        time.sleep(2.0)  # the menu is built
        xdotool(display, "windowfocus", "--sync", self.window)

    def resize(self, size):
        xdotool(self.display, "windowmove", self.window, 0, 0)
        xdotool(self.display, "windowsize", self.window, size[0], size[1])
        deadline = time.time() + STEP
        while True:
            shell = dict(line.split("=", 1) for line in
                         xdotool(self.display, "getwindowgeometry", "--shell", self.window).split() if "=" in line)
            if (int(shell["WIDTH"]), int(shell["HEIGHT"])) == size:
                break
            if time.time() > deadline:
                fail("the window did not take the size %d x %d" % size)
            time.sleep(0.1)
        time.sleep(0.5)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=STEP)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def make_rider(game, display):
    """A rider made through the menu of a fresh copy, in a window of 480 x 640."""
    run = Game(game, display, "surface", None, None)
    try:
        size = (480, 640)
        click(display, run.window, size, RIDERS)
        time.sleep(3)
        click(display, run.window, size, NEW_RIDER)
        time.sleep(3)
        xdotool(display, "type", "--delay", "50", "bench")
        xdotool(display, "key", "Return")
        users = os.path.join(os.path.dirname(game), "Users.dat")
        deadline = time.time() + STEP
        while not os.path.exists(users):
            if time.time() > deadline:
                fail("no rider was made in " + os.path.dirname(game))
            time.sleep(0.1)
    finally:
        run.stop()


def measure(game, display, server, path, size, seconds, work, shim):
    """(game CPU share, X server CPU share, presents a second) of one watched replay."""
    counter = os.path.join(work, "counter")
    with open(counter, "wb") as f:
        f.write(bytes(4096))
    run = Game(game, display, path, counter, shim)
    try:
        run.resize(size)
        click(display, run.window, size, REPLAYS)
        time.sleep(1.5)
        click(display, run.window, size, FIRST_REPLAY)
        time.sleep(0.5)
        click(display, run.window, size, WATCH)
        time.sleep(1.5)
        start = time.monotonic()
        game_before, server_before = cpu_seconds(run.process.pid), cpu_seconds(server.pid)
        presents_before = read_counter(counter)
        time.sleep(seconds)
        wall = time.monotonic() - start
        game_cpu = (cpu_seconds(run.process.pid) - game_before) / wall
        server_cpu = (cpu_seconds(server.pid) - server_before) / wall
        presents = (read_counter(counter) - presents_before) / wall
        if run.process.poll() is not None:
            fail("%s (%s, %s) ended during the ride" % (game, path, size))
        if presents < 5:
            fail("%s (%s, %s): the replay did not play" % (game, path, size))
        return game_cpu, server_cpu, presents
    finally:
        run.stop()


def make_replay(game, work):
    ridelevel = os.path.join(os.path.dirname(os.path.abspath(game)), "..", "tools", "ridelevel")
    solution = os.path.join(HERE, "..", "data", "solutions", "Beginner", "01.txt")
    replay = os.path.join(work, "ride.rep")
    subprocess.run([ridelevel, os.path.dirname(os.path.abspath(game)), "Beginner", "01.lev", solution,
                    "--replay", replay], check=True, stdout=subprocess.DEVNULL, timeout=STEP * 4)
    return replay


def prepare(args, work, replay, servers):
    """The windows and the paths chosen, an Xvfb for each screen size (put in servers as
    screen: (server, display)), and each of args.games copied with its program folder into work,
    with the replay and one rider made through the first copy's menu: (sizes, paths,
    [(game, copy)])."""
    sizes = [size for size in SIZES if size[0] in args.windows.split(",")]
    paths = [path for path in PATHS if path in args.paths.split(",")]
    if not sizes or not paths:
        fail("no window or display path chosen")
    for _, _, screen in [SIZES[0]] + sizes:
        if screen not in servers:
            servers[screen] = start_xvfb("%dx%dx24" % screen)
    games = []
    users = None
    for n, game in enumerate(args.games):
        copy = os.path.join(work, str(n))
        shutil.copytree(os.path.dirname(os.path.abspath(game)), copy, symlinks=True)
        for made in ("Users.dat", "Records.dat", "Replays"):
            shutil.rmtree(os.path.join(copy, made), ignore_errors=True)
            if os.path.isfile(os.path.join(copy, made)):
                os.remove(os.path.join(copy, made))
        os.makedirs(os.path.join(copy, "Replays"))
        shutil.copy(replay, os.path.join(copy, "Replays", "ride.rep"))
        copied = os.path.join(copy, os.path.basename(game))
        if users is None:
            make_rider(copied, servers[SIZES[0][2]][1])
            users = os.path.join(copy, "Users.dat")
        else:
            shutil.copy(users, os.path.join(copy, "Users.dat"))
        games.append((game, copied))
    return sizes, paths, games


def clean_up(servers, work):
    """Stops the servers and removes the work folder."""
    for server, _ in servers.values():
        server.terminate()
        server.wait()
    shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8.0, help="seconds measured in each replay")
    parser.add_argument("--replay", help="the replay to watch (at least 10 s long)")
    parser.add_argument("--windows", default=",".join(name for name, _, _ in SIZES))
    parser.add_argument("--paths", default=",".join(PATHS))
    parser.add_argument("games", nargs="+")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="brambleton-display-")
    servers = {}
    try:
        shim = os.path.join(work, "present_counter.so")
        source = os.path.join(work, "present_counter.c")
        with open(source, "w") as f:
            f.write(COUNTER_SOURCE)
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", shim, source, "-ldl"], check=True)
        replay = args.replay or make_replay(args.games[0], work)
        sizes, paths, games = prepare(args, work, replay, servers)
        combos = [(name, game, path, size) for name, game in games for size in sizes for path in paths]
        results = {c: [] for c in combos}
        for _ in range(args.runs):
            for combo in combos:
                _, game, path, (_, window, screen) = combo
                server, display = servers[screen]
                results[combo].append(measure(game, display, server, path, window, args.seconds, work, shim))
        print("%-40s %-15s %-9s %9s %9s %11s" % ("game", "window", "display", "game CPU", "X CPU", "presents/s"))
        for combo in combos:
            name, _, path, (size_name, _, _) = combo
            rows = results[combo]
            median = [statistics.median(r[i] for r in rows) for i in range(3)]
            print("%-40s %-15s %-9s %8.1f%% %8.1f%% %11.1f" % (name[-40:], size_name, path, median[0] * 100,
                                                              median[1] * 100, median[2]))
    finally:
        clean_up(servers, work)


if __name__ == "__main__":
    main()
