#!/usr/bin/env python3
"""tools/main-job.sh fails a build that lacks a program of the job, naming it, and runs none of the others: a
job that passed without one would have shown nothing of it."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The programs the main job runs, by their place in the build.
PROGRAMS = [
    "ui/foundation/zufoundation_demo.exe",
    "ui/demo/zudemo.exe",
    "src/cef/talvohost/testbuild/talvohost.exe",
    "testing/hostclient/hostclient.exe",
    "packages/tools/setupV2/installer/TalvoSetup.exe",
]


def run_job(build):
    env = dict(os.environ, TALVO_BINARY_DIR=build)
    return subprocess.run([os.path.join(TOOLS, "main-job.sh")], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True)


class MainJobTest(unittest.TestCase):
    def test_nothing_built_fails_naming_every_program(self):
        with tempfile.TemporaryDirectory() as build:
            r = run_job(build)
        self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
        for program in PROGRAMS:
            self.assertIn(os.path.join(build, program) + " is not built", r.stderr)

    def test_one_program_missing_fails_naming_it_and_runs_nothing(self):
        for missing in PROGRAMS:
            with self.subTest(missing=missing), tempfile.TemporaryDirectory() as build:
                # The others are there as empty files: the job must stop before it runs any of them.
                for program in PROGRAMS:
                    if program != missing:
                        os.makedirs(os.path.dirname(os.path.join(build, program)), exist_ok=True)
                        open(os.path.join(build, program), "w").close()
                r = run_job(build)
                self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertEqual(r.stderr.strip().splitlines(),
                                 ["main-job: %s is not built" % os.path.join(build, missing)])
                self.assertEqual(r.stdout, "")


if __name__ == "__main__":
    sys.exit(unittest.main())
