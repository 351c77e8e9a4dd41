#!/usr/bin/env python3
"""tools/with-display.sh gives its command a Wine prefix of its own: removed when the command passed, kept (its
server ended) when it failed, for the logs of its programs; the command's exit code is the script's."""
import os
import shutil
import subprocess
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class WithDisplayTest(unittest.TestCase):
    def test_the_prefix_stays_only_when_the_command_failed(self):
        for code, kept in ((0, False), (1, True), (3, True)):
            with self.subTest(exit_code=code):
                env = dict(os.environ)
                env.pop("TALVO_WINEPREFIX", None)
                env.pop("TALVO_DISPLAY", None)
                # The command leaves a file of its own in the prefix, as a program's log.
                r = subprocess.run([os.path.join(TOOLS, "with-display.sh"), "sh", "-c",
                                    'echo "$TALVO_WINEPREFIX"; echo ran > "$TALVO_WINEPREFIX/drive_c/ran.log"; '
                                    'exit %d' % code], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                   text=True)
                self.assertEqual(r.returncode, code, r.stderr)
                prefix = r.stdout.strip()
                self.assertTrue(prefix, "the command got no prefix")
                if os.path.isdir(prefix):
                    self.addCleanup(shutil.rmtree, prefix, True)
                self.assertEqual(os.path.isfile(os.path.join(prefix, "drive_c", "ran.log")), kept, r.stderr)
                self.assertEqual("prefix is kept: %s" % prefix in r.stderr, kept, r.stderr)


if __name__ == "__main__":
    unittest.main()
