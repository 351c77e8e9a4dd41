#!/usr/bin/env python3
"""Drives a line edit with real input on an Xvfb of its own: typing, a Chinese text put on the clipboard by
another process and pasted, a mouse selection and a double click copied out and read back by another process,
a cut, the width limit refusing what is typed past it, cuts while another process holds the clipboard open.
Checks the states the program logs and screenshots at known pixels; the screenshots stay in the build tree and
are listed."""
import os
import subprocess
import sys

import talvotest

exe = sys.argv[1]
build = os.environ["TALVO_BINARY_DIR"]
out = os.path.join(build, "ui", "e2e-edit")
os.makedirs(out, exist_ok=True)
log = os.path.join(out, "edit.log")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def lines():
    try:
        with open(log, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def states():
    """(anchor, pos, offset, text) of every state line so far."""
    result = []
    for line in lines():
        if line.startswith("state "):
            parts = line.split(" ", 4)
            result.append((int(parts[1]), int(parts[2]), int(parts[3]), parts[4] if len(parts) > 4 else ""))
    return result


def wait_state(cond, what, mark=0):
    """Waits until the last logged state, logged after the first `mark` states, satisfies cond; returns it."""
    def found():
        s = states()
        return s[-1] if len(s) > mark and cond(s[-1]) else None
    try:
        return talvotest.wait_until(found, what)
    except AssertionError as e:
        check(False, "%s (last state %r)" % (e, (states() or [None])[-1]))
        raise SystemExit(1)


def xdo(*a):
    subprocess.run(["xdotool"] + [str(x) for x in a], check=True)


def shot(name):
    path = os.path.join(out, name + ".png")
    subprocess.run(["import", "-window", "root", path], check=True)
    print("screenshot: " + path)
    return path


def pixels(path, x, y, w, h):
    """The RGB pixels of a rectangle of a screenshot, row by row."""
    raw = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return [[tuple(raw[(j * w + i) * 3:(j * w + i) * 3 + 3]) for i in range(w)] for j in range(h)]


def pixel(path, x, y):
    return pixels(path, x, y, 1, 1)[0][0]


def shot_until(name, cond, what):
    """Takes screenshots until cond(path) holds (the window repaints after a change on its next flush); the
    last screenshot's path, or None when the safety net ran out."""
    try:
        return talvotest.wait_until(lambda: (lambda p: p if cond(p) else None)(shot(name)), what)
    except AssertionError as e:
        check(False, str(e))
        return None


prefix = talvotest.Prefix("zuedit_e2e")


def copy():
    """Ctrl+C, waiting until the edit has handled the keys (their release is logged)."""
    mark = len(states())
    xdo("key", "ctrl+c")
    return wait_state(lambda s: True, "the release of ctrl+c", mark)


def set_clipboard(text):
    """Puts text on the clipboard from another process."""
    source = os.path.join(prefix.work, "clip-in.txt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    rc, output = prefix.run(exe, "-setclip", prefix.windows(source))
    check(rc == 0, "another process put %r on the clipboard (exit %d %s)" % (text, rc, output.strip()))


def hold_clipboard(event):
    """Another process that opens the clipboard and keeps it open until the named event is set; once it holds it."""
    held = os.path.join(prefix.work, "held.txt")
    if os.path.exists(held):
        os.remove(held)
    holder = prefix.start(exe, "-holdclip", prefix.windows(held), "-event", event)

    def holding():
        if holder.poll() is not None:
            raise SystemExit("the clipboard holder ended: " + prefix.ended(holder))
        return os.path.exists(held) and open(held).read() == "held"
    talvotest.wait_until(holding, "another process holding the clipboard")
    return holder


def waits():
    """How many times a copy, cut or paste found the clipboard held."""
    return sum(1 for line in lines() if line == "clipboard waiting")


def get_clipboard():
    """The clipboard's text, read by another process."""
    target = os.path.join(prefix.work, "clip-out.txt")
    if os.path.exists(target):
        os.remove(target)
    rc, output = prefix.run(exe, "-getclip", prefix.windows(target))
    check(rc == 0, "another process read the clipboard (exit %d %s)" % (rc, output.strip()))
    with open(target, encoding="utf-8") as f:
        return f.read()


if os.path.exists(log):
    os.remove(log)
# The let-go mode's wait for the clipboard outlasts any wait of this driver: only the holder ends it.
LET_GO = "zuedit-e2e-let-go"
prog = prefix.start(exe, "-log", prefix.windows(log), "-letgo", LET_GO,
                    "-clipwait", str(int(talvotest.case.SAFETY_NET * 4000)))
try:
    talvotest.wait_until(lambda: any(l.startswith("ready") for l in lines()), "the window")
    geo = {l.split()[0]: [int(v) for v in l.split()[1:5]] for l in lines() if l.split()[0] in ("edit", "text")}
    ex, ey, ew, eh = geo["edit"]
    tx, ty, tw, th = geo["text"]
    print("edit on screen at (%d, %d) %d x %d, its text at (%d, %d)" % (ex, ey, ew, eh, tx, ty))
    check((ew, eh) == (320, 26) and (tx - ex, ty - ey) == (2, 2), "the edit's size and its text item 2 px in")

    # The edit's normal skin: a grey border on white (the window's translucency under Xvfb darkens all alike).
    first = talvotest.wait_until(lambda: (lambda p: p if pixel(p, ex, ey + 13) != (0, 0, 0) else None)(
        shot("edit-initial")), "the window on screen")
    border = pixel(first, ex, ey + 13)
    inside = pixel(first, ex + 100, ey + 13)
    check(max(border) - min(border) < 6 and max(inside) - min(inside) < 6, "grey and white: %s, %s" % (border, inside))
    check(inside[0] > 170 and border[0] < inside[0] - 25, "a darker border %s around the white %s" % (border, inside))

    # A click puts the focus (and the caret) into the edit; with the pointer off the edit the focus skin shows.
    # (Without a window manager the keyboard goes to the window under the pointer: it stays over the window.)
    xdo("mousemove", ex + 100, ey + 13)
    mark = len(states())
    xdo("click", 1)
    wait_state(lambda s: True, "the click reported", mark)
    xdo("mousemove", ex + 100, ey + 60)
    focused = talvotest.wait_until(lambda: (lambda p: p if pixel(p, ex, ey + 13)[2] > pixel(p, ex, ey + 13)[0] + 80
                                            else None)(shot("edit-focus")), "the blue focus border")
    check(bool(focused), "the focus skin's blue border %s" % (pixel(focused, ex, ey + 13),))

    # Typing.
    xdo("type", "--delay", "20", "C:\\Program Files\\Talvo")
    wait_state(lambda s: s[3] == "C:\\Program Files\\Talvo" and s[1] == 22, "the typed path")
    ink = lambda p: sum(1 for row in pixels(p, tx, ty, 120, th) for q in row if max(q) < 160)
    typed = shot_until("edit-typed", lambda p: ink(p) > 20, "the typed text drawn")
    check(bool(typed), "the typed text is drawn (%d dark pixels)" % (ink(typed) if typed else 0))

    # Chinese text with a character outside the basic plane, put on the clipboard by another process, pasted.
    chinese = "\\安装路径\U0001F600"
    set_clipboard(chinese)
    xdo("key", "ctrl+v")
    # The state is logged on a timer: a line taken while the paste was still being handled is passed over.
    s = wait_state(lambda s: s[3] == "C:\\Program Files\\Talvo" + chinese and s[0] == s[1] == 22 + 7,
                   "the pasted Chinese text with the caret after it, the pair whole")
    check(s[0] == s[1] == 22 + 7, "the caret after the pasted text, the pair whole: %s" % (s,))
    # Backspace takes the pair whole, Ctrl+Left jumps back a word.
    xdo("key", "BackSpace")
    s = wait_state(lambda s: s[1] == 27, "backspace over the pair")
    check(s[3] == "C:\\Program Files\\Talvo\\安装路径", "backspace took the pair whole: %r" % s[3])
    xdo("key", "ctrl+Left")
    wait_state(lambda s: s[1] == 11 and s[0] == 11, "ctrl+left to the start of the word")
    xdo("key", "shift+End")
    s = wait_state(lambda s: s[0] == 11 and s[1] == 27, "shift+end selects to the end")
    copy()
    check(get_clipboard() == "Files\\Talvo\\安装路径", "ctrl+c put the shift-selected text on the clipboard")
    xdo("key", "Home")
    wait_state(lambda s: s[0] == s[1] == 0, "home")

    # A mouse selection: press left of the text, drag into it, release; copy; read back from another process.
    xdo("mousemove", tx + 1, ty + 10)
    xdo("mousedown", 1)
    xdo("mousemove", tx + 40, ty + 10)
    xdo("mousemove", tx + 70, ty + 10)
    xdo("mouseup", 1)
    wait_state(lambda s: s[0] == 0 and s[1] > 3, "the mouse selection")
    blue = lambda p, x: sum(1 for row in pixels(p, x, ty + 2, 60, th - 4) for q in row if q[2] > q[0] + 12)
    selection = shot_until("edit-mouse-selection", lambda p: blue(p, tx + 2) > 200, "the selection tinted")
    if selection:
        check(blue(selection, tx + 120) == 0, "the selection is tinted blue (%d pixels), the rest not (%d)" %
              (blue(selection, tx + 2), blue(selection, tx + 120)))
    # The state logged after Ctrl+C is the selection once the whole drag was handled (the events are queued).
    s = copy()
    text = s[3]
    selected = text[:s[1]]
    print("selected by the mouse: %r" % selected)
    check(s[0] == 0 and 0 < s[1] < len(text), "the drag selected part of the text: 0..%d" % s[1])
    check(get_clipboard() == selected, "the mouse selection copied out: %r" % selected)

    # A double click selects all; copy it out.
    xdo("mousemove", tx + 150, ty + 12)
    xdo("click", "--repeat", "2", "--delay", "50", 1)
    s = wait_state(lambda s: s[0] == 0 and s[1] == len(text), "the double click selecting all")
    copy()
    check(get_clipboard() == text, "the double-click selection copied out")

    # Cut the whole text: the edit is empty, the clipboard holds it. The copy above left the same text there, so
    # another process puts something else on the clipboard first: only the cut can bring the text back.
    set_clipboard("before the cut")
    xdo("key", "ctrl+x")
    wait_state(lambda s: s[3] == "" and s[1] == 0, "the cut")
    check(get_clipboard() == text, "ctrl+x put the whole text on the clipboard")

    # The empty edit with the focus shows only its caret, 1 px right of the text item's left edge, below the
    # inset; it blinks: shown, then hidden.
    caret = lambda p: sum(1 for row in pixels(p, tx + 1, ty + 4, 1, th - 4) for q in row if max(q) < 60)
    ink_elsewhere = lambda p: sum(1 for row in pixels(p, tx + 3, ty, tw - 6, th) for q in row if max(q) < 160)
    shown = shot_until("edit-caret-shown", lambda p: caret(p) >= th - 6, "the caret shown")
    if shown:
        check(ink_elsewhere(shown) == 0, "only the caret is drawn in the empty edit (%d caret pixels)" % caret(shown))
    hidden = shot_until("edit-caret-hidden", lambda p: caret(p) == 0, "the caret hidden by its blink")
    check(bool(hidden), "the caret blinks")

    # The width limit: 120 units. 118 narrow characters typed, then a Chinese one (2) fits, a further one does
    # not, nor a letter.
    set_clipboard("a" * 118)
    xdo("key", "ctrl+v")
    wait_state(lambda s: len(s[3]) == 118, "118 characters pasted")
    set_clipboard("中文x")
    xdo("key", "ctrl+v")
    s = wait_state(lambda s: s[3] == "a" * 118 + "中", "the limit refusing the rest of the paste")
    check(s[2] < 0, "the text scrolled to keep the caret in view (offset %d)" % s[2])
    right = lambda p: sum(1 for row in pixels(p, tx + tw - 60, ty, 50, th) for q in row if max(q) < 160)
    left = lambda p: sum(1 for row in pixels(p, tx, ty, 50, th) for q in row if max(q) < 160)
    full = shot_until("edit-full", lambda p: right(p) > 10, "the end of the long text drawn at the right")
    if full:
        check(right(full) > 10, "the end of the long text is drawn at the edit's right (%d dark pixels), "
              "scrolled (%d dark pixels at the left)" % (right(full), left(full)))
    # Typed letters are refused too; Home after them shows they have been handled.
    xdo("type", "--delay", "20", "yz")
    xdo("key", "Home")
    s = wait_state(lambda s: s[1] == 0, "home after the refused letters")
    check(s[3] == "a" * 118 + "中", "typing past the limit changes nothing: %r" % s[3][-4:])
    check(s[2] == 0, "home scrolls back to the start (offset %d)" % s[2])

    # Another program keeps the clipboard open longer than a cut waits for it: Ctrl+X (nothing selected, so the
    # whole text) leaves the text in place, and End, pressed after it, is handled after it.
    kept = s[3]
    holder = hold_clipboard("zuedit-e2e-keep")
    before = waits()
    xdo("key", "ctrl+x")
    talvotest.wait_until(lambda: waits() > before, "the cut waiting for the held clipboard")
    xdo("key", "End")
    s = wait_state(lambda s: s[0] == s[1] == len(s[3]), "End, handled after the cut")
    check(s[3] == kept, "a cut whose text the clipboard could not take leaves it in place: %r" % s[3][-4:])
    rc, output = prefix.run(exe, "-setevent", "zuedit-e2e-keep")
    check(rc == 0 and talvotest.wait_exit(holder, "the holder letting go") == 0, "the holder let go")
    check(get_clipboard() == "中文x", "the clipboard keeps what it held before the failed cut")

    # A holder that lets go once a key is pressed while the cut waits (the window's own timer looks for one).
    # Until then the window lives: its caret keeps blinking. The key pressed then (q) is typed after the cut, into
    # the emptied edit. Leading spaces keep the caret's column at the start free of ink.
    set_clipboard("  Talvo")
    xdo("key", "ctrl+a")
    xdo("key", "ctrl+v")
    wait_state(lambda s: s[3] == "  Talvo", "the pasted text")
    xdo("key", "Home")
    wait_state(lambda s: s[0] == s[1] == 0, "home")
    xdo("key", "F9")
    talvotest.wait_until(lambda: "let go mode" in lines(), "the let-go mode")
    holder = hold_clipboard(LET_GO)
    before = waits()
    xdo("key", "ctrl+x")
    talvotest.wait_until(lambda: waits() > before, "the cut waiting for the held clipboard")
    shown = shot_until("edit-caret-shown-while-held", lambda p: caret(p) >= th - 6, "the caret shown while the cut waits")
    hidden = shot_until("edit-caret-hidden-while-held", lambda p: caret(p) == 0, "the caret hidden while the cut waits")
    check(bool(shown) and bool(hidden), "the caret blinks while the cut waits for the clipboard")
    check("letting go" not in lines() and states()[-1][3] == "  Talvo", "the cut still waits, the text untouched")
    xdo("type", "q")
    wait_state(lambda s: s[3] == "q" and s[0] == s[1] == 1, "the cut, then q typed into the emptied edit")
    check(talvotest.wait_exit(holder, "the holder letting go") == 0, "the holder let go")
    check(get_clipboard() == "  Talvo", "the cut put the text on the clipboard once the holder let go")
finally:
    if prog.poll() is None:
        prog.kill()
    prefix.stop()
print("\n".join("log: " + l for l in lines()[-5:]))
if failures:
    sys.exit("zuedit_e2e: %d checks failed" % len(failures))
prefix.remove()
print("zuedit_e2e: all checks passed")
