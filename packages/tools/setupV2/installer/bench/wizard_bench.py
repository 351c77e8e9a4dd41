#!/usr/bin/env python3
"""Wizard benchmark, on an Xvfb display of its own (run it through tools/with-display.sh), in fresh Wine prefixes:
  1. first window: from starting the program to its first wizard window on screen, painted - our installer
     (TalvoSetup.exe without switches: the check window, then the wizard with its options list fetched from a
     loopback server) against an NSIS installer with the Modern UI wizard (welcome, licence, folder, progress,
     finish pages) of the same payload, built here with makensis;
  2. install time: the wizard's install (from the click on its install button to its finish page on screen)
     against the silent install (the whole `-silence` run less a run that only starts and refuses its folder,
     i.e. less the process start and end).
Each is run three times in a fresh prefix and the best run counts. The prefix is started first (its Wine server
and services, by a trivial program), as a Windows session is running before anyone starts an installer; the
installer itself starts from nothing each time. The screen is polled every 10 ms (xdotool
for the window, a grab of the window's rectangle for its pixels), so the figures carry that granularity.
Goals: ours shows its wizard first; the wizard's install takes at most 1.1 x the silent one."""
import argparse
import os
import subprocess
import sys
import time

parser = argparse.ArgumentParser()
for name in ["installer", "stage", "bench-dir", "arch"]:
    parser.add_argument("--" + name, required=True)
args = parser.parse_args()
source = os.environ.get("TALVO_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), *[".."] * 5))
sys.path.insert(0, os.path.join(source, "testing"))
from talvotest import Prefix, StatServer  # noqa: E402
from talvotest.screen import Screen  # noqa: E402

RUNS = 3
TITLE = "Talvo8 安装"
NSIS_TITLE = "Talvo Bench Setup"
SHADOW = 8
screen = Screen(os.path.join(args.bench_dir, "wizard-bench-screens"))


def make_nsis():
    """The Modern UI installer of the same payload (rebuilt when the payload is newer)."""
    os.makedirs(args.bench_dir, exist_ok=True)
    exe = os.path.join(args.bench_dir, "bench_nsis_mui.exe")
    payload = os.path.join(args.stage, "InstallDir")
    newest = max(os.path.getmtime(os.path.join(d, f)) for d, _s, fs in os.walk(payload) for f in fs)
    if os.path.exists(exe) and os.path.getmtime(exe) >= newest:
        return exe
    licence = os.path.join(args.bench_dir, "licence.txt")
    with open(licence, "w") as f:
        f.write("Talvo bench licence.\r\n" * 40)
    target = "amd64-unicode" if args.arch == "x86_64" else "x86-unicode"
    script = os.path.join(args.bench_dir, "bench_mui.nsi")
    with open(script, "w") as f:
        f.write('Unicode true\nTarget %s\n!include "MUI2.nsh"\nName "Talvo Bench"\nOutFile "%s"\n'
                'InstallDir "C:\\bench\\nsis"\nRequestExecutionLevel user\nSetCompressor /SOLID lzma\n'
                '!insertmacro MUI_PAGE_WELCOME\n!insertmacro MUI_PAGE_LICENSE "%s"\n!insertmacro MUI_PAGE_DIRECTORY\n'
                '!insertmacro MUI_PAGE_INSTFILES\n!insertmacro MUI_PAGE_FINISH\n!insertmacro MUI_LANGUAGE "English"\n'
                'Section\nSetOutPath $INSTDIR\nFile /r "%s/*"\nSectionEnd\n' % (target, exe, licence, payload))
    subprocess.run(["makensis", "-V1", script], check=True)
    return exe


def painted(win, min_fraction):
    """The window's rectangle on screen holds its content: at least min_fraction of a grid of pixels is not the
    black of the empty screen."""
    r = subprocess.run(["import", "-display", screen.display, "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (win.w, win.h, win.x, win.y), "-depth", "8", "ppm:-"],
                       env=screen.env, capture_output=True)
    from talvotest.screen import Shot
    shot = Shot(r.stdout, None)
    points = [(x, y) for x in range(SHADOW + 4, win.w - SHADOW - 4, 16) for y in range(SHADOW + 4, win.h - SHADOW - 4, 16)]
    drawn = sum(1 for x, y in points if shot.pixel(x, y) != (0, 0, 0))
    return drawn >= min_fraction * len(points)


def warm(p):
    """Starts the prefix's Wine server and services, as a running Windows session has them."""
    subprocess.run([p.wine_run, "cmd", "/c", "exit"], env=p.env, cwd=p.work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    return p


def first_window(p, program, title, size, env=None):
    """Seconds from the start of program to its window of that title (and size) on screen, painted."""
    warm(p)
    e = dict(p.env)
    e.update(env or {})
    start = time.monotonic()
    proc = subprocess.Popen([p.wine_run, program], env=e, cwd=p.work, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < 120:
            win = screen.find(title, size)
            if win and painted(win, 0.9):
                return time.monotonic() - start
            time.sleep(0.01)
        raise SystemExit("no window %r within 120 s" % title)
    finally:
        proc.kill()
        proc.wait()
        p.stop()


def wizard_install_time(p, server):
    """Seconds from the click on the install button to the finish page (the window at 453) on screen."""
    warm(p)
    proc = p.start(args.installer, env={"TALVO_TEST_STAT_SERVER": server.address,
                                         "TALVO_TEST_OPTIONS_SERVER": server.address})
    try:
        deadline = time.monotonic() + 120
        win = None
        while time.monotonic() < deadline:
            win = screen.find(TITLE, (538, 342))
            if win and painted(win, 0.9):
                break
            time.sleep(0.01)
        screen.move(win.x + SHADOW + 270, win.y + SHADOW + 148)
        start = time.monotonic()
        screen.xdo("click", 1)
        while time.monotonic() < deadline and not screen.find(TITLE, (538, 453)):
            time.sleep(0.01)
        took = time.monotonic() - start
        screen.shot("wizard-finish-page")
        return took
    finally:
        proc.kill()
        proc.wait()
        p.stop()


def process_time(p, server, *argv):
    e = dict(p.env)
    e["TALVO_TEST_STAT_SERVER"] = server.address
    start = time.monotonic()
    subprocess.run([p.wine_run, args.installer, *argv], env=e, cwd=p.work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    return time.monotonic() - start


def best(fn, *a, **k):
    return min(fn(*a, **k) for _ in range(RUNS))


def main():
    nsis = make_nsis()
    server = StatServer()
    try:
        ours = best(lambda: first_window(Prefix("bench_wizard_first"), args.installer, TITLE, (538, 342),
                                         env={"TALVO_TEST_STAT_SERVER": server.address,
                                              "TALVO_TEST_OPTIONS_SERVER": server.address}))
        theirs = best(lambda: first_window(Prefix("bench_nsis_first"), nsis, NSIS_TITLE, None))
        wizard = best(lambda: wizard_install_time(Prefix("bench_wizard_install"), server))

        def silent_once():
            p = warm(Prefix("bench_silent_install"))
            try:
                whole = process_time(p, server, "-silence", "C:\\Games\\TalvoB")
                bare = process_time(p, server, "-silence", "C:\\a*b")
                return whole - bare
            finally:
                p.stop()
        silent = best(silent_once)
    finally:
        server.close()
    print("first painted wizard window (start of the program to its first wizard window on screen, best of %d):"
          % RUNS)
    print("  TalvoSetup (check window, then the wizard)   %7.3f s" % ours)
    print("  NSIS Modern UI installer, same payload       %7.3f s" % theirs)
    print("install time (best of %d):" % RUNS)
    print("  wizard: install click to finish page         %7.3f s" % wizard)
    print("  silent: -silence run less start and end      %7.3f s" % silent)
    print("  ratio wizard / silent                        %7.2f" % (wizard / silent))
    print("goal: ours first .......................... %s" % ("met" if ours < theirs else "NOT met"))
    print("goal: wizard within 1.1 x silent .......... %s" % ("met" if wizard <= 1.1 * silent else "NOT met"))


if __name__ == "__main__":
    main()
