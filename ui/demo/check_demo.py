#!/usr/bin/env python3
"""Runs the demo through run_demo.sh and checks its screenshot at a few places whose colours are known."""
import os
import subprocess
import sys

from talvotest import hangreport
from talvotest.case import SAFETY_NET

top = os.environ["TALVO_SOURCE_DIR"]
build = os.environ["TALVO_BINARY_DIR"]
# run_demo.sh ends itself after the safety net of any of its three waits; this limit only ends a script that hung
# elsewhere, with a report instead of a traceback: before the test's own limit, leaving the report time (as
# tools/wine-run.sh does).
test_limit = int(os.environ.get("TALVO_TEST_TIMEOUT", "0"))
limit = test_limit - min(max(test_limit // 5, 30), 60, test_limit // 2) if test_limit else 3 * SAFETY_NET + 60
try:
    run = subprocess.run([os.path.join(top, "ui", "demo", "run_demo.sh"), build], capture_output=True, text=True,
                         timeout=limit)
except subprocess.TimeoutExpired as e:
    hangreport.dump(why="run_demo.sh still ran after %d s" % e.timeout)
    said = [b.decode("utf-8", "replace") if isinstance(b, bytes) else b or "" for b in (e.stdout, e.stderr)]
    sys.exit("check_demo: run_demo.sh still ran after %d s; it printed %r" % (e.timeout, "".join(said)))
sys.stdout.write(run.stdout)
sys.stderr.write(run.stderr)
if run.returncode != 0:
    sys.exit("check_demo: run_demo.sh failed")
shot = os.path.join(build, "ui", "demo", "zudemo-screenshot.png")
if run.stdout.strip() != "demo screenshot: " + shot:
    sys.exit("check_demo: unexpected output %r" % run.stdout)


# The screenshot as raw RGB bytes; it starts 20 pixels left of and above the window.
size = subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True, text=True, check=True).stdout
width, height = (int(v) for v in size.split())
raw = subprocess.run(["convert", shot, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def at(x, y):
    """The colour at (x, y) of the window."""
    i = ((y + 20) * width + x + 20) * 3
    return tuple(raw[i:i + 3])


checks = [
    ("title bar", at(300, 12), (45, 140, 240)),
    ("panel", at(300, 60), (250, 250, 250)),
    ("progress done", at(60, 265), (45, 140, 240)),
    ("progress left", at(540, 265), (232, 232, 232)),
    ("close button", at(600 - 8 - 6, 20), (232, 17, 35)),
]
failed = [f"{name}: {got} instead of {want}" for name, got, want in checks if got != want]
# The dark-on-light label "Install path" has dark pixels.
ink = [at(x, y) for x in range(40, 140) for y in range(78, 94)]
if not any(sum(p) < 300 for p in ink):
    failed.append("no text ink in the install-path label")
if failed:
    sys.exit("check_demo: " + "; ".join(failed))
print("check_demo: screenshot looks right")
