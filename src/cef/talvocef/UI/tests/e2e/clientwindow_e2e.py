#!/usr/bin/env python3
"""Pages of client tasks in the client's windows, as a person uses them, at a device scale of 1 or 1.5.

    clientwindow_e2e.py scale1|scale15

The test client (testing/hostclient) runs clientwindow.hcs: it starts talvohost, opens a window of its own and
shows the frames of page 5 in it; this script moves the real mouse and presses real keys over that window (the
client passes them to the host as message 515), takes screenshots and reads the CEF stand-in's journal: the page
appears, clicks and keys reach it at page coordinates (device pixels over the scale), navigation, reload, script,
a new size, hiding and showing reach it. The host runs from a folder of its own with an h5.ini asking for the system's scale; the 1.5
case runs in a cloned Wine prefix whose screen has 144 dots per inch.
"""
import os
import shutil
import subprocess
import sys
import time

from talvotest.wineenv import wine_env  # noqa: E402
from hostwindowchecks import SAFETY_NET, check, failures, read, wait_for, win  # noqa: E402

CASE = sys.argv[1]
SCALE = {"scale1": 1.0, "scale15": 1.5}[CASE]
SRC = os.environ["TALVO_SOURCE_DIR"]
BIN = os.environ["TALVO_BINARY_DIR"]
OUT = os.path.join(BIN, "e2e", "clientwindow-" + CASE)
HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(SRC, "src", "cef", "talvohost", "tests", "e2e", "pages")

RED, GREEN, BLUE, BLACK = (0xC0, 0x10, 0x20), (0x20, 0xA0, 0x40), (0x20, 0x40, 0xC0), (0, 0, 0)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    prefix = None
    if SCALE != 1.0:
        prefix = os.path.join(OUT, "prefix")
        subprocess.run([os.path.join(SRC, "tools", "wine-env.sh"), "clone", prefix], check=True,
                       stdout=subprocess.DEVNULL)
    env = wine_env(SRC, prefix)
    if prefix:
        for key in (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts"):
            subprocess.run([env["WINELOADER"], "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                            str(int(96 * SCALE)), "/f"], env=env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        # The prefix's desktop came up at the old scale: the prefix starts again, everything in it at the new one.
        subprocess.run([os.path.join(SRC, "tools", "wine-env.sh"), "kill", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        env = wine_env(SRC, prefix)

    # The host in a folder of its own, with the h5.ini that asks for the system's device scale.
    hostdir = os.path.join(OUT, "host")
    os.makedirs(hostdir)
    built = os.path.join(BIN, "src", "cef", "talvohost")
    # The test build: it reads TALVO_TEST_HOST_QUIT_DELAY_MS below.
    shutil.copy(os.path.join(built, "testbuild", "talvohost.exe"), hostdir)
    with open(os.path.join(hostdir, "h5.ini"), "w") as f:
        f.write("[cfg]\r\ndevicescale=1\r\n")
    journal, log = os.path.join(OUT, "cef.txt"), os.path.join(OUT, "log.txt")
    steps = [os.path.join(OUT, "step%d" % i) for i in range(1, 6)]
    # (Pages embedded in a window of the client, ids above 100000, are not shown here: under Wine a window
    # does not show what another process paints into its child windows.)
    frame_file = os.path.join(OUT, "clientframe.bmp")

    def page(name):
        return "file:///" + win(os.path.join(PAGES, name)).replace("\\", "/")

    env.update({
        "TALVOHOST": win(os.path.join(hostdir, "talvohost.exe")),
        "APPLICATION_ROOT_PATH": win(os.path.join(BIN, "platform", "talvoplatformsdk")),
        "TALVO_CEF_JOURNAL": win(journal), "ZUBASE_LOG_FILE": win(log), "ZUBASE_LOG_LEVEL": "1",
        "TALVO_TEST_HOST_QUIT_DELAY_MS": "200",
        "PAGE": page("input.html"), "GREEN": page("green.html"), "BLUE": page("blue.html"),
        "FRAMEFILE": win(frame_file),
        "CLICKED": '{"Cmd":"clicked","Args":["%d,%d"]}' % (int(301 / SCALE), int(151 / SCALE)),
    })
    for i, s in enumerate(steps):
        env["STEP%d" % (i + 1)] = win(s)

    shots = []

    def shot(name):
        path = os.path.join(OUT, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=env, check=True)
        if path not in shots:
            shots.append(path)
        return path

    def pixel(path, x, y):
        v = subprocess.run(["convert", path, "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]",
                            "-crop", "1x1+%d+%d" % (x, y), "info:"], capture_output=True, text=True, check=True)
        return tuple(int(c) for c in v.stdout.split(","))

    def screen_shows(name, *points):
        """Waits until a screenshot shows every (x, y, colour)."""
        def look():
            p = shot(name)
            return p if all(pixel(p, x, y) == c for x, y, c in points) else None
        return wait_for(look, name + " on screen")

    def journal_lines(prefix):
        return [l.split(" ", 1)[1] for l in read(journal).splitlines()
                if " " in l and l.split(" ", 1)[1].startswith(prefix)]

    def browser_of(url):
        return int(wait_for(lambda: next((l.split()[1].split("=")[1] for l in journal_lines("LoadEnd browser=")
                                          if l.endswith(" url=" + url)), None), "the page " + url))

    def xdo(*a):
        subprocess.run(["xdotool"] + [str(x) for x in a], env=env, check=True)

    client_out = os.path.join(OUT, "client.txt")
    with open(client_out, "w") as out:
        client = subprocess.Popen([env["WINELOADER"], os.path.join(BIN, "testing", "hostclient", "hostclient.exe"),
                                   win(os.path.join(HERE, "clientwindow.hcs"))], env=env, stdout=out,
                                  stderr=subprocess.STDOUT)
    try:
        # The client's window at (50, 50) shows page 5's frames.
        task = browser_of(env["PAGE"])
        view = (int(400 / SCALE), int(300 / SCALE))  # the page's view in logical pixels
        screen_shows("clientwindow-page", (50 + view[0] // 2, 50 + view[1] // 2, RED), (50 + 2, 50 + 2, RED),
                     (50 + view[0] - 3, 50 + view[1] - 3, RED))
        check(True, "the task's page shows in the client's window")
        check(any(l.startswith("CreateBrowser browser=%d windowless" % task) for l in journal_lines("CreateBrowser")),
              "the client task's page renders off screen")

        # A real click and key press on the client's window reach the page at page coordinates.
        xdo("mousemove", 50 + 301, 50 + 151)
        xdo("click", 1)
        want = (int(301 / SCALE), int(151 / SCALE))
        wait_for(lambda: journal_lines("Input browser=%d type=click" % task), "the click at the page")
        downs = journal_lines("Input browser=%d type=mousedown" % task)
        check(downs == ["Input browser=%d type=mousedown x=%d y=%d button=0" % ((task,) + want)],
              "the click at device (301, 151) reaches the page at %s: %s" % (want, downs))
        check(journal_lines("Input browser=%d type=click" % task) ==
              ["Input browser=%d type=click x=%d y=%d button=0" % ((task,) + want)], "one click")
        dom = wait_for(lambda: journal_lines("Console browser=%d dom click" % task), "the page's click handler")
        check(journal_lines("Console browser=%d dom mousedown" % task) ==
              ["Console browser=%d dom mousedown %d %d 0 0" % ((task,) + want)] and
              dom == ["Console browser=%d dom click %d %d 0 0" % ((task,) + want)],
              "the page's own mousedown and click handlers see %s: %s" % (want, dom))
        # The client's window takes the keyboard focus as it handles a press, and that press has reached the page:
        # the window has the focus, and one key press reaches the page once.
        xdo("key", "b")
        wait_for(lambda: journal_lines("Input browser=%d type=keyup key=66" % task), "the key's release at the page")
        keys = [l for l in journal_lines("Input browser=%d type=key" % task) if l.endswith(" key=66")]
        check(keys == ["Input browser=%d type=keydown key=66" % task, "Input browser=%d type=keyup key=66" % task],
              "one press of B reaches the page, then its release: %s" % keys)
        check(wait_for(lambda: journal_lines("Console browser=%d dom keydown 0 0 0 66" % task),
                       "the page's key handler") == ["Console browser=%d dom keydown 0 0 0 66" % task],
              "the page's keydown handler sees B once")
        open(steps[0], "w").close()

        # Navigation, reload, script and a new size.
        wait_for(lambda: journal_lines("ExecuteJavaScript browser=%d try{pageFunction(1)}catch(e){}" % task),
                 "the client's script in the page")
        wait_for(lambda: journal_lines("Console browser=%d pageFunction 1" % task), "the page's function to run")
        check(True, "the client's script runs in the page, wrapped")
        open(steps[1], "w").close()
        high = int(200 / SCALE)
        screen_shows("clientwindow-resized", (50 + 2, 50 + 2, BLUE), (50 + view[0] - 3, 50 + high - 3, BLUE),
                     (50 + 2, 50 + high + 3, BLACK))
        check(True, "the client's navigation shows the blue page, and its resize makes it 200 pixels high")
        check(len([l for l in journal_lines("LoadEnd browser=%d" % task) if l.endswith(env["BLUE"])]) == 2,
              "navigated and reloaded")
        open(steps[2], "w").close()
        # The client hides the page, then loads the green one into it: once that load has ended, a frame of the
        # green page would have been painted and sent to the window, had the hidden page sent one.
        wait_for(lambda: [l for l in journal_lines("LoadEnd browser=%d" % task) if l.endswith(" url=" + env["GREEN"])],
                 "the green page to load while the page is hidden")
        hidden = shot("clientwindow-hidden")
        check(pixel(hidden, 50 + 2, 50 + 2) == BLUE, "a hidden page sends no frames: the window still shows blue")
        open(steps[3], "w").close()
        screen_shows("clientwindow-shown", (50 + 2, 50 + 2, GREEN))
        check(True, "shown again, the page's new content arrives")
        open(steps[4], "w").close()
        code = client.wait(timeout=SAFETY_NET)
        check(code == 0, "the client's script passed (exit code %d)" % code)
        if os.path.exists(frame_file):
            png = os.path.join(OUT, "clientframe.png")
            subprocess.run(["convert", frame_file, png], check=True)
            shots.append(png)
            check(pixel(png, 2, 2) == GREEN, "the frame the client received shows the page")
        else:
            check(False, "the client saved its frame")
    finally:
        if failures:
            print(subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout)
        if client.poll() is None:
            client.kill()
        print(read(client_out))
        for p in shots:
            print("screenshot: " + p)
        if SCALE != 1.0:
            subprocess.run([os.path.join(SRC, "tools", "wine-env.sh"), "kill", prefix], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
