#!/usr/bin/python3
"""Runs the level viewer tool in a real window on an Xvfb server of its own.

  viewer_check.py VIEWLEVEL FOLDER [SHOTS]
      starts VIEWLEVEL on FOLDER, waits for the level to show, holds the Right key for a while,
      checks that the view changed, then ends it with Escape. Prints "ok", or the first thing
      that went wrong. Given SHOTS, the two window dumps are kept there as before.xwd and after.xwd.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_check import STEP, fail, parse_xwd, program_env, start_xvfb, stop, x  # noqa: E402

VIEW = 240  # the game view's side in screen pixels; the window shows each one as 2 x 2


def view_pixels(env, window):
    data = x(env, "xwd", "-silent", "-id", window)
    width, height, pixel = parse_xwd(data)
    if (width, height) != (480, 640):
        fail("window of %d x %d" % (width, height))
    return data, [pixel(px * 2, py * 2) for py in range(0, VIEW, 4) for px in range(0, VIEW, 4)]


def main():
    viewer, folder = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    server, display = start_xvfb()
    env = program_env(display)
    process = subprocess.Popen([viewer, folder], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        window = x(env, "xdotool", "search", "--sync", "--name", "^Brambleton level viewer$").split()[0].decode()
        # Dumps until the view holds more than one colour (the first frames may not be shown yet).
        deadline = time.time() + STEP
        while True:
            before_dump, before = view_pixels(env, window)
            if len(set(before)) > 1:
                break
            if time.time() > deadline:
                fail("the view stays one colour")
            time.sleep(0.2)
        x(env, "xdotool", "windowfocus", "--sync", window)
        x(env, "xdotool", "keydown", "Right")
        time.sleep(1)
        x(env, "xdotool", "keyup", "Right")
        time.sleep(0.5)
        after_dump, after = view_pixels(env, window)
        if shots:
            for name, data in (("before.xwd", before_dump), ("after.xwd", after_dump)):
                with open(os.path.join(shots, name), "wb") as out:
                    out.write(data)
        if after == before:
            fail("the view did not scroll on a held Right key")
        if process.poll() is not None:
            fail("the viewer ended early with %d" % process.returncode)
        x(env, "xdotool", "key", "Escape")
        code = process.wait(timeout=STEP)
        if code != 0:
            fail("the viewer ended with %d: %s" % (code, process.stderr.read().decode(errors="replace")))
        print("ok")
    finally:
        stop(process, server)


if __name__ == "__main__":
    main()
