#!/usr/bin/env python3
"""tools/wine-run.sh run as a test runs it (its output to a pipe, its test's time limit in TALVO_TEST_TIMEOUT, here a
short one), on a run that never ends: shortly before the limit it hands on what it has and where the run stands,
then ends it, so that the test runner ending the test at its limit leaves a failed run that can be read. A program
that never ends: its output so far and the hang report (its threads' stacks named from the debug information,
Wine's windows, its log, the X windows). A Wine environment that is never ready (the prefix's lock held): the
step it waits in.

    wine_run_hang_test.py HANGS_EXE WineRunHangTest.test_...   (one case a test: each waits for its limit)"""
import fcntl
import os
import subprocess
import shutil
import sys
import tempfile
import unittest
import uuid

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HANGS = None


def running_with(token):
    """The processes whose command line holds `token` (the Wine process of a program started with it)."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if token.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def section(output, title):
    """The lines of the report's section whose title starts with `title`."""
    lines = output.splitlines()
    starts = [i for i, line in enumerate(lines) if line.startswith("---- " + title)]
    if not starts:
        return None
    body = []
    for line in lines[starts[0] + 1:]:
        if line.startswith("---- "):
            break
        body.append(line)
    return body


# The limit wine-run.sh is told, shorter than the one CTest holds this test to: the report fires half a minute
# before it and may take as long again on a loaded machine, and CTest's own limit is only the safety net.
INNER_LIMIT = "60"


def run_through_wine_run(token, env=None, args=(), program=None):
    """Runs hangs.exe TOKEN through wine-run.sh with its output to a pipe, as a test runner reads a test's output
    (wine-run.sh keeps the program's output in files then): (exit code, output). What comes is passed on as it
    comes, for a run that the test runner ends at the limit."""
    env = dict(env or os.environ, TALVO_TEST_TIMEOUT=INNER_LIMIT)
    run = subprocess.Popen([os.path.join(TOOLS, "wine-run.sh"), program or HANGS, token, *args], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace", env=env)
    lines = []
    with run.stdout:
        for line in run.stdout:
            print(line, end="", flush=True)
            lines.append(line)
    return run.wait(), "".join(lines)


class WineRunHangTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.environ.get("TALVO_TEST_TIMEOUT"), "the test's time limit is not in its environment")
        self.token = uuid.uuid4().hex[:8]  # Wine's window list shows a title's first few characters only

    def tearDown(self):
        self.assertEqual(running_with(self.token), [], "the run still goes on after its report")

    def test_a_program_still_running_near_the_limit_is_reported_and_ended(self):
        token = self.token
        code, out = run_through_wine_run(token)

        self.assertNotEqual(code, 0, "a program ended at its test's limit counts as failed")
        self.assertIn("started " + token, out, "what the program wrote before it hung is not handed on")
        self.assertLess(out.index("started " + token), out.index("---- the threads"),
                        "the program's own output comes before the report")

        # The Unix side: the program's process with both its waiting threads (and Wine's own), each with its state.
        unix = [line.split() for line in section(out, "its Unix threads") or []]
        self.assertGreaterEqual(len(unix), 2, out)
        self.assertEqual(len({fields[0] for fields in unix}), 1, "not one process's threads: %s" % unix)
        self.assertTrue(all(len(fields) >= 5 for fields in unix), unix)

        threads = section(out, "the threads of the programs in")
        self.assertIsNotNone(threads, "no threads in the report")
        # Each thread stands in a function of its own, named with its source file from the debug information.
        for function in ("waitForTheEventNobodySets", "waitOnTheSecondThread"):
            self.assertTrue(any(function in line and "hangs.cpp" in line for line in threads),
                            "no thread shown waiting in %s" % function)
        # In the prefix other tests share, the report keeps to the program's own threads.
        shown = [line for line in threads if line.startswith("thread ")]
        self.assertTrue(shown and all("hangs.exe" in line.lower() for line in shown), "\n".join(shown))

        self.assertTrue(any("hangs " + token in line for line in section(out, "the windows Wine has") or []),
                        "the program's window is not in Wine's window list")
        self.assertTrue(any("waiting for ever, " + token in line for line in section(out, "the logs in") or []),
                        "the program's log is not in the report")
        self.assertTrue(any("hangs " + token in line for line in section(out, "the X windows of display") or []),
                        "the program's window is not among the display's windows")
        self.assertIn("---- end of the report ----", out)

    def test_a_program_stuck_in_its_end_is_reported_and_ended(self):
        # Its first thread has ended, the other waits for ever: the process cannot be waited for, and still it is
        # reported before the limit and ended (before, wine-run.sh waited for it past the limit and said nothing).
        # A copy under a name of its own: the report keeps to the program's own processes in the prefix the unit
        # tests share, and the other case runs hangs.exe there at the same time.
        folder = tempfile.mkdtemp(prefix="wine-run-ended-")
        self.addCleanup(shutil.rmtree, folder, True)
        program = os.path.join(folder, "hangs-ended.exe")
        shutil.copyfile(HANGS, program)
        code, out = run_through_wine_run(self.token, args=("ended",), program=program)

        self.assertNotEqual(code, 0, "a program ended at its test's limit counts as failed")
        self.assertIn("started " + self.token, out, "what the program wrote before it hung is not handed on")
        self.assertIn("is still running", out)
        unix = [line.split() for line in section(out, "its Unix threads") or []]
        self.assertTrue(any(fields[2].startswith("Z") for fields in unix), "the ended first thread: %s" % unix)
        self.assertTrue(any(not fields[2].startswith("Z") for fields in unix), "the waiting thread: %s" % unix)
        self.assertIn("---- end of the report ----", out)

    def test_a_wine_environment_never_ready_says_the_step_it_waits_in(self):
        # A prefix of the test's own whose lock another holds: the environment's set-up waits on it for ever.
        prefix = os.path.join(tempfile.mkdtemp(prefix="wine-run-hang-"), self.token)
        self.addCleanup(shutil.rmtree, os.path.dirname(prefix), True)
        os.makedirs(prefix)
        with open(os.path.join(prefix, ".env-lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            code, out = run_through_wine_run(self.token, dict(os.environ, TALVO_WINEPREFIX=prefix))

        self.assertNotEqual(code, 0, "a run ended at its test's limit counts as failed")
        self.assertIn("the Wine environment for %s was still being made" % HANGS, out)
        steps = out.split("its steps (process id, seconds, command):", 1)[-1].splitlines()
        self.assertTrue(any("wine-env.sh env" in line for line in steps), out)
        self.assertTrue(any(line.split()[2:] == ["flock", "9", "(%s)" % os.path.join(prefix, ".env-lock")]
                            for line in steps), out)
        self.assertNotIn("started " + self.token, out, "the program ran without its environment")


if __name__ == "__main__":
    HANGS = sys.argv.pop(1)
    sys.exit(unittest.main())
