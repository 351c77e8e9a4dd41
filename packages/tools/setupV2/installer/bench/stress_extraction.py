#!/usr/bin/env python3
"""Stress run of the extraction (not part of the suite): many silent installs of the benchmark payload at once,
each worker in a prefix of its own, beside processes that keep the CPUs busy; every run's tree is compared with
the payload. A run passes when it ended with 0 and its tree is the payload's, or when it failed (exit code not 0)
and its log says why. A run that reported success with a tree that differs fails the stress run.

usage: stress_extraction.py [--runs 50] [--jobs 8] [--busy 8] [--keep DIR]
  from the build tree after `cmake --build build --target installer_bench` (tools/bench.sh builds it), with the
  environment tools/bench.sh gives the benchmarks (TALVO_WINE_ROOT, TALVO_SOURCE_DIR, TALVO_BINARY_DIR,
  TALVO_WINE_RUN). Use the benchmarks' Wine root (build/wine-bench), never the tests': a test run's closing
  "wine-env.sh stop" ends every wineserver under its root, and an install ended that way reads as exit code 0. Failing runs keep their tree, the differences and their log lines under --keep. Exit 0 when
  every run passed."""
import argparse
import os
import shutil
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
source = os.environ.get("TALVO_SOURCE_DIR") or os.path.abspath(os.path.join(HERE, *[".."] * 5))
sys.path.insert(0, os.path.join(source, "testing"))
sys.path.insert(0, HERE)
from talvotest import Prefix, StatServer, exit_code  # noqa: E402
from talvotest.stress import run_beside_busy  # noqa: E402
import treecheck  # noqa: E402

build = os.environ.get("TALVO_BINARY_DIR") or os.path.join(source, "build")
BENCH = os.path.join(build, "packages", "tools", "setupV2", "installer", "bench")
INSTALLER = os.path.join(BENCH, "TalvoSetupBench.exe")
PAYLOAD = os.path.join(BENCH, "payload", "InstallDir")


def run_lines(log):
    """The log lines of the last run in a setup log."""
    starts = [i for i, line in enumerate(log) if "Setup start" in line]
    return log[starts[-1]:] if starts else log


def worker(index, numbers, keep, results, lock):
    p = Prefix("stress_extraction_%d" % index)
    server = StatServer()
    try:
        for n in numbers:
            target = "C:\\stress\\run%d" % n
            # No time limit but the safety net of a hung run: a loaded machine takes minutes over 200 MB.
            rc, _out = p.run(INSTALLER, "-silence", target, env={"TALVO_TEST_STAT_SERVER": server.address},
                             timeout=3600)
            rc = exit_code(rc)
            tree = p.host(target)
            wrong = treecheck.differences(tree, PAYLOAD)
            log = run_lines(p.log_lines())
            reason = [l for l in log if " fail" in l or "refused" in l or "not enough space" in l]
            verdict = "ok"
            if rc == 0 and "Quit application, exit code is 0" not in log:
                # Ended from outside mid-run (a wineserver stopped under it reads as exit code 0 under Wine).
                verdict = "ENDED FROM OUTSIDE"
            elif rc == 0 and wrong:
                verdict = "WRONG TREE REPORTED AS SUCCESS"
            elif rc != 0 and not reason:
                verdict = "FAILED WITHOUT A LOGGED REASON"
            elif rc != 0:
                verdict = "failed with its reason logged"
            if verdict != "ok":
                kept = os.path.join(keep, "run%d" % n)
                shutil.rmtree(kept, ignore_errors=True)
                if os.path.isdir(tree):
                    shutil.copytree(tree, os.path.join(kept, "tree"), symlinks=True)
                os.makedirs(kept, exist_ok=True)
                with open(os.path.join(kept, "report.txt"), "w", encoding="utf-8") as f:
                    f.write("exit code %d: %s\n\ndifferences:\n%s\n\nlog of the run:\n%s\n"
                            % (rc, verdict, "\n".join(wrong), "\n".join(log)))
            shutil.rmtree(tree, ignore_errors=True)
            with lock:
                results.append((n, rc, verdict, wrong[:3], reason[-1:]))
                print("run %2d (worker %d): exit code %d, %s%s" % (n, index, rc, verdict,
                      "" if verdict == "ok" else " %s %s" % (wrong[:3], reason[-1:])), flush=True)
    finally:
        server.close()
        p.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=50)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--busy", type=int, default=8, help="processes spinning on the CPUs beside the installs")
    parser.add_argument("--keep", default=os.path.join(BENCH, "stress-failures"))
    args = parser.parse_args()
    if not os.path.isfile(INSTALLER) or not os.path.isdir(PAYLOAD):
        sys.exit("build the benchmark first: cmake --build %s --target installer_bench" % build)
    results, lock = [], threading.Lock()
    run_beside_busy([lambda i=i: worker(i, range(i, args.runs, args.jobs), args.keep, results, lock)
                     for i in range(args.jobs)], args.busy)
    bad = [r for r in results if r[2] not in ("ok", "failed with its reason logged")]
    failed = [r for r in results if r[2] == "failed with its reason logged"]
    print("%d runs: %d installed the payload exactly, %d failed with their reason logged, %d wrong"
          % (len(results), len(results) - len(failed) - len(bad), len(failed), len(bad)))
    return 1 if bad or len(results) != args.runs else 0


if __name__ == "__main__":
    sys.exit(main())
