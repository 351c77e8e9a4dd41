#!/usr/bin/env python3
"""The tests' X displays outlive their last client. An X server resets when its last client leaves, and a client
connecting meanwhile is turned away: a Wine program turned away so ends at once with exit code 1 and says nothing
(its display driver's message is among Wine's silenced ones). A reset also clears what the root window holds, so
a mark one client puts there and the next client still finds shows that the display did not reset in between: on
the shared display of tools/wine-env.sh (a scratch root of its own) and on a display of tools/with-display.sh."""
import os
import subprocess
import sys
import unittest

from scratchroot import scratch_display

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def mark_survives(display):
    """Whether a property one client sets on the root window of `display`, which it then leaves with no client,
    is still there for the next client."""
    subprocess.run(["xprop", "-display", display, "-root", "-f", "_TALVO_MARK", "8s", "-set", "_TALVO_MARK", "kept"],
                   check=True)
    out = subprocess.run(["xprop", "-display", display, "-root", "_TALVO_MARK"], capture_output=True,
                         text=True).stdout
    return '"kept"' in out


class DisplayResetTest(unittest.TestCase):
    def test_the_shared_display_keeps_going_without_clients(self):
        _, _, display = scratch_display(self, "wine-env-display")
        self.assertTrue(mark_survives(display), "%s reset when its last client left" % display)

    def test_a_display_of_its_own_keeps_going_without_clients(self):
        # A prefix named: with-display.sh then makes none of its own.
        env = dict(os.environ, TALVO_WINEPREFIX="unused")
        env.pop("TALVO_DISPLAY", None)
        out = subprocess.run([os.path.join(TOOLS, "with-display.sh"), sys.executable, os.path.abspath(__file__),
                              "--mark-survives"], env=env, check=True, capture_output=True, text=True).stdout
        self.assertEqual(out.split(), ["True"], "the display reset when its last client left")


if __name__ == "__main__":
    if sys.argv[1:] == ["--mark-survives"]:
        print(mark_survives(os.environ["DISPLAY"]))
        sys.exit(0)
    sys.exit(unittest.main())
