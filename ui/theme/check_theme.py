#!/usr/bin/env python3
"""The committed theme pictures are exactly what make_theme.py draws: regenerates them into a scratch folder and
compares the bytes of every file."""
import filecmp
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_theme  # noqa: E402


def main():
    committed = os.path.join(HERE, "gui")
    with tempfile.TemporaryDirectory(prefix="talvo-theme-") as out:
        sys.argv = [sys.argv[0], out]
        make_theme.main()
        drawn, kept = sorted(os.listdir(out)), sorted(os.listdir(committed))
        problems = ["not drawn by make_theme.py: " + n for n in sorted(set(kept) - set(drawn))]
        problems += ["drawn but not committed: " + n for n in sorted(set(drawn) - set(kept))]
        problems += ["differs from what make_theme.py draws: " + n for n in sorted(set(drawn) & set(kept))
                     if not filecmp.cmp(os.path.join(out, n), os.path.join(committed, n), shallow=False)]
    for p in problems:
        print(p)
    print("%d pictures checked, %d problems" % (len(drawn), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
