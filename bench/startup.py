#!/usr/bin/python3
"""Start-up time, idle CPU and peak memory of the game in a window on an Xvfb of its own.

  startup.py [--runs N] [--idle SECONDS] [--paths LIST] [--replays LIST] [--riders LIST] GAME [GAME ...]

Each GAME is a built game executable with its program folder beside it (build/game/brambleton);
the folder is copied first so that the runs change nothing there. Every GAME is run with each
display path of --paths (BRAMBLETON_DISPLAY=surface and =renderer by default; a build that knows
only one ignores the setting), the runs taking turns so that a busy machine weighs on all of them
alike. --replays 0,1000,10000 runs each GAME with that many files in "Replays" (a copy of the
folder for each count), --riders 1,1000 with that many riders in "Users.dat" (the first one
chosen in the menu).

A run starts the game, reads a few pixels of its window until they show the menu, and notes the
time since the start. With --idle it then waits a second, measures the CPU time the process uses
over that many seconds from /proc, and reads its peak resident size (VmHWM). The menu's pixels
are learnt first from one run of each GAME that is left alone for three seconds.
Prints the median of each column for each GAME and path.
"""
import argparse
import ctypes
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

# The window test's own Xvfb start.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "frontend"))
from window_check import program_env, start_xvfb  # noqa: E402

PATHS = ["surface", "renderer"]
WIDTH, HEIGHT = 480, 640
# Window points (two window pixels per screen pixel) spread over the whole screen.
PROBES = [(x * 2 + 1, y * 2 + 1) for y in range(8, 320, 24) for x in range(6, 240, 26)]
TIMEOUT = 60


class X:
    """Just enough Xlib to find the game's window and read single pixels of it."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        lib.XGetImage.restype = ctypes.c_void_p
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetPixel.restype = ctypes.c_ulong
        lib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.c_void_p]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        lib.XSetErrorHandler(ctypes.cast(self.handler, ctypes.c_void_p))
        self.display = lib.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit("cannot open display " + display)
        self.root = lib.XDefaultRootWindow(self.display)

    def game_window(self):
        """A mapped top-level window of the game's size, or 0."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(children), ctypes.byref(count)):
            return 0
        found = 0
        for i in range(count.value):
            window = children[i]
            x, y = ctypes.c_int(), ctypes.c_int()
            w, h, b, d = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
            if self.lib.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                     ctypes.byref(w), ctypes.byref(h), ctypes.byref(b), ctypes.byref(d)):
                if (w.value, h.value) == (WIDTH, HEIGHT):
                    found = window
        if children:
            self.lib.XFree(children)
        return found

    def probes(self, window):
        """The probe pixels of the window, or None when it cannot be read."""
        out = []
        for px, py in PROBES:
            image = self.lib.XGetImage(self.display, window, px, py, 1, 1, 0xFFFFFFFF, 2)
            if not image:
                return None
            out.append(self.lib.XGetPixel(image, 0, 0))
            self.lib.XDestroyImage(image)
        return out


def near(a, b):
    """Whether two 24-bit pixels differ by at most 8 in each channel."""
    return all(abs(((a >> s) & 255) - ((b >> s) & 255)) <= 8 for s in (0, 8, 16))


def shows(state, menu):
    return state is not None and all(near(p, q) for p, q in zip(state, menu))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def users_file(riders):
    """Users.dat of riders "Rider000000" on, each with the image pack "default" and no level of
    "Beginner" done yet."""
    def text(s):
        return (s + "\0").encode("utf-16-le")
    out = bytearray()
    for i in range(riders):
        name, pack, progress = "Rider%06d" % i, "default", "Beginner"
        out += struct.pack("<If6BIIII6i", i, 1.0, 1, 1, 1, 1, 0, 0, len(name) + 1, len(pack) + 1, 0, 0,
                           37, 39, 38, 40, 13, 193)
        out += text(name) + text(pack)
        out += struct.pack("<II", 1, len(progress) + 1) + text(progress) + struct.pack("<III", 0, 0, 0)
    return bytes(out)


def seed(folder, replays, riders):
    """Puts the replay files and the riders into a copied program folder."""
    if replays is not None:
        os.makedirs(os.path.join(folder, "Replays"), exist_ok=True)
        body = b"PZR\x11" + bytes(60)
        for i in range(replays):
            with open(os.path.join(folder, "Replays", "r%06d.rep" % i), "wb") as f:
                f.write(body)
    if riders is not None:
        with open(os.path.join(folder, "Users.dat"), "wb") as f:
            f.write(users_file(riders))


def run(x, env, game, path, menu, idle):
    """One start: (seconds to the menu, idle CPU share, peak RSS in MB); or the menu's pixels
    when menu is None."""
    env = dict(env, BRAMBLETON_DISPLAY=path)
    start = time.monotonic()
    process = subprocess.Popen([game], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = 0
        while time.monotonic() - start < TIMEOUT:
            window = window or x.game_window()
            if window:
                state = x.probes(window)
                if state is None:
                    window = 0  # SDL may make the window anew for its renderer: look again
                elif menu is None:
                    if time.monotonic() - start > 3.0:
                        return state
                elif shows(state, menu):
                    break
            time.sleep(0.002)
        else:
            sys.exit("%s (%s): no menu within %d s" % (game, path, TIMEOUT))
        seconds = time.monotonic() - start
        share = float("nan")
        if idle:
            time.sleep(1.0)
            before, at = cpu_seconds(process.pid), time.monotonic()
            time.sleep(idle)
            share = (cpu_seconds(process.pid) - before) / (time.monotonic() - at)
        return seconds, share, peak_rss_mb(process.pid)
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle", type=float, default=0.0, help="seconds of idle CPU measurement per run")
    parser.add_argument("--paths", default=",".join(PATHS), help="display paths, comma-separated")
    parser.add_argument("--replays", help="counts of files in Replays, comma-separated")
    parser.add_argument("--riders", help="counts of riders in Users.dat, comma-separated")
    parser.add_argument("games", nargs="+")
    args = parser.parse_args()
    paths = args.paths.split(",")
    setups = [("", None, None)]
    if args.replays or args.riders:
        setups = [("%d replays" % int(n), int(n), None) for n in (args.replays or "").split(",") if n]
        setups += [("%d riders" % int(n), None, int(n)) for n in (args.riders or "").split(",") if n]

    work = tempfile.mkdtemp(prefix="brambleton-startup-")
    server, display = start_xvfb()
    try:
        env = program_env(display)
        x = X(display)
        games, menus = [], {}
        for n, game in enumerate(args.games):
            def copy_of(tag, replays, riders):
                copy = os.path.join(work, "%d-%s" % (n, tag))
                shutil.copytree(os.path.dirname(os.path.abspath(game)), copy, symlinks=True)
                seed(copy, replays, riders)
                return os.path.join(copy, os.path.basename(game))
            # The menu's pixels, learnt from a folder that starts at once: without replays, and
            # with one rider for the riders' runs.
            learnt = {kind: run(x, env, copy_of("menu" + kind, None, riders), paths[0], None, 0)
                      for kind, riders in (("", None), ("riders", 1))}
            for m, (label, replays, riders) in enumerate(setups):
                name = game + (" " + label if label else "")
                games.append((name, copy_of(str(m), replays, riders)))
                menus[name] = learnt["riders" if riders is not None else ""]
        combos = [(name, game, path) for name, game in games for path in paths]
        results = {c: [] for c in combos}
        for _ in range(args.runs):
            for combo in combos:
                name, game, path = combo
                results[combo].append(run(x, env, game, path, menus[name], args.idle))
        print("%-50s %-9s %12s %10s %12s" % ("game", "display", "to menu (s)", "idle CPU", "peak RSS MB"))
        for combo in combos:
            name, _, path = combo
            rows = results[combo]
            median = [statistics.median(r[i] for r in rows) for i in range(3)]
            idle = "%9.1f%%" % (median[1] * 100) if args.idle else "%10s" % "-"
            print("%-50s %-9s %12.3f %s %12.1f" % (name[-50:], path, median[0], idle, median[2]))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


main()
