#!/usr/bin/env python3
"""tools/wine-env.sh serialises its callers with flocks, on <root>/.lock and on a prefix's own .env-lock, and starts
long-lived programs while it holds them: the shared Xvfb, a prefix's wineserver and the services that server starts.
A flock belongs to the open file, so a program that kept the descriptor would hold the lock after the shell that
took it was ended (a test runner ending a test that timed out), and every later caller would wait for ever. Checks
that none of them keeps it, for the display (a scratch root of its own) and for a prefix's server (a clone in the
build's root), and that the clone does not share its lock with the template it was made from."""
import os
import select
import shutil
import subprocess
import sys
import unittest

from scratchroot import scratch_display

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE_ENV = os.path.join(TOOLS, "wine-env.sh")


def holders(lock):
    """The processes that have `lock` open, as {pid: command line}."""
    out = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fds = os.listdir("/proc/%s/fd" % pid)
            if any(os.readlink("/proc/%s/fd/%s" % (pid, fd)) == lock for fd in fds):
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    out[int(pid)] = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue  # ended meanwhile, or not ours to look at
    return out


def prefix_processes(prefix):
    """The processes whose environment names `prefix` as their Wine prefix."""
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if b"WINEPREFIX=" + prefix.encode() + b"\0" in f.read():
                    found.add(int(pid))
        except OSError:
            continue
    return found


def ends(pid, safety_net=60):
    """Whether the process ends (stop signals it and does not wait) within the safety net: a descriptor of the
    process becomes readable when it has ended."""
    try:
        fd = os.pidfd_open(pid)
    except ProcessLookupError:
        return True  # already gone
    try:
        return bool(select.select([fd], [], [], safety_net)[0])
    finally:
        os.close(fd)


class LockTest(unittest.TestCase):
    def test_display_keeps_no_lock(self):
        root, env, display = scratch_display(self, "wine-env-lock")
        with open(os.path.join(root, "xvfb.pid")) as f:
            xvfb = int(f.read())
        self.assertTrue(display.startswith(":"), display)
        self.assertNotIn(xvfb, holders(os.path.join(root, ".lock")), "the Xvfb of %s" % display)

    def test_stop_leaves_what_another_test_run_still_uses(self):
        # Two CTest runs in one build tree: the first to end leaves the other's display (and servers) running;
        # once the other's runner has gone too, stop ends them.
        root, env, _ = scratch_display(self, "wine-env-runs")
        with open(os.path.join(root, "xvfb.pid")) as f:
            xvfb = int(f.read())
        other = subprocess.Popen(["sleep", "600"])
        self.addCleanup(other.kill)
        for runner in (os.getpid(), other.pid):
            subprocess.run([WINE_ENV, "begin", str(runner)], env=env, check=True)
        subprocess.run([WINE_ENV, "stop", str(os.getpid())], env=env, check=True, stderr=subprocess.DEVNULL)
        self.assertTrue(os.path.exists("/proc/%d" % xvfb), "the other run's display was ended")
        other.kill()
        other.wait()
        subprocess.run([WINE_ENV, "stop"], env=env, check=True)
        self.assertTrue(ends(xvfb), "the display was left running")
        self.assertEqual(os.listdir(os.path.join(root, "runs")), [])

    def test_prefix_server_keeps_no_lock(self):
        root = os.environ["TALVO_WINE_ROOT"]  # its template is made once by the suite's set-up
        prefix = os.path.join(root, "clones", "wine-env-lock-%d" % os.getpid())
        env = dict(os.environ, TALVO_WINEPREFIX=prefix)
        subprocess.run([WINE_ENV, "clone", prefix], env=env, check=True, stdout=subprocess.DEVNULL)
        self.addCleanup(shutil.rmtree, prefix, True)
        self.addCleanup(lambda: subprocess.run([WINE_ENV, "kill", prefix], env=env))
        subprocess.run([WINE_ENV, "env"], env=env, check=True, stdout=subprocess.DEVNULL)
        started = prefix_processes(prefix)
        self.assertTrue(started, "a wineserver runs for %s" % prefix)
        for lock in (os.path.join(root, ".lock"), os.path.join(prefix, ".env-lock")):
            kept = {pid: cmd for pid, cmd in holders(lock).items() if pid in started}
            self.assertEqual(kept, {}, "programs of the prefix that keep %s" % lock)
        template = os.path.join(root, "prefix", ".env-lock")
        if os.path.exists(template):
            self.assertNotEqual(os.stat(template).st_ino, os.stat(os.path.join(prefix, ".env-lock")).st_ino,
                                "the clone's lock is the template's")


if __name__ == "__main__":
    sys.exit(unittest.main())
