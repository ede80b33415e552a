#!/usr/bin/python3
"""Runs the game executable in a real window on an Xvfb server of its own.

  window_check.py GAME FOLDER [X,Y ...]
      copies GAME into FOLDER (its program folder, laid out by the test), starts it on a new
      Xvfb and checks the menu's pixels in a dump of its window. Given screen points, it taps
      each in turn (the play page button, then the play button) and aborts the run that starts
      (Escape). It quits (Escape) and prints "ok", or the first thing that went wrong
  window_check.py GAME FOLDER hover X,Y X,Y
      the same menu; taps the first point (the play page button), moves the pointer over the
      second (the play button) without a click and presses Return: the run that starts is
      aborted (Escape), and its replay must be written
  window_check.py GAME FOLDER keys STEP ...
      the game on FOLDER as it is (no pixel check), worked with the keyboard alone. Steps:
      go:X,Y (arrow keys until the pointer, which follows the menu's cursor, is over screen point
      X,Y, then Return), type:TEXT, hold:KEY:SECONDS, key:KEY, wait:SECONDS, has:FILE (a file of
      FOLDER exists now)
  window_check.py GAME FOLDER clicks STEP ...
      the same with the mouse: the steps above and click:X,Y (a click at screen point X,Y),
      hasnt:FILE (the file is gone now), filled:X,Y,W,H and blank:X,Y,W,H (the screen rectangle
      shows something, such as a list row's text, or is nearly one plain colour)
  window_check.py GAME FOLDER online HOW X,Y X,Y
      the game on FOLDER as it is, with a service on a free port of 127.0.0.1 that accepts and
      never answers, its place handed to the game as HOW says: "variables" (BRAMBLETON_SERVER and
      BRAMBLETON_HOST) or "options" (--server and --host, with variables that point elsewhere);
      the login must reach it with the host name given. Taps the first point (the riders page
      button), then the second (Log in). One
      second into the exchange the window must still show the popup and answer the keys (the
      arrow keys move the pointer with the menu's cursor); the window manager's close message
      (WM_DELETE_WINDOW) must then end the game within 1 s with status 0, its tables written
      and the abandoned connection closed. With BRAMBLETON_TIMES set it prints the close time
  window_check.py GAME FOLDER doubleclick X,Y X,Y X,Y
      the game on FOLDER as it is: clicks the first point (the replays page button) and the
      second (a replay), double-clicks the third (Delete), quits, and prints the replays left
  window_check.py GAME FOLDER close
      the game on FOLDER as it is: the window, made smaller than one scale of the screen, grows
      back to it; then another client destroys the window (xdotool windowclose): the game must
      end with status 0 and write "Users.dat" and "Records.dat" on its way out
  window_check.py GAME FOLDER resizeclose ROUNDS PATH
      the game on FOLDER as it is, on the display path PATH (BRAMBLETON_DISPLAY), started ROUNDS
      times on one Xvfb: once its first frame shows,
      another client resizes the window five times (once below its minimum size) and destroys it
      at once; each run must end with status 0, write "Users.dat" and "Records.dat" on its way out
      and print nothing on stderr. The GL libraries must never ask for the size of the window once
      it is gone (they take the failed answer for a size and draw past their buffers): a library
      preloaded into the game says so on stderr when they do
  window_check.py GAME FOLDER squatted
      the game on FOLDER as it is, on one Xvfb, started while its single-instance name is held by
      what is not a running game of its user: a socket of this user that binds the name only and,
      when run as root, sockets of user "nobody" that bind it only or listen with a full queue.
      Each start must show the window, say once on stderr that it runs without the check, and end
      with status 0 on the window manager's close message. Then the game twice: the second start
      must end at once with status 0 and nothing on stderr, while the first runs on
"""
import os
import ctypes
import ctypes.util
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

STEP = 30  # seconds any one step may take


def fail(what):
    print(what)
    sys.exit(1)


def start_xvfb(screen="800x800x24", more=()):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp", *more],
                              pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.time() + STEP
    while not number.endswith(b"\n") and time.time() < deadline:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        server.kill()
        fail("Xvfb did not start")
    return server, ":" + number.strip().decode()


def program_env(display):
    """The environment of a program shown on the display, without sound."""
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    env["SDL_AUDIODRIVER"] = "dummy"
    # No leak check at exit in a sanitizer build: the libraries SDL loads and unloads keep memory
    # that cannot be told from ours there. The headless tests check the same application for leaks.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


def stop(process, server):
    """Kills the program when it still runs, then the server."""
    if process.poll() is None:
        process.kill()
        process.wait()
    server.terminate()
    server.wait()


def x(env, *args):
    return subprocess.run(list(args), env=env, capture_output=True, timeout=STEP, check=True).stdout


def rgb565_rgb(r, g, b):
    """A colour as it shows after the trip through an RGB565 pixel."""
    return (r & 0xF8, g & 0xFC, b & 0xF8)


def parse_xwd(data):
    header = struct.unpack(">25I", data[:100])
    size, width, height, order = header[0], header[4], header[5], header[7]
    bits, line, colours = header[11], header[12], header[19]
    masks = header[14:17]
    if bits != 32:
        fail("unexpected window dump of %d bits" % bits)
    start = size + colours * 12

    def pixel(px, py):
        at = start + py * line + px * 4
        value = struct.unpack("<I" if order == 0 else ">I", data[at:at + 4])[0]
        out = []
        for mask in masks:
            shift = (mask & -mask).bit_length() - 1
            out.append((value & mask) >> shift)
        return tuple(out)

    return width, height, pixel


def near(a, b):
    return all(abs(p - q) <= 8 for p, q in zip(a, b))


def pointer(env, window, scale=2):
    """The screen pixel under the pointer, from its place on the X screen."""
    def shell(command, *args):
        values = {}
        for line in x(env, "xdotool", command, "--shell", *args).decode().split("\n"):
            if "=" in line:
                key, value = line.split("=", 1)
                values[key] = value
        return values
    where = shell("getmouselocation")
    origin = shell("getwindowgeometry", window)
    return ((int(where["X"]) - int(origin["X"])) // scale, (int(where["Y"]) - int(origin["Y"])) // scale)


def hold(env, key, seconds):
    x(env, "xdotool", "keydown", key)
    time.sleep(seconds)
    x(env, "xdotool", "keyup", key)


def go(env, window, target):
    """Moves the menu's cursor with the arrow keys until the pointer is over target."""
    for _ in range(60):
        px, py = pointer(env, window)
        dx, dy = target[0] - px, target[1] - py
        if abs(dx) <= 2 and abs(dy) <= 2:
            return
        if abs(dx) >= abs(dy):
            key, distance = ("Right" if dx > 0 else "Left"), abs(dx)
        else:
            key, distance = ("Down" if dy > 0 else "Up"), abs(dy)
        hold(env, key, min(0.4, 0.02 + distance / 400.0))
        time.sleep(0.1)
    fail("the pointer did not follow the cursor to %s: it is at %s" % (target, pointer(env, window)))


class SilentService:
    """A listener on a free port of 127.0.0.1 that accepts one connection, keeps what comes and
    never answers; it notes whether the client closed its side."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.listener.listen(1)
        self.received = b""
        self.accepted = threading.Event()
        self.client_closed = threading.Event()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        connection, _ = self.listener.accept()
        self.accepted.set()
        while True:
            data = connection.recv(4096)
            if not data:
                break
            self.received += data
        self.client_closed.set()
        connection.close()


def unused_port():
    """A port of 127.0.0.1 that nothing listens on."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def service_settings(how, service):
    """The command-line arguments and variables that hand the service's place to the game, and the
    host name it must then send."""
    where = "127.0.0.1:%d" % service.port
    if how == "variables":
        return [], {"BRAMBLETON_SERVER": where, "BRAMBLETON_HOST": "variable.test"}, "variable.test"
    if how == "options":
        # The options win over variables that point elsewhere.
        variables = {"BRAMBLETON_SERVER": "127.0.0.1:%d" % unused_port(), "BRAMBLETON_HOST": "variable.test"}
        return ["--server", where, "--host", "option.test"], variables, "option.test"
    fail("unknown way to hand the service over: " + how)


def send_close(display, window):
    """Sends the window the window manager's close message, as a window manager would."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        fail("cannot open display " + display)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


def xlib():
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def resize_and_destroy(display, window, sizes):
    """Resizes the window to each size, then destroys it, in one burst of one client."""
    x11 = xlib()
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        fail("cannot open display " + display)
    for width, height in sizes:
        x11.XResizeWindow(connection, int(window), width, height)
    x11.XDestroyWindow(connection, int(window))
    x11.XSync(connection, 0)
    x11.XCloseDisplay(connection)


def shown_window(env, process):
    """The game's window once its first frame is drawn over the black of a new window."""
    deadline = time.time() + STEP
    window = None
    while True:
        if window is None:
            found = subprocess.run(["xdotool", "search", "--name", "^Brambleton$"], env=env, capture_output=True,
                                   timeout=STEP)
            window = found.stdout.split()[0].decode() if found.returncode == 0 and found.stdout else None
        if window is not None:
            # Fails while the window is not yet mapped, or once it was made anew (the renderer's
            # OpenGL window takes the place of the first): it is looked for again.
            dump = subprocess.run(["xwd", "-silent", "-id", window], env=env, capture_output=True, timeout=STEP)
            if dump.returncode == 0 and parse_xwd(dump.stdout)[2](240, 320) != (0, 0, 0):
                return window
            if dump.returncode != 0:
                window = None
        if process.poll() is not None:
            fail("the game ended with %d before it showed: %s"
                 % (process.returncode, process.stderr.read().decode(errors="replace")))
        if time.time() > deadline:
            fail("nothing is drawn")
        time.sleep(0.02)


# Preloaded into the game: tells on stderr of a failed XGetGeometry made by a GL library.
GONE_SIZE_PROBE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
typedef int (*Geometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
int XGetGeometry(void* display, unsigned long drawable, unsigned long* root, int* x, int* y, unsigned* width,
                 unsigned* height, unsigned* border, unsigned* depth)
{
    static Geometry real;
    if (!real)
        real = (Geometry)dlsym(RTLD_NEXT, "XGetGeometry");
    int status = real(display, drawable, root, x, y, width, height, border, depth);
    Dl_info caller;
    if (!status && dladdr(__builtin_return_address(0), &caller) && caller.dli_fname && strstr(caller.dli_fname, "libGL"))
        fprintf(stderr, "%s asked for the size of window 0x%lx, which is gone\n", caller.dli_fname, drawable);
    return status;
}
"""


def gone_size_probe(folder):
    """The probe, built into the folder."""
    source = os.path.join(folder, "gone_size_probe.c")
    library = os.path.join(folder, "gone_size_probe.so")
    with open(source, "w") as out:
        out.write(GONE_SIZE_PROBE)
    built = subprocess.run(["cc", "-shared", "-fPIC", "-o", library, source, "-ldl"], capture_output=True, timeout=STEP)
    if built.returncode != 0:
        fail("cannot build the probe: " + built.stderr.decode(errors="replace"))
    return library


def resize_close_check(game, folder, rounds, path):
    """The window destroyed right after a burst of resizes, again and again."""
    copy = os.path.join(folder, "brambleton")
    shutil.copy(game, copy)
    probe = gone_size_probe(folder)
    # One game after another: without -noreset the server starts afresh each time the last
    # client leaves, and refuses the next one meanwhile.
    server, display = start_xvfb(more=["-noreset"])
    env = dict(program_env(display), BRAMBLETON_DISPLAY=path)
    # A sanitizer's runtime then comes after the probe.
    game_env = dict(env, LD_PRELOAD=probe, ASAN_OPTIONS=env["ASAN_OPTIONS"] + ":verify_asan_link_order=0")
    process = None
    try:
        for n in range(rounds):
            for name in ("Users.dat", "Records.dat"):
                if os.path.exists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))
            process = subprocess.Popen([copy], env=game_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            window = shown_window(env, process)
            resize_and_destroy(display, window, [(300, 400), (100, 150), (700, 900), (520, 600), (640, 480)])
            code = process.wait(timeout=STEP)
            said = process.stderr.read().decode(errors="replace")
            if code != 0 or said:
                fail("run %d ended with %d: %s" % (n, code, said))
            for name in ("Users.dat", "Records.dat"):
                if not os.path.exists(os.path.join(folder, name)):
                    fail("run %d: %s was not written" % (n, name))
    finally:
        if process is not None:
            stop(process, server)
        else:
            server.terminate()
            server.wait()


def instance_name(folder):
    """The abstract socket name the game claims in its program folder, FNV-1a 64 of the folder."""
    digest = 0xCBF29CE484222325
    for byte in os.path.realpath(folder).encode():
        digest = ((digest ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return b"\0BRAMBLETON_FRAMEWORK_0BF3465F.%d.%016X" % (os.getuid(), digest)


def hold_name(name, listens, as_nobody):
    """A child process that holds the name until its pipe closes: it binds the name, and when it
    listens fills its queue with connections of its own."""
    ready, go = os.pipe(), os.pipe()
    child = os.fork()
    if child == 0:
        try:
            os.close(ready[0])
            os.close(go[1])
            if as_nobody:
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
            holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            holder.bind(name)
            queued = []
            if listens:
                holder.listen(0)
                while True:
                    peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    peer.setblocking(False)
                    try:
                        peer.connect(name)
                    except BlockingIOError:
                        break
                    queued.append(peer)
            os.write(ready[1], b"!")
            os.read(go[0], 1)
        finally:
            os._exit(0)
    os.close(ready[1])
    os.close(go[0])
    held = os.read(ready[0], 1) == b"!"
    os.close(ready[0])
    if not held:
        fail("the name could not be held")

    def release():
        os.close(go[1])
        os.waitpid(child, 0)
    return release


def squatted_check(game, folder):
    """Starts the game past holders of its name that are not it, then twice itself."""
    copy = os.path.join(folder, "brambleton")
    shutil.copy(game, copy)
    name = instance_name(folder)
    server, display = start_xvfb(more=["-noreset"])  # one game after another, as above
    env = program_env(display)
    holders = [("this user, bound only", False, False)]
    if os.getuid() == 0:
        holders += [("nobody, bound only", False, True), ("nobody, a full queue", True, True)]
    processes = []
    try:
        for what, listens, as_nobody in holders:
            release = hold_name(name, listens, as_nobody)
            try:
                process = subprocess.Popen([copy], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                processes.append(process)
                window = shown_window(env, process)
                send_close(display, window)
                code = process.wait(timeout=STEP)
                said = process.stderr.read().decode(errors="replace")
                if code != 0 or said.count("\n") != 1 or "starting without that check" not in said:
                    fail("held by %s, the game ended with %d and said: %r" % (what, code, said))
            finally:
                release()
        first = subprocess.Popen([copy], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        processes.append(first)
        window = shown_window(env, first)
        second = subprocess.Popen([copy], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        processes.append(second)
        code = second.wait(timeout=STEP)
        said = second.stderr.read().decode(errors="replace")
        if code != 0 or said:
            fail("the second start ended with %d and said: %r" % (code, said))
        if first.poll() is not None:
            fail("the first game ended when the second started")
        send_close(display, window)
        code = first.wait(timeout=STEP)
        if code != 0:
            fail("the first game ended with %d" % code)
    finally:
        for process in processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        server.terminate()
        server.wait()


def click(env, window, point):
    x(env, "xdotool", "mousemove", "--window", window, str(point[0] * 2), str(point[1] * 2))
    time.sleep(0.3)
    x(env, "xdotool", "click", "1")


def online_journey(env, display, window, process, service, host, folder, points):
    x(env, "xdotool", "windowfocus", "--sync", window)
    click(env, window, points[0])  # the riders page slides in
    time.sleep(1.5)
    _, _, before = parse_xwd(x(env, "xwd", "-silent", "-id", window))
    click(env, window, points[1])  # Log in
    started = time.time()
    if not service.accepted.wait(STEP):
        fail("the game did not connect to the service")
    time.sleep(max(0.0, started + 1.0 - time.time()))

    def popup_shown():
        width, height, now = parse_xwd(x(env, "xwd", "-silent", "-id", window))
        if (width, height) != (480, 640):
            fail("window of %d x %d" % (width, height))
        # The popup lies across the middle of the screen, over the page.
        changed = sum(1 for sx in range(40, 200, 4) for sy in range(130, 190, 4)
                      if not near(before(sx * 2, sy * 2), now(sx * 2, sy * 2)))
        return changed > 100
    if not popup_shown():
        fail("one second into the exchange the popup is not shown")
    # The menu goes on: the arrow keys move its cursor, and the pointer with it.
    start = pointer(env, window)
    hold(env, "Left", 0.3)
    time.sleep(0.2)
    moved = pointer(env, window)
    if not moved[0] < start[0] - 2:
        fail("during the exchange the pointer did not follow the keys: %s, then %s" % (start, moved))
    if not popup_shown():
        fail("the popup went away during the exchange")
    if process.poll() is not None:
        fail("the game ended during the exchange")
    closing = time.time()
    send_close(display, window)
    try:
        code = process.wait(timeout=1.0)
    except subprocess.TimeoutExpired:
        fail("the game did not end within 1 s of the close message")
    took = time.time() - closing
    if code != 0:
        fail("the game ended with %d: %s" % (code, process.stderr.read().decode(errors="replace")))
    if os.environ.get("BRAMBLETON_TIMES"):
        print("close took %.3f s" % took, file=sys.stderr)
    for name in ["Users.dat", "Records.dat"]:
        if not os.path.exists(os.path.join(folder, name)):
            fail(name + " was not written")
    if not service.client_closed.wait(STEP):
        fail("the abandoned connection was not closed")
    if not service.received.startswith(b"GET /LoginTest.ashx?MUser=") or \
            (b" HTTP/1.1\nHost: %s\n\n" % host.encode()) not in service.received:
        fail("the service received %r, not a login with the host name %s" % (service.received, host))


def geometry(env, window):
    values = {}
    for line in x(env, "xdotool", "getwindowgeometry", "--shell", window).decode().split("\n"):
        if "=" in line:
            key, value = line.split("=", 1)
            values[key] = value
    return int(values["WIDTH"]), int(values["HEIGHT"])


def close_check(env, window, folder, process):
    """The minimum size, then the window destroyed by another client."""
    x(env, "xdotool", "windowsize", window, "100", "150")
    deadline = time.time() + STEP
    while geometry(env, window) != (240, 320):
        if time.time() > deadline:
            fail("the window stays at %d x %d, below the screen's size" % geometry(env, window))
        time.sleep(0.1)
    for name in ("Users.dat", "Records.dat"):
        if os.path.exists(os.path.join(folder, name)):
            fail(name + " was written before the shut-down")
    x(env, "xdotool", "windowclose", window)
    code = process.wait(timeout=STEP)
    if code != 0:
        fail("the game ended with %d: %s" % (code, process.stderr.read().decode(errors="replace")))
    for name in ("Users.dat", "Records.dat"):
        if not os.path.exists(os.path.join(folder, name)):
            fail(name + " was not written")


def keys_journey(env, window, folder, steps):
    # The pointer leaves the window at its bottom right corner; the cursor stays where it was, and
    # the first arrow key brings the pointer back to it over the menu.
    x(env, "xdotool", "mousemove", "790", "790")
    time.sleep(0.3)
    # A slow machine may still be building the menu: a few tries, the later ones a short press.
    for attempt in range(10):
        if attempt == 0:
            hold(env, "Left", 0.1)
        else:
            x(env, "xdotool", "key", "Left")
        time.sleep(0.2)
        px, py = pointer(env, window)
        if 0 <= px < 239 and 0 <= py < 320:
            break
        time.sleep(0.5)
    else:
        fail("the pointer did not jump to the cursor: it is at %s" % ((px, py),))
    run_steps(env, window, folder, steps)


def marked_pixels(env, window, rect):
    """The pixels of a screen rectangle that stand out from its most common colour."""
    sx, sy, w, h = rect
    width, height, pixel = parse_xwd(x(env, "xwd", "-silent", "-id", window))
    colours = [pixel((sx + i) * 2, (sy + j) * 2) for j in range(h) for i in range(w)]
    common = max(set(colours), key=colours.count)
    return sum(1 for c in colours if any(abs(p - q) > 48 for p, q in zip(c, common)))


def run_steps(env, window, folder, steps):
    for step in steps:
        kind, _, rest = step.partition(":")
        if kind == "click":
            sx, sy = (int(v) for v in rest.split(","))
            x(env, "xdotool", "mousemove", "--window", window, str(sx * 2), str(sy * 2))
            time.sleep(0.3)
            x(env, "xdotool", "click", "1")
            time.sleep(1)
        elif kind in ("filled", "blank"):
            # Text marks many pixels; a plain row at most a few where its frame or a scroll
            # bar reaches in.
            rect = tuple(int(v) for v in rest.split(","))
            marked = marked_pixels(env, window, rect)
            if (marked >= 40) != (kind == "filled"):
                fail("%s has %d marked pixels" % (step, marked))
        elif kind == "hasnt":
            if os.path.exists(os.path.join(folder, rest)):
                fail("%s is still there" % rest)
        elif kind == "go":
            go(env, window, tuple(int(v) for v in rest.split(",")))
            x(env, "xdotool", "key", "Return")
            time.sleep(1)
        elif kind == "type":
            x(env, "xdotool", "type", "--delay", "50", rest)
        elif kind == "hold":
            key, seconds = rest.split(":")
            hold(env, key, float(seconds))
        elif kind == "key":
            x(env, "xdotool", "key", rest)
            time.sleep(1)
        elif kind == "wait":
            time.sleep(float(rest))
        elif kind == "has":
            deadline = time.time() + STEP
            while not os.path.exists(os.path.join(folder, rest)):
                if time.time() > deadline:
                    fail("no %s after %s" % (rest, step))
                time.sleep(0.1)
        else:
            fail("unknown step " + step)


def main():
    game, folder = sys.argv[1], sys.argv[2]
    if sys.argv[3:4] == ["resizeclose"]:
        resize_close_check(game, folder, int(sys.argv[4]), sys.argv[5])
        print("ok")
        return
    if sys.argv[3:4] == ["squatted"]:
        squatted_check(game, folder)
        print("ok")
        return
    mode = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] in ("hover", "keys", "clicks", "online", "close", "doubleclick") else "taps"
    args = sys.argv[4:] if mode != "taps" else sys.argv[3:]
    options, variables, host = [], {}, None
    service = SilentService() if mode == "online" else None
    if service:
        options, variables, host = service_settings(args[0], service)
        args = args[1:]
    taps = [tuple(int(v) for v in point.split(",")) for point in args] if mode not in ("keys", "clicks") else []
    copy = os.path.join(folder, "brambleton")
    shutil.copy(game, copy)
    server, display = start_xvfb()
    env = program_env(display)
    env.update(variables)
    process = subprocess.Popen([copy] + options, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        window = x(env, "xdotool", "search", "--sync", "--name", "^Brambleton$").split()[0].decode()
        if mode == "online":
            time.sleep(2)  # the menu is built
            online_journey(env, display, window, process, service, host, folder, taps)
            print("ok")
            return
        if mode == "doubleclick":
            time.sleep(2)  # the menu is built
            x(env, "xdotool", "windowfocus", "--sync", window)
            for n, (sx, sy) in enumerate(taps):
                x(env, "xdotool", "mousemove", "--window", window, str(sx * 2), str(sy * 2))
                time.sleep(0.3)
                x(env, "xdotool", "click", "--repeat", "2" if n == 2 else "1", "--delay", "100", "1")
                time.sleep(1.5 if n == 0 else 0.5)
            x(env, "xdotool", "key", "Escape")
            code = process.wait(timeout=STEP)
            if code != 0:
                fail("the game ended with %d: %s" % (code, process.stderr.read().decode(errors="replace")))
            print(" ".join(sorted(os.listdir(os.path.join(folder, "Replays")))))
            return
        if mode == "close":
            time.sleep(2)  # the menu is built
            close_check(env, window, folder, process)
            print("ok")
            return
        if mode in ("keys", "clicks"):
            time.sleep(2)  # the menu is built
            x(env, "xdotool", "windowfocus", "--sync", window)
            if mode == "keys":
                keys_journey(env, window, folder, args)
            else:
                run_steps(env, window, folder, args)
            code = process.wait(timeout=STEP)
            if code != 0:
                fail("the game ended with %d: %s" % (code, process.stderr.read().decode(errors="replace")))
            print("ok")
            return
        # The test's stand-ins: the background, the top and bottom bars and a page button.
        probes = [((100, 100), rgb565_rgb(20, 40, 200)), ((230, 26), rgb565_rgb(200, 20, 20)),
                  ((2, 319), rgb565_rgb(20, 200, 20)), ((6, 233), rgb565_rgb(0, 240, 240))]
        # Dumps until the menu shows (the first frames may not be drawn yet).
        deadline = time.time() + STEP
        while True:
            width, height, pixel = parse_xwd(x(env, "xwd", "-silent", "-id", window))
            if (width, height) != (480, 640):
                fail("window of %d x %d" % (width, height))
            wrong = [(s, pixel(s[0] * 2, s[1] * 2), w) for s, w in probes if not near(pixel(s[0] * 2, s[1] * 2), w)]
            if not wrong:
                break
            if time.time() > deadline:
                fail("screen %s is %s, not %s" % wrong[0])
            time.sleep(0.2)
        x(env, "xdotool", "windowfocus", "--sync", window)
        # The play page, its play button, abort the run, quit: each in frames of their own.
        if taps:
            for n, (sx, sy) in enumerate(taps):
                x(env, "xdotool", "mousemove", "--window", window, str(sx * 2), str(sy * 2))
                time.sleep(0.3)
                if mode == "hover" and n == len(taps) - 1:
                    x(env, "xdotool", "key", "Return")  # the pointer rests there: Return taps it
                else:
                    x(env, "xdotool", "click", "1")
                time.sleep(1)
            x(env, "xdotool", "key", "Escape")
            time.sleep(1)
        x(env, "xdotool", "key", "Escape")
        code = process.wait(timeout=STEP)
        if code != 0:
            fail("the game ended with %d: %s" % (code, process.stderr.read().decode(errors="replace")))
        written = ["Users.dat", "Records.dat"] + ([os.path.join("Replays", "LastReplay.rep")] if taps else [])
        for name in written:
            if not os.path.exists(os.path.join(folder, name)):
                fail(name + " was not written")
        print("ok")
    finally:
        stop(process, server)


if __name__ == "__main__":
    main()
