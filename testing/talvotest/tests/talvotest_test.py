#!/usr/bin/env python3
"""Checks the drivers' shared support itself: the setup log reader, the order check, the statistics server and
the wait that fails loudly."""
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import talvotest  # noqa: E402
from talvotest import case, hangreport, hostlog, screen, setuplog  # noqa: E402


def log_bytes(*messages, mark=True):
    text = "".join("[2024-01-02 03:04:05] %s\r\n" % m for m in messages)
    return (b"\xff\xfe" if mark else b"") + text.encode("utf-16-le")


class SetupLogTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.path = os.path.join(self.work.name, "setupV2.log")

    def write(self, data):
        with open(self.path, "wb") as f:
            f.write(data)

    def test_messages(self):
        self.assertEqual(setuplog.messages(self.path), [], "no log, no messages")
        self.write(log_bytes("\n\n--- start", "two\r\nlines", "中文"))
        self.assertEqual(setuplog.messages(self.path), ["\n\n--- start", "two\r\nlines", "中文"])

    def test_format_faults(self):
        for name, data in [("no byte-order mark", log_bytes("a", mark=False)),
                           ("no closing CR LF", log_bytes("a")[:-4]),
                           ("no time stamp", b"\xff\xfe" + "plain\r\n".encode("utf-16-le"))]:
            with self.subTest(name):
                self.write(data)
                with self.assertRaises(setuplog.LogFormatError):
                    setuplog.messages(self.path)

    def test_in_order(self):
        setuplog.in_order(["a", "x", "b\n", "c"], ["a", "b", "c"])
        for expected in (["b", "a"], ["a", "d"]):
            with self.subTest(expected=expected), self.assertRaises(AssertionError):
                setuplog.in_order(["a", "b"], expected)


class HostLogTest(unittest.TestCase):
    def test_records_keep_category_and_text_and_skip_broken_lines(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "log.txt")
            self.assertEqual(hostlog.records(path), [], "a missing log has no records")
            with open(path, "w", encoding="utf-8") as f:
                f.write("t|CEF|1|f.cpp|2|a|b c\nnot a line\nt|TalvoAxhost|1|g.cpp|3|x\n")
            self.assertEqual(hostlog.records(path), [("CEF", "a|b c"), ("TalvoAxhost", "x")])
            self.assertEqual(hostlog.lines(path), ["CEF|a|b c", "TalvoAxhost|x"])
        self.assertEqual(hostlog.client_json("event", "\u4e2d x"), '{"Cmd":"event","Args":["\u4e2d x"]}')


class StatServerTest(unittest.TestCase):
    def test_answers_every_path_and_records_it(self):
        server = talvotest.StatServer()
        self.addCleanup(server.close)
        for path in ["/c.gif?act=1&b=%7B%7D", "/other"]:
            with urllib.request.urlopen(server.address + path) as answer:
                self.assertEqual((answer.status, answer.read()), (200, b"GIF89a"))
        requests = server.requests()
        self.assertEqual([(r["path"], r["query"]) for r in requests], [("/c.gif", "act=1&b=%7B%7D"), ("/other", "")])


class ShotTest(unittest.TestCase):
    def test_breaks_in_a_row_are_the_pixels_unlike_its_middle(self):
        # A 12 x 2 screenshot: a blue button body with a white gap at x 3, an anti-aliased end at x 10 and
        # the panel at x 11; the row below is all blue.
        blue, white, edge = (66, 147, 210), (255, 255, 255), (120, 180, 225)
        row = [blue] * 12
        row[3], row[10], row[11] = white, edge, white
        ppm = b"P6\n12 2\n255\n" + bytes(c for p in row + [blue] * 12 for c in p)
        shot = screen.Shot(ppm, None)
        self.assertEqual(shot.pixel(3, 0), white)
        self.assertEqual(screen.breaks_in_row(shot, 0, 12, 0), [3, 10, 11])
        self.assertEqual(screen.breaks_in_row(shot, 4, 10, 0), [])
        self.assertEqual(screen.breaks_in_row(shot, 0, 12, 1), [])


class WaitTest(unittest.TestCase):
    def test_waits_for_the_condition_and_fails_loudly_after_the_safety_net(self):
        calls = []
        self.assertEqual(case.wait_until(lambda: calls.append(1) or len(calls) >= 3 and "done", "three looks"), "done")
        saved, case.SAFETY_NET = case.SAFETY_NET, 0.1
        self.addCleanup(setattr, case, "SAFETY_NET", saved)
        with self.assertRaisesRegex(AssertionError, "still waiting for nothing"):
            case.wait_until(lambda: False, "nothing")

    def test_waits_for_a_program_to_end_and_fails_loudly_when_it_never_does(self):
        self.assertEqual(case.wait_exit(subprocess.Popen(["sh", "-c", "exit 3"]), "the program"), 3)
        saved, case.SAFETY_NET = case.SAFETY_NET, 0.1
        self.addCleanup(setattr, case, "SAFETY_NET", saved)
        forever = subprocess.Popen(["sleep", "infinity"])
        self.addCleanup(forever.wait)
        self.addCleanup(forever.kill)
        with self.assertRaisesRegex(AssertionError, "still waiting for the end of sleep"):
            case.wait_exit(forever, "the end of sleep")

    def test_a_wait_that_runs_out_shows_the_threads_of_the_programs_under_test_only(self):
        bt = [
            "Backtracing for thread 0038 in process 0030 (C:\\windows\\system32\\services.exe):",
            "Backtrace:",
            "=>0 0x0000017000ebe4 in ntdll (+0xebe4)",
            "  1 0x0000007b075550 WaitForMultipleObjectsEx+0xc8() in kernelbase",
            "",
            "Backtracing for thread 0048 in process 0044 (Z:\\b\\testing\\desktopkeeper\\desktopkeeper.exe):",
            "=>0 0x0000017000ebe4 in ntdll (+0xebe4)",
            "Backtracing for thread 0104 in process 0100 (Z:\\b\\TalvoSetup.exe):",
            "Backtrace:",
        ] + ["  %d 0x1 frame%d() in TalvoSetup" % (i, i) for i in range(hangreport.FRAMES_PER_THREAD + 5)] + [
            "Backtracing for thread 0108 in process 0100 (Z:\\b\\TalvoSetup.exe):",
            "=>0 0x1 GdipCreateFontFromLogfontW+0x10() in gdiplus",
        ]
        kept = hangreport.ours(bt)
        self.assertEqual(kept[0], "thread 0104 of process 0100 (Z:\\b\\TalvoSetup.exe):")
        self.assertEqual(kept[1:3], ["  0 0x1 frame0() in TalvoSetup", "  1 0x1 frame1() in TalvoSetup"])
        self.assertEqual(kept[hangreport.FRAMES_PER_THREAD + 1], "  ...")
        self.assertEqual(kept[-2:], ["thread 0108 of process 0100 (Z:\\b\\TalvoSetup.exe):",
                                     "  =>0 0x1 GdipCreateFontFromLogfontW+0x10() in gdiplus"])
        self.assertFalse([line for line in kept if "services" in line or "kernelbase" in line or "keeper" in line])


if __name__ == "__main__":
    unittest.main()
