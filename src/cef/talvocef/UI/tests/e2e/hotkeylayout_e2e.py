#!/usr/bin/env python3
"""Hot keys that type a character on the keyboard's layout are refused: hostwindows_test's GermanKeyboard case, run
with this test's X server switched to a German keyboard (AltGr, that is Ctrl+Alt, with Q types '@' there). The case
runs its checks in a child run that proves it began and ended, and checks first that the keyboard is German.

    hotkeylayout_e2e.py HOSTWINDOWS_TEST.EXE
"""
import os
import subprocess
import sys

TEST = sys.argv[1]
SRC = os.environ["TALVO_SOURCE_DIR"]


def main():
    # Before any Wine program of this display starts: Wine reads the keyboard's layout when it starts.
    subprocess.run(["setxkbmap", "-display", os.environ["DISPLAY"], "de"], check=True)
    run = subprocess.run([os.path.join(SRC, "tools", "wine-run.sh"), TEST, "--gtest_also_run_disabled_tests",
                          "--gtest_filter=GermanKeyboard.DISABLED_AltGrCharactersAreNoHotKeys"],
                         capture_output=True, text=True)
    print(run.stdout + run.stderr)
    if run.returncode != 0 or "[  PASSED  ] 1 test." not in run.stdout:
        print("FAIL: the German keyboard's case did not pass (exit code %d)" % run.returncode)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
