#!/usr/bin/env python3
"""Drives a framework window with real input on an Xvfb display of its own: hover, click and keyboard on a push
button, a check box, a scroll area (wheel, thumb drag, track click), a message box, a caption drag, a border
resize and the title bar's close button; checks the log the program writes and screenshots at known pixels
(skins against the theme pictures themselves). The screenshots stay in the build tree and are listed.

Clicks that follow each other land on different spots, so none of them becomes a double click; every wait is
for something the program logs or the screen shows."""
import os
import subprocess
import sys

import talvotest
from talvotest import hangreport
from talvotest.wineenv import wine_env

exe = sys.argv[1]
top = os.environ["TALVO_SOURCE_DIR"]
build = os.environ["TALVO_BINARY_DIR"]
theme = os.path.join(top, "ui", "theme", "gui")
out = os.path.join(build, "ui", "e2e-widgets")
os.makedirs(out, exist_ok=True)
log = os.path.join(out, "events.log")
failures = []
shots = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


# The test runs on an Xvfb display of its own (tools/with-display.sh).
display = os.environ["DISPLAY"]
env = dict(os.environ, DISPLAY=display)
prefix = os.path.join(out, "prefix")
subprocess.run([os.path.join(top, "tools", "wine-env.sh"), "clone", prefix], check=True, env=env,
               stdout=subprocess.DEVNULL)
env = wine_env(top, prefix, env)
# A wait that runs out reports where the program's threads stand, its windows and its logs in this prefix.
hangreport.track(prefix)


def lines():
    try:
        with open(log, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def wait_for(cond, what):
    """Waits for a condition the program or the screen reports; None, with the failure noted and the hang report
    printed, when it still does not hold after the safety net."""
    try:
        return talvotest.wait_until(cond, what)
    except AssertionError as e:
        check(False, str(e))
        return None


def logged(prefix, since=0):
    """The first log line from index `since` on that starts with prefix, or None."""
    return lambda: next((l for l in lines()[since:] if l.startswith(prefix)), None)


def numbers(line):
    return [float(v) if "." in v else int(v) for v in line.split()[1:]]


def xdo(*a):
    subprocess.run(["xdotool"] + [str(x) for x in a], env=env, check=True)


def shot(name):
    path = os.path.join(out, name + ".png")
    subprocess.run(["import", "-display", display, "-window", "root", path], env=env, check=True)
    if path not in shots:
        shots.append(path)
    return path


def pixel(path, x, y):
    v = subprocess.run(["convert", path, "-format", "%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]",
                        "-crop", "1x1+%d+%d" % (x, y), "+repage", "info:"], capture_output=True, text=True, check=True)
    return tuple(int(c) for c in v.stdout.split(","))


def near(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def screen_shows(name, x, y, expected, what, tolerance=3):
    """Waits until the screen shows the expected colour at (x, y); the last screenshot is kept as name."""
    seen = []

    def probe():
        p = pixel(shot(name), x, y)
        seen[:] = [p]
        return near(p, expected, tolerance)

    ok = wait_for(probe, what)
    check(bool(ok), "%s at (%d, %d): %s, expected %s" % (what, x, y, seen[0] if seen else None, expected))


def image_size(path):
    v = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    return tuple(int(n) for n in v.stdout.split())


def crop(path, box):
    """The raw RGB bytes of box (x, y, width, height) of a screenshot."""
    x, y, w, h = box
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout


def settled_crop(name, box):
    """A condition: the box reads the same in two screenshots taken one after the other (animations done)."""
    last = [None]

    def probe():
        now = crop(shot(name), box)
        same, last[0] = now == last[0], now
        return now if same else None

    return probe


def skin(picture, x, y):
    return pixel(os.path.join(theme, picture), x, y)


if os.path.exists(log):
    os.remove(log)
# Wine's own messages go to a file beside the log (shown when the program does not come up).
wine_out = open(os.path.join(out, "wine.txt"), "w")
prog = subprocess.Popen([env["WINELOADER"], exe, "-log", "Z:" + log], env=dict(env, WINEDEBUG="err+all,fixme-all"),
                        stdout=wine_out, stderr=wine_out)
try:
    ready = wait_for(logged("ready"), "the window")
    if not ready:
        with open(os.path.join(out, "wine.txt")) as f:
            print(f.read()[-4000:])
        raise SystemExit(1)
    left, top_, width, height = numbers(ready)
    ax, ay, aw, ah, tx, ty = numbers(wait_for(logged("area"), "the scroll area's place"))
    askx, asky = numbers(wait_for(logged("ask"), "the ask button's place"))
    # Content starts at the shadow margin (8); the button at (40, 80) in the window item.
    cx, cy = left + 8, top_ + 8
    bx, by = cx + 40 + 10, cy + 80 + 10

    # On screen the skins are the theme pictures themselves (opaque pixels), and the window's fill is its
    # colour at alpha 245.
    screen_shows("widgets-initial", bx, by, skin("btn_4word_normal.png", 10, 10), "the button's normal skin")
    screen_shows("widgets-initial", cx + 250, cy + 300, (137, 193, 145), "the window's green fill (143, 201, 151, 245)")
    # The image widget shows its picture (2 pixels inside its frame), the label its dark text.
    screen_shows("widgets-initial", cx + 300 + 2 + 8, cy + 80 + 2 + 16, skin("icon_notice.png", 8, 16),
                 "the image widget's picture")
    darkest = subprocess.run(["convert", shot("widgets-initial"), "-crop", "70x14+%d+%d" % (cx + 42, cy + 212),
                              "+repage", "-colorspace", "gray", "-format", "%[fx:int(255*minima)]", "info:"],
                             capture_output=True, text=True, check=True).stdout
    check(int(darkest) < 100, "the label's text is drawn (darkest grey %s)" % darkest)
    box_before = pixel(shot("widgets-initial"), cx + 40 + 8, cy + 130 + 8)

    # Hover and press change the skin; the release clicks once.
    xdo("mousemove", bx, by)
    wait_for(lambda: "hover button" in lines(), "hover reported")
    screen_shows("widgets-hover", bx, by, skin("btn_4word_hover.png", 10, 10), "the hover skin")
    # The whole button as hovered before any press, once its fade has settled (two shots alike).
    button_box = (cx + 40, cy + 80) + image_size(os.path.join(theme, "btn_4word_normal.png"))
    hovered = wait_for(settled_crop("widgets-hover", button_box), "the hovered button at rest")
    xdo("mousedown", 1)
    screen_shows("widgets-pressed", bx, by, skin("btn_4word_pushed.png", 10, 10), "the pressed skin")
    xdo("mouseup", 1)
    wait_for(lambda: "clicked button" in lines(), "the click")
    check(lines().count("clicked button") == 1, "one click from the mouse")
    # The keyboard: Alt+B clicks it too.
    xdo("key", "alt+b")
    wait_for(lambda: lines().count("clicked button") == 2, "the keyboard click")
    check(lines().count("clicked button") == 2, "one click from the keyboard")
    # Pressed and released twice more (a few pixels apart, so no double click), the button's text comes back
    # each time: it is drawn exactly as it was hovered before the first press.
    for n, dx in ((3, 6), (4, 12)):
        xdo("mousemove", bx + dx, by)
        xdo("mousedown", 1)
        pressed = wait_for(lambda: (lambda c: c if c != hovered else None)(crop(shot("widgets-pressed-%d" % n), button_box)),
                           "the pressed button")
        check(bool(pressed), "press %d changes the button" % n)
        xdo("mouseup", 1)
        wait_for(lambda: lines().count("clicked button") == n, "click %d" % n)
    released = wait_for(lambda: crop(shot("widgets-released"), button_box) == hovered, "the released button as before")
    check(bool(released), "after two more presses the button is drawn as before the first")

    # The check box toggles (the second click a few pixels further on, so it is no double click).
    xdo("mousemove", cx + 40 + 8, cy + 130 + 8)
    xdo("click", 1)
    wait_for(lambda: "checkbox 1" in lines(), "the check box checked")
    box_after = wait_for(lambda: (lambda p: p if p != box_before else None)(pixel(shot("widgets-checked"), cx + 48, cy + 138)),
                         "the checked box image")
    check(bool(box_after), "the box image changes when checked: %s -> %s" % (box_before, box_after))
    xdo("mousemove", cx + 40 + 30, cy + 130 + 8)
    xdo("click", 1)
    wait_for(lambda: "checkbox 0" in lines(), "the check box cleared")

    # The scroll area: a press in it gives its bar the focus, the wheel then scrolls by tenths.
    # Stripes of 30 pixels: red, green, blue, yellow. At rest the content lies at y 4, so 55 pixels into the
    # area show its green stripe; scrolled by 0.2 (43.6 up) they show the yellow one.
    stripe_x, stripe_y = ax + 60, ay + 60
    screen_shows("widgets-scroll-start", stripe_x, stripe_y - 5, (40, 160, 40), "the content at rest")
    xdo("mousemove", stripe_x, stripe_y)
    xdo("click", 1)
    mark = len(lines())
    xdo("click", 5)
    xdo("click", 5)
    wheeled = wait_for(logged("scrolled 0.20", mark), "two wheel notches down")
    check(bool(wheeled), "two wheel notches scroll by 0.2: %s" % (lines()[mark:],))
    if wheeled:
        value, content_y, tx, ty = numbers(wheeled)
        # 338 pixels of content in 120: 0.2 of the 218 to scroll is 43.6 up.
        check(content_y == int(4 + (120 - 338) * 0.2), "the content moved to y %d" % content_y)
        screen_shows("widgets-scrolled", stripe_x, stripe_y - 5, (230, 200, 30), "the content scrolled by the wheel")
    # Dragging the thumb by half the track (68 pixels: 118 less the 50 of the thumb) adds 0.5.
    mark = len(lines())
    xdo("mousemove", tx, ty)
    xdo("mousedown", 1)
    xdo("mousemove", tx, ty + 17)
    wait_for(logged("scrolled 0.45", mark), "the thumb dragged a quarter down")
    xdo("mousemove", tx, ty + 34)
    dragged = wait_for(logged("scrolled 0.70", mark), "the thumb dragged half the track")
    xdo("mouseup", 1)
    check(bool(dragged), "dragging the thumb 34 pixels scrolls to 0.7: %s" % (lines()[mark:],))
    if dragged:
        value, content_y, tx, ty = numbers(dragged)
        check(abs(ty - (ay + 1 + 25 + 68 * 0.7)) <= 1, "the thumb follows the value to %d" % ty)
        shot("widgets-thumb-dragged")
    # A click on the track above the thumb steps back by a tenth.
    mark = len(lines())
    xdo("mousemove", tx, ay + 6)
    xdo("click", 1)
    check(bool(wait_for(logged("scrolled 0.60", mark), "a track click above the thumb")),
          "a click on the track above the thumb steps back to 0.6: %s" % (lines()[mark:],))

    # The message box: "Ask" opens it, a click beside its panel only blinks it, OK answers 0.
    xdo("mousemove", askx, asky)
    xdo("click", 1)
    asked = wait_for(logged("asked"), "the message box")
    if asked:
        okx, oky, px, py = numbers(asked)
        # The panel's background is the white edit skin; the OK button has the normal button skin.
        screen_shows("widgets-msgbox", px + 300, py + 50, (255, 255, 255), "the message box panel")
        screen_shows("widgets-msgbox", okx - 30, oky - 5, skin("btn_4word_normal.png", 10, 10), "its OK button")
        xdo("mousemove", px - 20, py + 100)
        xdo("click", 1)
        xdo("mousemove", okx, oky)
        xdo("click", 1)
        answer = wait_for(logged("msgbox"), "the message box's answer")
        check(answer == "msgbox 0", "the message box reports the OK button: %s" % answer)
        screen_shows("widgets-msgbox-gone", px + 300, py + 50, (137, 193, 145), "the window again where the box was")
        check([l for l in lines() if l.startswith("msgbox")] == ["msgbox 0"], "one answer only")

    # Drag by the caption (an empty spot of the window), then read the new place back.
    mark = len(lines())
    xdo("mousemove", cx + 200, cy + 300)
    xdo("mousedown", 1)
    xdo("mousemove", cx + 230, cy + 320)
    xdo("mousemove", cx + 260, cy + 340)
    xdo("mouseup", 1)
    # The window may report the drag's intermediate places too: wait for the place where the drag ended.
    target = "moved %d %d " % (left + 60, top_ + 40)
    moved = wait_for(logged(target, mark), "the window moved to where the drag ended")
    check(bool(moved), "dragged by the caption to (%d, %d): %s" % (left + 60, top_ + 40,
                                                                  [l for l in lines()[mark:] if l.startswith("moved")]))
    if moved:
        left, top_ = left + 60, top_ + 40

    # Resize by the bottom-right grip, which lies in the shadow's outer ring: each step of the system's size
    # loop is waited for, so the release ends it where the pointer is.
    mark = len(lines())
    xdo("mousemove", left + width - 3, top_ + height - 3)
    xdo("mousedown", 1)
    xdo("mousemove", left + width + 17, top_ + height + 17)
    wait_for(logged("resized %d %d %d %d" % (left, top_, width + 20, height + 20), mark), "the first resize step")
    xdo("mousemove", left + width + 37, top_ + height + 27)
    resized = wait_for(logged("resized %d %d %d %d" % (left, top_, width + 40, height + 30), mark),
                       "the window resized by its border")
    xdo("mouseup", 1)
    check(bool(resized), "resized by the border to %d x %d: %s" % (width + 40, height + 30,
                                                                   [l for l in lines()[mark:] if l.startswith("resized")]))
    if resized:
        width, height = width + 40, height + 30
    shot("widgets-resized")

    # The title bar's close button (the right-most, at the window item's top right) closes the window, the
    # native window's final signal fires and the program ends.
    mark = len(lines())
    xdo("mousemove", left + width - 8 - 10, top_ + 8 + 10)
    xdo("click", 1)
    check(bool(wait_for(logged("final", mark), "the window's end")), "the close button closes the window")
    wait_for(logged("exit", mark), "the program's end")
    try:
        rc = talvotest.wait_exit(prog, "the program's exit after its window closed")
    except AssertionError as e:
        rc = str(e)
    check(rc == 0, "the close button ends the program with 0 (%s)" % rc)
finally:
    if prog.poll() is None:
        prog.kill()
    subprocess.run([env["WINESERVER"], "-k"], env=env)
print("\n".join("screenshot: " + p for p in shots))
print("\n".join("log: " + l for l in lines()))
if failures:
    sys.exit("zuwidgets_e2e: %d checks failed" % len(failures))
print("zuwidgets_e2e: all checks passed")
