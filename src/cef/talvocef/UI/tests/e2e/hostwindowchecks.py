"""What the host window drivers share: printed checks that collect their failures, waits with a safety net that
only ends a hung run, Windows paths of host files and files read whole, a Wine prefix of the test's own, the
window driver (UI/tests/windowdriver) and screenshots."""

import os
import subprocess
import time

import talvotest.wineenv
from talvotest import hangreport

SAFETY_NET = float(os.environ.get("TALVO_TEST_SAFETY_NET", "120"))
STARTED = time.time()
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + "%5.1fs " % (time.time() - STARTED) + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def outcome():
    """The driver's exit status once its checks ran: 1 when any failed (their count printed), else 0."""
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("passed")
    return 0


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def wait_for(cond, what):
    """Waits for what the program, the journal or the screen reports; `what` may be a function giving the text."""
    end = time.time() + SAFETY_NET
    while time.time() < end:
        v = cond()
        if v:
            return v
        time.sleep(0.03)
    check(False, "waiting for " + (what() if callable(what) else what))
    raise SystemExit(1)


def wine_env(src, out):
    """The environment of the test's Wine programs, in a prefix of the test's own (under `out`): returns
    (env, prefix). One wineserver keeps one desktop: one foreground window, one cursor position and one mouse
    capture, shared by every program of its prefix whatever X display it shows on. With other tests' programs
    on that desktop (each on its own Xvfb) the foreground moves between them while a window here is in the
    system's move or size loop; the loop's X window was then found unmapped on this display, so the release,
    later moves and Escape never reached it and the loop waited for good (4 runs at once on one prefix: 7 of 8
    hung; each in its own prefix: none). The display runner (tools/with-display.sh) already gives the test a
    prefix of its own; run without it, the test clones one. End it with kill_prefix."""
    prefix = os.environ.get("TALVO_WINEPREFIX")
    if not prefix:
        prefix = os.path.join(out, "prefix")
        subprocess.run([os.path.join(src, "tools", "wine-env.sh"), "clone", prefix], check=True,
                       stdout=subprocess.DEVNULL)
    return talvotest.wineenv.wine_env(src, prefix), prefix


def kill_prefix(src, env, prefix):
    """Ends the prefix's wineserver and whatever of the test's programs is left."""
    subprocess.run([os.path.join(src, "tools", "wine-env.sh"), "kill", prefix], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Driver:
    """The window driver, asked one line at a time; it answers in a file, one line each."""

    def __init__(self, env, command, answers):
        self.answers = answers
        self.env = env
        self.seen = 0
        if os.path.exists(answers):  # an earlier run's answers are not this one's
            os.remove(answers)
        self.proc = subprocess.Popen([env["WINELOADER"]] + command, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
        self.next_line("ready")

    def next_line(self, prefix):
        def take():
            lines = read(self.answers).split("\n")[:-1]  # a line still being written is not read yet
            for i in range(self.seen, len(lines)):
                if lines[i].startswith(prefix):
                    self.seen = i + 1
                    return lines[i]
            return None
        return wait_for(take, "the driver's answer " + prefix)

    def ask(self, line, answer):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.next_line(answer)

    def call(self, wid, name, args=""):
        return self.ask("call %d %s %s" % (wid, name, args), "called")

    def state(self, wid):
        f = self.ask("state %d" % wid, "state").split()
        if f[2] == "exists=0":
            return None
        d = {k: int(v) for k, v in (x.split("=") for x in f[2:6])}
        d.update(zip(("x", "y", "w", "h", "cw", "ch"), (int(v) for v in f[6:12])))
        return d

    def hit(self, wid, sx, sy):
        return int(self.ask("hittest %d %d %d" % (wid, sx, sy), "hit").split()[1])

    def capture(self):
        return self.ask("capture", "capture").split()[1]

    def quit(self):
        """Asks the driver to end and waits for it; one still running after the safety net is a hang: where the
        threads of the prefix's programs stand is printed, the driver is ended and the run fails naming it."""
        self.proc.stdin.write("quit\n")
        self.proc.stdin.flush()
        try:
            self.proc.wait(timeout=SAFETY_NET)
        except subprocess.TimeoutExpired:
            why = "the window driver still ran %d s after it was asked to quit" % SAFETY_NET
            prefix = self.env.get("TALVO_WINEPREFIX")
            hangreport.dump(prefixes=[prefix] if prefix else None, why=why)
            self.proc.kill()
            self.proc.wait()
            check(False, why)
            raise SystemExit(1)

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Screen:
    """Screenshots of the test's display, kept under `out` and listed at the end."""

    def __init__(self, env, out):
        self.env = env
        self.out = out
        self.shots = []

    def shot(self, name):
        path = os.path.join(self.out, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        if path not in self.shots:
            self.shots.append(path)
        return path

    @staticmethod
    def pixel(path, x, y):
        v = subprocess.run(["convert", path, "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]",
                            "-crop", "1x1+%d+%d" % (x, y), "info:"], capture_output=True, text=True, check=True)
        return tuple(int(c) for c in v.stdout.split(","))

    def list(self):
        for p in self.shots:
            print("screenshot: " + p)


def xdotool(env):
    """Real input on the test's display."""
    def xdo(*a):
        subprocess.run(["xdotool"] + [str(x) for x in a], env=env, check=True)
    return xdo


def drag(driver, xdo, window, points, what):
    """Presses at the first point, moves through the others and releases, as a person drags; returns once the
    system's move or size loop has ended. The loop starts on the press and holds the mouse capture until the
    release."""
    xdo("mousemove", *points[0])
    xdo("mousedown", 1)
    wait_for(lambda: driver.capture() == window, "the move or size loop of " + what)
    for p in points[1:]:
        xdo("mousemove", *p)
    xdo("mouseup", 1)
    wait_for(lambda: driver.capture() == "0", "the release to end the loop of " + what)
