"""The unittest base of the end-to-end drivers: a prefix and a statistics server per test, both ended with it, and
the checks the drivers share."""
import os
import sys
import time
import unittest

from . import hangreport, setuplog
from .prefix import Prefix
from .server import StatServer

# How long a wait for something the programs under test do may take before it counts as hung (seconds). Only a
# safety net: a wait ends as soon as what it waits for happened.
SAFETY_NET = float(os.environ.get("TALVO_TEST_SAFETY_NET", "120"))


def wait_until(condition, what, interval=0.05):
    """Waits until condition() is true and returns its value; raises AssertionError naming `what` when it is still
    false after the safety net, after printing where the threads of the test's programs stand."""
    deadline = time.monotonic() + SAFETY_NET
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            hangreport.dump()
            raise AssertionError("still waiting for %s after the safety net of %d s" % (what, SAFETY_NET))
        time.sleep(interval)


def wait_exit(proc, what):
    """Waits until a started program (a Popen) has ended and returns its exit code; fails as wait_until does,
    naming `what`, when it still runs after the safety net."""
    wait_until(lambda: proc.poll() is not None, what)
    return proc.returncode


class Failure(AssertionError):
    """A driver's check that did not hold."""


def check(condition, message):
    """Raises Failure(message) unless condition holds."""
    if not condition:
        raise Failure(message)


def in_order(lines, expected):
    """Raises Failure unless each expected message appears, in this order (other lines may come between)."""
    try:
        setuplog.in_order(lines, expected)
    except AssertionError as e:
        raise Failure(str(e))


def exit_code(rc):
    """A Windows exit code as a signed number (Wine hands it to the host as 0..255)."""
    return rc if rc < 128 else rc - 256


def run_scenario(scenarios, tag):
    """Runs the scenario named on the command line (a function of a prefix and a statistics server) in a fresh
    prefix "<tag>_<name>"; 0 when it passed, 1 when a check failed."""
    name = sys.argv[1]
    p = Prefix(tag + "_" + name)
    server = StatServer()
    try:
        scenarios[name](p, server)
    except Failure as f:
        print("FAILED %s: %s" % (name, f))
        # A check on an exit code or a file says what went wrong; the programs' logs say why.
        print("\n".join(["---- the logs in %s ----" % p.path] + hangreport.log_tails(p.path, 15)))
        return 1
    finally:
        server.close()
        p.stop()
    print("passed %s" % name)
    p.remove()
    return 0


class TestCase(unittest.TestCase):
    """Each test gets self.prefix(name) and self.stat_server() on demand; both end with the test. The prefixes of
    a test that passed are removed after it; a failed test's are left for its logs."""

    maxDiff = None

    def run(self, result=None):
        self._prefixes = []
        problems = lambda r: len(r.failures) + len(r.errors) + len(r.unexpectedSuccesses) if r else 0
        before = problems(result)
        result = super().run(result)
        if result is not None and problems(result) == before:
            for p in self._prefixes:
                p.remove()
        return result

    def prefix(self, name=None):
        p = Prefix(name or self.id().split(".")[-1])
        self.addCleanup(p.stop)
        self._prefixes.append(p)
        return p

    def stat_server(self, port=0):
        server = StatServer(port)
        self.addCleanup(server.close)
        return server

    def assertInOrder(self, lines, expected):
        setuplog.in_order(lines, expected)


def main():
    """Runs the tests named on the command line (all without); exit code 0 passed, 1 failed, 77 all skipped."""
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(77)
    sys.exit(0)
