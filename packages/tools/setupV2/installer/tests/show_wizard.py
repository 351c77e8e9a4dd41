#!/usr/bin/env python3
"""The main job's look at the wizard: starts the built installer without switches in a fresh Wine prefix (on the
display of tools/with-display.sh), waits for the wizard's first page, saves it as a screenshot and prints where,
then closes the wizard the way a person would (close button, then OK on the question) and prints its exit code.

usage: show_wizard.py INSTALLER.exe SERVER_ADDRESS SCREENSHOT_FOLDER"""
import os
import sys
import urllib.parse

from talvotest import Prefix, StatServer, wait_until
from talvotest.screen import Screen

TITLE = "Talvo8 安装"
SHADOW = 8


def main():
    installer, address, folder = sys.argv[1:4]
    try:
        server = StatServer(urllib.parse.urlsplit(address).port or 80)
    except (OSError, RuntimeError) as e:
        print("(statistics and options server %s not started: %s)" % (address, e))
        server = None
    p = Prefix("main_job_wizard")
    screen = Screen(folder)
    try:
        print("$ TalvoSetup.exe        (the wizard)")
        proc = p.start(installer)
        win = wait_until(lambda: screen.find(TITLE, (538, 342)), "the wizard")
        blue = (win.x + SHADOW + 215, win.y + SHADOW + 148)  # the install button's blue ring
        screen.wait_pixels("wizard-page0", lambda s: s.pixel(*blue)[2] > s.pixel(*blue)[0] + 50, "the first page")
        print("the wizard's first page: %s" % os.path.join(folder, "wizard-page0.png"))
        screen.click(win.x + SHADOW + 507, win.y + SHADOW + 15)  # close: the wizard asks first
        ok = (win.x + SHADOW + 91 + 340 - 70 - 90 - 20 - 45, win.y + SHADOW + 63 + 200 - 40 - 15)
        screen.wait_pixels("wizard-quit-question", lambda s: s.pixel(*ok)[2] > s.pixel(*ok)[0] + 50,
                           "the quit question")
        screen.click(*ok)
        rc = proc.wait(timeout=120)
        code = rc if rc < 128 else rc - 256
        print("closed before installing, exit code: %d (nothing installed)" % code)
        return 0 if code == -2 else 1
    finally:
        if server:
            server.close()
        p.stop()


if __name__ == "__main__":
    sys.exit(main())
