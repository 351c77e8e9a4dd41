"""The X display of a window test, used as a person would: windows found by title, real mouse and keyboard input
through xdotool, screenshots read at known pixels and saved as PNG files for people to look at.

    s = Screen(shots_folder)              # the display of $DISPLAY (the test's own Xvfb)
    win = s.wait_window("Talvo8 卸载", size=(356, 216))
    s.click(win.x + 120, win.y + 150)
    shot = s.shot("prompt")               # saved as <shots_folder>/prompt.png, listed on stdout
    shot.pixel(x, y) -> (r, g, b)
    icon = s.icon(win, "prompt-icon")     # the window's icon as the window manager gets it (largest image)
    icon.pixel(x, y) -> (r, g, b, a)
    breaks_in_row(shot, x0, x1, y)        # pixels along a row that differ from its middle (a skin in pieces)
"""
import os
import struct
import subprocess
import threading
import zlib

from .case import wait_until


class Window:
    def __init__(self, wid, x, y, w, h):
        self.wid, self.x, self.y, self.w, self.h = wid, x, y, w, h

    def __repr__(self):
        return "Window(%s at %d,%d %dx%d)" % (self.wid, self.x, self.y, self.w, self.h)


class Shot:
    """One screenshot: the pixels of the root window, and the PNG file it was saved as."""

    def __init__(self, ppm, path):
        self.path = path
        # P6 header: magic, width, height, maxval, each followed by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:]

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return (-1, -1, -1)
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


class Icon:
    """The largest image of a window's icon (_NET_WM_ICON: ARGB cardinals), saved as a PNG file."""

    def __init__(self, width, height, argb, path):
        self.width, self.height, self.argb, self.path = width, height, argb, path

    def pixel(self, x, y):
        v = self.argb[y * self.width + x]
        return ((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255)

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                r, g, b, a = self.pixel(x, y)
                raw += bytes((r, g, b, a))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


class Watch:
    """The structure events (MapNotify when a window is shown, UnmapNotify when it is hidden) of one window, as
    they happen, read from xev."""

    def __init__(self, screen, wid):
        self.lines = []
        self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-id", str(wid), "-event", "structure", "-event", "property"],
                                     env=screen.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line)

    def count(self, event):
        return sum(1 for line in list(self.lines) if line.startswith(event + " event"))

    def close(self):
        self.proc.kill()
        self.proc.wait()


class Screen:
    def __init__(self, shots_folder, display=None):
        self.display = display or os.environ["DISPLAY"]
        self.folder = shots_folder
        os.makedirs(shots_folder, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=self.display)
        self.saved = []

    def xdo(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise AssertionError("xdotool %s: %s" % (" ".join(str(a) for a in args), r.stderr.strip()))
        return r.stdout

    def windows(self, title):
        """The visible top-level windows whose title is exactly `title`."""
        out = self.xdo("search", "--onlyvisible", "--name", "^%s$" % title, check=False)
        found = []
        for wid in out.split():
            geo = self.xdo("getwindowgeometry", "--shell", wid, check=False)
            v = dict(line.split("=", 1) for line in geo.splitlines() if "=" in line)
            if "X" in v:
                found.append(Window(wid, int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])))
        return found

    def find(self, title, size=None):
        for w in self.windows(title):
            if size is None or (w.w, w.h) == tuple(size):
                return w
        return None

    def wait_window(self, title, size=None):
        return wait_until(lambda: self.find(title, size), "a window %r of size %r" % (title, size))

    def wait_gone(self, title, size=None):
        wait_until(lambda: self.find(title, size) is None, "the window %r of size %r to go" % (title, size))

    def watch(self, win):
        """Starts recording the window's Map/Unmap events; returns once the recorder is listening (it has seen a
        property this call sets on the window)."""
        w = Watch(self, win.wid)

        def listening():
            # Set again until seen: a change made before xev selected the events is not reported.
            subprocess.run(["xprop", "-id", str(win.wid), "-f", "_TALVO_TEST_WATCH", "8s", "-set",
                            "_TALVO_TEST_WATCH", "1"], env=self.env, check=True)
            return w.count("PropertyNotify") > 0
        wait_until(listening, "the event recorder of window %s" % win.wid, interval=0.1)
        return w

    def focus(self, win):
        """Gives the window the keyboard, as a window manager does when a person clicks a window (without one,
        X keeps the keyboard where it was); returns once X reports the focus there."""
        self.xdo("windowfocus", "--sync", win.wid)

    def move(self, x, y):
        self.xdo("mousemove", x, y)

    def click(self, x, y):
        # Moved there first and then pressed, so the window sees the pointer arrive (hover) before the press.
        self.xdo("mousemove", x, y)
        self.xdo("mousemove", x + 1, y)
        self.xdo("mousemove", x, y)
        self.xdo("click", 1)

    def type(self, text):
        self.xdo("type", "--delay", "20", text)

    def key(self, *keys):
        self.xdo("key", *keys)

    def grab(self):
        r = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                           capture_output=True, check=True)
        return r.stdout

    def shot(self, name):
        """A screenshot saved as <folder>/<name>.png (the path is printed, so the test output lists it)."""
        ppm = self.grab()
        path = os.path.join(self.folder, name + ".png")
        subprocess.run(["convert", "ppm:-", path], input=ppm, check=True)
        if path not in self.saved:
            self.saved.append(path)
        print("screenshot: " + path, flush=True)
        return Shot(ppm, path)

    def icon(self, win, name):
        """The window's icon as the window manager gets it, or None when it has none; the largest of its images,
        saved as <folder>/<name>.png."""
        r = subprocess.run(["xprop", "-id", str(win.wid), "-notype", "32c", "_NET_WM_ICON"], env=self.env,
                           capture_output=True, text=True)
        if r.returncode != 0 or "=" not in r.stdout:
            return None
        values = [int(v) for v in r.stdout.split("=", 1)[1].replace(",", " ").split()]
        best, pos = None, 0
        while pos + 2 <= len(values):
            w, h = values[pos], values[pos + 1]
            if w <= 0 or h <= 0 or pos + 2 + w * h > len(values):
                break
            if best is None or w * h > best[0] * best[1]:
                best = (w, h, values[pos + 2:pos + 2 + w * h])
            pos += 2 + w * h
        if best is None:
            return None
        icon = Icon(best[0], best[1], best[2], os.path.join(self.folder, name + ".png"))
        with open(icon.path, "wb") as f:
            f.write(icon.png())
        print("icon: " + icon.path, flush=True)
        return icon

    def wait_pixels(self, name, condition, what):
        """Takes screenshots until condition(shot) holds; the last one stays saved under `name`."""
        def look():
            s = Shot(self.grab(), None)
            return s if condition(s) else None
        try:
            wait_until(look, what, interval=0.2)
        except AssertionError:
            self.shot(name + "-not-seen")  # what the screen showed instead, for the person reading it
            self.window_shots(name + "-not-seen")
            raise
        return self.shot(name)

    def window_shots(self, name):
        """Each visible named window's own picture, as <name>-window-<id>.png. The X server keeps a layered window's
        picture apart and puts it on the screen itself: a window drawn in its picture but not on the screen is the
        server's fault, one blank in both never got the program's drawing."""
        for wid in self.xdo("search", "--onlyvisible", "--name", ".", check=False).split():
            path = os.path.join(self.folder, "%s-window-%s.png" % (name, wid))
            if subprocess.run(["import", "-display", self.display, "-window", wid, path], env=self.env,
                              capture_output=True).returncode == 0:
                print("screenshot: " + path, flush=True)


def near(color, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(color, expected))


def breaks_in_row(shot, x0, x1, y, tolerance=12):
    """The x of the pixels on row y from x0 up to x1 (exclusive) whose colour is not that of the row's middle
    pixel: empty when a flat skin drawn in pieces (unscaled caps, a stretched body) is one piece along the row.
    Pick a row clear of the skin's label and rounded corners."""
    body = shot.pixel((x0 + x1) // 2, y)
    return [x for x in range(x0, x1) if not near(shot.pixel(x, y), body, tolerance)]
