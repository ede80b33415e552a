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
"""
import os
import shutil
import struct
import subprocess
import sys
import time

STEP = 30  # seconds any one step may take


def fail(what):
    print(what)
    sys.exit(1)


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x800x24", "-nolisten", "tcp"],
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


def keys_journey(env, window, folder, steps):
    # The pointer leaves the window at its bottom right corner, and the cursor with it: only the
    # keys can bring the pointer back over the menu.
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
        if 150 < px < 239 and 300 < py < 320:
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
    mode = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] in ("hover", "keys", "clicks") else "taps"
    args = sys.argv[4:] if mode != "taps" else sys.argv[3:]
    taps = [tuple(int(v) for v in point.split(",")) for point in args] if mode not in ("keys", "clicks") else []
    copy = os.path.join(folder, "brambleton")
    shutil.copy(game, copy)
    server, display = start_xvfb()
    env = program_env(display)
    process = subprocess.Popen([copy], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        window = x(env, "xdotool", "search", "--sync", "--name", "^Brambleton$").split()[0].decode()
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
