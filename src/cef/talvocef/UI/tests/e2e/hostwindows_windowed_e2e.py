#!/usr/bin/env python3
"""The host's windows when pages are not rendered off screen, as a person uses them, on the Xvfb display of this
test (tools/with-display.sh).

    hostwindows_windowed_e2e.py WINDOWDRIVER.EXE

windowdriver runs windowed ("-disable-off-screen", "candebug=1" in its h5.ini): CEF paints each page into a
window of its own that covers the container, so every click and key lands on the browser's window, not on the
container. The container hooks those windows: the page's caption and borders stay the container's (hit-tests
over the browser's windows are transparent there, so real-mouse drags over the page move and size the
container), a window the browser adds later is hooked once the browser's window moves or sizes, clicks and keys
on the page reach the container (the strike-through, F12 for the debugging tool), and the browser's windows
paint no frame of their own.
"""
import os
import shutil
import sys

from hostwindowchecks import Driver, Screen, check, drag, kill_prefix, outcome, read, wait_for, win, wine_env, \
    xdotool  # noqa: E402

DRIVER = sys.argv[1]
SRC = os.environ["TALVO_SOURCE_DIR"]
BIN = os.environ["TALVO_BINARY_DIR"]
OUT = os.path.join(BIN, "e2e", "hostwindows-windowed")
PAGE_DIR = os.path.join(SRC, "src", "cef", "talvohost", "tests", "e2e", "pages")

HTTRANSPARENT, HTCLIENT, HTCAPTION = -1, 1, 2
RED = (0xC0, 0x10, 0x20)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    env, prefix = wine_env(SRC, OUT)
    # The driver in a folder of its own, with the h5.ini that lets F12 start the debugging tool.
    hostdir = os.path.join(OUT, "host")
    os.makedirs(hostdir)
    shutil.copy(DRIVER, hostdir)
    with open(os.path.join(hostdir, "h5.ini"), "w") as f:
        f.write("[cfg]\r\ncandebug=1\r\n")
    journal, log, answers = (os.path.join(OUT, n) for n in ("cef.txt", "log.txt", "answers.txt"))
    env.update({"TALVO_CEF_JOURNAL": win(journal), "ZUBASE_LOG_FILE": win(log), "ZUBASE_LOG_LEVEL": "1",
                "TALVO_TEST_HOST_QUIT_DELAY_MS": "200"})
    xdo = xdotool(env)
    screen = Screen(env, OUT)

    def journal_lines(prefix):
        return [l.split(" ", 1)[1] for l in read(journal).splitlines()
                if " " in l and l.split(" ", 1)[1].startswith(prefix)]

    def debug_tool_runs():
        return [l for l in read(log).splitlines() if "To run debug.exe" in l]

    page = "file:///" + win(os.path.join(PAGE_DIR, "input.html")).replace("\\", "/")
    d = Driver(env, [os.path.join(hostdir, os.path.basename(DRIVER)), win(answers), "-disable-off-screen"], answers)
    try:
        # ---- a page opens a window; the browser paints the page into a window of its own inside it ----
        opened = d.ask("open 100 100 300 200 " + page, "opened").split()
        wid, hwnd = int(opened[1]), opened[2]
        browser = int(wait_for(lambda: next((l.split()[1].split("=")[1] for l in journal_lines("LoadEnd browser=")),
                                            None), "the page loaded"))
        check(journal_lines("CreateBrowser browser=%d windowed" % browser) != [], "the page is windowed")
        s = d.state(wid)
        check(s and (s["x"], s["y"], s["w"], s["h"], s["cw"], s["ch"]) == (100, 100, 300, 200, 300, 200),
              "frameless at the page's size, the whole window client area: %s" % s)
        view = wait_for(lambda: (lambda f: f if f[1] != "0" and f[2:] == ["100", "100", "300", "200"] else None)(
            d.ask("browser %d" % wid, "browser").split()), "the browser's window over the whole container")
        child = view[1]
        painted = wait_for(lambda: (lambda p: p if screen.pixel(p, 250, 200) == RED else None)(
            screen.shot("windowed-page")), "the page's colour in the window")
        check(all(screen.pixel(painted, x, y) == RED for x, y in ((100, 100), (399, 299), (101, 298))),
              "the browser's window paints the whole container, corners included")

        # ---- the page's caption and borders: the container's, through the browser's window ----
        check(d.ask("ncpaint %d" % wid, "ncpaint") == "ncpaint 3",
              "before the container hooks the browser's window, its frame painting reaches the browser")
        d.call(wid, "setCaptionArea", '[{"x":0,"y":0,"w":300,"h":30}]')
        d.call(wid, "setNCBorderWidth", '{"borderWidth":4}')
        d.call(wid, "setMinSize", '{"w":200,"h":150}')
        check(d.ask("ncpaint %d" % wid, "ncpaint") == "ncpaint 0",
              "once hooked, the browser's window paints no frame of its own")
        x0, y0 = 100, 100

        def hits(window, table):
            return [(p, int(d.ask("nchit %s %d %d" % (window, x0 + p[0], y0 + p[1]), "nchit").split()[1]))
                    for p, _ in table]

        table = [((150, 10), HTTRANSPARENT), ((1, 100), HTTRANSPARENT), ((298, 198), HTTRANSPARENT),
                 ((150, 1), HTTRANSPARENT), ((150, 100), HTCLIENT), ((150, 30), HTCLIENT), ((4, 100), HTCLIENT)]
        got = hits(child, table)
        check(got == table, "over the browser's window, caption and borders are left to the container: %s" % got)
        check(d.hit(wid, x0 + 150, y0 + 10) == HTCAPTION, "and the container answers its caption there")

        def drag_to(points, want, what):
            drag(d, xdo, hwnd, points, what)
            s = d.state(wid)
            b = d.ask("browser %d" % wid, "browser").split()[2:]
            check((s["x"], s["y"], s["w"], s["h"]) == want and b == [str(v) for v in want],
                  "%s, the browser's window with it: %s, browser %s" % (what, s, b))

        drag_to([(x0 + 150, y0 + 12), (x0 + 170, y0 + 40), (x0 + 200, y0 + 62)], (150, 150, 300, 200),
                "a caption drag over the page moves the container")
        x0, y0 = 150, 150
        drag_to([(x0 + 298, y0 + 198), (x0 + 200, y0 + 150), (x0 + 60, y0 + 40)], (150, 150, 200, 150),
                "a corner drag over the page sizes the container down to its minimum size")

        # ---- a window the browser adds later is hooked once the browser's window moves or sizes ----
        plugin = d.ask("addchild %d 0 0 200 40" % wid, "addchild").split()[1]
        check(plugin != "0" and hits(plugin, [((100, 10), 0)]) == [((100, 10), HTCLIENT)],
              "a window the browser adds answers for itself at first")
        d.call(wid, "setRect", '{"x":150,"y":150,"w":260,"h":180}')
        got = hits(plugin, [((100, 10), 0), ((1, 20), 0), ((100, 35), 0)])
        check(got == [((100, 10), HTTRANSPARENT), ((1, 20), HTTRANSPARENT), ((100, 35), HTCLIENT)],
              "sizing the container sizes the browser's window, which hooks the added window: %s" % got)
        drag_to([(x0 + 100, y0 + 10), (x0 + 80, y0 + 30), (x0 + 50, y0 + 60)], (100, 200, 260, 180),
                "a caption drag over the added window moves the container")
        x0, y0 = 100, 200

        # ---- a press gives the page the keys; F12 on the page reaches the container ----
        xdo("mousemove", x0 + 120, y0 + 90)
        xdo("click", 1)
        wait_for(lambda: d.ask("focus", "focus").split()[1] == child, "the keyboard focus in the browser's window")
        xdo("key", "F12")
        wait_for(debug_tool_runs, "F12 on the page to start the debugging tool")

        # ---- a click on the page in a strike-through rectangle passes on to the window underneath ----
        target = d.ask("target %d %d 100 100" % (x0, y0 + 40), "target").split()[1]
        d.call(wid, "bringToFront")
        wait_for(lambda: screen.pixel(screen.shot("windowed-strike"), x0 + 20, y0 + 60) == RED,
                 "the page over the target")
        d.call(wid, "setMouseStrikeRect", '{"rects":[{"x":0,"y":40,"w":50,"h":50}],"hwnd":%s,"autohide":true}'
               % target)
        xdo("mousemove", x0 + 20, y0 + 60)
        xdo("click", 1)
        click = d.next_line("target-click")
        check(click == "target-click 20 20", "the click on the page passed to the window underneath: %s" % click)
        # Counted only now that input sent after F12 has arrived: a second start (on the key's release, say)
        # would have come before it.
        runs = debug_tool_runs()
        check(len(runs) == 1 and "bRet=false" in runs[0],
              "F12 on the page started the debugging tool once (none is installed here): %s" % runs)
        check(d.state(wid)["visible"] == 0, "and the page window hid itself")

        d.call(wid, "quit")
        d.next_line("ended")
        check(True, "quit closes the window and the loop ends")
    finally:
        d.close()
        screen.list()
        kill_prefix(SRC, env, prefix)
    return outcome()


if __name__ == "__main__":
    sys.exit(main())
