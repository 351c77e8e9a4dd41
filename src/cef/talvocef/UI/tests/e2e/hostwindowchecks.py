"""What the host window drivers share: printed checks that collect their failures, waits with a safety net that
only ends a hung run, Windows paths of host files and files read whole."""

import os
import time

SAFETY_NET = float(os.environ.get("TALVO_TEST_SAFETY_NET", "120"))
STARTED = time.time()
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + "%5.1fs " % (time.time() - STARTED) + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def seen_within(cond, seconds):
    """Whether the condition comes true within the time: for input that a loaded machine may lose, which the
    test then gives again."""
    end = time.time() + seconds
    while time.time() < end:
        if cond():
            return True
        time.sleep(0.03)
    return False


def wait_for(cond, what):
    """Waits for what the program, the journal or the screen reports; `what` may be a function giving the text."""
    end = time.time() + SAFETY_NET
    while time.time() < end:
        v = cond()
        if v:
            return v
        time.sleep(0.03)
    check(False, "waiting for " + (what() if callable(what) else what))
    raise SystemExit(1)
