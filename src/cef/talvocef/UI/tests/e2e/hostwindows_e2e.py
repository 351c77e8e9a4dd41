#!/usr/bin/env python3
"""The host's own windows as a person uses them, on the Xvfb display of this test (tools/with-display.sh).

    hostwindows_e2e.py WINDOWDRIVER.EXE

windowdriver opens page windows through the window command "openUrl" and runs window commands on request; this
script moves the real mouse and presses real keys (xdotool), takes screenshots (ImageMagick) and reads what the
CEF stand-in journalled: the page is painted by the GDI renderer, the frameless window answers hit-tests for its
caption, borders and corners and keeps its minimum size when dragged, clicks and keys reach the page at page
coordinates, a hotkey fires its callback once, every window command acts on the window, and the strike-through
passes a click only to a window of the host or its client. Screenshots stay in the build tree and are listed.
"""
import os
import sys

from hostwindowchecks import Driver, Screen, check, drag, kill_prefix, outcome, read, wait_for, win, wine_env, \
    xdotool  # noqa: E402

DRIVER = sys.argv[1]
SRC = os.environ["TALVO_SOURCE_DIR"]
BIN = os.environ["TALVO_BINARY_DIR"]
OUT = os.path.join(BIN, "e2e", "hostwindows")
PAGE_DIR = os.path.join(SRC, "src", "cef", "talvohost", "tests", "e2e", "pages")

HTCLIENT, HTCAPTION, HTLEFT, HTRIGHT, HTTOP = 1, 2, 10, 11, 12
HTTOPLEFT, HTTOPRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT, HTBORDER = 13, 14, 15, 16, 17, 18


def main():
    os.makedirs(OUT, exist_ok=True)
    env, prefix = wine_env(SRC, OUT)
    journal = os.path.join(OUT, "cef.txt")
    answers = os.path.join(OUT, "answers.txt")
    log = os.path.join(OUT, "log.txt")
    for p in (journal, answers, log):
        if os.path.exists(p):
            os.remove(p)
    env.update({"TALVO_CEF_JOURNAL": win(journal), "ZUBASE_LOG_FILE": win(log),
                "ZUBASE_LOG_LEVEL": "1", "TALVO_TEST_HOST_QUIT_DELAY_MS": "200"})
    xdo = xdotool(env)
    screen = Screen(env, OUT)
    shot, pixel = screen.shot, screen.pixel

    def journal_lines(prefix):
        return [l.split(" ", 1)[1] for l in read(journal).splitlines()
                if " " in l and l.split(" ", 1)[1].startswith(prefix)]

    page = "file:///" + win(os.path.join(PAGE_DIR, "input.html")).replace("\\", "/")
    red = (0xC0, 0x10, 0x20)
    d = Driver(env, [DRIVER, win(answers)], answers)
    try:
        # ---- a page opens a window: frameless, painted by the GDI renderer ----
        opened = d.ask("open 100 100 300 200 " + page, "opened").split()
        wid = int(opened[1])
        check(wid < 0, "a window a page opens takes an id outside every client task's (%d)" % wid)
        s = d.state(wid)
        check(s and s["visible"] == 1 and (s["x"], s["y"], s["w"], s["h"]) == (100, 100, 300, 200)
              and (s["cw"], s["ch"]) == (300, 200), "frameless: the whole window is client area: %s" % s)
        browser = int(wait_for(lambda: next((l.split()[1].split("=")[1] for l in journal_lines("LoadEnd browser=")),
                                            None), "the page loaded"))
        painted = wait_for(lambda: (lambda p: p if pixel(p, 250, 200) == red else None)(shot("hostwindow-page")),
                           "the page's colour in the window")
        check(all(pixel(painted, x, y) == red for x, y in ((100, 100), (399, 299), (101, 298))),
              "the GDI renderer paints the whole view, corners included")
        check(pixel(painted, 99, 99) != red and pixel(painted, 400, 300) != red, "and nothing outside the window")

        # ---- hit-tests: borders, corners, caption ----
        d.call(wid, "setCaptionArea", '[{"x":0,"y":0,"w":300,"h":30},5,"x"]')
        d.call(wid, "setNCBorderWidth", '{"borderWidth":4}')
        d.call(wid, "setMinSize", '{"w":200,"h":150}')
        x0, y0 = 100, 100
        table = [((1, 100), HTLEFT), ((150, 100), HTCLIENT), ((150, 10), HTCAPTION), ((298, 100), HTRIGHT),
                 ((150, 1), HTTOP), ((1, 1), HTTOPLEFT), ((298, 1), HTTOPRIGHT), ((1, 198), HTBOTTOMLEFT),
                 ((150, 198), HTBOTTOM), ((298, 198), HTBOTTOMRIGHT), ((150, 30), HTCLIENT), ((4, 100), HTCLIENT)]
        got = [(p, d.hit(wid, x0 + p[0], y0 + p[1])) for p, _ in table]
        check(got == [(p, c) for p, c in table], "hit-tests of borders, corners and caption: %s" % got)
        d.call(wid, "setCaptionArea", "[]")
        check(d.hit(wid, x0 + 150, y0 + 10) == HTCAPTION, "an empty caption list keeps the old caption areas")
        d.call(wid, "removeStyle", '{"style":2}')
        check(d.hit(wid, x0 + 1, y0 + 100) == HTBORDER and d.hit(wid, x0 + 1, y0 + 1) == HTBORDER,
              "without resizable borders the edges answer HTBORDER")
        d.call(wid, "addStyle", '{"style":2}')
        minmax = d.ask("minmax %d" % wid, "minmax").split()
        check(minmax[1:3] == ["200", "150"], "the minimum tracking size is the page's: %s" % minmax)

        # ---- the real mouse: a caption drag moves, a corner drag sizes down to the minimum ----
        hwnd = opened[2]

        def drag_to(points, want, what):
            drag(d, xdo, hwnd, points, what)
            after = d.state(wid)
            check((after["x"], after["y"], after["w"], after["h"]) == want, "%s: %s" % (what, after))
            return after

        drag_to([(x0 + 150, y0 + 12), (x0 + 170, y0 + 40), (x0 + 200, y0 + 62)], (150, 150, 300, 200),
                "a caption drag moves the window without sizing it")
        x0, y0 = 150, 150
        # The drag ends at 60 x 40: the window stops at its minimum size (a size below it never shows).
        drag_to([(x0 + 298, y0 + 198), (x0 + 200, y0 + 150), (x0 + 60, y0 + 40)], (150, 150, 200, 150),
                "a corner drag sizes the window down to its minimum size, no further")
        # Grabbed one pixel inside the edge and moved 51 pixels left: the edge follows the pointer.
        left = drag_to([(x0 + 1, y0 + 100), (x0 - 30, y0 + 100), (x0 - 50, y0 + 100)], (99, 150, 251, 150),
                       "a left border drag moves the left edge")
        x0, y0 = left["x"], left["y"]

        # ---- clicks and keys reach the page at page coordinates ----
        xdo("mousemove", x0 + 120, y0 + 90)
        xdo("click", 1)
        downs = wait_for(lambda: [l for l in journal_lines("Input browser=%d type=click " % browser)],
                         "the click at the page")
        check(journal_lines("Input browser=%d type=mousedown" % browser)[-1:] ==
              ["Input browser=%d type=mousedown x=120 y=90 button=0" % browser],
              "the button press reaches the page at (120, 90)")
        check(downs[-1] == "Input browser=%d type=click x=120 y=90 button=0" % browser, "one click: %s" % downs)
        dom = wait_for(lambda: journal_lines("Console browser=%d dom click" % browser), "the page's click handler")
        check(journal_lines("Console browser=%d dom mousedown" % browser) ==
              ["Console browser=%d dom mousedown 120 90 0 0" % browser] and
              dom == ["Console browser=%d dom click 120 90 0 0" % browser],
              "the page's own mousedown and click handlers see (120, 90): %s" % dom)
        # The click gives the window the keyboard focus; a key pressed before it has arrived would go to the
        # window that had it. Once there, one press reaches the page once.
        wait_for(lambda: d.ask("focus", "focus").split()[1] == hwnd, "the keyboard focus in the window")
        xdo("key", "a")
        wait_for(lambda: journal_lines("Input browser=%d type=keyup key=65" % browser), "the key's release at the page")
        keys = [l for l in journal_lines("Input browser=%d type=key" % browser) if l.endswith(" key=65")]
        check(keys == ["Input browser=%d type=keydown key=65" % browser, "Input browser=%d type=keyup key=65" % browser],
              "one press of A reaches the page, then its release: %s" % keys)
        check(wait_for(lambda: journal_lines("Console browser=%d dom keydown 0 0 0 65" % browser),
                       "the page's key handler") == ["Console browser=%d dom keydown 0 0 0 65" % browser],
              "the page's keydown handler sees A once")

        # ---- a hotkey runs its callback once; a callback that is not a function name is refused ----
        # Hot keys that would take what the user types into other programs are refused: a letter, a shifted
        # letter, a digit, Enter, Tab, Space and F3 without Ctrl or Alt, and Ctrl on its own.
        for vk, mods in ((65, 0), (65, 4), (0x31, 0), (13, 0), (9, 0), (32, 4), (114, 0), (17, 2)):
            d.call(wid, "regHotkey", '{"virtualKey":%d,"scanCode":%d,"callBack":"onKey"}' % (vk, mods))
        d.call(wid, "regHotkey", '{"virtualKey":112,"scanCode":2,"callBack":"onKey"}')
        d.call(wid, "regHotkey", '{"virtualKey":113,"scanCode":2,"callBack":"alert(1);onKey"}')
        for key in ("a", "shift+a", "1", "Return", "Tab", "shift+space", "F3"):
            xdo("key", key)
        xdo("key", "ctrl+F2")
        xdo("key", "ctrl+F1")
        fired = wait_for(lambda: journal_lines("ExecuteJavaScript browser=%d onKey" % browser), "the hotkey")
        d.call(wid, "unregHotkey", '{"virtualKey":112,"scanCode":2}')
        xdo("key", "ctrl+F1")
        xdo("mousemove", x0 + 100, y0 + 100)
        xdo("click", 1)  # a later event, so a second callback would have come by now
        wait_for(lambda: len(journal_lines("Input browser=%d type=click " % browser)) == 2, "the later click")
        check(journal_lines("ExecuteJavaScript browser=%d" % browser) ==
              ["ExecuteJavaScript browser=%d onKey(112, 2)" % browser],
              "Control+F1 ran onKey(112, 2) once, the refused callback never: %s" % fired)
        check(journal_lines("Console browser=%d hotkey" % browser) == ["Console browser=%d hotkey 112 2" % browser],
              "the page's callback ran once with (112, 2)")
        refusals = [l for l in read(log).splitlines()
                    if "regHotkey refused: a hot key needs Ctrl or Alt" in l]
        check(len(refusals) == 8, "the eight typing hot keys were refused: %d" % len(refusals))

        # ---- every window command acts on the window ----
        def state_is(want, what):
            return check(wait_for(lambda: (lambda s: s if all(s[k] == v for k, v in want.items()) else None)(
                d.state(wid)), what) is not None, what)

        size = d.state(wid)
        d.call(wid, "move", '{"x":20,"y":30}')
        state_is({"x": 20, "y": 30, "w": size["w"], "h": size["h"]}, "move")
        d.call(wid, "setRect", '{"x":40,"y":50,"w":320,"h":240,}')
        state_is({"x": 40, "y": 50, "w": 320, "h": 240}, "setRect (trailing comma accepted)")
        d.call(wid, "move", "not json")
        state_is({"x": 40, "y": 50}, "arguments that are not JSON change nothing")
        d.call(wid, "minimize")
        state_is({"visible": 0}, "minimize (without a taskbar button it also hides)")
        d.call(wid, "restore")
        d.call(wid, "show")
        state_is({"visible": 1, "iconic": 0}, "restore and show")
        d.call(wid, "hide")
        state_is({"visible": 0}, "hide")
        d.call(wid, "show")
        state_is({"visible": 1}, "show")
        work = [int(v) for v in d.ask("workarea", "workarea").split()[1:]]
        d.call(wid, "maximize")
        state_is({"zoomed": 1, "x": work[0], "y": work[1], "w": work[2] - work[0], "h": work[3] - work[1]},
                 "maximize fills the work area")
        d.call(wid, "restore")
        state_is({"zoomed": 0, "x": 40, "y": 50, "w": 320, "h": 240}, "restore after maximize")
        d.call(wid, "bringToFront")
        state_is({"visible": 1}, "bringToFront")
        shot("hostwindow-commands")
        d.call(wid, "setSystemCloseAction", '{"enable":false}')
        d.ask("sysclose %d" % wid, "sysclosed")
        state_is({"visible": 1}, "the system close is refused while the page disables it")

        # ---- strike-through: a click passes on only to a window of the host or its client ----
        other = int(d.ask("open 500 400 200 150 " + page, "opened").split()[1])
        check(other == wid - 1, "the next window a page opens takes the next id (%d, %d)" % (wid, other))
        target = d.ask("target 500 400 100 100", "target").split()[1]
        d.call(other, "bringToFront")
        wait_for(lambda: pixel(shot("hostwindow-strike"), 600, 500) == red, "the second page over the target")
        # The desktop window belongs to another process: the strike-through must not click into it.
        foreign = d.ask("desktop", "desktop").split()[1]
        other_browser = int(wait_for(lambda: next((l.split()[1].split("=")[1] for l in journal_lines("LoadEnd browser=")
                                                   if l.split()[1] != "browser=%d" % browser), None),
                                     "the second page loaded"))
        d.call(other, "setMouseStrikeRect", '{"rects":[{"x":0,"y":0,"w":50,"h":50}],"hwnd":%s,"autohide":true}'
               % foreign)
        xdo("mousemove", 520, 420)
        xdo("click", 1)
        wait_for(lambda: journal_lines("Input browser=%d type=click x=20 y=20" % other_browser),
                 "the click on the second page")
        check(d.state(other)["visible"] == 1, "a target outside the host and its client: nothing happens")
        d.call(other, "setMouseStrikeRect", '{"rects":[{"x":0,"y":0,"w":50,"h":50}],"hwnd":%s,"autohide":true}'
               % target)
        xdo("mousemove", 550, 450)  # the rectangle's right and bottom edges count
        xdo("click", 1)
        click = d.next_line("target-click")
        check(click == "target-click 50 50", "the click passed to the window underneath: %s" % click)
        check(d.state(other)["visible"] == 0, "and the page window hid itself")

        # ---- a page opens web pages only, and only a few windows ----
        windows = lambda: int(d.ask("windows", "windows").split()[1])  # noqa: E731
        before = windows()
        for url in ("fi\\tle:///C:/windows/win.ini#http://", "file:///C:/windows/win.ini", "FILE:C|/x.html",
                    "javascript:alert(1)", "custom-scheme:run"):
            d.call(wid, "openUrl", '{"url":"%s","x":0,"y":0,"w":50,"h":50}' % url)
        check(windows() == before, "no window for a file or script address: %d" % windows())
        for i in range(12):
            d.call(wid, "openUrl", '{"url":"http://127.0.0.1:9/%d","x":%d,"y":0,"w":50,"h":50}' % (i, 10 * i))
        opened_now = windows() - before
        check(1 <= opened_now < 12, "a page opens only a few windows: %d of 12" % opened_now)
        for i in range(2, 14):  # the ids after the second page's
            if d.state(wid - i):
                d.call(wid - i, "close")
        wait_for(lambda: windows() == before or None, "the page's windows closed")

        # ---- close and quit ----
        d.call(wid, "setSystemCloseAction", '{"enable":true}')
        d.ask("sysclose %d" % wid, "sysclosed")
        check(wait_for(lambda: d.state(wid) is None or "gone", "the close") and d.state(wid) is None,
              "the system close closes the window once the page allows it")
        check(d.ask("windows", "windows") == "windows 1", "the closed window left nothing behind")
        d.call(other, "quit")
        d.next_line("ended")
        check(True, "quit closes every window and the loop ends")
    finally:
        d.close()
        screen.list()
        kill_prefix(SRC, env, prefix)
    return outcome()


if __name__ == "__main__":
    sys.exit(main())
