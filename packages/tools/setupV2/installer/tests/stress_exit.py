#!/usr/bin/env python3
"""Stress run of the setup programs' ends (not part of the suite): many silent installs at once, each worker in a
prefix of its own, the installer's exit status checked after every run. A process that logged its normal end and
then died (a crash while the process tears down) shows here as a run whose exit status is a signal or not 0.

usage: stress_exit.py [WORKERS] [RUNS_PER_WORKER] [BUSY_LOOPS]
  run from the build tree's installer test folder with the environment CTest gives installer_e2e.py, e.g.
  ctest --show-only=json-v1 -R installer_e2e_silent_install$ lists it. BUSY_LOOPS processes spin on the CPU beside
  the installs, as a busy test suite does. Exit 0 when every run ended with 0, else 1 (the failing runs' logs are
  kept in the workers' work folders)."""
import os
import shutil
import sys
import threading

from talvotest import Prefix, StatServer, exit_code
from talvotest.stress import run_beside_busy

BIN = os.environ.get("TALVO_INSTALLER_BIN", "")
INSTALLER = os.path.join(BIN, "TalvoSetup.exe")


def worker(index, runs, failures, lock):
    p = Prefix("stress_exit_%d" % index)
    server = StatServer()
    try:
        for run in range(runs):
            target = "C:\\Games\\Stress%d" % (run % 2)
            shutil.rmtree(p.host(target), ignore_errors=True)
            rc, out = p.run(INSTALLER, "-silence", target, env={"TALVO_TEST_STAT_SERVER": server.address})
            log = p.log_lines()
            starts = [i for i, line in enumerate(log) if "Setup start" in line]
            log = log[starts[-1]:] if starts else log
            ended = any("end install" in line for line in log)
            if rc != 0:
                kept = os.path.join(p.work, "failed_%d.txt" % run)
                with open(kept, "w") as f:
                    f.write("status %d (windows %d), logged its end: %s\n%s\n" % (rc, exit_code(rc), ended, out))
                    f.write("\n".join(log[-30:]))
                with lock:
                    failures.append((index, run, rc, ended, kept))
                    print("worker %d run %d: status %d, logged its end: %s (%s)" % (index, run, rc, ended, kept),
                          flush=True)
    finally:
        server.close()
        p.stop()


def main():
    workers = int(sys.argv[1]) if len(sys.argv) > 1 else 6
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    busy = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    failures, lock = [], threading.Lock()
    run_beside_busy([lambda i=i: worker(i, runs, failures, lock) for i in range(workers)], busy)
    print("%d runs, %d not ending with 0" % (workers * runs, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
