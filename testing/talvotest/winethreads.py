"""Where each thread of the programs under test stands, printed when a wait runs out: a hang that happens once in a
few hundred runs can then be read from the failed run's output instead of being guessed at."""
import os
import re
import subprocess
import sys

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
    the desktop, device manager, ...) are left out, and each thread is cut to its innermost frames."""
    kept, keep, frames = [], False, 0
    for line in lines:
        m = HEADER.match(line)
        if m:
            keep = not m.group(3).lower().startswith("c:\\windows\\")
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


def programs_of(lines):
    """The module names and host paths of the processes the backtraces name (Z:\\ paths: our own programs)."""
    found = {}
    for line in lines:
        m = HEADER.match(line)
        if m and m.group(3)[:3].lower() == "z:\\":
            path = m.group(3)[2:].replace("\\", "/")
            found[os.path.splitext(os.path.basename(path))[0].lower()] = path
    return found


def dump(out=None):
    """Prints the threads of the programs running in the test's own prefixes (nothing where it owns none)."""
    out = out or sys.stdout
    wine_run = os.environ.get("TALVO_WINE_RUN")
    own = list(_prefixes)
    if os.environ.get("TALVO_WINEPREFIX"):  # a test with a display of its own has a prefix of its own too
        own.append(os.environ["TALVO_WINEPREFIX"])
    for prefix in dict.fromkeys(own):
        if not wine_run or not os.path.isdir(prefix):
            continue
        print("---- the threads of the programs in %s when the wait ran out ----" % prefix, file=out, flush=True)
        try:
            r = subprocess.run([wine_run, "winedbg", "--command", "bt all"], capture_output=True, text=True,
                               errors="replace", timeout=180, env=dict(os.environ, TALVO_WINEPREFIX=prefix))
            raw = r.stdout.splitlines()
            lines = ours(named(raw, programs_of(raw)))
            print("\n".join(lines) if lines else "(no program of the test was running)", file=out)
        except subprocess.TimeoutExpired:
            print("(the debugger did not answer within 180 s)", file=out)
        print("---- end of the threads ----", file=out, flush=True)
