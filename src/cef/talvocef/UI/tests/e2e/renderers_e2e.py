#!/usr/bin/env python3
"""Pages in the host's own windows painted by each renderer, and drops onto a windowless page, on the Xvfb display
of this test (tools/with-display.sh).

    renderers_e2e.py RENDERDRIVER.EXE

For each render mode (gdi, gl, dx, and dx again on Wine's renderer without 3D hardware, where the DirectDraw
renderer's surface falls back to system memory) renderdriver opens the same page in a window at the same place;
the screen under the window must show exactly the same pixels in every mode. Then, with the pointer over the page (xdotool),
renderdriver drags files, Unicode text, "HTML Format" data and a link onto it through the system's DoDragDrop,
and the CEF stand-in's journal shows what the page received and with which operation. Screenshots stay in the
build tree and are listed.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["TALVO_SOURCE_DIR"], "testing"))
from talvotest.screen import Screen, near  # noqa: E402
from talvotest.wineenv import wine_env  # noqa: E402

from hostwindowchecks import Driver, check, failures, read, wait_for, win  # noqa: E402

DRIVER = sys.argv[1]
BIN = os.environ["TALVO_BINARY_DIR"]
OUT = os.path.join(BIN, "e2e", "renderers")

DRAGDROP_S_DROP = 0x40100
COPY, MOVE, LINK = 1, 2, 4


def main():
    os.makedirs(OUT, exist_ok=True)
    env = wine_env(os.environ["TALVO_SOURCE_DIR"])
    journal = os.path.join(OUT, "cef.txt")
    if os.path.exists(journal):
        os.remove(journal)
    env.update({"TALVO_CEF_JOURNAL": win(journal), "ZUBASE_LOG_FILE": win(os.path.join(OUT, "log.txt")),
                "ZUBASE_LOG_LEVEL": "1"})
    screen = Screen(OUT)
    page = os.path.join(OUT, "page.html")
    colour = (0x30, 0x70, 0xB0)
    with open(page, "w") as f:
        f.write("<html><head><title>Renderers 0123456789</title></head>"
                "<body style=\"margin:0; background-color:#3070B0\"></body></html>")
    url = "file:///" + win(page).replace("\\", "/")
    X, Y, W, H = 40, 30, 320, 200

    regions = {}
    log = os.path.join(OUT, "log.txt")
    # "dx-sysmem": DirectDraw on Wine's renderer without 3D hardware, where no off-screen surface can live in
    # video memory and the renderer falls back to system memory.
    for mode in ("gdi", "gl", "dx", "dx-sysmem"):
        denv = dict(env)
        if mode == "dx-sysmem":
            denv["WINE_D3D_CONFIG"] = "renderer=no3d"
        log_before = len(read(log))
        answers = os.path.join(OUT, "answers-%s.txt" % mode)
        d = Driver(denv, [DRIVER, win(answers), mode.split("-")[0]], answers)
        wid = int(d.ask("open %d %d %d %d %s" % (X, Y, W, H, url), "opened").split()[1])
        _, cw, ch = d.ask("painted %d" % wid, "painted").split()[1:]
        check((int(cw), int(ch)) == (W, H), "%s: the window's client area is %sx%s" % (mode, cw, ch))
        shot = screen.wait_pixels("page-" + mode, lambda s: near(s.pixel(X + W - 5, Y + H - 5), colour, 0),
                                  "%s: the page's colour on screen" % mode)
        regions[mode] = b"".join(shot.data[((Y + row) * shot.width + X) * 3:((Y + row) * shot.width + X + W) * 3]
                                 for row in range(H))
        distinct = len(set(regions[mode][i:i + 3] for i in range(0, len(regions[mode]), 3)))
        check(distinct > 2, "%s: the page shows its colour and its title (%d colours)" % (mode, distinct))
        if mode == "gdi":
            drops(d, screen, journal, X + W // 2, Y + H // 2)
        d.quit()
        if mode == "dx-sysmem":
            lines = read(log)[log_before:]
            check("DDSCAPS_VIDEOMEMORY, NULL) failure hr =" in lines and "DDSCAPS_SYSTEMMEMORY, NULL) failure" not in lines,
                  "dx-sysmem: the off-screen surface fell back to system memory")
    for mode in ("gl", "dx", "dx-sysmem"):
        same = regions[mode] == regions["gdi"]
        if not same:
            diff = sum(1 for i in range(0, len(regions["gdi"]), 3) if regions[mode][i:i + 3] != regions["gdi"][i:i + 3])
            check(False, "%s paints the same pixels as gdi (%d of %d differ)" % (mode, diff, W * H))
        else:
            check(True, "%s paints the same pixels as gdi (%dx%d)" % (mode, W, H))
    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        sys.exit(1)
    print("all checks passed")


def drops(d, screen, journal, px, py):
    def drop_lines():
        return [l.split(" ", 1)[1] for l in read(journal).splitlines() if " Drop browser=" in " " + l.split(" ", 1)[-1]]

    cases = [
        ("files", COPY, COPY, {"files": ["C:\\windows\\win.ini", "C:\\dir\\中文.txt"]}),
        ("text", MOVE, MOVE, {"text": "dropped 中文 text"}),
        ("html", COPY | MOVE, COPY, {"html": "<b>bold</b> €", "base": "http://127.0.0.1/source.html\r"}),
        ("link", LINK, LINK, {"link": "http://127.0.0.1/target?x=1", "title": "Link title"}),
    ]
    cef_ops = {COPY: 1, MOVE: 16, LINK: 2}
    for kind, offered, expected, data in cases:
        screen.move(px, py)
        # The drag starts where the system has the pointer: wait until it has seen the move.
        wait_for(lambda: d.ask("cursor", "cursor").split()[1:] == [str(px), str(py)], "the pointer over the page")
        before = len(drop_lines())
        hr, effect = (int(v) for v in d.ask("drop %s %d" % (kind, offered), "dropped").split()[1:])
        check(hr == DRAGDROP_S_DROP and effect == expected,
              "%s: dropped (hr %#x) with effect %d, expected %d" % (kind, hr, effect, expected))
        lines = wait_for(lambda: len(drop_lines()) > before and drop_lines(), "the page's drop of " + kind)
        got = json.loads(lines[-1].split(" data=", 1)[1])
        check(got["op"] == cef_ops[expected], "%s: the page received operation %d" % (kind, got["op"]))
        for key, value in data.items():
            check(got.get(key) == value, "%s: the page received %s %r (got %r)" % (kind, key, value, got.get(key)))
        fields = dict(v.split("=", 1) for v in lines[-1].split(" data=", 1)[0].split()[1:])
        x, y = int(fields["x"]), int(fields["y"])
        check((x, y) == (px - 40, py - 30), "%s: dropped at page point %d,%d" % (kind, x, y))


if __name__ == "__main__":
    main()
