#!/usr/bin/env python3
"""A program that never ends, run through tools/wine-run.sh as a test runs it (its output to pipes, its test's time
limit in TALVO_TEST_TIMEOUT, here a short one): shortly before the limit wine-run.sh hands on what the program wrote
so far and the hang report (its threads' stacks named from the debug information, Wine's windows, its log, the X
windows), then ends it, so the test runner that ends the test at its limit leaves a failed run that can be read.

    wine_run_hang_test.py HANGS_EXE"""
import os
import subprocess
import sys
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


class WineRunHangTest(unittest.TestCase):
    def test_a_program_still_running_near_the_limit_is_reported_and_ended(self):
        self.assertTrue(os.environ.get("TALVO_TEST_TIMEOUT"), "the test's time limit is not in its environment")
        token = uuid.uuid4().hex[:8]  # Wine's window list shows a title's first few characters only
        # A pipe, as a test runner reads a test's output: wine-run.sh keeps the output in files then. What comes
        # is passed on as it comes, for a run that the test runner ends at the limit.
        run = subprocess.Popen([os.path.join(TOOLS, "wine-run.sh"), HANGS, token], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        lines = []
        with run.stdout:
            for line in run.stdout:
                print(line, end="", flush=True)
                lines.append(line)
        out = "".join(lines)

        self.assertNotEqual(run.wait(), 0, "a program ended at its test's limit counts as failed")
        self.assertIn("started " + token, out, "what the program wrote before it hung is not handed on")
        self.assertLess(out.index("started " + token), out.index("---- the threads"),
                        "the program's own output comes before the report")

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

        self.assertEqual(running_with(token), [], "the program still runs after its report")


if __name__ == "__main__":
    HANGS = sys.argv.pop(1)
    sys.exit(unittest.main())
