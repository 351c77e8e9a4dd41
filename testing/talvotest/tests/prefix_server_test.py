#!/usr/bin/env python3
"""A prefix's programs run on the persistent wineserver tools/wine-env.sh starts. A server of Wine's default kind
begins to shut down once the prefix has been three seconds without a program and ends any program that starts
meanwhile with exit code 1, printing nothing with Wine's messages off: `Prefix.run` says so in the output, and a
driver that runs Wine programs itself gets the persistent server with its environment. A started program that is
gone before a test saw what it waited for is named with its exit code and output. Records read settled wait until no
recording stand-in runs in the prefix, one still starting among them."""
import contextlib
import io
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import talvotest  # noqa: E402
from talvotest import wait_until  # noqa: E402
from talvotest.wineenv import wine_env  # noqa: E402


class PrefixServerTest(talvotest.TestCase):
    def test_the_prefix_runs_on_a_persistent_server_of_its_own(self):
        p = self.prefix("prefix_server_own")
        rc, out = p.run("cmd", "/c", "exit")
        self.assertEqual(rc, 0, out)
        self.assertNotIn("(the prefix's wineserver", out)
        server = p.server()
        self.assertTrue(server and server[1], "the prefix's server is persistent: %r" % (server,))

    def test_a_server_that_is_not_persistent_is_named_in_the_output(self):
        p = self.prefix("prefix_server_transient")
        # A program started by Wine's loader itself, not through tools/wine-env.sh, starts a server of Wine's
        # default kind; it keeps the server up while it runs.
        out = subprocess.run([os.path.join(os.environ["TALVO_SOURCE_DIR"], "tools", "wine-env.sh"), "env"],
                             capture_output=True, text=True, check=True).stdout
        loader = next(part.split("=", 1)[1] for part in out.split() if part.startswith("WINELOADER="))
        first = subprocess.Popen([loader, "cmd", "/c", "ping -n 300 127.0.0.1 >nul"],
                                 env=dict(p.env, WINEPREFIX=p.path), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(first.wait)
        self.addCleanup(first.kill)
        server = wait_until(p.server, "the prefix's server")
        self.assertFalse(server[1], "a server started by the loader is not persistent")
        self.assertEqual(p.run("cmd", "/c", "exit"),
                         (0, "\n(the prefix's wineserver, process %d, is not persistent)\n" % server[0]))

    def test_a_drivers_own_environment_runs_on_the_prefixs_persistent_server(self):
        p = self.prefix("prefix_server_driver")
        env = wine_env(os.environ["TALVO_SOURCE_DIR"], p.path, p.env)
        self.assertEqual(env["WINEPREFIX"], p.path)
        server = p.server()
        self.assertTrue(server and server[1], "the prefix's server is persistent: %r" % (server,))
        r = subprocess.run([env["WINELOADER"], "cmd", "/c", "exit 5"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)
        self.assertEqual(r.returncode, 5)
        self.assertEqual(p.server(), server)

    def test_a_started_program_that_ended_says_its_exit_code_and_output(self):
        p = self.prefix("prefix_started_ended")
        proc = p.start("cmd", "/c", "echo gone early& exit 3")
        proc.wait(timeout=120)
        self.assertEqual(p.ended(proc), "it ended with exit code 3, printing 'gone early\\r\\n'")

    def test_a_program_still_running_at_its_limit_is_reported_ended_and_fails_the_test(self):
        p = self.prefix("prefix_run_hangs")
        report = io.StringIO()
        started = time.monotonic()
        with contextlib.redirect_stdout(report), self.assertRaises(AssertionError) as failed:
            p.run("cmd", "/c", "echo waiting& ping -n 600 127.0.0.1 >nul", timeout=20)
        self.assertLess(time.monotonic() - started, 300, "the run was ended at its limit, not at the ping's end")
        self.assertTrue(str(failed.exception).startswith("cmd still ran after 20 s; its output so far:\n"),
                        failed.exception)
        self.assertIn("the threads of the programs in %s when cmd still ran after 20 s" % p.path, report.getvalue())
        self.assertIn("---- end of the report ----", report.getvalue())

    def test_settled_records_wait_for_a_stand_in_still_starting(self):
        p = self.prefix("prefix_records_settled")
        # The recording stand-in under a helper's name, started by a Wine program that does not wait for it (as a
        # program under test starts one), and slow to record, as one still starting on a busy machine is.
        copy = os.path.join(p.work, "talvorun.exe")
        shutil.copy(os.path.join(os.environ["TALVO_BINARY_DIR"], "testing", "recorder", "recorder.exe"), copy)
        rc, out = p.run("cmd", "/c", "start", "", p.windows(copy), "-reg", env={"TALVO_RECORD_DELAY_MS": "3000"})
        self.assertEqual(rc, 0, out)
        self.assertEqual([r["name"] for r in p.records(timeout=0, settled=True)], ["talvorun.exe"])
        self.assertEqual(p.running(copy), [])

    def test_a_passed_tests_prefixes_go_and_a_failed_tests_stay(self):
        class Inner(talvotest.TestCase):
            def test_passes(self):
                self.assertEqual(self.prefix("prefix_gone_passed").run("cmd", "/c", "exit")[0], 0)

            def test_fails(self):
                self.prefix("prefix_kept_failed")
                self.fail("on purpose")

            def test_errs(self):
                self.prefix("prefix_kept_error")
                raise OSError("on purpose")

        result = unittest.TestResult()
        unittest.defaultTestLoader.loadTestsFromTestCase(Inner).run(result)
        self.assertEqual((result.testsRun, len(result.failures), len(result.errors)), (3, 1, 1))
        clones = os.path.join(os.environ["TALVO_WINE_ROOT"], "clones")
        for name in ("prefix_kept_failed", "prefix_kept_error"):
            self.addCleanup(talvotest.Prefix(name, fresh=False).remove)
        self.assertEqual({name: os.path.exists(os.path.join(clones, name)) for name in
                          ("prefix_gone_passed", "prefix_gone_passed.work", "prefix_kept_failed",
                           "prefix_kept_error")},
                         {"prefix_gone_passed": False, "prefix_gone_passed.work": False,
                          "prefix_kept_failed": True, "prefix_kept_error": True})


if __name__ == "__main__":
    talvotest.main()
