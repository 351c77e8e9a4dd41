#!/usr/bin/env python3
"""End-to-end runs of the installer's silent road, each in a fresh Wine prefix with a loopback statistics server.

usage: installer_e2e.py SCENARIO     (see SCENARIOS at the end; exit 0 passed, 1 failed, 77 skipped)

Environment (set by CTest): TALVO_WINE_ROOT, TALVO_SOURCE_DIR, TALVO_WINE_RUN, TALVO_INSTALLER_BIN (the test builds
of the installer), TALVO_PAYLOAD_STAGE (the payload as packed), TALVO_STANDIN_BIN, TALVO_STAT_SALT,
TALVO_PRODUCT_SITE, TALVO_PRODUCT_VERSION, TALVO_REGISTER_NAME."""
import os
import re
import shutil
import socket
import subprocess
import sys
import time

from talvotest import (Failure, LoopbackServer, check, exit_code, files_equal, in_order, install_finished_query,
                       run_scenario, stat_key, wait_until)

BIN = os.environ.get("TALVO_INSTALLER_BIN", "")
STAGE = os.environ.get("TALVO_PAYLOAD_STAGE", "")
VERSION = os.environ.get("TALVO_PRODUCT_VERSION", "8.51.0.1")
SALT = os.environ.get("TALVO_STAT_SALT", "")
SITE = os.environ.get("TALVO_PRODUCT_SITE", "")
REGNAME = os.environ.get("TALVO_REGISTER_NAME", "Talvo8")
INSTALLER = os.path.join(BIN, "TalvoSetup.exe")
TARGET = "C:\\Games\\TalvoT"
I = TARGET + "\\"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + REGNAME
PRODUCT_KEY = "HKCU\\Software\\kestrova\\talvo"


def payload_items(prefix_folder="InstallDir"):
    """(relative path, host path) of every payload file under one prefix folder."""
    base = os.path.join(STAGE, prefix_folder)
    for folder, _dirs, files in os.walk(base):
        for f in files:
            full = os.path.join(folder, f)
            yield os.path.relpath(full, base).replace("/", "\\"), full


def check_payload(p, install_dir):
    count = 0
    for rel, src in payload_items("InstallDir"):
        dest = p.host(install_dir + rel)
        check(os.path.isfile(dest) and files_equal(src, dest), "payload file not in place byte for byte: " + rel)
        count += 1
    data = p.setup_folder() + "\\" + p.path_key(install_dir) + "\\"
    for rel, src in payload_items("AppData"):
        dest = p.host(data + rel)
        check(os.path.isfile(dest) and files_equal(src, dest), "AppData item not in the setup folder: " + rel)
    check(count > 0, "empty payload")


def run_installer(p, server, *args, installer=INSTALLER, env=None):
    e = {"TALVO_TEST_STAT_SERVER": server.address} if server else {}
    e.update(env or {})
    rc, out = p.run(installer, *args, env=e)
    return exit_code(rc), out


# ---- Scenarios --------------------------------------------------------------------------------------------

def silent_install(p, server):
    before = int(time.time())
    rc, out = run_installer(p, server, "-silence", TARGET)
    after = int(time.time())
    check(rc == 0, "exit code %d\n%s" % (rc, out))
    check_payload(p, I)
    old = [f for f in os.listdir(p.host(TARGET)) if f.endswith(".old")]
    check(not old, "no file moved aside on a first install: %s" % old)

    product = p.reg_values(PRODUCT_KEY)
    check(product == {"InstallDir": I, "RootPath": I, "InstallIdentification": "FromDefaultRelease"},
          "product key: %r" % product)
    uninstall = p.reg_values(UNINSTALL_KEY)
    check(uninstall == {"UninstallString": I + "Uninstall.exe", "DisplayName": REGNAME,
                        "Publisher": "Kestrova游戏网", "URLInfoAbout": SITE, "DisplayVersion": VERSION},
          "uninstall entry: %r" % uninstall)
    run = p.reg_values("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run") or {}
    check("Talvo" not in run, "no Run value in a silent install")

    workdir = p.appdata + "\\kestrova\\talvo\\"
    links = {p.shell_folder("Desktop") + "\\Talvo语音.lnk": I + "Talvo.exe",
             p.shell_folder("Programs") + "\\Kestrova\\Talvo语音.lnk": I + "Talvo.exe",
             p.shell_folder("StartMenu") + "\\Talvo语音.lnk": I + "Talvo.exe",
             p.shell_folder("Programs") + "\\Kestrova\\卸载Talvo语音.lnk": I + "Uninstall.exe"}
    for link, target in links.items():
        fields = p.link(link)
        check(fields["target"] == target, "%s targets %r" % (link, fields["target"]))
        check(fields["workingDir"].rstrip("\\") == workdir.rstrip("\\"),
              "%s works in %r" % (link, fields["workingDir"]))
    check(not os.path.exists(p.host(p.shell_folder("Desktop") + "\\Starhollow.lnk")),
          "no feature shortcut without the one it replaces")

    records = p.records(expected=3)
    check(len(records) == 3, "three follow-up programs: %r" % records)
    wizard = records[0]
    check(wizard["program"] == I + "talvowizard.exe", "talvowizard first, waited for: %r" % wizard)
    check(wizard["commandLine"].strip('"') == I + "talvowizard.exe", "talvowizard without arguments: %r" % wizard)
    check(wizard["currentDir"] == p.windows(p.work), "talvowizard runs in the installer's folder: %r" % wizard)
    rest = {r["program"]: r for r in records[1:]}
    stat = rest.get(I + VERSION + "\\installstat.exe")
    check(stat and stat["commandLine"] == '"%s%s\\installstat.exe" ""|%s|1|i|""' % (I, VERSION, VERSION)
          and stat["currentDir"] == TARGET, "installstat: %r" % stat)
    reg = rest.get(I + VERSION + "\\talvorun.exe")
    check(reg and reg["commandLine"] == '"%s%s\\talvorun.exe" "-reg"' % (I, VERSION) and reg["currentDir"] == TARGET,
          "talvorun: %r" % reg)

    check(len(server.requests()) == 1, "exactly one statistics request: %r" % server.requests())
    req = server.requests()[0]
    path, query = req["path"], req["query"]
    check(path == "/c.gif", "statistics path %r" % path)
    fields = dict(f.split("=", 1) for f in query.split("&"))
    t = fields.get("time", "")
    check(t.isdigit() and before - 1 <= int(t) <= after + 1, "statistics time %r" % t)
    check(fields.get("key") == stat_key(t, SALT), "the server verifies the key")
    check(query == install_finished_query(t, stat_key(t, SALT), "FromDefaultRelease"), "request %r" % query)
    check(dict(req["headers"]).get("Content-Type") == "application/x-www-form-urlencoded", "header %r" % req["headers"])

    in_order(p.log_lines(), [
        "\n\n--------------------------------- Setup start, command line is -silence " + TARGET +
        " ----------------------------",
        "TalvoSetupControl::startSetup, install model is 1.",
        "Check step finish, return [CR_Success].",
        "Check result is CR_Success, and then prepare to decompress.",
        "TalvoSetupCore::_addACL success, path is " + I,
        "TalvoSetupDecompressor::_syncDecompress begin [silence model].",
        # The folder this run has just made holds nothing yet: no earlier install to clean up.
        "TalvoSetupCore::cleanUpFile, no earlier install is recorded in %s: nothing in it is removed." % I,
        "CDiskOutputer::output, file is InstallDir/Talvo.exe",
        "CDiskOutputer::_tryToDecompressItem, strFilePath=%sTalvo.exe, nTryCount=0, bResult=1" % I,
        "TalvoSetupControl::onDecompressFinish, success.",
        "TalvoSetupCore::doAfterDecompress, decompress finished.",
        "TalvoSetupCore::_writeQudaoRegedit,  identify_string lenth = 18,identify_string=FromDefaultRelease",
        "TalvoSetupCore::_updateShortcut, FindFirstFile failed, shortcutFile=%s\\Starhollow.lnk"
        % p.shell_folder("Desktop"),
        "TalvoSetupCore::_do3XUpdate begin.",
        "TalvoSetupCore::_do3XUpdate, wait finish.",
        "TalvoSetupCore::_do3XUpdate finish.",
        'TalvoSetupCore::runInstallstat, run %s%s\\installstat.exe parameter is "|%s|1|i|".' % (I, VERSION, VERSION),
        "TalvoSetupCore::runTalvoRun, run %s%s\\talvorun.exe parameter is -reg." % (I, VERSION),
        "TalvoSetupCore::CustomLsp, strAppFilePath=%sTalvo.exe, bResult=1" % I,
        "TalvoSetupControl::onDecompressFinish, 静默安装.",
        "Quit application, exit code is 0",
        "-------------------------------------end install---------------------------------------------------\n\n",
    ])
    check("TalvoMainWindow::reportInstallFinished post failed" not in p.log_lines(), "the request succeeded")


def default_path(p, server):
    default = "C:\\Program Files\\kestrova\\talvo\\"
    rc, _ = run_installer(p, server, "-silence")
    check(rc == 0, "exit code %d" % rc)
    check(os.path.isfile(p.host(default + "Talvo.exe")), "installed into the default folder")
    check("Initialized setup path is C:\\Program Files\\kestrova\\talvo" in p.log_lines(), "log of the default path")
    # An earlier install's RootPath is used; one of 3 characters or fewer is not.
    p.set_reg(PRODUCT_KEY, "RootPath", "C:\\Games\\Old")
    rc, _ = run_installer(p, server, "-silence")
    check(rc == 0 and os.path.isfile(p.host("C:\\Games\\Old\\Talvo.exe")), "installed into RootPath (%d)" % rc)
    check(p.reg_values(PRODUCT_KEY)["InstallDir"] == "C:\\Games\\Old\\", "InstallDir follows")
    p.set_reg(PRODUCT_KEY, "RootPath", "C:\\")
    os.remove(p.host(default + "Talvo.exe"))
    rc, _ = run_installer(p, server, "-silence")
    check(rc == 0 and os.path.isfile(p.host(default + "Talvo.exe")), "a RootPath of C:\\ is ignored (%d)" % rc)


def drive_root(p, server):
    rc, _ = run_installer(p, server, "-silence", "C:\\")
    check(rc == 0, "exit code %d" % rc)
    check_payload(p, "C:\\kestrova\\talvo\\")
    check(not os.path.exists(p.host("C:\\Talvo.exe")), "nothing at the drive root")
    check(p.reg_values(PRODUCT_KEY)["InstallDir"] == "C:\\kestrova\\talvo\\", "InstallDir at the product folder")


def second_installer(p, server):
    # The first installer holds the mutex while it waits for talvowizard.exe (told to keep running).
    first = p.start(INSTALLER, "-silence", TARGET,
                    env={"TALVO_TEST_STAT_SERVER": server.address, "TALVO_RECORD_SLEEP_MS": "forever"})
    check(p.records(expected=1), "the first installer reached talvowizard.exe")
    rc, _ = run_installer(p, server, "-silence", "C:\\Games\\Second")
    # The second installer found the mutex held: what it logs says so (how long the first goes on holding it
    # after that is none of this test's business).
    check(rc == -1, "second installer exit code %d" % rc)
    check(not os.path.exists(p.host("C:\\Games\\Second")), "the second installer wrote nothing")
    lines = p.log_lines()
    in_order(lines, ["Check step, _isSetupExist return false [CR_SetupExist].", "Check result is CR_SetupExist",
                     "Quit application, exit code is -1"])
    first.kill()


def invalid_path(p, server):
    for path in ["C:\\a*b", "Q:\\x", "C:\\a\\ \\b", "C:\\windows", "C:\\Program Files", "C:\\users"]:
        # Each run's refusal in its own lines: the first run's would otherwise stand for all that follow.
        mark = len(p.log_lines())
        rc, _ = run_installer(p, server, "-silence", path)
        check(rc == -3, "%s: exit code %d" % (path, rc))
        check("Quit application, exit code is -3" in p.log_lines()[mark:], "%s: log of the refused path" % path)
    check(not os.path.exists(p.host("C:\\a*b")) and not os.path.exists(p.host("C:\\windows\\Talvo.exe")),
          "nothing written")
    check(p.reg_values(PRODUCT_KEY) is None and not server.requests(), "no registry value, no request")
    # Control characters in the path (a carriage return, an escape sequence) are logged visibly, on one line. (A
    # line feed or a tab would end the argument: the command line is split there.)
    path, shown = "C:\\a\rb\x1b[2Jc\x7f", "C:\\a\\x0db\\x1b[2Jc\\x7f"
    mark = len(p.log_lines())
    rc, _ = run_installer(p, server, "-silence", path)
    check(rc == -3, "a path with control characters: exit code %d" % rc)
    lines = p.log_lines()[mark:]
    refused = "TalvoSetupControl::_silenceInstall, the install path %s is refused: it holds a character a path " \
              "cannot hold." % shown
    check(refused in lines, "the refused path is logged escaped: %r" % lines)
    check(any(l.startswith("\n\n----") and shown in l for l in lines), "so is the command line: %r" % lines)
    raw = [l for l in lines if any(ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f for c in l.lstrip("\n"))]
    check(not raw, "no line carries a control character: %r" % raw)


def running_client(p, server):
    rc, _ = run_installer(p, server, "-silence", TARGET)
    check(rc == 0, "first install %d" % rc)
    ready = os.path.join(p.work, "client.ready")
    client = p.start(p.host(I + "Talvo.exe"), env={"TALVO_STANDIN_READY": p.windows(ready)})
    try:
        wait_until(lambda: os.path.exists(ready), "the client stand-in's start")
        marker = p.host(I + "Launcher.xml")
        os.remove(marker)
        requests = len(server.requests())
        # The folder typed in another case is the same folder: the running client is still found.
        for path in [TARGET, TARGET.lower()]:
            mark = len(p.log_lines())
            rc, _ = run_installer(p, server, "-silence", path)
            check(rc == -4, "%s: exit code %d\n%s" % (path, rc, "\n".join(p.log_lines()[-30:])))
            in_order(p.log_lines()[mark:], ["TalvoSetupDecompressor::_syncDecompress, _isTalvoRunning return true.",
                                            "Quit application, exit code is -4"])
        check(not os.path.exists(marker), "nothing extracted while the client runs")
        check(len(server.requests()) == requests, "no statistics request")
    finally:
        client.kill()


def bad_archive(p, server):
    # A corrupt archive fails mid-way, a truncated one before its header can be read, a damaged one (a stored file
    # with a byte changed, which only its CRC tells) on its last file: either way nothing the run made stays, not
    # even the folders made (with their access rights) before the archive was opened.
    os.makedirs(p.host("C:\\Games"), exist_ok=True)
    for name in ["TalvoSetupCorrupt.exe", "TalvoSetupTruncated.exe", "TalvoSetupDamaged.exe"]:
        # The truncated archive's failure in its own lines, not in the corrupt archive's before it.
        mark = len(p.log_lines())
        rc, out = run_installer(p, server, "-silence", TARGET + "\\Deeper", installer=os.path.join(BIN, name))
        check(rc == -5, "%s: exit code %d\n%s" % (name, rc, out))
        in_order(p.log_lines()[mark:], ["TalvoSetupControl::onDecompressFinish, fail.",
                                        "Quit application, exit code is -5"])
        check(p.reg_values(PRODUCT_KEY) is None and not server.requests(), "no post-install steps after a failure")
        check(os.listdir(p.host("C:\\Games")) == [], "%s: the folders made for the install are gone: %r"
              % (name, os.listdir(p.host("C:\\Games"))))


def locked_file(p, server):
    rc, out = run_installer(p, server, "-silence", TARGET)
    check(rc == 0, "first install %d\n%s\nlog tail: %s" % (rc, out, p.log_lines()[-15:]))
    # A running program's file cannot be opened for writing, but it can be moved aside.
    busy = p.start(p.host(I + "talvowizard.exe"), env={"TALVO_RECORD_SLEEP_MS": "forever",
                                                        "TALVO_RECORD_FILE": p.windows(os.path.join(p.work, "b"))})
    try:
        wait_until(lambda: os.path.exists(os.path.join(p.work, "b")), "the busy program's start")
        rc, _ = run_installer(p, server, "-silence", TARGET)
        check(rc == 0, "reinstall %d" % rc)
        aside = [n for n in os.listdir(p.host(I)) if re.fullmatch(r"talvowizard\.exe\.~setup[0-9a-f]{8}-\d+\.old", n)]
        check(len(aside) == 1, "the busy file was moved aside under a name of the installer's own: %s" % aside)
        check(files_equal(p.host(I + "talvowizard.exe"), os.path.join(STAGE, "InstallDir", "talvowizard.exe")),
              "and written anew")
        # The count logged is that of the step that ended the item: the write, which needed no retry.
        check("CDiskOutputer::_tryToDecompressItem, strFilePath=%stalvowizard.exe, nTryCount=0, bResult=1" % I
              in p.log_lines(), "the item's log line")
    finally:
        busy.kill()


def reinstall_older(p, server):
    rc, _ = run_installer(p, server, "-silence", TARGET)
    check(rc == 0, "first install %d" % rc)
    host = p.host
    for folder in ["8.50.0.0\\sub", "8.49.0.0", "keep"]:
        os.makedirs(host(I + folder), exist_ok=True)
        open(host(I + folder + "\\file.dll"), "w").write("old")
    os.makedirs(host("C:\\Games\\outside"), exist_ok=True)
    open(host("C:\\Games\\outside\\precious.txt"), "w").write("not the installer's")
    open(host(I + "Launcher.xml"), "w").write(
        '<?xml version="1.0" encoding="utf-8"?>\n<LauncherInfo>\n'
        '  <VersionInfo talvoPath="8.50.0.0"/>\n  <VersionInfo talvoPath="8.49.0.0"/>\n'
        '  <VersionInfo talvoPath="..\\outside"/>\n  <VersionInfo talvoPath=""/>\n  <VersionInfo/>\n'
        '  <VersionInfo talvoPath="."/>\n  <VersionInfo talvoPath="C:\\Games\\outside"/>\n</LauncherInfo>\n')
    desktop = p.shell_folder("Desktop")
    for name in ["ruv", "Pennow-神秘聊天室"]:
        shutil.copyfile(host(desktop + "\\Talvo语音.lnk"), host(desktop + "\\%s.lnk" % name))
    # A retired shortcut's name on a shortcut of the user's that leads elsewhere: it is not the client's.
    foreign = desktop + "\\Lopalopa游戏.lnk"
    with open(host(desktop + "\\Talvo语音.lnk"), "rb") as f:
        link = f.read()
    for old, new in [("TalvoT", "Other1")]:
        link = link.replace(old.encode("ascii"), new.encode("ascii")).replace(old.encode("utf-16-le"),
                                                                           new.encode("utf-16-le"))
    with open(host(foreign), "wb") as f:
        f.write(link)
    check(p.link(foreign)["target"] == "C:\\Games\\Other1\\Talvo.exe", "the foreign shortcut: %r" % p.link(foreign))
    open(host(I + "talvoaudio.dll"), "w").write("a former file")
    open(host(I + "oem.txt"), "w").write("oem")
    data = p.setup_folder() + "\\" + p.path_key(I)
    open(host(data + "\\ProductInfo.txt"), "w").write("count=3\n")
    os.makedirs(host(data + "\\temp\\deep"), exist_ok=True)
    open(host(data + "\\temp\\deep\\t.bin"), "w").write("t")
    # A program running from the version folder is ended before extraction.
    sleeper = p.start(host(I + VERSION + "\\talvorun.exe"),
                      env={"TALVO_RECORD_SLEEP_MS": "forever", "TALVO_RECORD_FILE": p.windows(os.path.join(p.work, "s"))})
    wait_until(lambda: os.path.exists(os.path.join(p.work, "s")), "the version folder's program's start")
    rc, _ = run_installer(p, server, "-silence", TARGET)
    check(rc == 0, "reinstall %d" % rc)
    check(not os.path.exists(host(I + "8.50.0.0")) and not os.path.exists(host(I + "8.49.0.0")),
          "the older version folders are gone")
    check(os.path.isfile(host(I + "keep\\file.dll")), "a folder Launcher.xml does not name stays")
    check(os.path.isfile(host("C:\\Games\\outside\\precious.txt")), "nothing outside the install folder is removed")
    check_payload(p, I)
    for name in ["ruv", "Pennow-神秘聊天室"]:
        check(not os.path.exists(host(desktop + "\\%s.lnk" % name)), "desktop shortcut %s removed" % name)
    check(p.link(foreign)["target"] == "C:\\Games\\Other1\\Talvo.exe", "the user's shortcut stays as it was")
    check("TalvoSetupCore::_createShortcuts, keep %s: it does not point into an install of the client."
          % foreign in p.log_lines(), "the kept shortcut is logged")
    feature = p.link(desktop + "\\Starhollow.lnk")
    check(feature["icon"] == I + VERSION + "\\image\\starhollow.ico" and feature["iconIndex"] == 0,
          "the feature shortcut replaces ruv: %r" % feature)
    check(not os.path.exists(host(I + "talvoaudio.dll")) and not os.path.exists(host(I + "oem.txt")),
          "former files and oem.txt removed")
    check(not os.path.exists(host(data + "\\ProductInfo.txt")), "ProductInfo.txt removed")
    check(os.path.isdir(host(data + "\\temp")) and not os.listdir(host(data + "\\temp")), "temp emptied, kept")
    # It sleeps until ended: only the installer can have ended it.
    wait_until(lambda: sleeper.poll() is not None, "the end of the program of the version folder")
    check(any(l.startswith("Terminate %s%s\\talvorun.exe success." % (I, VERSION)) for l in p.log_lines()),
          "log of the ended program")


def unsafe_item(p, server):
    rc, _ = run_installer(p, server, "-silence", TARGET, installer=os.path.join(BIN, "TalvoSetupSlip.exe"))
    check(rc == -5, "exit code %d" % rc)
    check(not os.path.exists(p.host("C:\\Games\\x")), "nothing written outside the install folder")
    in_order(p.log_lines(), ["CDiskOutputer::output, refused item InstallDir/..: its path leaves its target folder",
                             "TalvoSetupControl::onDecompressFinish, fail.", "Quit application, exit code is -5"])


def disk_full(p, server):
    mount = os.path.join(p.work, "small")
    os.makedirs(mount)
    # A small tmpfs as drive T: of the prefix; the payload does not fit.
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1536k", "tmpfs", mount], stderr=subprocess.PIPE)
    if r.returncode != 0:
        print("SKIP: cannot mount a small tmpfs here: %s" % r.stderr.decode().strip())
        raise SystemExit(77)
    try:
        os.symlink(mount, os.path.join(p.path, "dosdevices", "t:"))
        rc, out = run_installer(p, server, "-silence", "T:\\Talvo")
        check(rc == -5, "exit code %d\n%s" % (rc, out))
        lines = p.log_lines()
        # The free space is checked against the unpacked size before anything is written.
        refused = [l for l in lines if l.startswith("CDiskOutputer::begin, not enough space on T:\\: ")]
        check(len(refused) == 1, "the space check refused the install: %s" % "\n".join(lines))
        in_order(lines, [refused[0], "TalvoSetupControl::onDecompressFinish, fail.",
                         "Quit application, exit code is -5"])
        check(os.listdir(mount) == [], "nothing written on the full drive: %s" % os.listdir(mount))
    finally:
        p.stop()
        subprocess.run(["umount", mount])


def switched_paths(p, server):
    """The folder switched on the command line: control characters and an overlong folder are refused (-3) before
    anything is made; forward slashes and doubled separators name the folder with single backslashes everywhere it
    is stored."""
    # Each has a blank, so that the command line quotes it whole (unquoted, a line break would end the word).
    refused = [(what, "C:\\Games\\New folder\\a%sb" % c) for what, c in
               [("tab", "\t"), ("line feed", "\n"), ("carriage return", "\r"), ("0x01", "\x01"), ("0x1F", "\x1f"),
                ("escape", "\x1b")]] + [("300 characters", "C:\\Games\\New folder\\" + "f" * 300)]
    for what, path in refused:
        rc, _ = run_installer(p, server, "-silence", path)
        check(rc == -3, "%s: exit code %d" % (what, rc))
        lines = p.log_lines()
        problem = "it is too long for the files to install" if what == "300 characters" else \
            "it holds a character a path cannot hold"
        refusal = [l for l in lines[-4:] if l.endswith("is refused: %s." % problem)]
        check(refusal and lines[-2] == "Quit application, exit code is -3", "%s: %r" % (what, lines[-4:]))
    games = p.host("C:\\Games")
    check(not os.path.isdir(games) or not os.listdir(games), "nothing made: %r" % games)
    check(p.reg_values(PRODUCT_KEY) is None and not server.requests(), "no registry value, no request")

    # (switched, the folder stored): one spelling whatever separators were typed.
    for switched, folder in [("C:/Games/Fwd/Talvo", "C:\\Games\\Fwd\\Talvo\\"),
                             ("C:\\Games\\\\Dbl\\\\", "C:\\Games\\Dbl\\"),
                             ("C://Games/\\Mixed//Talvo/", "C:\\Games\\Mixed\\Talvo\\")]:
        rc, _ = run_installer(p, server, "-silence", switched)
        check(rc == 0, "%s: exit code %d" % (switched, rc))
        check_payload(p, folder)
        product = p.reg_values(PRODUCT_KEY)
        check(product["InstallDir"] == folder and product["RootPath"] == folder, "%s: product key: %r" % (switched, product))
        check(p.reg_values(UNINSTALL_KEY)["UninstallString"] == folder + "Uninstall.exe", "%s: uninstall entry" % switched)
        in_order(p.log_lines(), ["TalvoSetupCore::_addACL success, path is " + folder, "Quit application, exit code is 0"])


# Statistics servers that hold a request, as the loopback server plays them: the answer, the request deadline the
# test sets (ms) and the line the installer logs when the deadline or the size cap ends the request (None: it fails
# at once, with nothing more). The 50 MB answer gets a far deadline: its cap must end it, however slowly a busy
# machine serves it.
WAITED = "CHttpEngine::Request, no complete answer within 1000 ms."
UNRESPONSIVE = {
    "never": ({"never": True}, 1000, WAITED),
    "trickle": ({"body": "GIF89a" * 20, "trickle": 1}, 1000, WAITED),
    "huge": ({"body": "x", "repeat": 50 << 20}, 120000, "CHttpEngine::Request, answer larger than 262144 bytes refused."),
    "refused": (None, 1000, None),
}


def free_port():
    """A loopback port nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def unresponsive_servers(p, _server):
    """A statistics server that never answers, trickles a byte a second, answers 50 MB or refuses: the silent
    install ends with 0 all the same, and logs why its request failed."""
    for name, (answer, deadline, why) in UNRESPONSIVE.items():
        server = LoopbackServer(routes={"*": answer}) if answer else None
        try:
            if server:
                server.start()
            address = server.url("") if server else "http://127.0.0.1:%d" % free_port()
            mark = len(p.log_lines())
            rc, out = run_installer(p, None, "-silence", TARGET, env={
                "TALVO_TEST_STAT_SERVER": address, "TALVO_TEST_STAT_DEADLINE_MS": str(deadline)})
            check(rc == 0, "%s: exit code %d\n%s\nlog:\n%s" % (name, rc, out, "\n".join(p.log_lines()[mark:])))
            lines = p.log_lines()[mark:]
            expected = ([why] if why else []) + ["TalvoMainWindow::reportInstallFinished post failed",
                                                 "Quit application, exit code is 0"]
            in_order(lines, ["TalvoSetupControl::onDecompressFinish, success."] + expected)
            check(not why or lines.count(why) == 1, "%s: one request, ended once: %s" % (name, lines))
            if server:
                check(len(server.requests()) == 1, "%s: the request reached the server" % name)
        finally:
            if server:
                server.stop()


def no_desktop(p, server):
    """With no desktop (Wine without its desktop process) the wizard's first window cannot be made: the installer
    logs it and ends with -6 instead of waiting unseen, and installs nothing."""
    rc, out = run_installer(p, server, env={"WINEDLLOVERRIDES": "winemenubuilder.exe=d;explorer.exe=d"})
    check(rc == -6, "exit code -6, not %d\n%s" % (rc, out))
    in_order(p.log_lines(), ["Async check environment.",
                             "TalvoSetupControl::_asyncCheckEnvironment, the check window could not be created: the "
                             "installer ends.", "Quit application, exit code is -6"])
    check(not os.path.exists(p.host("C:\\Program Files\\kestrova\\talvo")), "nothing installed")


SCENARIOS = {f.__name__: f for f in [silent_install, default_path, drive_root, second_installer, invalid_path,
                                      running_client, bad_archive, locked_file, reinstall_older, unsafe_item,
                                      disk_full, unresponsive_servers, switched_paths, no_desktop]}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "installer"))
