#!/usr/bin/python3
"""How evenly a ride is shown and how soon a key shows: the beat of the views, the length of the
frames and key-to-pixels, by window size and display path, each run a whole game process on an
Xvfb.

  pacing.py [--runs N] [--seconds S] [--presses K] [--windows NAME,...] [--paths PATH,...]
            GAME [GAME ...]

Each GAME is a built game executable with its program folder beside it, copied first with a rider
made through the first GAME's menu (draw rate 40 a second, 80 frames a second), as bench/display.py
does; --rate 30 checks the rider's option of 30 views a second through the menu too; the windows are its 480x640 and full-1920x1080 unless --windows says otherwise, the paths
both (BRAMBLETON_DISPLAY=surface and =renderer). The runs take turns, so that a busy machine weighs
on all of them alike.

A library put before SDL with LD_PRELOAD (built here with cc) logs, with CLOCK_MONOTONIC times, the
end of every sleep that the game's own code asks for (one a frame: the frames are the stretches
between them) and
every present (SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects, SDL_RenderPresent) with a
hash of the game view (screen rows 24 to 239, under the exit button and above the texts) and of the
whole screen, read from the window surface or from the texture's pixels.

Each run of a GAME, path and window:
- rides the replay of the first beginner level's solution from the replays page (as
  bench/display.py) and, from 1.5 s into it for S seconds (at most 9), counts the frames between presents that
  change the view: an interval is off the beat when it is not two frames (at 30 views a second,
  when it breaks the pattern three, three, two); and takes the frames' p5 and p95;
- in the menu, once the replay is over, taps a page button with Return where the pointer rests, K times, between the play
  and the replays page: the time from the key press, sent with XTest, to the first present that
  changes the screen (a press is left out when the screen was not at rest before it);
- starts a run of that level and, with the brake held and the bike at rest, leans left and right
  in turn K times: the time from the key press to the first present that changes the view.
Prints the median over the runs of each figure (for the latencies, the median of all presses, and
the mean of all presses with its 95 % interval), the share of each run and the count of the view
intervals by their frames over all runs.
"""
import argparse
import bisect
import collections
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import display  # noqa: E402
from display import Game, click, fail, make_replay  # noqa: E402

WINDOWS = ["480x640", "full-1920x1080"]
PLAY = (60, 240)        # the play page button
REPLAYS = display.REPLAYS
RIDE = (60, 207)        # the play page's ride button
OPTIONS = (60, 300)     # the options page button
THIRTY = (106, 106)     # the options page's check box of 30 views a second
ENTRY = struct.Struct("<IIQQQ")
HEADER = 64
LOG_BYTES = 16 << 20
SLEPT, PRESENT = 1, 2
REST_NS = 300 * 1000 * 1000  # no change this long before a press: the screen is at rest

PROBE_SOURCE = r"""
#define _GNU_SOURCE
#include "SDL.h"
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

struct entry {
    uint32_t kind, pad;
    uint64_t at, view, all;
};

static uint64_t* head;
static struct entry* entries;
static uint64_t capacity;
static uint64_t textureView, textureAll;

/* The address ranges of the game executable: only its own sleeps mark the frames (the libraries
   sleep too, the renderer's among them). */
static uintptr_t own[16][2];
static int owned;

static void find_own(void)
{
    char exe[4096], line[4200];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    FILE* maps = fopen("/proc/self/maps", "r");
    if (n <= 0 || !maps)
        return;
    exe[n] = 0;
    while (owned < 16 && fgets(line, sizeof line, maps)) {
        unsigned long from, to;
        char* path = strchr(line, '/');
        if (path && sscanf(line, "%lx-%lx", &from, &to) == 2) {
            path[strcspn(path, "\n")] = 0;
            if (strcmp(path, exe) == 0) {
                own[owned][0] = from;
                own[owned][1] = to;
                owned++;
            }
        }
    }
    fclose(maps);
}

static int from_game(const void* caller)
{
    for (int i = 0; i < owned; i++)
        if ((uintptr_t)caller >= own[i][0] && (uintptr_t)caller < own[i][1])
            return 1;
    return 0;
}

__attribute__((constructor)) static void open_log(void)
{
    find_own();
    const char* path = getenv("PRESENT_COUNTER");
    int fd = path ? open(path, O_RDWR) : -1;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 4096) {
        if (fd >= 0)
            close(fd);
        return;
    }
    void* p = mmap(0, st.st_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED)
        return;
    head = p;
    entries = (struct entry*)((char*)p + 64);
    capacity = (st.st_size - 64) / sizeof(struct entry);
}

static void add(uint32_t kind, uint64_t view, uint64_t all)
{
    if (!head)
        return;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t at = (uint64_t)ts.tv_sec * 1000000000u + ts.tv_nsec;
    uint64_t n = __atomic_load_n(head, __ATOMIC_RELAXED);
    if (n >= capacity)
        return;
    entries[n] = (struct entry){kind, 0, at, view, all};
    __atomic_store_n(head, n + 1, __ATOMIC_RELEASE);
}

static int main_thread(void) { return syscall(SYS_gettid) == getpid(); }

static uint64_t mix(uint64_t h, uint32_t v) { return (h ^ v) * 1099511628211ull; }

int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    static int (*real)(const struct timespec*, struct timespec*);
    if (!real)
        real = dlsym(RTLD_NEXT, "nanosleep");
    int result = real(request, remaining);
    if (main_thread() && from_game(__builtin_return_address(0)))
        add(1, 0, 0);
    return result;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remaining)
{
    static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
    if (!real)
        real = dlsym(RTLD_NEXT, "clock_nanosleep");
    int result = real(clock, flags, request, remaining);
    if (main_thread() && from_game(__builtin_return_address(0)))
        add(1, 0, 0);
    return result;
}

/* The screen of 240 x 320 as the window shows it: scaled by a whole factor and centred. */
static void hash_window(SDL_Window* window, uint64_t* view, uint64_t* all)
{
    *view = *all = 14695981039346656037ull;
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || (s->format->BytesPerPixel != 2 && s->format->BytesPerPixel != 4))
        return;
    int scale = s->w / 240 < s->h / 320 ? s->w / 240 : s->h / 320;
    if (scale < 1)
        scale = 1;
    int left = (s->w - 240 * scale) / 2, top = (s->h - 320 * scale) / 2;
    if (left < 0 || top < 0)
        return;
    for (int y = 0; y < 320; y++) {
        const uint8_t* row = (const uint8_t*)s->pixels + (size_t)(top + y * scale + scale / 2) * s->pitch;
        for (int x = 0; x < 240; x++) {
            size_t at = (size_t)(left + x * scale + scale / 2) * s->format->BytesPerPixel;
            uint32_t v = s->format->BytesPerPixel == 4 ? *(const uint32_t*)(row + at) : *(const uint16_t*)(row + at);
            *all = mix(*all, v);
            if (y >= 24 && y < 240)
                *view = mix(*view, v);
        }
    }
}

int SDL_UpdateWindowSurface(SDL_Window* window)
{
    static int (*real)(SDL_Window*);
    if (!real)
        real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    uint64_t view, all;
    hash_window(window, &view, &all);
    int result = real(window);
    add(2, view, all);
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int n)
{
    static int (*real)(SDL_Window*, const SDL_Rect*, int);
    if (!real)
        real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    uint64_t view, all;
    hash_window(window, &view, &all);
    int result = real(window, rects, n);
    add(2, view, all);
    return result;
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    static int (*real)(SDL_Texture*, const SDL_Rect*, const void*, int);
    if (!real)
        real = dlsym(RTLD_NEXT, "SDL_UpdateTexture");
    int w = 0, h = 0;
    if (!rect && SDL_QueryTexture(texture, 0, 0, &w, &h) == 0 && w == 240 && h == 320) {
        textureView = textureAll = 14695981039346656037ull;
        for (int y = 0; y < 320; y++) {
            const uint16_t* row = (const uint16_t*)((const uint8_t*)pixels + (size_t)y * pitch);
            for (int x = 0; x < 240; x++) {
                textureAll = mix(textureAll, row[x]);
                if (y >= 24 && y < 240)
                    textureView = mix(textureView, row[x]);
            }
        }
    }
    return real(texture, rect, pixels, pitch);
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static void (*real)(SDL_Renderer*);
    if (!real)
        real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    add(2, textureView, textureAll);
}
"""

# Sends key presses and releases with XTest, one a line on stdin ("press KEYSYM", "release
# KEYSYM"), and answers each with the CLOCK_MONOTONIC time in ns just before it was sent.
KEYS_SOURCE = r"""
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int XTestFakeKeyEvent(Display*, unsigned int, int, unsigned long);

int main(void)
{
    Display* display = XOpenDisplay(0);
    if (!display)
        return 1;
    char what[16], name[64];
    while (scanf("%15s %63s", what, name) == 2) {
        KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        XTestFakeKeyEvent(display, code, strcmp(what, "press") == 0, 0);
        XFlush(display);
        printf("%llu\n", (unsigned long long)ts.tv_sec * 1000000000ull + (unsigned long long)ts.tv_nsec);
        fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
"""


def build_helpers(work):
    probe, keys = os.path.join(work, "pacing_probe.so"), os.path.join(work, "keys")
    with open(probe + ".c", "w") as f:
        f.write(PROBE_SOURCE)
    with open(keys + ".c", "w") as f:
        f.write(KEYS_SOURCE)
    sdl = subprocess.run(["sdl2-config", "--cflags"], capture_output=True, check=True).stdout.decode().split()
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", probe, probe + ".c", "-ldl"] + sdl, check=True)
    xtst = [lib for lib in ("/usr/lib/x86_64-linux-gnu/libXtst.so", "/usr/lib/x86_64-linux-gnu/libXtst.so.6")
            if os.path.exists(lib)]
    if not xtst:
        fail("no libXtst")
    subprocess.run(["cc", "-O2", "-o", keys, keys + ".c", "-lX11", xtst[0]], check=True)
    return probe, keys


class Log:
    """The probe's log file, read as (kind, ns, view hash, screen hash) entries."""

    def __init__(self, path):
        self.path = path
        with open(path, "wb") as f:
            f.truncate(LOG_BYTES)

    def entries(self):
        with open(self.path, "rb") as f:
            count = struct.unpack("<Q", f.read(8))[0]
            f.seek(HEADER)
            return list(ENTRY.iter_unpack(f.read(count * ENTRY.size)))


class Keys:
    def __init__(self, program, disp):
        self.process = subprocess.Popen([program], env=dict(os.environ, DISPLAY=disp), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def send(self, what, name):
        self.process.stdin.write("%s %s\n" % (what, name))
        self.process.stdin.flush()
        return int(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def mean_interval(values):
    """The mean and its 95 % interval (normal approximation), in ms."""
    if len(values) < 2:
        return "-"
    return "%.1f \u00b1 %.1f" % (statistics.mean(values), 1.96 * statistics.stdev(values) / len(values) ** 0.5)


def off_beat(intervals, rate):
    """The intervals off the beat: not two frames at 40 a second; not three, three, two at 30."""
    if rate == 40:
        return sum(1 for n in intervals if n != 2)
    off = 0
    for i, n in enumerate(intervals):
        if n not in (2, 3) or (n == 2 and i >= 1 and intervals[i - 1] == 2) or \
                (n == 3 and i >= 2 and intervals[i - 1] == 3 and intervals[i - 2] == 3):
            off += 1
    return off


def ride_figures(entries, start, end, rate):
    """(share of view intervals off the beat, frames p5 and p95 in ms, the count of view intervals
    by their frames) between the two times (ns)."""
    slept = [at for kind, _, at, _, _ in entries if kind == SLEPT]
    frames = [(b - a) / 1e6 for a, b in zip(slept, slept[1:]) if a >= start and b <= end]
    views, last = [], None
    for kind, _, at, view, _ in entries:
        if kind != PRESENT:
            continue
        if last is not None and view != last and start <= at <= end:
            views.append(bisect.bisect_right(slept, at))
        last = view
    intervals = [b - a for a, b in zip(views, views[1:])]
    if len(intervals) < 10 or len(frames) < 10:
        fail("the ride showed %d views in %d frames" % (len(views), len(frames)))
    return off_beat(intervals, rate) / len(intervals), percentile(frames, 0.05), percentile(frames, 0.95), \
        collections.Counter(intervals)


def first_change(log, sent, which, timeout=1.0):
    """ms from sent (ns) to the first present after it whose hash (1 view, 2 screen) differs from
    the last one before it; None when none comes within the time-out."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.05)
        entries = [e for e in log.entries() if e[0] == PRESENT]
        before = [e for e in entries if e[2] < sent]
        if not before:
            continue
        # The screen must have been at rest before the press.
        if any(e[2 + which] != before[-1][2 + which] for e in before if e[2] > sent - REST_NS):
            return None
        for e in entries[len(before):]:
            if e[2 + which] != before[-1][2 + which]:
                return (e[2] - sent) / 1e6
    return None


def wait_rest(log, which, timeout=6.0):
    """Waits until no present changed the view (1) or the screen (2) for a while."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        now = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        entries = [e for e in log.entries() if e[0] == PRESENT]
        changes = [b[2] for a, b in zip(entries, entries[1:]) if a[2 + which] != b[2 + which]]
        if not changes or changes[-1] < now - REST_NS - 100 * 1000 * 1000:
            return
        time.sleep(0.1)


def press(keys, log, name, which, hold=0.1):
    sent = keys.send("press", name)
    time.sleep(hold)
    keys.send("release", name)
    return first_change(log, sent, which)


def measure(game, disp, path, size, args, work, probe, keys_program):
    # The last run's replay would come first in the list.
    replays = os.path.join(os.path.dirname(game), "Replays")
    for name in os.listdir(replays):
        if name != "ride.rep":
            os.remove(os.path.join(replays, name))
    log = Log(os.path.join(work, "log"))
    run = Game(game, disp, path, log.path, probe)
    keys = Keys(keys_program, disp)
    try:
        run.resize(size)
        # The ride.
        click(disp, run.window, size, REPLAYS)
        time.sleep(1.5)
        click(disp, run.window, size, display.FIRST_REPLAY)
        time.sleep(0.5)
        click(disp, run.window, size, display.WATCH)
        time.sleep(1.5)
        start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        time.sleep(args.seconds)
        end = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        ride = ride_figures(log.entries(), start, end, args.rate)
        if run.process.poll() is not None:
            fail("%s (%s, %s) ended during the ride" % (game, path, size))
        # Back in the menu once the replay is over: Return on the page buttons.
        time.sleep(5.0)
        menu = []
        for n in range(args.presses):
            display.xdotool(disp, "mousemove", "--window", run.window,
                            *display.window_point(size, REPLAYS if n % 2 else PLAY))
            time.sleep(0.3)
            wait_rest(log, 2)
            menu.append(press(keys, log, "Return", 2))
            time.sleep(0.3)
        # A run of the level, the bike at rest: lean left and right in turn.
        click(disp, run.window, size, PLAY)
        time.sleep(1.5)
        click(disp, run.window, size, RIDE)
        time.sleep(0.5)
        keys.send("press", "Down")  # the brake held keeps the bike still
        lean = []
        for n in range(args.presses):
            time.sleep(0.5)
            wait_rest(log, 1)
            lean.append(press(keys, log, "Left" if n % 2 == 0 else "Right", 1))
        keys.send("release", "Down")
        if run.process.poll() is not None:
            fail("%s (%s, %s) ended" % (game, path, size))
        return ride, [v for v in menu if v is not None], [v for v in lean if v is not None]
    finally:
        keys.close()
        run.stop()


def set_thirty(game, disp):
    """Checks 30 views a second for the rider, through the menu of the game at 480 x 640."""
    run = Game(game, disp, "surface", None, None)
    try:
        users = os.path.join(os.path.dirname(game), "Users.dat")
        before = os.stat(users).st_mtime_ns
        click(disp, run.window, (480, 640), OPTIONS)
        time.sleep(1.5)
        click(disp, run.window, (480, 640), THIRTY)
        deadline = time.time() + display.STEP
        while os.stat(users).st_mtime_ns == before:
            if time.time() > deadline:
                fail("the option of 30 views a second was not kept")
            time.sleep(0.1)
    finally:
        run.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8.0, help="seconds of the replay measured")
    parser.add_argument("--presses", type=int, default=8, help="key presses in the menu and in the run")
    parser.add_argument("--rate", type=int, choices=(40, 30), default=40, help="views a second")
    parser.add_argument("--windows", default=",".join(WINDOWS))
    parser.add_argument("--paths", default=",".join(display.PATHS))
    parser.add_argument("games", nargs="+")
    args = parser.parse_args()
    # A stop by a signal still ends the games and the servers.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("pacing.py: stopped"))

    work = tempfile.mkdtemp(prefix="brambleton-pacing-")
    servers = {}
    try:
        probe, keys_program = build_helpers(work)
        replay = make_replay(args.games[0], work)
        sizes, paths, games = display.prepare(args, work, replay, servers)
        if args.rate == 30:
            set_thirty(games[0][1], servers[display.SIZES[0][2]][1])
            for _, copied in games[1:]:
                shutil.copy(os.path.join(os.path.dirname(games[0][1]), "Users.dat"),
                            os.path.join(os.path.dirname(copied), "Users.dat"))
        combos = [(name, game, path, size) for name, game in games for size in sizes for path in paths]
        results = {c: [] for c in combos}
        for _ in range(args.runs):
            for combo in combos:
                _, game, path, (_, window, screen) = combo
                results[combo].append(measure(game, servers[screen][1], path, window, args, work, probe,
                                              keys_program))
        print("%-32s %-15s %-9s %9s %8s %8s %9s %9s" % ("game", "window", "display", "off beat", "frame p5",
                                                         "p95 (ms)", "lean (ms)", "Enter (ms)"))
        for combo in combos:
            name, _, path, (size_name, _, _) = combo
            rows = results[combo]
            share = statistics.median(r[0][0] for r in rows)
            p5 = statistics.median(r[0][1] for r in rows)
            p95 = statistics.median(r[0][2] for r in rows)
            menu = [v for r in rows for v in r[1]]
            lean = [v for r in rows for v in r[2]]
            intervals = sum((r[0][3] for r in rows), collections.Counter())
            print("%-32s %-15s %-9s %8.1f%% %8.2f %8.2f %9s %9s  (%s; means %s and %s; runs %s; intervals %s)" % (
                name[-32:], size_name, path, share * 100, p5, p95,
                "%.1f" % statistics.median(lean) if lean else "-", "%.1f" % statistics.median(menu) if menu else "-",
                "%d/%d presses shown" % (len(lean) + len(menu), 2 * args.presses * len(rows)),
                mean_interval(lean), mean_interval(menu),
                " ".join("%.1f%%" % (r[0][0] * 100) for r in rows),
                " ".join("%d:%d" % (n, intervals[n]) for n in sorted(intervals))))
    finally:
        display.clean_up(servers, work)


if __name__ == "__main__":
    main()
