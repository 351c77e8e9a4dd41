#!/usr/bin/env python3
"""End-to-end runs of Uninstall.exe, each in a fresh Wine prefix after a silent install by a test build of the
installer (with a loopback statistics server). The client's programs are the recording stand-ins the installer
puts in place; the uninstaller's windows are used as a person would: found on the test's own display, clicked
with real input (xdotool) and checked on screenshots at known pixels (saved under the build tree).

usage: uninstall_e2e.py SCENARIO     (see SCENARIOS at the end; exit 0 passed, 1 failed)

Environment (set by CTest): TALVO_WINE_ROOT, TALVO_SOURCE_DIR, TALVO_WINE_RUN, TALVO_INSTALLER (test build of
TalvoSetup.exe), TALVO_UNINSTALLER (the built Uninstall.exe), TALVO_PRODUCT_VERSION,
TALVO_REGISTER_NAME, TALVO_BINARY_DIR, TALVO_HOLDFILE (installer/tests/holdfile.cpp), TALVO_REGLINK
(reglink.cpp), TALVO_UNINSTALLER_KEY_BACK (the test build UninstallKeyBack.exe), DISPLAY."""
import os
import re
import shutil
import signal
import sys
import tempfile

from talvotest import check, exit_code, files_equal, in_order, run_scenario, wait_exit, wait_until
from talvotest.screen import Screen, breaks_in_row

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "installer", "tests"))
from setupicons import check_icon  # noqa: E402  (the setup programs' icons, shared with the installer's tests)

INSTALLER = os.environ.get("TALVO_INSTALLER", "")
UNINSTALLER = os.environ.get("TALVO_UNINSTALLER", "")
HOLDFILE = os.environ.get("TALVO_HOLDFILE", "")
REGLINK = os.environ.get("TALVO_REGLINK", "")
KEY_BACK = os.environ.get("TALVO_UNINSTALLER_KEY_BACK", "")
VERSION = os.environ.get("TALVO_PRODUCT_VERSION", "8.51.0.1")
REGNAME = os.environ.get("TALVO_REGISTER_NAME", "Talvo8")
TARGET = "C:\\Games\\TalvoT"
I = TARGET + "\\"
PRODUCT_KEY = "HKCU\\Software\\kestrova\\talvo"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + REGNAME
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
TITLE = "Talvo8 卸载"
PROMPT = "prompt"
PROGRESS = "progress"
SHADOW = 8  # the frame windows' content starts inside an 8-pixel shadow
# Where a person clicks, relative to the window's content: the prompt's OK (90 x 30, 20 left of Cancel) and
# Cancel (70 from the right, 40 from the bottom of 340 x 200) and close (30 x 30, top right); the progress
# window's OK (left 210, bottom 44 of 522 x 326).
SPOTS = {(PROMPT, "ok"): (115, 145), (PROMPT, "cancel"): (225, 145), (PROMPT, "close"): (325, 15),
         (PROGRESS, "ok"): (255, 267), (PROGRESS, "close"): (507, 15)}
SHOTS = os.path.join(os.environ.get("TALVO_BINARY_DIR", "."), "packages", "tools", "setupV2", "uninstaller",
                     "e2e-screens", sys.argv[1] if len(sys.argv) > 1 else "")


def bluish(c):
    return c[2] > c[0] + 60


def reddish(c):
    return c[0] > c[1] + 60 and c[0] > c[2] + 60


# ---- the installed state ----------------------------------------------------------------------------------

class Run:
    """One scenario's prefix with the client installed silently into TARGET."""

    def __init__(self, p, server, target=TARGET):
        self.p = p
        self.target = target
        self.screen = Screen(SHOTS)
        # An install starts three recording stand-ins; in a prefix that has had an install already, the count
        # waited for is the new install's, or a stand-in it started could still be recording after the scenario
        # took its count.
        earlier = len(p.records())
        rc, out = p.run(INSTALLER, "-silence", target, env={"TALVO_TEST_STAT_SERVER": server.address})
        check(exit_code(rc) == 0, "the silent install works: %d\n%s" % (rc, out))
        program = p.host(target + "\\Uninstall.exe")
        check(os.path.isfile(program) and files_equal(program, UNINSTALLER),
              "the installer put this build's Uninstall.exe in place")
        data = p.host(p.setup_folder() + "\\" + p.path_key(target + "\\"))
        with open(os.path.join(data, "ProductInfo.txt"), "wb") as f:
            f.write(b"\xef\xbb\xbfcount=3\n")
        self.installed_records = len(p.records(expected=earlier + 3))

    def log(self):
        return [line.strip("\r\n") for line in self.p.log_lines("unistV2.log")]

    def ends(self):
        return [l for l in self.log() if l.startswith("Uninstall end, exit code is ")]

    def wait_ends(self, count):
        wait_until(lambda: len(self.ends()) >= count, "the end of %d uninstall runs" % count)
        return self.ends()

    def uninstall_records(self, expected=2, settled=False):
        return self.p.records(expected=self.installed_records + expected,
                              settled=settled)[self.installed_records:]

    def copies(self):
        folder = self.p.host(self.p.setup_folder() + "\\uninstall")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def start_client(self):
        ready = os.path.join(self.p.work, "client.ready")
        if os.path.exists(ready):
            os.remove(ready)
        client = self.p.start(I + "Talvo.exe", "-ignorequit", env={"TALVO_STANDIN_READY": self.p.windows(ready)})
        wait_until(lambda: os.path.exists(ready) or client.poll() is not None, "the client stand-in ready")
        check(os.path.exists(ready), "the client stand-in runs (exit %r)" % client.poll())
        return client

    # ---- the windows, as a person sees them ----
    screen = None

    def window(self, which):
        """The visible prompt (356 wide: 216, or 226 in retry mode until it is resized back) or progress window."""
        for w in self.screen.windows(TITLE):
            if (which == PROMPT and w.w == 356) or (which == PROGRESS and (w.w, w.h) == (538, 342)):
                return w
        return None

    def wait_window(self, which, state="visible"):
        if state == "gone":
            wait_until(lambda: self.window(which) is None, "the %s window to go" % which)
            return None
        win = wait_until(lambda: self.window(which), "the %s window" % which)
        if state == "finished":
            x, y = self.spot(win, PROGRESS, "ok")
            shot = self.screen.wait_pixels("progress-finished", lambda s: bluish(s.pixel(x, y)),
                                           "the progress window's OK")
            self.check_skins(shot, win, PROGRESS, ["ok"])
        return win

    def check_end(self, outcome, name):
        """The finished progress window shows the outcome: the green done picture alone after a complete run, the
        red failure picture with its red text (what was left and where) after a refused or incomplete one. Read
        at known pixels: the picture's disc left of its centre, and the rows between the picture and OK."""
        win = self.wait_window(PROGRESS, "finished")
        shot = self.screen.shot(name)
        disc = shot.pixel(win.x + SHADOW + 210, win.y + SHADOW + 120)
        text = sum(1 for y in range(202, 250) for x in range(40, 480)
                   if reddish(shot.pixel(win.x + SHADOW + x, win.y + SHADOW + y)))
        if outcome == 0:
            check(disc[1] > disc[0] + 60 and text == 0, "the done picture %r and no text (%d red pixels; %s)"
                  % (disc, text, shot.path))
        else:
            check(reddish(disc) and text > 40, "the failure picture %r and its text (%d red pixels; %s)"
                  % (disc, text, shot.path))
        return shot

    def check_skins(self, shot, win, which, buttons):
        """Each 90 x 30 button's skin is one piece: its unscaled ends and its stretched body meet, so along a row
        above the label (6 below the top) every pixel but the rounded ends has the body's colour."""
        for button in buttons:
            x, y = self.spot(win, which, button)
            left, row = x - 45, y - 15 + 6
            gaps = breaks_in_row(shot, left + 4, left + 90 - 4, row)
            check(not gaps, "the %s window's %s button is drawn in one piece (columns %r from its left differ "
                  "from its body %r; %s)" % (which, button, [g - left for g in gaps], shot.pixel(x, row), shot.path))

    def spot(self, win, which, button):
        dx, dy = SPOTS[(which, button)]
        return win.x + SHADOW + dx, win.y + SHADOW + dy

    def press(self, which, button):
        win = self.wait_window(which)
        self.screen.click(*self.spot(win, which, button))

    def wait_mode(self, mode, name):
        """Waits until the prompt shows mode 0 (the question), 1 (the retry notice) or 2 (the busy notice: its text
        where the retry notice's starts, and no cancel button, only the panel behind it), read from the rows of its
        text on screenshots; the last one is saved as `name`."""
        win = self.wait_window(PROMPT)

        def text_in(shot, top, bottom):
            return sum(1 for y in range(top, bottom) for x in range(70, 300)
                       if bluish(shot.pixel(win.x + SHADOW + x, win.y + SHADOW + y)))

        def shows(shot):
            # The retry text starts 54 below the content's top, the question 84 below it.
            retry_row, question_row = text_in(shot, 56, 68), text_in(shot, 86, 98)
            if mode == 2:
                x, y = self.spot(win, PROMPT, "cancel")
                panel = shot.pixel(win.x + SHADOW + 5, y)
                no_cancel = all(max(abs(a - b) for a, b in zip(shot.pixel(x + dx, y), panel)) < 12
                                for dx in range(-40, 41, 8))
                return retry_row > 20 and no_cancel
            return (retry_row > 20) if mode == 1 else (retry_row == 0 and question_row > 20)
        return self.screen.wait_pixels(name, shows, "the prompt in mode %d" % mode)


def check_program_runs(run, copy_folder):
    """installstat with the count of ProductInfo.txt, then talvorun -unreg, both from the copy's folder."""
    records = run.uninstall_records(2)
    check(len(records) == 2, "two of the client's programs ran: %r" % records)
    stat, reg = records
    check(stat["program"] == I + VERSION + "\\installstat.exe" and stat["commandLine"] == '"|%s|3|u|"' % VERSION,
          "installstat with the product count: %r" % stat)
    check(reg["program"] == I + VERSION + "\\talvorun.exe" and reg["commandLine"] == "-unreg",
          "talvorun -unreg: %r" % reg)
    if copy_folder:
        check(stat["currentDir"] == copy_folder and reg["currentDir"] == copy_folder,
              "they run in the copy's folder: %r" % records)


def check_copy(run):
    """Exactly one fresh copy folder named after a GUID, holding this build's program as uninstall.exe."""
    copies = run.copies()
    check(len(copies) == 1 and re.fullmatch(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}",
                                            copies[0]), "one copy folder named after a GUID: %r" % copies)
    folder = run.p.setup_folder() + "\\uninstall\\" + copies[0]
    check(files_equal(run.p.host(folder + "\\uninstall.exe"), UNINSTALLER), "the copy is the program itself")
    return folder


def check_removed(run, windowed):
    p = run.p
    check(not os.path.exists(p.host(run.target)), "the install folder is gone")
    check(p.reg_values(PRODUCT_KEY) is None, "the product key is gone")
    check(p.reg_values(UNINSTALL_KEY) is None, "the uninstall entry is gone")
    check("Talvo" not in (p.reg_values(RUN_KEY) or {}), "no Run value is left")
    for link in [p.shell_folder("Desktop") + "\\Talvo语音.lnk", p.shell_folder("Programs") + "\\Kestrova",
                 p.shell_folder("StartMenu") + "\\Talvo语音.lnk"]:
        check(not os.path.exists(p.host(link)), "removed: " + link)


def check_untouched(run):
    p = run.p
    check(os.path.isfile(p.host(I + "Talvo.exe")) and os.path.isfile(p.host(I + VERSION + "\\talvorun.exe")),
          "the install folder is untouched")
    check(p.reg_values(PRODUCT_KEY) is not None and p.reg_values(UNINSTALL_KEY) is not None,
          "the registration stays")
    check(os.path.exists(p.host(p.shell_folder("Desktop") + "\\Talvo语音.lnk")), "the shortcuts stay")
    # Read once none of them runs: one started by mistake may still be starting and have recorded nothing yet.
    check(run.uninstall_records(0, settled=True) == [], "none of the client's programs ran")


# ---- scenarios ---------------------------------------------------------------------------------------------

def silent(p, server):
    """Uninstall.exe -silence: the copy (in a fresh folder, earlier copies cleared) is started with
    -silencedelete and removes everything; the running client is ended (the silent road does not wait for it)."""
    run = Run(p, server)
    # The copy left by an earlier uninstall is cleared away by the next self-copy.
    old = p.host(p.setup_folder() + "\\uninstall\\{00000000-0000-0000-0000-000000000000}")
    os.makedirs(old)
    with open(os.path.join(old, "uninstall.exe"), "wb") as f:
        f.write(b"MZ")
    client = run.start_client()
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 0, "the first process ends with 0: %d\n%s" % (rc, out))
    ends = run.wait_ends(2)
    check(ends == ["Uninstall end, exit code is 0."] * 2, "both runs end with 0: %r" % ends)
    folder = check_copy(run)
    copy = folder + "\\uninstall.exe"
    in_order(run.log(), [
        "Uninstall start, command line is -silence",
        "TalvoUninstallControl::uninstall, run model is 1.",
        "TalvoUninstallControl::_initPath, current path is : " + I,
        "TalvoUninstallCore::setPath, path is " + I,
        'para is -silencedelete -path "%s"' % TARGET,
        'runExeFile, CreateProcess %s, params is -silencedelete -path "%s", isWait: 0 .' % (copy, TARGET),
    ])
    in_order(run.log(), [
        "TalvoUninstallControl::uninstall, run model is 3.",
        "TalvoUninstallCore::setPath, path is " + TARGET,
        "TalvoFileCleaner::setPath, path is %s." % I,
        "TalvoFileCleaner::execute begin.",
        'TalvoFileCleaner::_startInstallstat, path is %s%s\\installstat.exe, parameter is "|%s|3|u|"'
        % (I, VERSION, VERSION),
        "TalvoFileCleaner::_startTalvoRun, path is %s%s\\talvorun.exe, parameter is -unreg" % (I, VERSION),
        "Begin delete files, directory is " + I,
        "delete file %sTalvo.exe success" % I,
        "End delete files.",
        "Uninstall end, exit code is 0.",
    ])
    check_program_runs(run, folder)
    wait_exit(client, "the end of the client running from the install folder")
    check_removed(run, windowed=False)


def silent_delete(p, server):
    """Uninstall.exe -silencedelete -path <install folder>, started from outside: no copy, everything removed."""
    run = Run(p, server)
    rc, out = p.run(UNINSTALLER, "-silencedelete", "-path", TARGET)
    check(exit_code(rc) == 0, "exit code %d\n%s" % (rc, out))
    check(run.copies() == [], "no self-copy in the delete models")
    in_order(run.log(), ["TalvoUninstallControl::uninstall, run model is 3.", "End delete files.",
                         "Uninstall end, exit code is 0."])
    check_program_runs(run, None)
    check_removed(run, windowed=False)


# Wine without its desktop process: a program of the prefix gets no desktop, so no window can be made.
NO_DESKTOP = {"WINEDLLOVERRIDES": "winemenubuilder.exe=d;explorer.exe=d"}


def no_desktop(p, server):
    """With no desktop no window can be made, and nothing waits unseen: the windowed start logs it and ends with 6,
    nothing changed; the copy's delete run, which the user confirmed, removes the client without its window."""
    run = Run(p, server)
    # A server of its own without the desktop process (the running one keeps the desktop it has).
    p.stop()
    rc, out = p.run(I + "Uninstall.exe", env=NO_DESKTOP)
    check(exit_code(rc) == 6, "the windowed start ends with 6, not %d\n%s" % (rc, out))
    in_order(run.log(), ["TalvoUninstallControl::uninstall, the prompt window could not be created: nothing is done.",
                         "Uninstall end, exit code is 6."])
    check(os.path.isfile(p.host(I + "Talvo.exe")) and run.copies() == [], "nothing was changed")
    rc, out = p.run(UNINSTALLER, "-delete", "-path", TARGET, env=NO_DESKTOP)
    check(exit_code(rc) == 0, "the delete run ends with 0, not %d\n%s" % (rc, out))
    in_order(run.log(), ["TalvoUninstallControl::uninstall, run model is 2.",
                         "TalvoUninstallControl::uninstall, the progress window could not be created: the deletion "
                         "runs without it.", "End delete files.", "Uninstall end, exit code is 0."])
    check_removed(run, windowed=False)


def windowed(p, server):
    """Uninstall.exe without switches: the prompt; OK; the copy shows the progress and removes the client, its
    registration and its shortcuts; OK ends it."""
    run = Run(p, server)
    used = use_the_product(p)
    p.set_reg(RUN_KEY, "Talvo", I + "Talvo.exe")
    desktop = p.host(p.shell_folder("Desktop"))
    for extra in ["Talvo游戏大厅.lnk", "TalvoStarhollow.lnk"]:
        with open(os.path.join(desktop, extra), "wb") as f:
            f.write(open(os.path.join(desktop, "Talvo语音.lnk"), "rb").read())
    first = p.start(I + "Uninstall.exe")
    win = run.wait_window(PROMPT)
    shot = run.wait_mode(0, "prompt-confirm")
    run.check_skins(shot, win, PROMPT, ["ok", "cancel"])
    check_icon(run.screen, win, "prompt-icon", "uninstall")
    ok = run.spot(win, PROMPT, "ok")
    check(bluish(shot.pixel(*ok)), "the OK button's blue skin at %r: %r" % (ok, shot.pixel(*ok)))
    panel = shot.pixel(win.x + SHADOW + 5, win.y + SHADOW + 100)
    check(panel[0] == panel[1] == panel[2] > 150, "the prompt's white panel: %r" % (panel,))
    run.press(PROMPT, "ok")
    check(wait_exit(first, "the first") == 0, "the first process ends with 0 once the copy runs")
    win = run.wait_window(PROGRESS)
    shot = run.screen.shot("progress-running")
    # On a loaded machine this small payload can be gone before the picture is taken. The OK button shows only
    # after "End delete files." is logged, so a picture taken while that line is still missing shows the
    # deletion running.
    if "End delete files." not in run.log():
        check(not bluish(shot.pixel(*run.spot(win, PROGRESS, "ok"))), "no OK button while the deletion runs")
    check_icon(run.screen, win, "progress-icon", "uninstall")
    run.check_end(0, "progress-done")
    run.press(PROGRESS, "ok")
    ends = run.wait_ends(2)
    check(ends == ["Uninstall end, exit code is 0."] * 2, "both runs end with 0: %r" % ends)
    folder = check_copy(run)
    in_order(run.log(), [
        "Uninstall start, command line is ",
        "TalvoUninstallControl::uninstall, run model is 0.",
        'para is -delete -path "%s"' % TARGET,
        'runExeFile, CreateProcess %s\\uninstall.exe, params is -delete -path "%s", isWait: 0 .' % (folder, TARGET),
    ])
    in_order(run.log(), ["TalvoUninstallControl::uninstall, run model is 2.", "TalvoFileCleaner::execute begin.",
                         "End delete files.", "Clean finish, stop timer.", "Uninstall end, exit code is 0."])
    check(not any(os.path.exists(u) for u in used), "the data folder, the update cache and the empty data folder go: "
          "%r" % [u for u in used if os.path.exists(u)])
    check(not os.path.exists(p.host(p.setup_folder() + "\\setupV2.log")), "the installer's log goes")
    check_program_runs(run, folder)
    check_removed(run, windowed=True)
    for extra in ["Talvo游戏大厅.lnk", "TalvoStarhollow.lnk"]:
        check(not os.path.exists(os.path.join(desktop, extra)), "the desktop shortcut %s is removed" % extra)


def cancel_confirm(p, server):
    """Cancel on the question ends the uninstaller with nothing changed; so does the close button. A self-copy that
    cannot be made (its folder's place taken by a file, as a full drive would refuse it) is never started: after OK
    the prompt comes back as the failure notice (OK only) instead of closing with nothing shown, and its OK ends
    the uninstaller with 3, nothing changed."""
    run = Run(p, server)
    for button in ["cancel", "close"]:
        first = p.start(I + "Uninstall.exe")
        run.wait_window(PROMPT)
        run.press(PROMPT, button)
        check(exit_code(wait_exit(first, "the first")) == -2, "%s ends the uninstaller with -2 (no change)" % button)
        run.wait_window(PROMPT, "gone")
    check(run.ends() == ["Uninstall end, exit code is -2."] * 2, "two runs: %r" % run.ends())
    check(run.copies() == [], "no copy was made")
    check_untouched(run)

    taken = p.host(p.setup_folder() + "\\uninstall")
    with open(taken, "w") as f:
        f.write("not a folder")
    first = p.start(I + "Uninstall.exe")
    watch = run.screen.watch(run.wait_window(PROMPT))
    try:
        run.press(PROMPT, "ok")
        wait_until(lambda: (watch.count("UnmapNotify") >= 1 and watch.count("MapNotify") >= 1) or
                   first.poll() is not None, "the prompt hidden for the check and shown again, or the end")
    finally:
        watch.close()
    check(first.poll() is None, "the prompt tells the failure instead of ending unseen (exit %r):\n%s"
          % (first.poll(), "\n".join(run.log()[-6:])))
    shot = run.wait_mode(2, "prompt-copy-failed")
    run.check_skins(shot, run.window(PROMPT), PROMPT, ["ok"])
    run.press(PROMPT, "ok")
    rc = exit_code(wait_exit(first, "the failure notice's end"))
    check(rc == 3, "OK ends the failure notice with 3, not %d" % rc)
    check(not any(l.startswith("runExeFile") for l in run.log()), "nothing was started:\n%s" % "\n".join(run.log()))
    os.remove(taken)
    check_untouched(run)


def press_and_wait_retry(run):
    """Presses OK (or Retry) and waits until the prompt has been hidden and shown again."""
    watch = run.screen.watch(run.wait_window(PROMPT))
    try:
        run.press(PROMPT, "ok")
        wait_until(lambda: watch.count("UnmapNotify") >= 1 and watch.count("MapNotify") >= 1,
                   "the prompt hidden for the check and shown again")
    finally:
        watch.close()


def windowed_retry(p, server):
    """A running client brings the prompt back in retry mode, again at each retry, until it is gone."""
    run = Run(p, server)
    client = run.start_client()
    first = p.start(I + "Uninstall.exe")
    run.wait_window(PROMPT)
    for attempt in range(2):
        press_and_wait_retry(run)
        run.wait_mode(1, "prompt-retry-%d" % attempt)
        check(os.path.isfile(p.host(I + "Talvo.exe")) and run.copies() == [], "nothing happens while it runs")
    client.kill()
    client.wait()
    run.press(PROMPT, "ok")
    run.wait_window(PROMPT, "gone")
    check(wait_exit(first, "the first") == 0, "the first process ends with 0")
    run.wait_window(PROGRESS, "finished")
    run.press(PROGRESS, "ok")
    check(run.wait_ends(2) == ["Uninstall end, exit code is 0."] * 2, "both runs end with 0")
    check_removed(run, windowed=True)


def cancel_retry(p, server):
    """Cancel at the retry prompt ends the uninstaller at once and changes nothing."""
    run = Run(p, server)
    run.start_client()
    first = p.start(I + "Uninstall.exe")
    run.wait_window(PROMPT)
    press_and_wait_retry(run)
    run.wait_mode(1, "prompt-retry")
    run.press(PROMPT, "cancel")
    check(exit_code(wait_exit(first, "the uninstaller's end")) == -2, "the uninstaller ends with -2 (no change)")
    check(run.ends() == ["Uninstall end, exit code is -2."], "one run: %r" % run.ends())
    check(run.copies() == [], "no copy was made")
    check_untouched(run)


def bad_path(p, server):
    """-path naming a folder that is not the installed client, a drive root or the user's profile: nothing is
    deleted, the refusal is logged and the exit code says so. The registered install folder is accepted even
    without the client's program in it."""
    run = Run(p, server)
    other = "C:\\Games\\Other"
    os.makedirs(p.host(other))
    with open(p.host(other + "\\save.dat"), "w") as f:
        f.write("keep")
    profile = "C:\\users\\" + p.user
    marker = p.host(profile + "\\marker.txt")
    with open(marker, "w") as f:
        f.write("keep")
    neither = "it holds no install record, and it is no damaged install of the client (the registered install folder holding nothing but the client's own files)"
    refusal = "TalvoFileCleaner::execute, refuse to delete %s: %s."
    # A folder given with a control character is logged with it made visible, on one line.
    for folder, line in [(other, refusal % (other + "\\", neither)),
                         ("C:\\", refusal % ("C:\\", "it is a protected folder")),
                         (profile, refusal % (profile + "\\", "it is a protected folder")),
                         ("C:\\Games\\Ot\x1bher", "TalvoUninstallControl::uninstall, silent delete of "
                                                     "C:\\Games\\Ot\\x1bher: the folder does not exist.")]:
        rc, out = p.run(UNINSTALLER, "-silencedelete", "-path", folder)
        check(exit_code(rc) == 1, "%r: exit code %d\n%s" % (folder, rc, out))
        check(run.log().count(line) == 1, "%r: the refusal is logged:\n%s" % (folder, "\n".join(run.log())))
    check(not any("\x1b" in line for line in run.log()), "no log line carries the control character")
    check(os.path.isfile(p.host(other + "\\save.dat")) and os.path.isfile(marker), "nothing was deleted")
    check_untouched(run)

    # The windowed copy refuses too, keeps the registration, and still lets the user close the window.
    refused = p.start(UNINSTALLER, "-delete", "-path", other)
    run.check_end(1, "progress-refused")
    run.press(PROGRESS, "ok")
    check(wait_exit(refused, "the windowed refusal's end") == 1, "the windowed refusal ends with 1")
    check_untouched(run)

    # A registration left by an install whose folder was deleted by hand, with another program there since: the
    # registration alone is no proof, on either road.
    stale = "C:\\Games\\Stale"
    theirs = ["Uninstall.exe", "readme.txt", VERSION + "\\data.bin"]
    for name in theirs:
        os.makedirs(os.path.dirname(p.host(stale + "\\" + name)), exist_ok=True)
        with open(p.host(stale + "\\" + name), "w") as f:
            f.write("the other program's")
    p.set_reg(PRODUCT_KEY, "InstallDir", stale + "\\")
    rc, out = p.run(UNINSTALLER, "-silencedelete", "-path", stale)
    check(exit_code(rc) == 1, "another program's registered folder: exit code %d\n%s" % (rc, out))
    check(run.log().count(refusal % (stale + "\\", neither)) == 1, "the refusal is logged")
    refused = p.start(UNINSTALLER, "-delete", "-path", stale)
    run.check_end(1, "progress-refused-registered")
    run.press(PROGRESS, "ok")
    check(wait_exit(refused, "the windowed refusal's end") == 1, "the windowed refusal ends with 1")
    check(all(open(p.host(stale + "\\" + n)).read() == "the other program's" for n in theirs),
          "the other program's files stay")
    check(p.reg_values(PRODUCT_KEY).get("InstallDir") == stale + "\\", "the registration stays")
    p.set_reg(PRODUCT_KEY, "InstallDir", I)
    check_untouched(run)
    check(run.ends() == ["Uninstall end, exit code is 1."] * 7, "every refusal ends with 1: %r" % run.ends())

    os.remove(p.host(I + "Talvo.exe"))
    rc, out = p.run(UNINSTALLER, "-silencedelete", "-path", TARGET)
    check(exit_code(rc) == 0, "the registered folder is removed: %d\n%s" % (rc, out))
    check(not os.path.exists(p.host(TARGET)), "the registered install folder is gone")


def link_and_readonly(p, server):
    """A folder link inside the install folder is not followed (its target and the target's files survive); a
    read-only file is logged and stays, the rest is deleted, and the exit code reports the remains."""
    run = Run(p, server)
    outside = os.path.join(p.work, "outside")
    empty = os.path.join(p.work, "empty-outside")
    os.makedirs(outside)
    os.makedirs(empty)
    with open(os.path.join(outside, "keep.txt"), "w") as f:
        f.write("keep")
    os.symlink(outside, p.host(I + "linked"))
    os.symlink(empty, p.host(I + "emptylink"))
    with open(p.host(I + "notes.txt"), "w") as f:
        f.write("read only")
    rc, out = p.run("cmd", "/c", "attrib", "+r", I + "notes.txt")
    check(exit_code(rc) == 0, "attrib +r: %s" % out)

    rc, out = p.run(UNINSTALLER, "-silencedelete", "-path", TARGET)
    check(exit_code(rc) == 2, "the remains give exit code 2: %d\n%s" % (rc, out))
    check(os.path.isfile(os.path.join(outside, "keep.txt")), "the link's target keeps its files")
    check(os.path.isdir(empty), "an empty link target is not removed either")
    log = run.log()
    for line in ["keep link %slinked, its target is not touched" % I,
                 "keep link %semptylink, its target is not touched" % I,
                 "delete file %snotes.txt fail, last error is 5" % I,
                 "RemoveDirectory %s fail, last error is 145" % I,
                 "Uninstall end, exit code is 2."]:
        check(log.count(line) == 1, "logged once: %r\n%s" % (line, "\n".join(log)))
    left = sorted(os.listdir(p.host(TARGET)))
    check(left == ["TalvoInstall.record", "Uninstall.exe", "emptylink", "linked", "notes.txt"],
          "only the links, the read-only file and what runs the uninstall again remain: %r" % left)


def listing(p):
    """Every file and folder of the prefix's drive C outside the Windows folder, temporary folders and the system's
    own caches (WinINet's cookie index), in lower case: what a person would find of a program."""
    root = p.host("C:\\")
    found = set()
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).lower()
        dirs[:] = [d for d in dirs if not (rel == "." and d.lower() == "windows") and d.lower() != "temp" and
                   not (rel.endswith(os.path.join("appdata", "local")) and d.lower() == "microsoft")]
        for name in dirs + files:
            found.add(os.path.normpath(os.path.join(rel, name.lower())))
    return found


def busy_windowed(p, server):
    """The windowed uninstaller started while the installer's wizard is open says so in a window (the busy notice,
    with OK only) instead of ending unseen; OK ends it with 4, and nothing of the install has changed. Silent runs
    show no window then, whatever their path, and end with 4."""
    run = Run(p, server)
    installed = sorted(os.listdir(p.host(I)))
    wizard = p.start(INSTALLER, env={"TALVO_TEST_STAT_SERVER": server.address})
    try:
        # The wizard's own window (538 wide) shows once its check has taken the setup programs' lock.
        wait_until(lambda: any(w.w == 538 for w in run.screen.windows("Talvo8 安装")), "the installer's wizard")
        # A silent switch is a silent run whatever its path: no notice waits for a click an unattended script
        # never gives; the run logs why and ends with 4. Each row stands for one switch the run's silence is
        # judged from: "-silencedelete" (here of a folder that is gone: model 0); the same after a "-delete",
        # which makes a windowed run only with a folder that exists; and "-silence".
        for args in [("-silencedelete", "-path", "C:\\Games\\Nope"),
                     ("-delete", "-silencedelete", "-path", "C:\\Games\\Nope"), ("-silence",)]:
            mark = len(run.log())
            silent = p.start(I + "Uninstall.exe", *args)
            wait_until(lambda: run.window(PROMPT) or silent.poll() is not None, "the silent run's end or a window")
            check(run.window(PROMPT) is None, "%r: no window shows (exit %r)" % (args, silent.poll()))
            rc = exit_code(wait_exit(silent, "the silent run's end"))
            check(rc == 4, "%r: the silent run ends with 4, not %d" % (args, rc))
            in_order(run.log()[mark:], ["TalvoUninstallControl::uninstall, an installer or another uninstaller is "
                                        "running: nothing is done.", "Uninstall end, exit code is 4."])
        first = p.start(I + "Uninstall.exe")
        win = wait_until(lambda: run.window(PROMPT) or first.poll() is not None, "the uninstaller's window or end")
        check(win is not True and first.poll() is None, "the uninstaller shows a window, not an unseen end (exit "
              "%r):\n%s" % (first.poll(), "\n".join(run.log()[-6:])))
        shot = run.wait_mode(2, "prompt-busy")
        run.check_skins(shot, win, PROMPT, ["ok"])
        ok = run.spot(win, PROMPT, "ok")
        check(bluish(shot.pixel(*ok)), "the OK button's blue skin at %r: %r" % (ok, shot.pixel(*ok)))
        run.press(PROMPT, "ok")
        rc = exit_code(wait_exit(first, "the busy notice's end"))
        check(rc == 4, "OK ends the notice with 4, not %d" % rc)
        in_order(run.log(), ["TalvoUninstallControl::uninstall, run model is 0.",
                             "TalvoUninstallControl::uninstall, an installer or another uninstaller is running: "
                             "nothing is done.", "Uninstall end, exit code is 4."])
        check(sorted(os.listdir(p.host(I))) == installed and p.reg_values(PRODUCT_KEY), "the install is untouched")
        check(wizard.poll() is None, "the wizard is still open")
    finally:
        p.stop()


def client_shortcuts(p):
    """The four shortcuts an install makes, and the one other name the uninstaller removes when it points in."""
    programs = p.shell_folder("Programs") + "\\Kestrova\\"
    return [p.shell_folder("Desktop") + "\\Talvo语音.lnk", programs + "Talvo语音.lnk",
            p.shell_folder("StartMenu") + "\\Talvo语音.lnk", programs + "卸载Talvo语音.lnk"]


def unicode_folders(p, server):
    """Installs in folders whose names the ANSI code page cannot hold: an uninstall, silent or windowed, removes
    their shortcuts (a link's ANSI copy of its target reads "C:\\??\\Talvo\\Talvo.exe"), while a shortcut of one of
    the client's names into another such folder, whose ANSI copy reads the same, stays."""
    env = {"TALVO_TEST_STAT_SERVER": server.address}
    desktop = p.host(p.shell_folder("Desktop"))
    screen = Screen(SHOTS)
    for folder, other, road in [("C:\\游戏\\Talvo", "C:\\大家\\Talvo", "silent"),
                                ("C:\\Games\\名前 ü", "C:\\Games\\他人 ü", "windowed")]:
        # The other install's desktop shortcut, kept under another of the client's names.
        rc, out = p.run(INSTALLER, "-silence", other, env=env)
        check(exit_code(rc) == 0, "%s: the install works: %d\n%s" % (other, rc, out))
        os.replace(os.path.join(desktop, "Talvo语音.lnk"), os.path.join(desktop, "Talvo游戏大厅.lnk"))
        rc, out = p.run(INSTALLER, "-silence", folder, env=env)
        check(exit_code(rc) == 0, "%s: the install works: %d\n%s" % (folder, rc, out))
        links = client_shortcuts(p)
        check(all(os.path.isfile(p.host(l)) for l in links), "%s: the four shortcuts are made" % folder)
        if road == "silent":
            rc, out = p.run(folder + "\\Uninstall.exe", "-silence")
            check(exit_code(rc) == 0, "%s: the silent uninstall ends with 0: %d\n%s" % (folder, rc, out))
        else:
            first = p.start(folder + "\\Uninstall.exe")
            win = wait_until(lambda: next((w for w in screen.windows(TITLE) if w.w == 356), None), "the prompt")
            dx, dy = SPOTS[(PROMPT, "ok")]
            screen.click(win.x + SHADOW + dx, win.y + SHADOW + dy)
            check(exit_code(wait_exit(first, "the first process's end")) == 0,
                  "the first process ends with 0 once the copy runs")
            win = wait_until(lambda: next((w for w in screen.windows(TITLE) if (w.w, w.h) == (538, 342)), None),
                             "the progress window")
            dx, dy = SPOTS[(PROGRESS, "ok")]
            screen.wait_pixels("unicode-progress-finished", lambda s: bluish(s.pixel(win.x + SHADOW + dx,
                                                                                    win.y + SHADOW + dy)),
                               "the progress window's OK")
            screen.click(win.x + SHADOW + dx, win.y + SHADOW + dy)
            wait_until(lambda: not any((w.w, w.h) == (538, 342) for w in screen.windows(TITLE)), "the window to go")
        check(not os.path.exists(p.host(folder)), "%s: the install folder is gone" % folder)
        left = [l for l in links if os.path.exists(p.host(l))]
        check(not left, "%s (%s): the install's shortcuts go: %r" % (folder, road, left))
        kept = os.path.join(desktop, "Talvo游戏大厅.lnk")
        check(os.path.isfile(kept), "%s: the other install's shortcut stays" % folder)
        os.remove(kept)


def use_the_product(p):
    """What the client and the installer add to the install's data while the product is used, the install's update
    cache, and the empty data folder that a look at another folder made; returns the host folders that must go with
    the uninstall."""
    data = p.host(p.setup_folder() + "\\" + p.path_key(I))
    cache = p.host(p.appdata + "\\kestrova\\talvo\\update\\" + p.path_key(I))
    looked_at = p.host(p.setup_folder() + "\\" + p.path_key("C:\\Elsewhere\\"))
    for folder, rel in [(data, "temp/chat.tmp"), (data, "updatefiles/8.52.0.0/patch.bin"), (data, "InstallJournal"),
                        (cache, "8.52.0.0/package.7z")]:
        os.makedirs(os.path.dirname(os.path.join(folder, rel)), exist_ok=True)
        with open(os.path.join(folder, rel), "w") as f:
            f.write("the client's")
    os.makedirs(looked_at)
    return [data, cache, looked_at]


def leftovers(p, server):
    """After a complete uninstall nothing of the product is left: the files of the prefix listed before the
    install and after the uninstall (and the restart that removes the uninstaller's running copy and its own log)
    are the same. The folder above the install folder, made by the installer, goes as well, and so do the data
    the client kept beside the install's own (its temp and update folders, the update cache)."""
    before = listing(p)
    check(not os.path.exists(p.host("C:\\Games")), "the prefix has no C:\\Games before the install")
    run = Run(p, server)
    with open(p.host(I + "TalvoInstall.record"), "rb") as f:
        check(b"\r\nMadeParents=1\r\n" in f.read(), "the record says the installer made C:\\Games")
    data = p.host(p.setup_folder() + "\\" + p.path_key(I))
    check(sorted(os.listdir(data)) == ["ProductInfo.txt", "lang.config"], "the install's data folder: %r"
          % sorted(os.listdir(data)))
    used = use_the_product(p)
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 0, "the uninstall ends with 0: %d\n%s" % (rc, out))
    check(run.ends() == ["Uninstall end, exit code is 0."] * 2, "both runs end with 0: %r" % run.ends())
    check(not os.path.exists(p.host("C:\\Games")), "the folder the installer made above the install folder is gone")
    check(not os.path.exists(data), "the install's data folder is gone")
    check(not any(os.path.exists(u) for u in used), "the data folder, the update cache and the empty data folder go: "
          "%r" % [u for u in used if os.path.exists(u)])
    check(not any("belongs to another install" in l for l in run.log()), "no other install was seen: %r" % run.log())
    check(len(run.copies()) == 1, "the running copy stays until the next start of Windows: %r" % run.copies())
    rc, out = p.run("wineboot", "-r")
    check(exit_code(rc) == 0, "wineboot -r: %d\n%s" % (rc, out))
    after = listing(p)
    check(after - before == set(), "nothing of the product is left: %r" % sorted(after - before))


def installer_icons(p, server):
    """The installer's wizard window shows the installer's icon (resource 102)."""
    screen = Screen(SHOTS)
    wizard = p.start(INSTALLER, env={"TALVO_TEST_STAT_SERVER": server.address})
    win = screen.wait_window("Talvo8 安装")
    check_icon(screen, win, "wizard-icon", "install")
    p.stop()
    wait_exit(wizard, "the wizard's end")


def reglink(p, *args):
    """What another program of the user may do to the registry (reglink.cpp): "-link KEY TARGET" makes KEY (below
    HKCU) a registry link to TARGET, "-deny KEY" lets nobody open KEY, "-allow KEY" undoes that."""
    rc, out = p.run(REGLINK, *args)
    check(exit_code(rc) == 0, "reglink %s: %d\n%s" % (" ".join(args), rc, out))


def make_readonly(p, path):
    with open(p.host(path), "w") as f:
        f.write("read only")
    rc, out = p.run("cmd", "/c", "attrib", "+r", path)
    check(exit_code(rc) == 0, "attrib +r: %s" % out)


def stray_copy(p):
    """Uninstall.exe copied into a folder of the user's that is no install folder."""
    stray = "C:\\Games\\Other"
    os.makedirs(p.host(stray))
    with open(p.host(stray + "\\save.dat"), "w") as f:
        f.write("keep")
    with open(UNINSTALLER, "rb") as f, open(p.host(stray + "\\Uninstall.exe"), "wb") as g:
        g.write(f.read())
    return stray


def silent_outcomes(p, server):
    """Uninstall.exe -silence waits for its copy and ends with the copy's exit code: 1 when the copy refuses the
    folder (a stray copy of the program), 2 when files are left; the program stays where it was in both."""
    run = Run(p, server)
    stray = stray_copy(p)
    rc, out = p.run(stray + "\\Uninstall.exe", "-silence")
    check(exit_code(rc) == 1, "a stray copy's silent start ends with the copy's refusal: %d\n%s" % (rc, out))
    check(sorted(os.listdir(p.host(stray))) == ["Uninstall.exe", "save.dat"], "the stray folder is untouched: %r"
          % sorted(os.listdir(p.host(stray))))
    check(run.ends() == ["Uninstall end, exit code is 1."] * 2, "both runs end with 1: %r" % run.ends())
    check_untouched(run)

    make_readonly(p, I + "notes.txt")
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 2, "the files left give the first process exit code 2: %d\n%s" % (rc, out))
    check(run.ends()[2:] == ["Uninstall end, exit code is 2."] * 2, "both runs end with 2: %r" % run.ends())
    left = sorted(os.listdir(p.host(TARGET)))
    check(left == ["TalvoInstall.record", "Uninstall.exe", "notes.txt"], "the read-only file is left, and the "
          "uninstaller is back with its record for another try: %r" % left)
    check(files_equal(p.host(I + "Uninstall.exe"), UNINSTALLER), "the uninstaller put back is the program")


def windowed_outcomes(p, server):
    """The copy's window shows what happened: a stray copy of the program asks, and its copy refuses the folder
    (red picture and text, exit 1); a product key that cannot be read whole (a key below it nobody may open) stays,
    and so the files gone are not "done": the same picture, exit 2, and the uninstaller, its record and the
    registration stay for the next run; a read-only file left shows the same picture with what was left (exit 2);
    and a run whose files all go while the product key naming the folder is there again at the end (written back
    right after the registration went, by the test build UninstallKeyBack) is not "done" either: the same picture,
    exit 2."""
    run = Run(p, server)
    p.set_reg(RUN_KEY, "Talvo", I + "Talvo.exe")
    stray = stray_copy(p)
    locked = PRODUCT_KEY + "\\Locked"
    locked_below_hkcu = locked[len("HKCU\\"):]

    def lock_a_key():
        p.set_reg(locked, "Mode", "1")
        reglink(p, "-deny", locked_below_hkcu)

    def check_key_kept():
        check((p.reg_values(PRODUCT_KEY) or {}).get("InstallDir") == I, "the product key stays, naming the folder: %r"
              % p.reg_values(PRODUCT_KEY))
        left = sorted(os.listdir(p.host(TARGET))) if os.path.isdir(p.host(TARGET)) else None
        check(left == ["TalvoInstall.record", "Uninstall.exe"],
              "everything else is gone, and what runs the uninstall again stays: %r" % left)
        check_registration_kept(run)
        check("TalvoUninstallCore::_cleanRegistry, keep Software\\kestrova\\talvo: not all of it can be read."
              in run.log(), "the unreadable key is logged:\n%s" % "\n".join(run.log()[-12:]))
        reglink(p, "-allow", locked_below_hkcu)

    def check_read_only_left():
        left = sorted(os.listdir(p.host(TARGET)))
        check(left == ["TalvoInstall.record", "Uninstall.exe", "notes.txt"],
              "only the read-only file and what runs the uninstall again are left: %r" % left)

    def run_key_back_build():
        rc, out = p.run("cmd", "/c", "attrib", "-r", I + "notes.txt")
        check(exit_code(rc) == 0, "attrib -r: %s" % out)
        os.remove(p.host(I + "notes.txt"))
        shutil.copyfile(KEY_BACK, p.host(I + "Uninstall.exe"))

    def check_key_back():
        check(not os.path.exists(p.host(TARGET)), "the install folder is gone")
        check(p.reg_values(UNINSTALL_KEY) is None, "the uninstall entry is gone")
        check((p.reg_values(PRODUCT_KEY) or {}).get("InstallDir") == I,
              "the product key naming the folder is there: %r" % p.reg_values(PRODUCT_KEY))

    runs = 0
    for program, outcome, shot, before, after in [
            (stray + "\\Uninstall.exe", 1, "progress-refused", None, None),
            (I + "Uninstall.exe", 2, "progress-key-unreadable", lock_a_key, check_key_kept),
            (I + "Uninstall.exe", 2, "progress-incomplete", lambda: make_readonly(p, I + "notes.txt"),
             check_read_only_left),
            (I + "Uninstall.exe", 2, "progress-key-back", run_key_back_build, check_key_back)]:
        if before:
            before()
        first = p.start(program)
        run.wait_mode(0, "prompt-%s" % shot)
        run.press(PROMPT, "ok")
        check(exit_code(wait_exit(first, "the first")) == 0, "the first process ends with 0 once the copy runs")
        run.check_end(outcome, shot)
        check_icon(run.screen, run.wait_window(PROGRESS), shot + "-icon", "uninstall")
        run.press(PROGRESS, "ok")
        run.wait_window(PROGRESS, "gone")
        runs += 2
        ends = run.wait_ends(runs)
        check(ends[-2:] == ["Uninstall end, exit code is 0.", "Uninstall end, exit code is %d." % outcome],
              "%s: the copy ends with %d: %r" % (shot, outcome, ends))
        if after:
            after()
    check(sorted(os.listdir(p.host(stray))) == ["Uninstall.exe", "save.dat"], "the stray folder is untouched")


def hold(p, path, write=False):
    """A process (not of the install folder) holding `path` open so that it cannot be deleted, once it does; with
    `write`, open for writing and sharing everything, so that it can be deleted but not read by a program that
    shares no writing."""
    ready = os.path.join(p.work, "held.ready")
    if os.path.exists(ready):
        os.remove(ready)
    holder = p.start(HOLDFILE, *(["-write"] if write else []), path, p.windows(ready))
    wait_until(lambda: os.path.exists(ready) or holder.poll() is not None, "the file to be held")
    check(os.path.exists(ready), "the file is held (exit %r)" % holder.poll())
    return holder


def check_registration_kept(run):
    """The registration, the Run value and the shortcuts of the install in TARGET are there, and so are the
    uninstaller and its record: the product can still be found and uninstalled again."""
    p = run.p
    check(p.reg_values(PRODUCT_KEY) is not None and p.reg_values(PRODUCT_KEY).get("InstallDir") == I,
          "the product key stays: %r" % p.reg_values(PRODUCT_KEY))
    check((p.reg_values(UNINSTALL_KEY) or {}).get("UninstallString") == I + "Uninstall.exe",
          "the uninstall entry stays: %r" % p.reg_values(UNINSTALL_KEY))
    check((p.reg_values(RUN_KEY) or {}).get("Talvo") == I + "Talvo.exe", "the Run value stays")
    for link in client_shortcuts(p):
        check(os.path.exists(p.host(link)), "the shortcut stays: " + link)
    program = p.host(I + "Uninstall.exe")
    check(os.path.isfile(program) and files_equal(program, UNINSTALLER), "the uninstaller stays in the install folder")
    check(os.path.isfile(p.host(I + "TalvoInstall.record")), "the install record stays")


def rerun_entries_held(p, server):
    """The uninstaller and its record go last, after the registration; when they cannot go, the registration is
    there again at the end: with the uninstaller held open by another program the silent uninstall, and with the
    record read-only the windowed one, end incomplete (2) with everything else gone, and the uninstall entry, the
    shortcuts (the Start-menu uninstall link among them), the uninstaller and its record in place. The product
    key comes back with the settings the client keeps below it, and a shortcut that could not be read (held open
    for writing by another program) is never deleted, as it could not be put back. Once they are free, the
    uninstall run again removes everything, the product key's whole tree included.

    A shortcut that cannot be read alone makes the run incomplete (2): it stays for a later run, and so do the
    uninstaller, its record and the registration. Registry links that another program placed below the product key
    (to a key of another program's, and to one of the machine's) are kept, put back and finally deleted as the
    links they are: the keys they lead to keep all their values and subkeys throughout."""
    run = Run(p, server)
    p.set_reg(RUN_KEY, "Talvo", I + "Talvo.exe")
    settings = PRODUCT_KEY + "\\Settings\\Audio"
    p.set_reg(settings, "Volume", "7")
    others = {"HKCU\\Software\\OtherVendor\\App": {"Prefs": "blue"},
              "HKCU\\Software\\OtherVendor\\App\\Sub": {"Size": "3"},
              "HKLM\\Software\\OtherVendor\\App": {"Prefs": "machine"}}
    for key, values in others.items():
        for name, value in values.items():
            p.set_reg(key, name, value)
    links = {PRODUCT_KEY + "\\Link": "HKCU\\Software\\OtherVendor\\App",
             PRODUCT_KEY + "\\Settings\\MachineLink": "HKLM\\Software\\OtherVendor\\App"}
    for link, target in links.items():
        reglink(p, "-link", link[len("HKCU\\"):], target)

    def check_others(when, linked):
        for key, values in others.items():
            check(p.reg_values(key) == values, "%s: the other program's key %s is as it was: %r"
                  % (when, key, p.reg_values(key)))
        for link, target in links.items():
            found = p.reg_values(link)
            check(found == (others[target] if linked else None), "%s: the link %s %s: %r"
                  % (when, link, "leads to %s again" % target if linked else "is gone", found))

    desktop = p.shell_folder("Desktop") + "\\Talvo语音.lnk"
    writer = hold(p, desktop, write=True)
    mark = len(run.log())
    try:
        rc, out = p.run(I + "Uninstall.exe", "-silence")
        check(exit_code(rc) == 2, "the unreadable shortcut alone gives exit code 2: %d\n%s" % (rc, out))
        check(writer.poll() is None, "the shortcut was held throughout (exit %r)" % writer.poll())
    finally:
        writer.kill()
        writer.wait()
    check(run.ends()[-2:] == ["Uninstall end, exit code is 2."] * 2, "both runs end with 2: %r" % run.ends())
    check(sorted(os.listdir(p.host(TARGET))) == ["TalvoInstall.record", "Uninstall.exe"],
          "everything else is gone: %r" % sorted(os.listdir(p.host(TARGET))))
    check_registration_kept(run)
    check(any(l.startswith("TalvoUninstallCore::_cleanShortcuts, keep %s: it cannot be read, last error is "
                           % desktop) for l in run.log()[mark:]),
          "the unreadable shortcut is kept and logged:\n%s" % "\n".join(run.log()[mark:]))
    check_others("after the first run", linked=True)

    holder = hold(p, I + "Uninstall.exe")
    writer = hold(p, desktop, write=True)
    mark = len(run.log())
    try:
        rc, out = p.run(I + "Uninstall.exe", "-silence")
        check(exit_code(rc) == 2, "the held uninstaller gives exit code 2: %d\n%s" % (rc, out))
        check(holder.poll() is None and writer.poll() is None, "the uninstaller and the shortcut were held "
              "throughout (exit %r, %r)" % (holder.poll(), writer.poll()))
    finally:
        for h in (holder, writer):
            h.kill()
            h.wait()
    check(run.ends()[-2:] == ["Uninstall end, exit code is 2."] * 2, "both runs end with 2: %r" % run.ends())
    check(sorted(os.listdir(p.host(TARGET))) == ["TalvoInstall.record", "Uninstall.exe"],
          "everything else is gone: %r" % sorted(os.listdir(p.host(TARGET))))
    check_registration_kept(run)
    check(p.reg_values(settings) == {"Volume": "7"}, "the settings below the product key are back: %r"
          % p.reg_values(settings))
    check_others("after the held uninstaller's run", linked=True)
    check(any(l.startswith("TalvoUninstallCore::_cleanShortcuts, keep %s: it cannot be read, last error is "
                           % desktop) for l in run.log()[mark:]),
          "the unreadable shortcut is kept and logged:\n%s" % "\n".join(run.log()[mark:]))

    rc, out = p.run("cmd", "/c", "attrib", "+r", I + "TalvoInstall.record")
    check(exit_code(rc) == 0, "attrib +r: %s" % out)
    ended = len(run.ends())
    first = p.start(I + "Uninstall.exe")
    run.wait_mode(0, "prompt-readonly-record")
    run.press(PROMPT, "ok")
    check(exit_code(wait_exit(first, "the first")) == 0, "the first process ends with 0 once the copy runs")
    run.check_end(2, "progress-readonly-record")
    run.press(PROGRESS, "ok")
    ends = run.wait_ends(ended + 2)
    check(ends[-1] == "Uninstall end, exit code is 2.", "the copy ends with 2: %r" % ends)
    check_registration_kept(run)

    rc, out = p.run("cmd", "/c", "attrib", "-r", I + "TalvoInstall.record")
    check(exit_code(rc) == 0, "attrib -r: %s" % out)
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 0, "the kept uninstaller removes the rest: %d\n%s" % (rc, out))
    check_removed(run, windowed=False)
    check(p.reg_values(settings) is None, "the settings below the product key went with it")
    check_others("after the complete run", linked=False)


def registry_links(p, server):
    """Registry links and link values that another program of the user placed are never written, deleted or put
    back through. The install finds links at the product key (to another program's key of this user) and at the
    uninstall entry (to another program's entry of the machine): it deletes them as the links they are and makes its
    own keys. Below the product key, an ordinary key holding a link's value (naming a key of the machine) with a
    subkey is an ordinary key: with the desktop shortcut held the run is incomplete (2), and the subkey comes back
    where it was, not below the key the value names. A key below the product key that may be read but not deleted
    keeps the registration: the run answers 2, names the key and keeps the uninstaller; once it may go, the next
    run removes everything. The other programs' keys stay as they were throughout."""
    others = {"HKCU\\Software\\OtherVendorI\\App": {"Prefs": "blue"},
              "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherApp":
                  {"DisplayName": "Other", "UninstallString": "C:\\Other\\uninst.exe", "Publisher": "Other Vendor"},
              "HKLM\\Software\\OtherVendorR\\App": {"Prefs": "machine"}}
    for key, values in others.items():
        for name, value in values.items():
            p.set_reg(key, name, value)
    others_list = list(others)
    reglink(p, "-link", PRODUCT_KEY[len("HKCU\\"):], others_list[0])
    reglink(p, "-link", UNINSTALL_KEY[len("HKCU\\"):], others_list[1])

    def check_others(when):
        for key, values in others.items():
            check(p.reg_values(key) == values, "%s: the other program's key %s is as it was: %r"
                  % (when, key, p.reg_values(key)))
            check(p.reg_values(key + "\\Sub") is None, "%s: nothing was made below %s" % (when, key))

    run = Run(p, server)
    check_others("after the install")
    check((p.reg_values(PRODUCT_KEY) or {}).get("InstallDir") == I, "the install made its product key: %r"
          % p.reg_values(PRODUCT_KEY))
    check((p.reg_values(UNINSTALL_KEY) or {}).get("UninstallString") == I + "Uninstall.exe",
          "the install made its uninstall entry: %r" % p.reg_values(UNINSTALL_KEY))
    installed = p.log_lines()
    for key in [PRODUCT_KEY, UNINSTALL_KEY]:
        line = "TalvoSetupCore::_writeRegedit, deleted the registry link %s (not what it leads to)." % key[5:]
        check(line in installed, "logged: %r" % line)
    p.set_reg(RUN_KEY, "Talvo", I + "Talvo.exe")

    fake = PRODUCT_KEY + "\\Fake"
    reglink(p, "-linkvalue", fake[len("HKCU\\"):], others_list[2])
    p.set_reg(fake + "\\Sub", "Planted", "1")
    writer = hold(p, p.shell_folder("Desktop") + "\\Talvo语音.lnk", write=True)
    try:
        rc, out = p.run(I + "Uninstall.exe", "-silence")
        check(exit_code(rc) == 2, "the held shortcut gives exit code 2: %d\n%s" % (rc, out))
    finally:
        writer.kill()
        writer.wait()
    check_registration_kept(run)
    check(p.reg_values(fake + "\\Sub") == {"Planted": "1"}, "the subkey is back where it was: %r"
          % p.reg_values(fake + "\\Sub"))
    check_others("after the incomplete run")

    stuck = PRODUCT_KEY + "\\Stuck"
    p.set_reg(stuck, "Mode", "1")
    reglink(p, "-nodelete", stuck[len("HKCU\\"):])
    mark = len(run.log())
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 2, "the key that cannot be deleted gives exit code 2: %d\n%s" % (rc, out))
    check(run.ends()[-2:] == ["Uninstall end, exit code is 2."] * 2, "both runs end with 2: %r" % run.ends())
    left = sorted(os.listdir(p.host(TARGET))) if os.path.isdir(p.host(TARGET)) else None
    check(left == ["TalvoInstall.record", "Uninstall.exe"], "everything else is gone, and what runs the uninstall "
          "again stays: %r" % left)
    check_registration_kept(run)
    check(any(l.startswith("TalvoUninstallCore::_cleanRegistry, cannot delete %s, error is " % stuck[5:])
              for l in run.log()[mark:]), "the key is named:\n%s" % "\n".join(run.log()[mark:]))
    check_others("after the run the key kept")

    reglink(p, "-allow", stuck[len("HKCU\\"):])
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 0, "the kept uninstaller removes the rest: %d\n%s" % (rc, out))
    check_removed(run, windowed=False)
    check_others("after the complete run")


def check_kept_for_rerun(run, held, mark):
    """After an incomplete uninstall the product can still be found and uninstalled again: the registration, the
    Run value and the shortcuts stay, and so do the uninstaller and its record beside what was left."""
    p = run.p
    check_registration_kept(run)
    check(os.path.isfile(p.host(held)), "the held file is left")
    check(not os.path.exists(p.host(I + "Talvo.exe")), "the rest is deleted")
    for line in ["TalvoFileCleaner::execute, keep %sTalvoInstall.record: not everything could be deleted, and the "
                 "uninstall can be run again." % I,
                 "TalvoUninstallControl::uninstall, the uninstall is incomplete: the registry entries and shortcuts "
                 "of %s stay." % I]:
        check(run.log()[mark:].count(line) == 1, "logged once: %r\n%s" % (line, "\n".join(run.log()[mark:])))


def held_open(p, server):
    """A file of the install held open by another program cannot be deleted: the uninstall, silent or windowed,
    ends incomplete (exit 2, the failure picture) and keeps what lets the user find it and run it again; once the
    file is free, the kept uninstaller removes everything."""
    held = I + "talvowizard.exe"
    for form in ["silent", "windowed"]:
        run = Run(p, server)
        p.set_reg(RUN_KEY, "Talvo", I + "Talvo.exe")
        holder = hold(p, held)
        mark, ended = len(run.log()), len(run.ends())
        try:
            if form == "silent":
                rc, out = p.run(I + "Uninstall.exe", "-silence")
                check(exit_code(rc) == 2, "%s: the held file gives exit code 2: %d\n%s" % (form, rc, out))
                check(run.ends()[-2:] == ["Uninstall end, exit code is 2."] * 2, "both runs end with 2: %r"
                      % run.ends())
            else:
                first = p.start(I + "Uninstall.exe")
                run.wait_mode(0, "prompt-held")
                run.press(PROMPT, "ok")
                check(exit_code(wait_exit(first, "the first")) == 0, "the first process ends with 0 once the copy runs")
                run.check_end(2, "progress-held")
                run.press(PROGRESS, "ok")
                run.wait_window(PROGRESS, "gone")
                ends = run.wait_ends(ended + 2)
                check(ends[-1] == "Uninstall end, exit code is 2.", "the copy ends with 2: %r" % ends)
            check("delete file %s fail, last error is 32" % held in run.log()[mark:], "%s: the held file is logged"
                  % form)
            check_kept_for_rerun(run, held, mark)
            check(holder.poll() is None, "%s: the file was held throughout (exit %r)" % (form, holder.poll()))
        finally:
            holder.kill()
            holder.wait()
        rc, out = p.run(I + "Uninstall.exe", "-silence")
        check(exit_code(rc) == 0, "%s: the kept uninstaller removes the rest: %d\n%s" % (form, rc, out))
        check_removed(run, windowed=False)
        check("Talvo" not in (p.reg_values(RUN_KEY) or {}), "the Run value goes with the rest")


ROADS = ["silent", "windowed"]


def uninstall_completely(run, road, shot):
    """Runs the installed Uninstall.exe on one road ("-silence", or the prompt's OK and the progress window's OK)
    and checks that both of its runs end with 0 and everything is removed."""
    p, program = run.p, run.target + "\\Uninstall.exe"
    ended = len(run.ends())
    if road == "silent":
        rc, out = p.run(program, "-silence")
        check(exit_code(rc) == 0, "the silent start ends with 0: %d\n%s" % (rc, out))
    else:
        first = p.start(program)
        run.wait_mode(0, "prompt-" + shot)
        run.press(PROMPT, "ok")
        check(exit_code(wait_exit(first, "the first process's end")) == 0,
              "the first process ends with 0 once the copy runs")
        run.check_end(0, "progress-" + shot)
        run.press(PROGRESS, "ok")
    ends = run.wait_ends(ended + 2)[ended:]
    check(ends == ["Uninstall end, exit code is 0."] * 2, "%s: both runs end with 0: %r" % (road, ends))
    check_removed(run, windowed=road == "windowed")


def version_program(p, server):
    """A program of the client's version folder that runs (talvoexternal.exe, as the finish page starts it) is
    ended as the programs directly in the install folder are, on both roads, and the uninstall is complete."""
    for road in ROADS:
        run = Run(p, server)
        before = len(p.records())
        external = p.start(I + VERSION + "\\talvoexternal.exe", env={"TALVO_RECORD_SLEEP_MS": "forever"})
        started = p.records(expected=before + 1)[before:]
        check([r["program"] for r in started] == [I + VERSION + "\\talvoexternal.exe"], "talvoexternal.exe runs: %r"
              % started)
        uninstall_completely(run, road, "version-program")
        wait_exit(external, "%s: the end of talvoexternal.exe" % road)


def own_folder(p, server):
    """The installed Uninstall.exe told to delete its own folder (-silencedelete or -delete, -path that folder)
    refuses with 1 and changes nothing, silently or in the progress window: a program cannot delete itself, and
    the deletion runs from the uninstaller's copy. The silent start then removes everything."""
    run = Run(p, server)
    line = ("TalvoFileCleaner::execute, refuse to delete %s: this uninstaller runs from inside it (the deletion runs "
            "from the uninstaller's copy)." % I)
    rc, out = p.run(I + "Uninstall.exe", "-silencedelete", "-path", TARGET)
    check(exit_code(rc) == 1, "the silent delete is refused with 1: %d\n%s" % (rc, out))
    refused = p.start(I + "Uninstall.exe", "-delete", "-path", TARGET)
    run.check_end(1, "progress-own-folder")
    run.press(PROGRESS, "ok")
    check(exit_code(wait_exit(refused, "the refused delete's end")) == 1, "the windowed delete is refused with 1")
    check(run.log().count(line) == 2, "both refusals are logged:\n%s" % "\n".join(run.log()))
    check_untouched(run)
    check(os.path.isfile(p.host(I + "Uninstall.exe")) and os.path.isfile(p.host(I + "TalvoInstall.record")),
          "the uninstaller and its record stay")
    uninstall_completely(run, "silent", "own-folder")


def journal_names(p, folder):
    """The names under an install folder that the installer's journal gives its copies."""
    return sorted(os.path.relpath(os.path.join(d, n), p.host(folder)) for d, _, names in os.walk(p.host(folder))
                  for n in names if ".~setup" in n)


def reinstall_over_readonly(run, server):
    """Makes an installed file read-only and installs again: the reinstall ends 0 and leaves no copies."""
    p, folder = run.p, run.target + "\\"
    rc, out = p.run("cmd", "/c", "attrib", "+r", folder + "talvowizard.exe")
    check(exit_code(rc) == 0, "attrib +r: %s" % out)
    rc, out = p.run(INSTALLER, "-silence", run.target, env={"TALVO_TEST_STAT_SERVER": server.address})
    check(exit_code(rc) == 0, "the reinstall ends with 0: %d\n%s" % (rc, out))
    check(journal_names(p, run.target) == [], "the reinstall leaves no copies: %r" % journal_names(p, run.target))


def leave_copies(p, copies):
    """Files as an earlier installer run left them under the journal's names ({path: read-only})."""
    for path, readonly in copies.items():
        with open(p.host(path), "w") as f:
            f.write("left by an earlier run")
        if readonly:
            rc, out = p.run("cmd", "/c", "attrib", "+r", path)
            check(exit_code(rc) == 0, "attrib +r: %s" % out)


def readonly_reinstall(p, server):
    """A read-only installed file does not outlive the install in copies: the reinstall removes the copy of the old
    file it moved aside, read-only as that is, and ends 0; copies of installed files that an earlier installer run
    left under the journal's names (read-only or not) go with the uninstall, which ends 0, on both roads. A user's
    file of such a name that is no copy of an installed file stays, with the folder that held the user's files
    before."""
    os.makedirs(p.host(TARGET))
    with open(p.host(I + "save.dat"), "w") as f:
        f.write("keep")
    run = Run(p, server)
    reinstall_over_readonly(run, server)
    leave_copies(p, {I + "Talvo.exe.~setup0000abcd-1.old": True,
                     I + VERSION + "\\talvorun.exe.~setup0000abcd-2.new": True,
                     I + "Launcher.xml.~setup0000abcd-3.old": False,
                     I + "save.dat.~setup0000abcd-4.old": False})
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 0, "the uninstall ends with 0: %d\n%s" % (rc, out))
    check(sorted(os.listdir(p.host(TARGET))) == ["save.dat", "save.dat.~setup0000abcd-4.old"],
          "only the user's files are left: %r" % sorted(os.listdir(p.host(TARGET))))
    check(p.reg_values(PRODUCT_KEY) is None and p.reg_values(UNINSTALL_KEY) is None, "the registration is gone")

    # The windowed road, in a folder the installer makes.
    run = Run(p, server, TARGET + "W")
    reinstall_over_readonly(run, server)
    leave_copies(p, {run.target + "\\Talvo.exe.~setup0000abcd-5.old": True})
    uninstall_completely(run, "windowed", "readonly-reinstall")


def longest_folder(p, server):
    """Every folder the installer accepts installs, reinstalls and uninstalls, the longest one included (found by
    asking the installer: a refused folder ends -3 with nothing made). At the longest, a reinstall (which moves
    every installed file aside under the journal's longer names) ends 0 and leaves no copies, and the uninstall
    removes everything."""
    env = {"TALVO_TEST_STAT_SERVER": server.address}

    def folder(length):
        return "C:\\Long\\" + "y" * (length - len("C:\\Long\\"))

    accepted, refused = 20, 260
    while refused - accepted > 1:
        length = (accepted + refused) // 2
        rc, out = p.run(INSTALLER, "-silence", folder(length), env=env)
        if exit_code(rc) == -3:
            check(not os.path.exists(p.host("C:\\Long")), "a refused folder of %d characters makes nothing" % length)
            refused = length
            continue
        check(exit_code(rc) == 0, "an accepted folder of %d characters installs: %d\n%s" % (length, rc, out))
        rc, out = p.run(folder(length) + "\\Uninstall.exe", "-silence")
        check(exit_code(rc) == 0, "an accepted folder of %d characters uninstalls: %d\n%s" % (length, rc, out))
        check(not os.path.exists(p.host("C:\\Long")), "nothing of a %d-character install is left" % length)
        accepted = length
    run = Run(p, server, folder(accepted))
    rc, out = p.run(INSTALLER, "-silence", folder(accepted), env=env)
    check(exit_code(rc) == 0, "the longest accepted folder (%d characters) reinstalls: %d\n%s" % (accepted, rc, out))
    copies = [n for _, _, names in os.walk(p.host(folder(accepted))) for n in names if ".~setup" in n]
    check(copies == [], "the reinstall leaves no copies: %r" % copies)
    uninstall_completely(run, "silent", "longest-folder")
    check(not os.path.exists(p.host("C:\\Long")), "nothing of the longest install is left")


def other_drive(p, server):
    """An install on a drive other than the profile's (T:, on another file system than C:) is removed completely on
    both roads: the silent start, which waits for its copy with its own program in the install folder, ends 0 with
    the folder, the registration and the shortcuts gone (its running program moved beside the folder, which the
    next start of a setup program removes once the folder holds the client's install record again: here the
    uninstaller's start after a reinstall there, not the installer's, which finds no record yet); the windowed road
    likewise. Once Windows has started again nothing is left on that drive."""
    drive = tempfile.mkdtemp(prefix="talvo-drive-", dir="/dev/shm")
    try:
        os.symlink(drive, os.path.join(p.path, "dosdevices", "t:"))
        check(os.stat(drive).st_dev != os.stat(p.host("C:\\")).st_dev, "T: lies on another file system than C:")
        target = "T:\\Talvo"
        aside = []
        for road in ROADS:
            run = Run(p, server, target)
            left = [n for n in os.listdir(drive) if n != "Talvo"]
            check(left == aside, "the installer's start leaves the uninstaller moved aside beside a folder without "
                  "a record: %r" % left)
            uninstall_completely(run, road, "other-drive")
            check(not any(os.path.exists(os.path.join(drive, n)) for n in aside),
                  "the uninstaller's start removed the one moved aside beside its folder: %r" % os.listdir(drive))
            if road == "silent":
                left = os.listdir(drive)
                check(len(left) == 1 and re.fullmatch(r"Uninstall\.exe\.~uninstall[0-9a-f]{8}\.old", left[0]),
                      "the running uninstaller was moved beside the install folder: %r" % left)
                aside = left
        rc, out = p.run("wineboot", "-r")
        check(exit_code(rc) == 0, "wineboot -r: %d\n%s" % (rc, out))
        check(os.listdir(drive) == [], "nothing is left on T: %r" % os.listdir(drive))
    finally:
        shutil.rmtree(drive, ignore_errors=True)


def freeze(p, switch):
    """Stops (SIGSTOP) the programs of the prefix whose command line holds `switch`, where they stand; answers how
    many. Ending the prefix then ends them there, as a power cut would."""
    frozen = 0
    for pid, args in p.processes():
        if switch in args:
            os.kill(pid, signal.SIGSTOP)
            frozen += 1
    return frozen


def installed_state(p):
    """What an install is made of: the files of the install folder, the product key, the uninstall entry and the
    shortcuts that exist."""
    files = sorted(os.path.relpath(os.path.join(d, n), p.host(TARGET)) for d, _, names in os.walk(p.host(TARGET))
                   for n in names if n != "recorder.ini")
    return {"files": files, "product key": p.reg_values(PRODUCT_KEY), "uninstall entry": p.reg_values(UNINSTALL_KEY),
            "shortcuts": [l for l in client_shortcuts(p) if os.path.exists(p.host(l))]}


def killed_wait(p, server):
    """A silent uninstall whose copy is ended from outside (killed, as by the system when memory runs out) while it
    waits for one of the client's programs never reports success: the copy's end reads 0 under Wine, and the first
    process looks at what is left before it answers: 2, with the install as it was. A silent uninstall ended while
    its first process waits for the copy (here everything is ended at once, as by a power cut, while the copy waits
    for the client's talvorun.exe) keeps the registered uninstaller in place; run again, it removes everything."""
    run = Run(p, server)
    before = installed_state(p)
    check(before["files"] and before["product key"] and before["uninstall entry"] and len(before["shortcuts"]) == 4,
          "the install: %r" % before)
    for moment in ["installstat.exe", "talvorun.exe"]:
        with open(p.host(I + VERSION + "\\recorder.ini"), "w") as f:
            f.write("[%s]\nsleep=forever\n" % moment)
        seen = len(p.records())
        first = p.start(I + "Uninstall.exe", "-silence")
        started = p.records(expected=seen + (1 if moment == "installstat.exe" else 2))[seen:]
        check(started[-1]["program"] == I + VERSION + "\\" + moment, "the copy waits for %s: %r" % (moment, started))
        copies = [pid for pid, args in p.processes() if "-silencedelete" in args]
        check(len(copies) == 1, "one copy runs: %r" % p.processes())
        os.kill(copies[0], signal.SIGKILL)
        rc = exit_code(wait_exit(first, "the first process's end"))
        check(rc == 2, "a copy killed while it waits for %s: the first process ends with 2, not %d" % (moment, rc))
        check(run.ends()[-1] == "Uninstall end, exit code is 2.", "the first process logs 2: %r" % run.ends())
        check(any(l.startswith("TalvoUninstallControl::uninstall, the copy ended with 0, but the install is still "
                               "there (%sTalvoInstall.record, %sUninstall.exe, the product key, the uninstall entry)"
                               % (I, I)) for l in run.log()), "what is left is logged:\n%s" % "\n".join(run.log()[-8:]))
        after = installed_state(p)
        check(after == before, "killed while it waits for %s, the install is as it was: %r" % (moment, after))

    with open(p.host(I + VERSION + "\\recorder.ini"), "w") as f:
        f.write("[talvorun.exe]\nsleep=forever\n")
    seen = len(p.records())
    p.start(I + "Uninstall.exe", "-silence")
    waited = p.records(expected=seen + 2)[seen:]
    check([r["commandLine"] for r in waited] == ['"|%s|3|u|"' % VERSION, "-unreg"],
          "the copy waits for talvorun.exe: %r" % waited)
    # The copy is held where it stands, so that what follows finds it there however slow the machine is.
    check(freeze(p, "-silencedelete") == 1, "the copy is stopped where it waits")
    p.stop()
    check(os.path.isfile(p.host(I + "Uninstall.exe")) and files_equal(p.host(I + "Uninstall.exe"), UNINSTALLER),
          "the registered uninstaller is in place: %r" % sorted(os.listdir(p.host(TARGET))))
    check((p.reg_values(UNINSTALL_KEY) or {}).get("UninstallString") == I + "Uninstall.exe",
          "the uninstall entry names it: %r" % p.reg_values(UNINSTALL_KEY))
    os.remove(p.host(I + VERSION + "\\recorder.ini"))
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 0, "the uninstall run again ends with 0: %d\n%s" % (rc, out))
    check_removed(run, windowed=False)


def maps_from(pid, folder):
    """Whether the process has a file of `folder` (a host path) mapped: its program, for a copy of the
    uninstaller."""
    try:
        with open("/proc/%d/maps" % pid) as f:
            return any((folder + os.sep) in line for line in f)
    except OSError:
        return False


def two_starts(p, server):
    """Two silent starts at once: neither start's clean-up of the copies folder takes the other's fresh copy (the
    copies are made one after the other, and a running one cannot be deleted), so each start's copy runs. The copy
    that finds the other at work changes nothing and ends with 4, and so does its start; the other (held in the
    client's installstat.exe until then) removes everything, and its start ends with 0."""
    run = Run(p, server)
    with open(p.host(I + VERSION + "\\recorder.ini"), "w") as f:
        f.write("[installstat.exe]\nsleep=forever\n")
    seen = len(p.records())
    starts = [p.start(I + "Uninstall.exe", "-silence") for _ in range(2)]
    waited = p.records(expected=seen + 1)[seen:]
    check([r["program"] for r in waited] == [I + VERSION + "\\installstat.exe"], "one copy waits for installstat.exe: "
          "%r" % waited)
    # That copy (the one whose folder installstat.exe runs in) is held where it stands, so that however slow the
    # machine is it ends nothing of the other start, which runs from the install folder, before that has ended.
    folder = os.path.realpath(p.host(waited[0]["currentDir"]))
    copy = [pid for pid, args in p.processes() if "-silencedelete" in args and maps_from(pid, folder)]
    check(len(copy) == 1, "the waiting copy runs in %s: %r" % (folder, p.processes()))
    os.kill(copy[0], signal.SIGSTOP)
    ended = wait_until(lambda: [s for s in starts if s.poll() is not None], "the end of one start")
    check(len(ended) == 1 and exit_code(ended[0].returncode) == 4, "the other start ends with 4, not %r"
          % [exit_code(s.returncode) for s in ended])
    os.kill(copy[0], signal.SIGCONT)
    for pid, args in p.processes():
        if any(a.lower().endswith("installstat.exe") for a in args):
            os.kill(pid, signal.SIGKILL)
    rest = [s for s in starts if s not in ended][0]
    rc = exit_code(wait_exit(rest, "the end of the start whose copy removes the client"))
    check(rc == 0, "the start whose copy removes the client ends with 0, not %d\n%s" % (rc, "\n".join(run.log())))
    for line in run.log():
        check("copy file fail" not in line and "is not the whole program" not in line, "no copy failed: " + line)
    check(sorted(run.ends()) == ["Uninstall end, exit code is 0."] * 2 + ["Uninstall end, exit code is 4."] * (
          len(run.ends()) - 2), "the runs end with 0 (the start and its copy) and 4 (the other): %r" % run.ends())
    check_removed(run, windowed=False)


def shared_folder(p, server):
    """A complete silent uninstall from a folder that held the user's own files before the install leaves those
    files alone and nothing of the product beside them, its uninstaller included."""
    os.makedirs(p.host(TARGET))
    with open(p.host(I + "save.dat"), "w") as f:
        f.write("keep")
    run = Run(p, server)
    rc, out = p.run(I + "Uninstall.exe", "-silence")
    check(exit_code(rc) == 0, "the uninstall ends with 0: %d\n%s" % (rc, out))
    check(run.ends() == ["Uninstall end, exit code is 0."] * 2, "both runs end with 0: %r" % run.ends())
    check(sorted(os.listdir(p.host(TARGET))) == ["save.dat"], "only the user's file is left: %r"
          % sorted(os.listdir(p.host(TARGET))))
    check(p.reg_values(PRODUCT_KEY) is None and p.reg_values(UNINSTALL_KEY) is None, "the registration is gone")


SCENARIOS = {f.__name__: f for f in [silent, silent_delete, windowed, cancel_confirm, windowed_retry, cancel_retry,
                                      bad_path, link_and_readonly, silent_outcomes, windowed_outcomes, leftovers,
                                      installer_icons, held_open, no_desktop, busy_windowed, unicode_folders,
                                      other_drive, killed_wait, shared_folder, version_program, own_folder,
                                      readonly_reinstall, longest_folder, rerun_entries_held, two_starts,
                                      registry_links]}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "uninstall"))
