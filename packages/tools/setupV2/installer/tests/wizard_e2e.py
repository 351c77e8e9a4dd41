#!/usr/bin/env python3
"""End-to-end runs of the installer's windows: the check window, the wizard and the silent package's finished
box, each in a fresh Wine prefix on a display of its own, used as a person would (real mouse and keyboard input
through xdotool), with a loopback server answering both the statistics requests and the options list.
Screenshots of every page are checked at known pixels and kept under the build tree.

usage: wizard_e2e.py SCENARIO     (see SCENARIOS at the end; exit 0 passed, 1 failed)

Environment (set by CTest): TALVO_WINE_ROOT, TALVO_SOURCE_DIR, TALVO_WINE_RUN, TALVO_BINARY_DIR, DISPLAY,
TALVO_INSTALLER_BIN (the test builds of the installer), TALVO_PAYLOAD_STAGE, TALVO_STAT_SALT,
TALVO_PRODUCT_VERSION, TALVO_REGISTER_NAME."""
import json
import os
import sys
import urllib.parse

from talvotest import Failure, LoopbackServer, check, exit_code, in_order, stat_key, wait_until
from talvotest.prefix import Prefix
from talvotest.screen import Screen, breaks_in_row, near

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer_e2e as silent  # noqa: E402  (the silent install's checks)
from setupicons import check_icon  # noqa: E402

BIN = os.environ.get("TALVO_INSTALLER_BIN", "")
VERSION = os.environ.get("TALVO_PRODUCT_VERSION", "8.51.0.1")
SALT = os.environ.get("TALVO_STAT_SALT", "")
INSTALLER = os.path.join(BIN, "TalvoSetup.exe")
SCENARIO = sys.argv[1] if len(sys.argv) > 1 else ""
SHOTS = os.path.join(os.environ.get("TALVO_BINARY_DIR", "."), "packages", "tools", "setupV2", "installer",
                     "e2e-screens", SCENARIO)
TITLE = "Talvo8 安装"
SHADOW = 8
WIDTH, COLLAPSED, EXPANDED = 538, 342, 453
TARGET = "C:\\Games\\TalvoW"
I = TARGET + "\\"
RECORD = "TalvoInstall.record"  # the install record an earlier install leaves
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"

# Where a person clicks, in the window's content (the window less its shadow).
INSTALL_BUTTON = (270, 148)
INSTALL_BLUE = (215, 148)  # on the button's blue ring, beside the arrow
AGREEMENT_BOX = (46, 288)
CUSTOMISE_BUTTON = (476, 290)
PATH_FIELD = (220, 380)
FINISH_BUTTON = (263, 202)
CLOSE_BUTTON = (507, 15)


def prompt_spots(height):
    """The prompt's OK and cancel buttons: its 340 x 200 panel is centred in the window's content, cancel sits
    70 from the panel's right, centred in the 40 high button bar that ends 40 above the panel's bottom; OK sits
    20 left of cancel."""
    top = ((height - 2 * SHADOW) - 200) / 2
    left = (WIDTH - 2 * SHADOW - 340) / 2
    y = int(top + 200 - 40 - 20)
    return (int(left + 340 - 70 - 90 - 20 - 45), y), (int(left + 340 - 70 - 45), y)
def check_button_skin(shot, centre, what, size=(90, 30)):
    """A button's skin is one piece: its unscaled ends and its stretched body meet, so along a row above the
    label (6 below the top) every pixel but the rounded ends has the body's colour."""
    x, y = centre
    left, top = x - size[0] // 2, y - size[1] // 2
    gaps = breaks_in_row(shot, left + 4, left + size[0] - 4, top + 6)
    check(not gaps, "%s: the skin is drawn in one piece (columns %r from its left differ from its body %r; %s)"
          % (what, [g - left for g in gaps], shot.pixel(x, top + 6), shot.path))


# The options list the loopback options server answers: a page to keep as a favourite, a program to fetch and
# run, and one only counted (unchecked until the user checks it).
OPTIONS = [
    {"id": "7", "name": "Kestrova论坛", "type": "1", "isfavor": "1", "isopen": "0", "ischeck": "1",
     "url": "http://127.0.0.1:9/forum"},
    {"id": 12, "name": "游戏助手", "type": 2, "isfavor": 0, "isopen": 0, "ischeck": 1, "url": ""},
    {"id": 30, "name": "每日资讯", "type": 3, "isfavor": 0, "isopen": 0, "ischeck": "0", "url": ""},
]


def bluish(c):
    return c[2] > c[0] + 50


class Server(LoopbackServer):
    """Statistics (every path: 200 and a GIF) and the options list at /talvo8/pgs.txt."""

    def __init__(self, options=None, options_answer=None, stat_answers=None):
        routes = {"*": {"body": "GIF89a", "content_type": "image/gif"}}
        if stat_answers is not None:
            routes["/c.gif"] = dict(routes["*"], sequence=stat_answers)
        if options is not None:
            routes["/talvo8/pgs.txt"] = {"body": json.dumps(options, ensure_ascii=False)}
        if options_answer is not None:
            routes["/talvo8/pgs.txt"] = options_answer
        super().__init__(routes=routes)
        self.start()

    @property
    def address(self):
        return "http://127.0.0.1:%d" % self.port

    def stats(self):
        """(event id, moreinfo dict) of each statistics request, in order."""
        out = []
        for r in self.requests():
            if r["path"] != "/c.gif":
                continue
            fields = dict(f.split("=", 1) for f in r["query"].split("&"))
            check(fields.get("key") == stat_key(fields.get("time", ""), SALT), "the key of %r" % r["query"])
            out.append((int(fields["eventid"]), json.loads(urllib.parse.unquote(fields["moreinfo"]))))
        return out

    def close(self):
        self.__exit__(None, None, None)


class Wizard:
    """One installer run with windows, and the person using it."""

    def __init__(self, p, server, installer=INSTALLER, args=(), env=None):
        self.p = p
        self.server = server
        self.screen = Screen(SHOTS)
        # The client stand-in started from the finish page writes this file once its window is up.
        self.client_ready = os.path.join(p.work, "client.ready")
        e = {"TALVO_TEST_STAT_SERVER": server.address, "TALVO_TEST_OPTIONS_SERVER": server.address,
             "TALVO_STANDIN_READY": p.windows(self.client_ready)}
        e.update(env or {})
        self.proc = p.start(installer, *args, env=e)

    def window(self, height=None):
        for w in self.screen.windows(TITLE):
            if w.w == WIDTH and (height is None or w.h == height):
                return w
        return None

    def wait(self, height=None, what="the wizard"):
        win = wait_until(lambda: self.window(height) or self.proc.poll() is not None, what)
        if win is True:
            raise Failure("%s never came: %s" % (what, self.p.ended(self.proc)))
        return win

    def at(self, spot, win=None):
        win = win or self.wait()
        return win.x + SHADOW + spot[0], win.y + SHADOW + spot[1]

    def click(self, spot, win=None):
        self.screen.click(*self.at(spot, win))

    def shot_when(self, name, condition, what):
        return self.screen.wait_pixels(name, condition, what)

    def ended(self):
        wait_until(lambda: self.proc.poll() is not None, "the installer's end")
        return exit_code(self.proc.returncode)

    def page0(self):
        """Waits for page 0 painted (the install button's blue) and saves it."""
        win = self.wait(what="the wizard's first page")
        spot = self.at(INSTALL_BLUE, win)
        self.shot_when("page0-licence-and-path", lambda s: bluish(s.pixel(*spot)), "the install button painted")
        return win

    def prompt(self, name, with_ok):
        """Waits for the prompt (its cancel button's grey skin, and OK's blue when it has one) and saves it;
        returns the window and the spots of OK and cancel."""
        seen = {}

        def shows(shot):
            # The window as it is now (a page change may have just changed its height).
            win = self.window()
            if not win:
                return False
            ok, cancel = (self.at(s, win) for s in prompt_spots(win.h))
            seen.update(win=win, ok=ok, cancel=cancel)
            # Sampled right of the buttons' texts: cancel's grey skin, OK's blue one.
            c, o = shot.pixel(cancel[0] + 35, cancel[1]), shot.pixel(ok[0] + 35, ok[1])
            grey = 3 <= c[2] - c[0] <= 35 and 60 < c[0] < 230
            return grey and bluish(o) == with_ok
        shot = self.shot_when(name, shows, "the prompt " + name)
        for button, centre in (("OK", seen["ok"]), ("cancel", seen["cancel"]))[0 if with_ok else 1:]:
            check_button_skin(shot, centre, "the prompt %s: its %s button" % (name, button))
        return seen["win"], seen["ok"], seen["cancel"]

    def prompt_gone(self, name, win):
        ok, cancel = (self.at(s, win) for s in prompt_spots(win.h))
        self.shot_when(name, lambda s: bluish(s.pixel(*self.at(INSTALL_BLUE, win))) or not self.window(win.h),
                       "the prompt gone")

    def type_path(self, path, name="page0-typed"):
        """Folds the custom area out when needed, selects the folder field's text and types path over it."""
        win = self.wait()
        if win.h != EXPANDED:
            self.click(CUSTOMISE_BUTTON, win)
            win = self.wait(EXPANDED, "the custom area folded out")
        field = [self.at((x, PATH_FIELD[1]), win) for x in range(80, 300)]
        # The field as drawn before the keys: its text dark on its light ground. A layered window grows on the
        # display before it paints its new size (the new part shows black until then), and then paints the area
        # before the field in it: either would pass for the typed folder once the field shows.
        def drawn(s):
            light = [sum(s.pixel(*f)) for f in field]
            return min(light) < 300 and max(light) > 600
        shot = self.screen.wait_pixels("typing", drawn, "the folder field drawn")
        before = [shot.pixel(*f) for f in field]
        # The keys need the wizard to be Wine's foreground window, which it is from the moment it showed itself,
        # before it handled any input; they then queue behind the click that puts the caret into the field. X,
        # with no window manager, does not move its keyboard on a click: the window is given it first.
        self.screen.focus(win)
        self.click(PATH_FIELD, win)
        self.screen.key("ctrl+a")
        self.screen.type(path)
        self.screen.wait_pixels(name, lambda s: [s.pixel(*f) for f in field] != before, "the typed folder")
        return win

    def drawn_rows(self, shot, win, x0, x1, y0, y1):
        """Rows (content coordinates) where something is drawn between x0 and x1: pixels that differ from the
        panel's colour just left of x0."""
        rows = []
        for y in range(y0, y1):
            panel = shot.pixel(win.x + SHADOW + x0 - 10, win.y + SHADOW + y)
            if any(not near(shot.pixel(win.x + SHADOW + x, win.y + SHADOW + y), panel, 30) for x in range(x0, x1)):
                rows.append(y)
        return rows


def groups(rows):
    """Runs of consecutive numbers as (first, last)."""
    out = []
    for r in rows:
        if out and r == out[-1][1] + 1:
            out[-1][1] = r
        else:
            out.append([r, r])
    return [tuple(g) for g in out]


# ---- checks shared by the wizard installs ------------------------------------------------------------------

def check_installed_like_silent(p, install_dir, extra_runs):
    """The files, registry values and shortcuts of the silent install (at install_dir), plus a Run value."""
    silent.check_payload(p, install_dir)
    product = p.reg_values(silent.PRODUCT_KEY)
    check(product == {"InstallDir": install_dir, "RootPath": install_dir, "InstallIdentification": "FromDefaultRelease"},
          "product key: %r" % product)
    uninstall = p.reg_values(silent.UNINSTALL_KEY)
    check(uninstall and uninstall.get("UninstallString") == install_dir + "Uninstall.exe", "uninstall entry: %r" % uninstall)
    workdir = p.appdata + "\\kestrova\\talvo\\"
    for link, target in {p.shell_folder("Desktop") + "\\Talvo语音.lnk": install_dir + "Talvo.exe",
                         p.shell_folder("Programs") + "\\Kestrova\\Talvo语音.lnk": install_dir + "Talvo.exe",
                         p.shell_folder("StartMenu") + "\\Talvo语音.lnk": install_dir + "Talvo.exe",
                         p.shell_folder("Programs") + "\\Kestrova\\卸载Talvo语音.lnk": install_dir + "Uninstall.exe"}.items():
        fields = p.link(link)
        check(fields["target"] == target and fields["workingDir"].rstrip("\\") == workdir.rstrip("\\"),
              "%s: %r" % (link, fields))


def check_nothing_installed(p, server, folder):
    check(not os.path.exists(p.host(folder)) or not os.listdir(p.host(folder)), "nothing in %s" % folder)
    check(p.reg_values(silent.PRODUCT_KEY) is None and p.reg_values(silent.UNINSTALL_KEY) is None,
          "no registration")
    check(not os.path.exists(p.host(p.shell_folder("Desktop") + "\\Talvo语音.lnk")), "no shortcut")
    check(all(r["path"] != "/c.gif" or "eventid=20032529" not in r["query"] for r in server.requests()),
          "no install counted")


# ---- scenarios ---------------------------------------------------------------------------------------------

def wizard_install(p, server):
    """The whole wizard: licence read and accepted, a folder typed, installed, the finish page's options."""
    w = Wizard(p, server)
    win = w.page0()
    check((win.w, win.h) == (WIDTH, COLLAPSED), "the wizard opens collapsed: %r" % win)
    check(server.requests() and server.requests()[0]["path"] == "/talvo8/pgs.txt",
          "the options list is fetched first: %r" % server.requests()[:1])

    # The agreement box enables and disables the install button.
    install = w.at(INSTALL_BLUE, win)
    normal = w.screen.shot("page0-licence-and-path").pixel(*install)
    w.click(AGREEMENT_BOX, win)
    w.shot_when("page0-not-agreed", lambda s: not bluish(s.pixel(*install)), "the install button disabled")
    mark = len(p.log_lines())
    w.click(INSTALL_BUTTON, win)
    w.click(AGREEMENT_BOX, win)
    w.shot_when("page0-agreed", lambda s: bluish(s.pixel(*install)), "the install button enabled again")
    # The click on the disabled button came before the box's in the same input queue: it has been handled by now.
    # The progress page is as high as this one, so the log tells whether the page changed.
    turned = [l for l in p.log_lines()[mark:] if l.startswith("TalvoMainWindow::onNextClicked")]
    check(w.window(COLLAPSED) and not turned and not any(r["path"] == "/c.gif" for r in server.requests()),
          "a disabled install button does nothing: %r" % turned)

    # The licence link, right of the agreement text: the last run of blue below the box.
    shot = w.screen.shot("page0-agreed")
    cols = [x for x in range(60, 400) for y in range(282, 296)
            if bluish(shot.pixel(win.x + SHADOW + x, win.y + SHADOW + y))]
    check(cols, "the agreement text and licence link on screen")
    w.click((max(cols) - 20, 288), win)  # the link's four characters end the line
    frame = w.at((40, 60), win)
    shot = w.shot_when("page0-licence", lambda s: near(s.pixel(*frame), (255, 255, 255), 80) and
                       not bluish(s.pixel(*install)), "the licence text over the page")
    licence_ok = w.at((216 + 53, 326 - 25 - 18), win)
    check_button_skin(shot, licence_ok, "the licence's OK button", (106, 36))
    w.screen.click(*licence_ok)
    w.shot_when("page0-licence-closed", lambda s: bluish(s.pixel(*install)), "the licence closed")

    # The custom area folds out; the folder is typed.
    w.click(CUSTOMISE_BUTTON, win)
    win = w.wait(EXPANDED, "the custom area folded out")
    w.screen.shot("page0-custom")
    w.type_path(TARGET, "page0-custom-path")
    w.click(INSTALL_BUTTON, win)

    # Progress, then the finish page (expanded, without the title image).
    w.wait(COLLAPSED, "the progress page")
    w.screen.shot("page1-progress")
    win = w.wait(EXPANDED, "the finish page")
    finish = w.at(FINISH_BUTTON, win)
    shot = w.shot_when("page2-finish", lambda s: bluish(s.pixel(*finish)), "the finish button painted")
    check_button_skin(shot, finish, "the finish button", (106, 36))
    # Option slots shown: right column holds autorun and slots 0 and 2; left column run, what's new, slot 1.
    right = groups(w.drawn_rows(shot, win, 314, 330, 300, 437))
    left = groups(w.drawn_rows(shot, win, 90, 106, 300, 437))
    check(len(right) == 3 and len(left) == 3, "the boxes of the finish page: left %r right %r" % (left, right))
    # The user also checks the third option (slot 2, the right column's third box).
    slot2 = (322, (right[2][0] + right[2][1]) // 2)
    w.click(slot2, win)
    w.shot_when("page2-option-checked", lambda s: True, "the option checked")

    entered = server.stats()
    check([e for e, _ in entered][-4:] == [20014357, 20014357, 20014357, 20014635],
          "entering the finish page: one 101 per option, then 20014635: %r" % entered)
    check(sorted(m["resourceid"] for _e, m in entered[-4:-1]) == ["12", "30", "7"] and
          all(m["act_type"] == "101" for _e, m in entered[-4:-1]), "the 101 requests: %r" % entered)
    check(set(entered[-1][1]) == {"mcode"}, "20014635 carries the machine code alone: %r" % (entered[-1],))

    w.click(FINISH_BUTTON, win)
    rc = w.ended()
    check(rc == 0, "the wizard's install ends with 0, not %d" % rc)

    check_installed_like_silent(p, I, 1)
    check((p.reg_values(RUN_KEY) or {}).get("Talvo") == I + "Talvo.exe", "start with Windows: the Run value")
    favourite = p.host(p.shell_folder("Favorites") + "\\Kestrova论坛.url")
    check(os.path.isfile(favourite), "the favourite of option 7")
    with open(favourite, "rb") as f:
        check(f.read() == b"\xff\xfe" + "[InternetShortcut]\nURL=http://127.0.0.1:9/forum".encode("utf-16-le"),
              "the favourite's text")
    records = p.records(expected=4)
    programs = [r["program"] for r in records]
    check(programs[0] == I + "talvowizard.exe" and set(programs[1:3]) == {I + VERSION + "\\installstat.exe",
                                                                           I + VERSION + "\\talvorun.exe"},
          "the silent install's follow-up programs first: %r" % programs)
    wait_until(lambda: os.path.exists(w.client_ready), "the client started from the finish page")
    external = [r for r in records if r["program"] == I + VERSION + "\\talvoexternal.exe"]
    check(len(external) == 1 and external[0]["commandLine"] ==
          '-extl "%s%s\\talvoadhelper.dll" -params 12|' % (I, VERSION), "talvoexternal: %r" % external)

    done = server.stats()
    after = done[len(entered):]
    events = [(e, m.get("resourceid"), m.get("act_type")) for e, m in after]
    check(events[0] == (20014637, None, None) and after[0][1].get("from") == "FromDefaultRelease",
          "finishing: 20014637 with the channel while the client is run: %r" % (after[:1],))
    check(events[1:] == [(20014357, "7", "103"), (20014357, "7", "104"), (20014357, "12", "104"),
                         (20014357, "30", "104")], "the options' requests: %r" % events)
    installed = [e for e, _ in done if e == 20032529]
    check(len(installed) == 1, "the install counted once: %r" % done)
    in_order(p.log_lines(), ["TalvoSetupControl::startSetup, install model is 0.", "Async check environment.",
                             "TalvoSetupUI::onPrepareShowMainUI, post message MSG_SHOW_MAIN_UI to main window.",
                             "TalvoMainWindow::onNextClicked, current page is 0",
                             "TalvoSetupControl::onDecompressFinish, success.",
                             "TalvoMainWindow::onNextClicked, current page is 1",
                             "TalvoSetupCore::viewReleaseNote, view new feature.",
                             "downloadNRunADExe params id: 12|", "Quit application, exit code is 0"])


def cancel_at_path(p, server):
    """Closing the wizard on its first page asks first; No keeps it, Yes ends it with nothing installed and no log,
    whether or not the options list could be had."""
    w = Wizard(p, server)
    win = w.page0()
    w.click(CLOSE_BUTTON, win)
    _, ok, cancel = w.prompt("page0-quit-question", with_ok=True)
    w.screen.click(*cancel)
    w.prompt_gone("page0-quit-kept", win)
    check(w.proc.poll() is None, "No keeps the wizard")
    w.click(CLOSE_BUTTON, win)
    _, ok, cancel = w.prompt("page0-quit-question-again", with_ok=True)
    w.screen.click(*ok)
    rc = w.ended()
    check(rc == -2, "closing before installing exits with -2, not %d" % rc)
    check_nothing_installed(p, server, "C:\\Program Files\\kestrova\\talvo")
    check(not os.path.exists(p.host(p.setup_folder() + "\\setupV2.log")), "a wizard closed at once leaves no log")
    # Where the options list was answered with 404, it was asked for (and its download failed) before the close.
    check(any(r["path"] == "/talvo8/pgs.txt" for r in server.requests()), "the options list was asked for")


def protected_path(p, server):
    """A protected folder, or one below a folder link, typed into the path page is refused with its message;
    nothing is written there."""
    # A folder of someone else's holding a file of the client's name is refused the same way.
    apps = p.host("C:\\Apps")
    os.makedirs(apps)
    with open(os.path.join(apps, "Talvo.exe"), "w") as f:
        f.write("the user's own")
    # A folder below a folder link: the uninstaller could never remove it.
    os.makedirs(p.host("C:\\Elsewhere"))
    os.symlink(p.host("C:\\Elsewhere"), p.host("C:\\Linked"))
    w = Wizard(p, server)
    w.page0()
    for path in ["C:\\windows", "C:\\users\\" + p.user + "\\Desktop", "C:\\a*b", "C:\\Apps", "C:\\Linked\\Talvo"]:
        win = w.type_path(path)
        w.click(INSTALL_BUTTON, win)
        _, ok, cancel = w.prompt("page0-path-refused", with_ok=False)
        w.screen.click(*cancel)
        w.prompt_gone("page0-path-refused-closed", win)
        check(w.window(EXPANDED), "the wizard stays on its first page")
        check(("TalvoMainWindow::onNextClicked, the install path %s is refused" % path) in
              "\n".join(p.log_lines()), "the refusal of %s is logged" % path)
    in_order(p.log_lines(), ["TalvoMainWindow::_showPrompt, current page is 0, type is 0"])
    check(not os.path.exists(p.host("C:\\windows\\Talvo.exe")), "nothing written into the Windows folder")
    check(os.listdir(apps) == ["Talvo.exe"] and open(os.path.join(apps, "Talvo.exe")).read() == "the user's own",
          "the user's folder is untouched")
    check(not os.listdir(p.host("C:\\Elsewhere")), "nothing written through the link")
    w.click(CLOSE_BUTTON, win)
    _, ok, _ = w.prompt("page0-quit-question", with_ok=True)
    w.screen.click(*ok)
    check(w.ended() == -2, "ends with nothing installed")
    check_nothing_installed(p, server, "C:\\a")


def long_path_folders():
    """A folder path of exactly 300 characters (folder names of 9 letters and digits), too long for the files
    to install."""
    path = "C:\\Long"
    n = 0
    while len(path) < 300:
        path += "\\f%08d" % n
        n += 1
    path = path[:300]
    return path if path[-1] not in "\\ ." else path[:299] + "x"


def long_path(p, server):
    """A 300-character folder typed key by key into the path field: the field keeps every character (the refusal
    logs the whole path it read from the field), and the install is refused with the folder prompt; nothing is
    written."""
    path = long_path_folders()
    check(len(path) == 300, "the typed path has 300 characters: %d" % len(path))
    w = Wizard(p, server)
    w.page0()
    win = w.type_path(path, "page0-long-path")
    # The click queues behind the last key, so the check reads the field with every key in it.
    w.click(INSTALL_BUTTON, win)
    _, _, cancel = w.prompt("page0-long-path-refused", with_ok=False)
    refused = "TalvoMainWindow::onNextClicked, the install path %s is refused: it is too long for the files to " \
              "install." % path
    check(refused in p.log_lines(), "the whole 300-character path reached the check:\n%s"
          % "\n".join(l for l in p.log_lines() if "refused" in l))
    w.screen.click(*cancel)
    w.prompt_gone("page0-long-path-closed", win)
    check(w.window(EXPANDED), "the wizard stays on its first page")
    check(not os.path.exists(p.host("C:\\Long")), "nothing written on the way to the folder")
    w.click(CLOSE_BUTTON, win)
    _, ok, _ = w.prompt("page0-quit-question", with_ok=True)
    w.screen.click(*ok)
    check(w.ended() == -2, "ends with nothing installed")
    check_nothing_installed(p, server, "C:\\Long")


def start_client_in(p, folder, ignore_quit=False):
    """The client stand-in running as <folder>\\Talvo.exe of an earlier install (its record beside it: a folder
    with the client's files and no record is not installed into); returns the process once its window is up."""
    os.makedirs(p.host(folder), exist_ok=True)
    exe = p.host(folder + "\\Talvo.exe")
    with open(os.path.join(os.environ["TALVO_STANDIN_BIN"], "Talvo.exe"), "rb") as src, open(exe, "wb") as dst:
        dst.write(src.read())
    with open(p.host(folder + "\\" + RECORD), "wb") as record:
        record.write(b"TalvoInstallRecord 1\r\nCreatedFolder=1\r\nFile=Talvo.exe\r\nEnd\r\n")
    ready = os.path.join(p.work, "standin.ready")
    args = ["-ignorequit"] if ignore_quit else []
    client = p.start(folder + "\\Talvo.exe", *args, env={"TALVO_STANDIN_READY": p.windows(ready)})
    wait_until(lambda: os.path.exists(ready), "the client stand-in's window")
    return client


def running_client(p, server):
    """A client running from the chosen folder: the wizard offers to end it; Continue ends it and installs.
    The options server answers no list: the option slots stay hidden, slot 0's own id 2 is still counted."""
    client = start_client_in(p, TARGET)
    w = Wizard(p, server)
    w.page0()
    win = w.type_path(TARGET)
    w.click(INSTALL_BUTTON, win)
    win, ok, _ = w.prompt("page1-client-running", with_ok=True)
    check(win.h == COLLAPSED, "on the progress page")
    w.screen.click(*ok)
    wait_until(lambda: client.poll() is not None, "the client's end")
    check(client.returncode == 0, "the client was asked to quit and did")
    win = w.wait(EXPANDED, "the finish page")
    finish = w.at(FINISH_BUTTON, win)
    shot = w.shot_when("page2-finish-no-options", lambda s: bluish(s.pixel(*finish)), "the finish page")
    right = groups(w.drawn_rows(shot, win, 314, 330, 300, 437))
    check(len(right) == 1, "only the autorun box in the right column: %r" % right)
    w.click(FINISH_BUTTON, win)
    check(w.ended() == 0, "installed")
    check_installed_like_silent(p, I, 1)
    events = [(e, m.get("resourceid"), m.get("act_type")) for e, m in server.stats()]
    check((20014357, "2", "101") in events and (20014357, "2", "104") in events,
          "slot 0's build-time id is counted: %r" % events)
    in_order(p.log_lines(), ["start to dwonload setting url", "end download setting url failed.",
                             "TalvoSetupUI::onShowTalvoRunning, post message MSG_TALVO_RUNNING to main window.",
                             "TalvoMainWindow::_showPrompt, current page is 1, type is 2"])


def cancel_running(p, server):
    """Cancel at the running-client prompt, on the progress page: the install stops, nothing is left, and the
    exit code says nothing was installed."""
    client = start_client_in(p, TARGET)
    w = Wizard(p, server)
    w.page0()
    win = w.type_path(TARGET)
    w.click(INSTALL_BUTTON, win)
    _, _, cancel = w.prompt("page1-client-running", with_ok=True)
    w.screen.click(*cancel)
    rc = w.ended()
    check(rc == -2, "cancelled during the progress page: exit code %d" % rc)
    check(client.poll() is None, "the client keeps running")
    check(sorted(os.listdir(p.host(TARGET))) == ["Talvo.exe", RECORD],
          "nothing left behind: %r" % os.listdir(p.host(TARGET)))
    check_nothing_installed(p, server, TARGET + "\\nothing")
    client.kill()


def second_installer(p, server):
    """A second installer while the wizard runs: its check window says so, and OK ends it with -1."""
    first = Wizard(p, server)
    win = first.page0()
    # The first wizard is dragged by an empty spot of its page to the top of the screen, out of the way of the
    # second installer's window (both open centred).
    grab = first.at((420, 30), win)
    first.screen.xdo("mousemove", *grab)
    first.screen.xdo("mousedown", 1)
    for step in range(1, 11):
        first.screen.xdo("mousemove", grab[0], grab[1] - (win.y * step) // 10)
    first.screen.xdo("mouseup", 1)
    wait_until(lambda: (first.window() or win).y == 0, "the first wizard dragged to the top")
    second = Wizard(p, server)
    box = wait_until(lambda: second.screen.find(TITLE, (356, 216)), "the second installer's check window")
    ok = (box.x + SHADOW + 340 - 125 - 45, box.y + SHADOW + 200 - 40 - 15)
    shot = second.screen.wait_pixels("check-window-already-running", lambda s: bluish(s.pixel(*ok)),
                                     "the check window's OK button")
    check_button_skin(shot, ok, "the check window's OK button")
    check_icon(second.screen, box, "check-window-icon", "install")
    second.screen.click(*ok)
    check(second.ended() == -1, "the second installer ends with -1")
    in_order(p.log_lines(), ["TalvoSetupUI::onShowSetupExist, post message MSG_SETUP_EXIST to check window."])
    win = first.wait()
    first.click(CLOSE_BUTTON, win)
    _, ok, _ = first.prompt("page0-quit-question", with_ok=True)
    first.screen.click(*ok)
    check(first.ended() == -2, "the first one, closed, ends with -2")


def silent_package(p, server):
    """A silent-channel package installs without asking and shows only the finished box; closing it ends the
    installer with 0."""
    w = Wizard(p, server, installer=os.path.join(BIN, "TalvoSetupSilentPackage.exe"))
    box = wait_until(lambda: w.screen.find(TITLE, (310, 80)), "the finished box")
    label = (box.x + SHADOW + 90, box.y + SHADOW + 40)
    w.screen.wait_pixels("finished-box", lambda s: any(bluish(s.pixel(label[0] + dx, label[1])) for dx in range(60)),
                         "the finished box's text")
    check_icon(w.screen, box, "finished-box-icon", "install")
    w.screen.click(box.x + SHADOW + 294 - 15, box.y + SHADOW + 15)
    check(w.ended() == 0, "the silent package ends with 0 once the box is closed")
    check(p.reg_values(silent.PRODUCT_KEY)["InstallIdentification"] == "abc", "channel id abc")
    in_order(p.log_lines(), ["TalvoSetupControl::startSetup, install model is 1.",
                             "TalvoSetupControl::onDecompressFinish, 安装包为静默安装模式.",
                             "TalvoSetupUI::showSilenceInstallFinishedUI"])
    query = [r for r in server.requests() if r["path"] == "/c.gif"][0]["query"]
    check("%22from%22%3A%22abc%22" in query, "statistics carry the channel")


def failed_extraction(p, server):
    """A corrupt archive: the progress page ends in the extraction-failed notice, whose only button ends the
    installer with -5; what the run wrote is gone."""
    w = Wizard(p, server, installer=os.path.join(BIN, "TalvoSetupCorrupt.exe"))
    w.page0()
    win = w.type_path(TARGET)
    w.click(INSTALL_BUTTON, win)
    win = w.wait(COLLAPSED, "the progress page")
    _ok, cancel = (w.at(s, win) for s in prompt_spots(win.h))
    # The notice's OK takes the cancel button's place.
    w.shot_when("page1-extraction-failed", lambda s: bluish(s.pixel(cancel[0] + 35, cancel[1])), "the notice")
    w.screen.click(*cancel)
    rc = w.ended()
    check(rc == -5, "a failed extraction ends with -5, not %d" % rc)
    check_nothing_installed(p, server, TARGET)
    in_order(p.log_lines(), ["TalvoSetupControl::onDecompressFinish, fail.",
                             "TalvoSetupUI::onQuitSetup, post message MSG_QUIT_SETUP to main window."])


SKIPPED = ("statistics::send, an earlier statistics request got no answer within its deadline: the statistics "
           "requests that follow in this run are not sent.")


def unresponsive_servers(p, _server):
    """Options and statistics servers that hold their requests (the scenario's name says how; see
    silent.UNRESPONSIVE): the first page still appears, the finish page comes, finishing ends the wizard, and
    each request logs why it ended."""
    answer, deadline, why = silent.UNRESPONSIVE[SCENARIO.split("_", 1)[1]]
    server = LoopbackServer(routes={"*": answer}) if answer else None
    if server:
        server.start()
    address = server.url("") if server else "http://127.0.0.1:%d" % silent.free_port()
    deadline = str(deadline)
    try:
        w = Wizard(p, _server, env={"TALVO_TEST_STAT_SERVER": address, "TALVO_TEST_OPTIONS_SERVER": address,
                                     "TALVO_TEST_STAT_DEADLINE_MS": deadline, "TALVO_TEST_OPTIONS_DEADLINE_MS": deadline})
        win = w.page0()
        w.click(INSTALL_BUTTON, win)
        win = w.wait(EXPANDED, "the finish page")
        finish = w.at(FINISH_BUTTON, win)
        w.shot_when("page2-finish", lambda s: bluish(s.pixel(*finish)), "the finish button painted")
        w.click(FINISH_BUTTON, win)
        check(w.ended() == 0, "the wizard's install ends with 0")
        lines = p.log_lines()
        options_failed = ([why] if why else []) + [
            "CSyncHttpSock::Download2Mem, Send request to WebAddress: %s/talvo8/pgs.txt fail." % address,
            "end download setting url failed."]
        in_order(lines, ["start to dwonload setting url"] + options_failed +
                 ["TalvoMainWindow::onNextClicked, current page is 0", "TalvoMainWindow::reportInstallFinished post failed",
                  "TalvoMainWindow::reportData2 post failed! event is 20014635",
                  "TalvoMainWindow::reportData2 post failed! event is 20014637", "Quit application, exit code is 0"])
        failed = [l for l in lines if " post failed" in l]
        skipped = [l for l in lines if l == SKIPPED]
        if why == silent.WAITED:
            # The first statistics request runs out its deadline; the later ones of the run are not sent, so the
            # finish page and the exit wait for the server once, not once per request.
            check(lines.count(why) == 2 and len(skipped) == 1, "the options list and one statistics request "
                  "waited, the rest were not sent: %s" % lines)
            in_order(lines, ["TalvoMainWindow::reportInstallFinished post failed", SKIPPED,
                             "TalvoMainWindow::reportData2 post failed! event is 20014635"])
            if server:
                check(len(server.requests()) == 2, "the server saw the options list and one statistics request: %r"
                      % server.requests())
        else:
            check(not why or lines.count(why) == len(failed) + 1, "every request ended by its cap: %s" % lines)
            check(not skipped, "no deadline was missed, every request was sent: %s" % lines)
    finally:
        if server:
            server.stop()


def disk_space(p, server):
    """The free space is that of the folder's drive as the install will use it: a folder on a drive with less room
    than the install needs is answered with the 磁盘空间不足 prompt and nothing is written there; a folder typed
    with a leading blank is on C: like any other and installs."""
    import setupsafety_e2e as safety  # the small drive
    t = safety.SmallDrive(p, (safety.unpacked_size() + 8 * 1024 * 1024) // 1024)
    try:
        t.fill_to(64 * 1024)
        before = safety.tree(t.mount)
        w = Wizard(p, server)
        w.page0()
        win = w.type_path("T:\\Talvo")
        w.click(INSTALL_BUTTON, win)
        _, _, cancel = w.prompt("page0-no-space", with_ok=False)
        in_order(p.log_lines(), ["TalvoMainWindow::onNextClicked, current page is 0",
                                 "TalvoMainWindow::_showPrompt, current page is 0, type is 1"])
        w.screen.click(*cancel)
        w.prompt_gone("page0-no-space-closed", win)
        check(w.window(EXPANDED), "the wizard stays on its first page")
        check(safety.tree(t.mount) == before, "nothing written on the small drive")
        mark = len(p.log_lines())
        win = w.type_path(" " + TARGET)
        w.click(INSTALL_BUTTON, win)
        # The finish page comes after "current page is 1"; a false space prompt shows on page 0 instead.
        wait_until(lambda: any(l.endswith("current page is 1") or l.endswith("type is 1") for l in p.log_lines()[mark:]),
                   "the finish page, or a prompt")
        check(not any("type is 1" in l for l in p.log_lines()[mark:]), "no space prompt for the folder on C:: %s"
              % p.log_lines()[mark:])
        win = w.wait(EXPANDED, "the finish page")
        finish = w.at(FINISH_BUTTON, win)
        w.shot_when("page2-finish", lambda s: bluish(s.pixel(*finish)), "the finish button painted")
        w.click(FINISH_BUTTON, win)
        check(w.ended() == 0, "installed")
        check(p.reg_values(silent.PRODUCT_KEY)["InstallDir"] == I, "installed into %s" % I)
    finally:
        p.stop()
        t.close()


STEP_USED_UP = ("statistics::send, this step's statistics requests have used up its deadline: the rest of them are "
                "not sent.")


def slow_statistics(p, _server):
    """The finish page's coming and the finishing each hold their counts to one statistics deadline together, not
    one a count. The server answers the first count of each step after a short delay (so the step has used some of
    its time whatever the machine's speed) and never the second, which is cut short at the step's end: the step's
    later counts are not sent and the step says so once; a count cut short says nothing of the server, so the
    finishing still sends its counts, and the install ends with 0. A slow machine changes none of it; the only
    timing it needs is that a count the server answers reaches the installer within the 4 s deadline. How much time
    each count gets is checked by statisticsrequest_test on a clock the test moves."""
    answered, held = {"delay": 0.2}, {"never": True}
    # The install's finished count (no step), then two counts of each step.
    server = Server(options=OPTIONS, stat_answers=[answered, answered, held, answered, held])
    try:
        w = Wizard(p, server)
        win = w.page0()
        w.click(INSTALL_BUTTON, win)
        win = w.wait(EXPANDED, "the finish page")
        finish = w.at(FINISH_BUTTON, win)
        w.shot_when("page2-finish", lambda s: bluish(s.pixel(*finish)), "the finish button painted")
        w.click(FINISH_BUTTON, win)
        check(w.ended() == 0, "the wizard's install ends with 0")
        counts = [(e, m.get("resourceid"), m.get("act_type")) for e, m in server.stats()]
        check(counts == [(20032529, None, "103"), (20014357, "7", "101"), (20014357, "12", "101"),
                         (20014637, None, None), (20014357, "7", "103")],
              "the install's count, then two counts of each step: %r" % counts)
        lines = p.log_lines()
        statistics = "\n".join(l for l in lines if "statistics" in l or "post failed" in l)
        check(lines.count(STEP_USED_UP) == 2, "each step says once that its time is used up:\n%s" % statistics)
        check(not any("got no answer within its deadline" in l for l in lines),
              "a count cut short by its step is not taken for a server that does not answer:\n%s" % statistics)
        in_order(lines, ["TalvoMainWindow::onNextClicked, current page is 1",
                         "TalvoMainWindow::reportData post failed! id is 12, type is 101", STEP_USED_UP,
                         "TalvoMainWindow::reportData post failed! id is 7, type is 103", STEP_USED_UP,
                         "Quit application, exit code is 0"])
    finally:
        server.close()


SCENARIOS = {f.__name__: f for f in [wizard_install, cancel_at_path, protected_path, running_client, cancel_running,
                                      second_installer, silent_package, failed_extraction, long_path,
                                      slow_statistics, disk_space]}
SCENARIOS.update({"unresponsive_" + name: unresponsive_servers for name in silent.UNRESPONSIVE})
# The options list cannot be had: the wizard closed at once leaves no log all the same.
SCENARIOS["cancel_without_options"] = cancel_at_path
NO_OPTIONS = {"running_client": {"body": "<html>not a list</html>"},
              "cancel_without_options": {"status": 404, "body": "not found"}}


def main():
    p = Prefix("wizard_" + SCENARIO)
    server = Server(options=OPTIONS, options_answer=NO_OPTIONS.get(SCENARIO))
    passed = False
    try:
        SCENARIOS[SCENARIO](p, server)
        print("PASS " + SCENARIO)
        passed = True
        return 0
    except (Failure, AssertionError) as e:
        print("FAILED %s: %s" % (SCENARIO, e))
        Screen(SHOTS).shot("at-failure")
        print("windows: %r" % Screen(SHOTS).windows(".*"))
        return 1
    finally:
        server.close()
        p.stop()
        if passed:
            p.remove()


if __name__ == "__main__":
    sys.exit(main())
