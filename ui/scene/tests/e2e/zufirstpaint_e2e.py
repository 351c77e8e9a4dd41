#!/usr/bin/env python3
"""A frame window's show puts the whole window on the screen: the program shows its window and then handles no
message at all, so a paint left for later would never come. The screen must show the window's fill at every
point of a grid over its content, and the button anchored to its bottom-right corner."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["TALVO_SOURCE_DIR"], "testing"))
from talvotest import Prefix  # noqa: E402
from talvotest.case import wait_exit, wait_until  # noqa: E402
from talvotest.screen import Screen, near  # noqa: E402

exe = sys.argv[1]
out = os.path.join(os.environ["TALVO_BINARY_DIR"], "ui", "e2e-firstpaint")
screen = Screen(out)
log = os.path.join(out, "events.log")
if os.path.exists(log):
    os.remove(log)
p = Prefix("zufirstpaint_e2e")
FILL = (137, 193, 145)  # the frame window's fill (143, 201, 151) at alpha 245 over the black screen
SHADOW, CORNER = 8, 6


def shown():
    try:
        with open(log) as f:
            line = f.read().split("\n")[0]
    except FileNotFoundError:
        return None
    return [int(v) for v in line.split()[1:]] if line.startswith("shown ") else None


prog = subprocess.Popen([p.wine_run, exe, "-log", p.windows(log)], env=p.env, cwd=p.work, stdin=subprocess.PIPE,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    left, top, width, height = wait_until(shown, "the window shown")
    cx, cy, cw, ch = left + SHADOW, top + SHADOW, width - 2 * SHADOW, height - 2 * SHADOW
    # A grid over the content, clear of the rounded corners, the label (top left) and the button (bottom right).
    grid = [(x, y) for x in range(cx + CORNER, cx + cw - CORNER, 12) for y in range(cy + CORNER, cy + ch - CORNER, 12)
            if not (x < cx + 160 and y < cy + 70) and not (x > cx + cw - 140 and y > cy + ch - 70)]
    button = (cx + cw - 20 - 6, cy + ch - 20 - 6)

    def whole(shot):
        return all(near(shot.pixel(x, y), FILL, 4) for x, y in grid) and \
            not near(shot.pixel(*button), FILL, 4) and shot.pixel(*button) != (0, 0, 0)
    try:
        screen.wait_pixels("firstpaint-shown", whole, "the whole window on screen without a message handled")
        print("ok   the show put the whole window on the screen (%d points and the button)" % len(grid))
    except AssertionError:
        shot = screen.shot("firstpaint-shown")
        missing = [(x, y) for x, y in grid if not near(shot.pixel(x, y), FILL, 4)]
        sys.exit("FAIL %d of %d points of the window not on the screen (first %s), button pixel %s"
                 % (len(missing), len(grid), missing[:5], shot.pixel(*button)))
    prog.stdin.write(b"\n")
    prog.stdin.close()
    rc = wait_exit(prog, "the program's end once its input closed")
    if rc != 0:
        sys.exit("FAIL the program ended with exit code %d; its log: %r" % (rc, open(log).read()[-2000:]))
finally:
    if prog.poll() is None:
        prog.kill()
    p.stop()
p.remove()
print("zufirstpaint_e2e: all checks passed")
