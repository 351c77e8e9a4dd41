"""What the programs under test were doing when a wait ran out: where each of their threads stands, which windows
Wine has and which of them X shows, and the tail of their logs. A fault that happens once in a few hundred runs can
then be read from the failed run's output instead of being guessed at."""
import os
import re
import subprocess
import sys
import tempfile
import time

# Logs older than the test are not its programs' (a prefix's users folder is copied from the template's).
_STARTED = time.time()
# The prefixes the running test owns (a test's own prefix, never the shared template that other tests run in).
_prefixes = []

HEADER = re.compile(r"^Backtracing for thread (\w+) in process (\w+) \((.*)\):$")
FRAMES_PER_THREAD = 40


def track(path):
    _prefixes.append(path)


def untrack(path):
    if path in _prefixes:
        _prefixes.remove(path)


def ours(lines):
    """The backtraces of `winedbg --command "bt all"` for the programs under test: Wine's own processes (services,
    the desktop, device manager, ...) and the desktop keeper are left out, and each thread is cut to its innermost
    frames."""
    kept, keep, frames = [], False, 0
    for line in lines:
        m = HEADER.match(line)
        if m:
            program = m.group(3).lower()
            keep = not program.startswith("c:\\windows\\") and not program.endswith("\\desktopkeeper.exe")
            frames = 0
            if keep:
                kept.append("thread %s of process %s (%s):" % m.groups())
            continue
        if not keep or not line.strip() or line.startswith("Backtrace:"):
            continue
        frames += 1
        if frames <= FRAMES_PER_THREAD:
            kept.append("  " + line.strip())
        elif frames == FRAMES_PER_THREAD + 1:
            kept.append("  ...")
    return kept


FRAME = re.compile(r"^(\s*(?:=>)?\s*\d+) 0x[0-9a-fA-F]+ in (\w+) \(\+0x([0-9a-fA-F]+)\)")


def named(lines, programs):
    """Frames inside our own programs, which Wine's debugger shows as a module offset only, named with the
    function and source line the build's debug information gives (addr2line of the mingw toolchain)."""
    wanted = {}
    for i, line in enumerate(lines):
        m = FRAME.match(line)
        if m and m.group(2).lower() in programs:
            wanted.setdefault(m.group(2).lower(), []).append((i, int(m.group(3), 16)))
    lines = list(lines)
    for module, frames in wanted.items():
        exe = programs[module]
        arch = os.environ.get("TALVO_ARCH", "x86_64")
        try:
            head = subprocess.run(["%s-w64-mingw32-objdump" % arch, "-p", exe], capture_output=True, text=True,
                                  timeout=60).stdout
            base = int(re.search(r"ImageBase\s+([0-9a-fA-F]+)", head).group(1), 16)
            r = subprocess.run(["%s-w64-mingw32-addr2line" % arch, "-f", "-C", "-e", exe] +
                               ["0x%x" % (base + off) for _, off in frames], capture_output=True, text=True,
                               timeout=60)
        except (OSError, AttributeError, subprocess.TimeoutExpired):
            continue
        out = r.stdout.splitlines()
        for n, (i, _) in enumerate(frames):
            if 2 * n + 1 < len(out):
                where = out[2 * n + 1].split("/../")[-1]
                lines[i] = "%s %s at %s" % (FRAME.match(lines[i]).group(1), out[2 * n], where)
    return lines


def programs_of(lines, prefix):
    """The module names and host paths of the processes the backtraces name."""
    found = {}
    for line in lines:
        m = HEADER.match(line)
        if not m or m.group(3)[1:3] != ":\\":
            continue
        drive, rest = m.group(3)[0].lower(), m.group(3)[3:].replace("\\", "/")
        path = os.path.join(os.path.realpath(os.path.join(prefix, "dosdevices", drive + ":")), rest)
        found[os.path.splitext(os.path.basename(path))[0].lower()] = path
    return found


def _section(out, title, produce):
    print("---- %s ----" % title, file=out, flush=True)
    try:
        lines = produce()
    except subprocess.TimeoutExpired:
        lines = ["(no answer within 180 s)"]
    except OSError as e:
        lines = ["(%s)" % e]
    print("\n".join(lines) if lines else "(nothing)", file=out, flush=True)


def _wine(prefix, *command):
    r = subprocess.run([os.environ["TALVO_WINE_RUN"]] + list(command), capture_output=True, text=True,
                       errors="replace", timeout=180, env=dict(os.environ, TALVO_WINEPREFIX=prefix))
    return r.stdout.splitlines()


def _threads(prefix):
    raw = _wine(prefix, "winedbg", "--command", "bt all")
    return ours(named(raw, programs_of(raw, prefix)))


LISTED_PROCESS = re.compile(r"^([0-9a-fA-F]{8}) (.+?)\s*$")
LISTED_THREAD = re.compile(r"^\s+([0-9a-fA-F]{8})\s")


def _threads_of(prefix, programs):
    """The threads of just these programs (host paths), in a prefix other tests share: the debugger attaches to
    their processes only (a backtrace of every process in the prefix took most of a minute on a loaded machine)."""
    by_name = {os.path.basename(p).lower(): p for p in programs}
    wanted, current = [], None  # (process id, host path, thread ids) of each process of theirs
    listed = []
    for line in _wine(prefix, "winedbg", "--command", "info thread"):
        m = LISTED_PROCESS.match(line)
        if m:
            listed.append(m.group(2))
            path = by_name.get(m.group(2).lower())
            current = (m.group(1), path, []) if path else None
            if current:
                wanted.append(current)
            continue
        m = LISTED_THREAD.match(line)
        if m and current:
            current[2].append(m.group(1))
    if not wanted:
        # Gone from Wine's list while its Unix process still runs (stuck in its end), or the debugger saw nothing:
        # what it did list tells the two apart.
        return ["(%s not among the prefix's processes; the debugger listed: %s)"
                % (", ".join(sorted(by_name)), ", ".join(listed) if listed else "nothing")]
    # One debugger run a process: a process that ended since the list was taken fails its attach, and the
    # debugger gives up the rest of a script at the first failure.
    lines = []
    for pid, path, tids in wanted:
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
            script.write("attach 0x%s\n%sdetach\n" % (pid, "".join("bt 0x%s\n" % tid for tid in tids)))
        try:
            raw = _wine(prefix, "winedbg", "--file", "Z:" + script.name.replace("/", "\\"))
        finally:
            os.remove(script.name)
        # One "Backtrace:" a thread, in the order asked; a thread that ended meanwhile has none, and the stacks
        # can then no longer be told apart by thread.
        blocks = []
        for line in raw:
            if line.startswith("Backtrace:"):
                blocks.append([])
            elif blocks:
                blocks[-1].append(line)
        if not blocks:
            lines.append("(process %s (%s): no stacks; the debugger said: %s)" % (pid, path, " / ".join(raw[-3:])))
        for n, block in enumerate(blocks):
            tid = tids[n] if len(blocks) == len(tids) else "?"
            lines.append("Backtracing for thread %s in process %s (%s):" % (tid, pid, path))
            lines += block
    modules = {os.path.splitext(os.path.basename(p))[0].lower(): p for p in programs if os.path.isfile(p)}
    return ours(named(lines, modules))


def _x_windows(display):
    """The top-level X windows, bottom to top: every named one with its map state (a window Wine shows but X does
    not map is invisible to a person and to the tests), and any unnamed one that is mapped (it may lie over a
    window and hide it). The depth tells Wine's layered windows (32) from the rest."""
    env = dict(os.environ, DISPLAY=display)
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, errors="replace",
                          timeout=60, env=env).stdout.splitlines()
    lines = ["(bottom to top)"]
    for line in tree:
        m = re.match(r"^\s+(0x[0-9a-f]+) (\".*?\"|\(has no name\)):.*?(\d+x\d+\+-?\d+\+-?\d+)", line)
        if not m:
            continue
        info = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True, text=True, errors="replace",
                              timeout=60, env=env).stdout
        state = re.search(r"Map State: (\w+)", info)
        depth = re.search(r"Depth: (\d+)", info)
        if m.group(2).startswith("(") and not (state and state.group(1) == "IsViewable"):
            continue
        lines.append("%s %s %s %s depth %s" % (m.group(1), m.group(2), m.group(3), state.group(1) if state else "?",
                                               depth.group(1) if depth else "?"))
    return lines


def log_tails(prefix, count=25, since=None):
    """The last lines of the logs the test's programs wrote under the prefix's users (UTF-16 or UTF-8) since
    `since` (the test's start by default)."""
    since = _STARTED if since is None else since
    lines = []
    for folder, _, files in os.walk(os.path.join(prefix, "drive_c", "users")):
        for name in sorted(files):
            if not name.lower().endswith(".log"):
                continue
            path = os.path.join(folder, name)
            if os.path.getmtime(path) < since:
                continue
            with open(path, "rb") as f:
                data = f.read()
            text = data.decode("utf-16", "replace") if data[:2] == b"\xff\xfe" else data.decode("utf-8", "replace")
            lines.append("%s:" % os.path.relpath(path, prefix))
            lines += ["  " + line for line in text.splitlines()[-count:]]
    return lines


def dump(out=None, prefixes=None, since=None, programs=None, why="the wait ran out"):
    """Prints what the programs in the test's own prefixes (or in `prefixes`) were doing (nothing where the test
    owns none). `since` is when the test started (logs and stops before it are not its own); `programs` (host
    paths) keeps to the threads of just these programs, in a prefix that other tests share; `why` says when the
    report was taken."""
    out = out or sys.stdout
    since = _STARTED if since is None else since
    if not os.environ.get("TALVO_WINE_RUN"):
        return
    own = list(_prefixes) if prefixes is None else list(prefixes)
    if prefixes is None and os.environ.get("TALVO_WINEPREFIX"):
        own.append(os.environ["TALVO_WINEPREFIX"])  # a test with a display of its own has a prefix of its own too
    for prefix in dict.fromkeys(own):
        if not os.path.isdir(prefix):
            continue
        _section(out, "the threads of the programs in %s when %s" % (prefix, why),
                 lambda: _threads_of(prefix, programs) if programs else _threads(prefix))
        _section(out, "the windows Wine has in %s (handle, class, style, procedure, thread, title)" % prefix,
                 lambda: _wine(prefix, "winedbg", "--command", "info wnd"))
        _section(out, "the logs in %s" % prefix, lambda: log_tails(prefix, since=since))
    stops = os.path.join(os.environ.get("TALVO_WINE_ROOT", ""), "stops.log")
    if os.path.isfile(stops) and os.path.getmtime(stops) >= since:
        # A stop of the whole Wine root during the test ends its programs with exit code 0.
        def last_stops():
            with open(stops) as f:
                return f.read().splitlines()[-5:]
        _section(out, "stops of the Wine root during the test", last_stops)
    if os.environ.get("DISPLAY"):
        _section(out, "the X windows of display %s (id, title, geometry, map state)" % os.environ["DISPLAY"],
                 lambda: _x_windows(os.environ["DISPLAY"]))
    print("---- end of the report ----", file=out, flush=True)


def main(argv):
    """The report of tools/wine-run.sh on a program still running shortly before its test's time limit:
    [--since EPOCH] [--program PATH]... [--why TEXT] PREFIX..."""
    import argparse
    parser = argparse.ArgumentParser(prog="hangreport")
    parser.add_argument("--since", type=float, default=None)
    parser.add_argument("--program", action="append", default=None)
    parser.add_argument("--why", default="the wait ran out")
    parser.add_argument("prefixes", nargs="+")
    args = parser.parse_args(argv)
    dump(prefixes=args.prefixes, since=args.since, programs=args.program, why=args.why)
    return 0
