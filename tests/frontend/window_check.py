#!/usr/bin/python3
"""Runs the game executable in a real window on an Xvfb server of its own.

  window_check.py GAME FOLDER [X,Y ...]
      copies GAME into FOLDER (its program folder, laid out by the test), starts it on a new
      Xvfb and checks the menu's pixels in a dump of its window. Given screen points, it taps
      each in turn (the play page button, then the play button) and aborts the run that starts
      (Escape). It quits (Escape) and prints "ok", or the first thing that went wrong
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


def main():
    game, folder = sys.argv[1], sys.argv[2]
    taps = [tuple(int(v) for v in point.split(",")) for point in sys.argv[3:]]
    copy = os.path.join(folder, "brambleton")
    shutil.copy(game, copy)
    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    env["SDL_AUDIODRIVER"] = "dummy"
    # No leak check at exit in a sanitizer build: the libraries SDL loads and unloads keep memory
    # that cannot be told from ours there. The headless tests check the same application for leaks.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    process = subprocess.Popen([copy], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        window = x(env, "xdotool", "search", "--sync", "--name", "^Brambleton$").split()[0].decode()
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
            for sx, sy in taps:
                x(env, "xdotool", "mousemove", "--window", window, str(sx * 2), str(sy * 2), "click", "1")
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
        if process.poll() is None:
            process.kill()
            process.wait()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
