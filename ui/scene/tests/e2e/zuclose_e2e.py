#!/usr/bin/env python3
"""A frame window closed from inside its own handlers, driven by real input on an Xvfb display of its own: a double
click on its button deletes the window while the double click is being delivered (the press that follows it in
the same message finds no window), and the first step of a resize by the border deletes it in the middle of the
system's size loop. Each time the native window ends, the program leaves its message loop and exits with 0."""
import os
import sys

import talvotest
from talvotest import screen as talvoscreen

# The program under test; the rest of the command line names the tests to run.
exe = sys.argv.pop(1)


def lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def logged(path, prefix):
    return lambda: next((l for l in lines(path) if l.startswith(prefix)), None)


def state(prefix, proc, log):
    """All a failed run can say about itself: its exit code and output (or that it still runs, with its output so
    far) and its log."""
    if proc.poll() is None:
        with open(proc.output_path, "rb") as f:
            said = "it still runs, having printed %r" % f.read().decode("utf-8", "replace")
    else:
        said = prefix.ended(proc)
    return "%s; its log: %r" % (said, lines(log))


class CloseFromHandlers(talvotest.TestCase):
    def run_mode(self, mode, act):
        prefix = self.prefix("zuclose-" + mode)
        log = os.path.join(prefix.work, mode + ".log")
        proc = prefix.start(exe, "-log", prefix.windows(log), "-close", mode)
        try:
            self.close_by(mode, act, prefix, proc, log)
        except AssertionError as e:
            # A wait that ran out has printed where the threads stand; this adds the program's own account.
            raise AssertionError("%s\n%s" % (e, state(prefix, proc, log))) from None
        finally:
            if proc.poll() is None:
                proc.kill()

    def close_by(self, mode, act, prefix, proc, log):
        # A program that ended before its window was ready says why at once (the next run's prefix of the
        # same name would take its output with it).
        ready = talvotest.wait_until(lambda: logged(log, "ready")() or proc.poll() is not None,
                                     "the window of " + mode)
        if ready is True:
            self.fail("the program ended before its window of %s was ready" % mode)
        left, top, width, height, bx, by = (int(v) for v in ready.split()[1:])
        screen = talvoscreen.Screen(os.path.join(prefix.work, "shots"))
        act(screen, left, top, width, height, bx, by)
        # A program that ends without logging its exit (a crash) is reported at once, with what it said.
        talvotest.wait_until(lambda: logged(log, "exit")() or proc.poll() is not None,
                             "the program's end after the close by " + mode)
        self.assertEqual(talvotest.wait_exit(proc, "the exit of the program closed by " + mode), 0)
        got = lines(log)
        self.assertInOrder(got, ["closing " + mode, "final", "exit 0"])
        self.assertEqual(sum(l.startswith("closing") for l in got), 1, got)

    def test_double_click(self):
        def act(screen, left, top, width, height, bx, by):
            screen.move(bx, by)
            screen.xdo("click", "--repeat", "2", "--delay", "80", "1")
        self.run_mode("dblclick", act)

    def test_resize(self):
        def act(screen, left, top, width, height, bx, by):
            # The bottom-right grip lies in the shadow's outer ring; the first step of the size loop closes it.
            screen.move(left + width - 3, top + height - 3)
            screen.xdo("mousedown", "1")
            screen.move(left + width + 17, top + height + 17)
            try:
                talvotest.wait_until(lambda: screen.find("Close") is None, "the window gone during the resize")
            finally:
                screen.xdo("mouseup", "1")
        self.run_mode("resize", act)


if __name__ == "__main__":
    talvotest.main()
