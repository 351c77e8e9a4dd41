#!/usr/bin/env python3
"""Extraction benchmark: one generated payload (~200 MB, several solid blocks) extracted under the same Wine by
  1. the silent installer (its extraction phase, timed from its own log lines as they are written),
  2. the LZMA SDK's example extractor (C/Util/7z) built for the same target from the same SDK library,
  3. an NSIS installer of the same payload (solid LZMA), run silently.
Prints CPU and wall times of the extraction, MB/s of unpacked data per CPU second and peak memory (Linux RSS of the Wine process, sampled every 5 ms: all
resident pages, and the anonymous ones, i.e. without mapped program and archive images), then checks the goals.

Each extractor runs three times and the best run counts; the goals are judged on CPU time, which a busy machine
disturbs far less than wall time. Process start-up under Wine is measured once (the SDK example run without arguments) and taken off the
whole-process times of the SDK example and of NSIS; the installer's phase is timed inside the process."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time

parser = argparse.ArgumentParser()
for name in ["build", "bench-dir", "installer", "sdk-example", "archive", "payload", "arch", "solid-mb"]:
    parser.add_argument("--" + name, required=True)
args = parser.parse_args()
source = os.environ.get("TALVO_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), *[".."] * 5))
sys.path.insert(0, os.path.join(source, "testing"))
from talvotest import Prefix, StatServer  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import treecheck  # noqa: E402

MB = 1 << 20


def build_inputs():
    subprocess.run(["cmake", "--build", args.build, "--target", "installer_bench"], check=True)


def payload_size():
    total = 0
    for folder, _d, files in os.walk(args.payload):
        total += sum(os.path.getsize(os.path.join(folder, f)) for f in files if not f.startswith(".complete"))
    return total


def largest_block():
    out = subprocess.run(["7zz", "l", "-slt", args.archive], stdout=subprocess.PIPE, check=True).stdout.decode()
    blocks, size = {}, 0
    for entry in out.split("\n\n"):
        s = re.search(r"^Size = (\d+)$", entry, re.M)
        b = re.search(r"^Block = (\d+)$", entry, re.M)
        if s and b:
            blocks[b.group(1)] = blocks.get(b.group(1), 0) + int(s.group(1))
    return len(blocks), max(blocks.values())


def make_nsis():
    exe = os.path.join(args.bench_dir, "bench_nsis.exe")
    stamp = os.path.join(args.bench_dir, "bench_nsis.stamp")
    if os.path.exists(exe) and os.path.exists(stamp) and os.path.getmtime(stamp) >= os.path.getmtime(args.archive):
        return exe
    target = "amd64-unicode" if args.arch == "x86_64" else "x86-unicode"
    script = os.path.join(args.bench_dir, "bench.nsi")
    with open(script, "w") as f:
        f.write('Unicode true\nTarget %s\nSetCompressor /SOLID lzma\nSetCompressorDictSize 64\n'
                'SilentInstall silent\nRequestExecutionLevel user\nOutFile "%s"\nInstallDir "C:\\bench\\nsis"\n'
                'Section\nSetOutPath $INSTDIR\nFile /r "%s/*"\nSectionEnd\n'
                % (target, exe, args.payload))
    subprocess.run(["makensis", "-V1", script], check=True)
    open(stamp, "w").close()
    return exe


def cpu_seconds(pid):
    """User + system CPU time of a running process, all its threads."""
    try:
        fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


class Sampler:
    """Samples the memory of a process (and of its descendants' leader) until it ends."""

    def __init__(self, pid):
        self.pid, self.peak_rss, self.peak_anon, self.hwm = pid, 0, 0, 0
        self.running = True
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while self.running:
            try:
                text = open("/proc/%d/status" % self.pid).read()
                get = lambda k: int(re.search(r"^%s:\s+(\d+) kB" % k, text, re.M).group(1)) * 1024
                self.peak_rss = max(self.peak_rss, get("VmRSS"))
                self.peak_anon = max(self.peak_anon, get("RssAnon"))
                self.hwm = max(self.hwm, get("VmHWM"))
            except (OSError, AttributeError):
                pass
            time.sleep(0.005)

    def stop(self):
        self.running = False
        self.thread.join()


def timed(p, program, *argv, env=None, cwd=None, log_markers=None):
    e = dict(p.env)
    e.update(env or {})
    start = time.time()
    proc = subprocess.Popen([p.wine_run, program, *argv], env=e, cwd=cwd or p.work, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    sampler = Sampler(proc.pid)
    marks = {}
    reaped = None
    if log_markers:
        # Only the lines this run adds are read, a little at a time, so that watching costs the run nothing.
        log = p.host(p.setup_folder() + "\\setupV2.log")
        offset = os.path.getsize(log) if os.path.exists(log) else 0
        tail = b""
        while True:
            reaped = os.wait4(proc.pid, os.WNOHANG)
            if reaped[0] != 0:
                break
            if os.path.exists(log):
                with open(log, "rb") as fh:
                    fh.seek(offset)
                    chunk = fh.read()
                offset += len(chunk)
                tail = (tail + chunk)[-8192:]
                text = tail[len(tail) % 2:].decode("utf-16-le", "replace")
                for key, marker in log_markers.items():
                    if key not in marks and marker in text:
                        marks[key] = (time.time(), cpu_seconds(proc.pid))
            time.sleep(0.005)
    _pid, status, usage = reaped if reaped and reaped[0] != 0 else os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    elapsed = time.time() - start
    sampler.stop()
    sampler.cpu = usage.ru_utime + usage.ru_stime
    return proc.returncode, elapsed, sampler, marks


def check_runs(name, runs, trees, payload, keep):
    """Compares every run's tree with the payload; prints each run's exit code and what differs. A run whose tree
    differs keeps its tree and the setup log lines of its run under `keep`. True when every run is right."""
    right = True
    for i, ((rc, *_rest), tree) in enumerate(zip(runs, trees)):
        wrong = treecheck.differences(tree, payload)
        print("  %s run %d: exit code %d, %s" % (name, i, rc, "tree ok" if not wrong else
                                                    "%d differences: %s" % (len(wrong), "; ".join(wrong[:5]))))
        if rc != 0 or wrong:
            right = False
            kept = os.path.join(keep, "%s-run%d" % (name.split()[0], i))
            shutil.rmtree(kept, ignore_errors=True)
            if os.path.isdir(tree):
                shutil.copytree(tree, os.path.join(kept, "tree"), symlinks=True)
            os.makedirs(kept, exist_ok=True)
            with open(os.path.join(kept, "differences.txt"), "w") as f:
                f.write("exit code %d\n%s\n" % (rc, "\n".join(wrong)))
            print("    kept in %s" % kept)
    return right


def main():
    build_inputs()
    nsis = make_nsis()
    size = payload_size()
    nblocks, block = largest_block()
    for f in [args.installer, args.sdk_example, args.archive, nsis]:  # warm the page cache alike for all three
        with open(f, "rb") as fh:
            while fh.read(8 * MB):
                pass
    p = Prefix("bench")
    server = StatServer()
    results = {}
    try:
        _, startup, s1, _ = timed(p, args.sdk_example)
        _, startup2, s2, _ = timed(p, args.sdk_example)
        startup, startup_cpu = min(startup, startup2), min(s1.cpu, s2.cpu)

        # Each extractor runs three times into fresh folders; the better run counts (the machine may be busy).
        def best(name, runs):
            results[name] = min(runs, key=lambda r: (r[0] != 0, r[1]))

        all_runs = {}
        runs = []
        for i in range(3):
            sdk_dir = p.host("C:\\bench\\sdk%d" % i)
            os.makedirs(sdk_dir)
            rc, t, s, _ = timed(p, args.sdk_example, "x", p.windows(args.archive), cwd=sdk_dir)
            runs.append((rc, max(s.cpu - startup_cpu, 1e-3), t - startup, s))
        best("LZMA SDK example (7zMain)", runs)
        all_runs["LZMA SDK example (7zMain)"] = runs

        runs = []
        for i in range(3):
            rc, t, s, marks = timed(p, args.installer, "-silence", "C:\\bench\\inst%d" % i,
                                    env={"TALVO_TEST_STAT_SERVER": server.address},
                                    log_markers={"begin": "_syncDecompress begin [silence model].",
                                                 "end": "TalvoSetupControl::onDecompressFinish, success."})
            if "begin" in marks and "end" in marks and marks["begin"][1] is not None and marks["end"][1] is not None:
                runs.append((rc, marks["end"][1] - marks["begin"][1], marks["end"][0] - marks["begin"][0], s))
            else:
                runs.append((rc, s.cpu, t, s))
        best("TalvoSetup silent (extraction)", runs)
        all_runs["TalvoSetup silent (extraction)"] = runs
        log_lines = p.log_lines()

        runs = []
        for i in range(3):
            rc, t, s, _ = timed(p, nsis, "/S", "/D=C:\\bench\\nsis%d" % i)
            runs.append((rc, max(s.cpu - startup_cpu, 1e-3), t - startup, s))
        best("NSIS (solid LZMA) silent", runs)
        all_runs["NSIS (solid LZMA) silent"] = runs

        # Every run's tree against the payload; the installer maps InstallDir/ to its folder and AppData/
        # elsewhere, so its InstallDir part is compared.
        keep = os.path.join(args.bench_dir, "wrong-trees")
        print("every run's output:")
        right = {}
        for name, folder, payload in [("LZMA SDK example (7zMain)", "sdk", args.payload),
                                      ("TalvoSetup silent (extraction)", "inst", os.path.join(args.payload, "InstallDir")),
                                      ("NSIS (solid LZMA) silent", "nsis", args.payload)]:
            trees = [p.host("C:\\bench\\%s%d" % (folder, i)) for i in range(3)]
            right[name] = check_runs(name, all_runs[name], trees, payload, keep)
        if not right["TalvoSetup silent (extraction)"]:
            os.makedirs(keep, exist_ok=True)
            with open(os.path.join(keep, "setupV2.log.txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(log_lines))
    finally:
        server.close()
        p.stop()

    print("payload: %.1f MB unpacked in %d files, archive %.1f MB, %d solid blocks, largest %.1f MB"
          % (size / MB, len(treecheck.files(args.payload)), os.path.getsize(args.archive) / MB, nblocks, block / MB))
    print("Wine process start-up (taken off the SDK example's and NSIS's figures): %.2f s wall, %.2f s CPU"
          % (startup, startup_cpu))
    print("%-34s %8s %8s %8s %12s %12s %s" % ("extractor", "CPU s", "wall s", "MB/s", "peak RSS MB",
                                               "peak anon MB", "output"))
    for name, (rc, net, whole, s) in results.items():
        codes = ",".join("%d" % r[0] for r in all_runs[name])
        print("%-34s %8.2f %8.2f %8.1f %12.1f %12.1f %s" % (name, net, whole, size / MB / net, s.hwm / MB,
                                                            s.peak_anon / MB,
                                                            "ok" if right[name] else "WRONG (exit codes %s)" % codes))
    sdk, inst, ns = (results[k][1] for k in ["LZMA SDK example (7zMain)", "TalvoSetup silent (extraction)",
                                             "NSIS (solid LZMA) silent"])
    anon = results["TalvoSetup silent (extraction)"][3].peak_anon
    print("goal: installer <= 1.05 x SDK example: %.2fx %s" % (inst / sdk, "met" if inst <= 1.05 * sdk else "MISSED"))
    print("goal: installer faster than NSIS: %.2fx of NSIS's time %s" % (inst / ns, "met" if inst < ns else "MISSED"))
    print("goal: installer peak memory <= largest block + 64 MB (%.1f MB): anon %.1f MB %s"
          % ((block + 64 * MB) / MB, anon / MB, "met" if anon <= block + 64 * MB else "MISSED"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
