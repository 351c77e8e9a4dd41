#!/usr/bin/env python3
"""End-to-end: the setup programs never lose what a user keeps. Each group runs a table of cases in a fresh Wine
prefix; every case checks the exit code, the log line that says why, and a before/after listing of the drive
(nothing outside the install, and nothing the user put in a folder the installer did not make, changes).

usage: setupsafety_e2e.py GROUP      (paths, uninstall, links, full_disk, locked_file, killed, known_folders,
                                      short_names)
Environment (set by CTest): as installer_e2e.py, plus TALVO_UNINSTALLER and TALVO_HOLDFILE."""
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys

from talvotest import Prefix, check, exit_code as code, run_scenario, wait_until

BIN = os.environ.get("TALVO_INSTALLER_BIN", "")
INSTALLER = os.path.join(BIN, "TalvoSetup.exe")
UNINSTALLER = os.environ.get("TALVO_UNINSTALLER", "")
HOLDFILE = os.environ.get("TALVO_HOLDFILE", "")
STAGE = os.environ.get("TALVO_PAYLOAD_STAGE", "")
VERSION = os.environ.get("TALVO_PRODUCT_VERSION", "8.51.0.1")
PRODUCT_KEY = "HKCU\\Software\\kestrova\\talvo"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo8"
RECORD = "TalvoInstall.record"
SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"




def tree(top, skip=()):
    """Every entry below a host folder: file -> sha256, folder -> '<dir>', link -> '<link>' + its target (links
    are listed, never followed)."""
    result = {}
    if not os.path.lexists(top):
        return result
    for folder, dirs, files in os.walk(top):
        rel_folder = os.path.relpath(folder, top)
        for name in list(dirs) + files:
            full = os.path.join(folder, name)
            rel = os.path.normpath(os.path.join(rel_folder, name))
            if any(rel == s or rel.startswith(s + os.sep) for s in skip):
                if name in dirs:
                    dirs.remove(name)
                continue
            if os.path.islink(full):
                result[rel] = "<link>" + os.readlink(full)
                if name in dirs:
                    dirs.remove(name)
            elif os.path.isdir(full):
                result[rel] = "<dir>"
            else:
                result[rel] = hashlib.sha256(open(full, "rb").read()).hexdigest()
    return result


def drive(p):
    """The prefix's C: drive without what Wine, the logs and the setup's own data change on every run."""
    user = os.path.join("users", p.user)
    return tree(p.host("C:\\"), skip=("windows", os.path.join(user, "Temp"),
                                     os.path.join(user, "AppData", "Roaming", "kestrova"),
                                     os.path.join(user, "AppData", "Roaming", "Microsoft"),
                                     os.path.join(user, "AppData", "Local", "Microsoft"),
                                     os.path.join(user, "Desktop"), "ProgramData"))


def diff(before, after):
    changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
    return changed


def write(p, windows_path, text="the user's own"):
    host = p.host(windows_path)
    os.makedirs(os.path.dirname(host), exist_ok=True)
    with open(host, "w") as f:
        f.write(text)


def log_has(p, line):
    lines = p.log_lines() + uninstall_log(p)
    # The log keeps at most about 2000 characters of a message: a longer one is known by its start.
    found = line in lines if len(line) < 1900 else any(l.startswith(line[:300]) for l in lines)
    check(found, "log line missing: %r\n--- log ---\n%s" % (line[:300], "\n".join(l[:300] for l in lines[-40:])))


def uninstall_log(p):
    path = p.host(p.setup_folder() + "\\unistV2.log")
    if not os.path.exists(path):
        return []
    raw = open(path, "rb").read()
    text = raw[2:].decode("utf-16-le") if raw[:2] == b"\xff\xfe" else raw.decode("utf-16-le", "replace")
    return [l[22:] for l in text.split("\r\n") if l]


def install(p, server, path, installer=INSTALLER, env=None):
    e = {"TALVO_TEST_STAT_SERVER": server.address}
    e.update(env or {})
    rc, out = p.run(installer, "-silence", path, env=e)
    # Seen only when the test fails: how each run ended, what it printed (the server's note among it) and its log's
    # last lines, so that an exit code nobody expected says whether the installer chose it.
    log = p.host(p.setup_folder() + "\\setupV2.log")
    last = p.log_lines()[-2:] if os.path.exists(log) else []
    print("install %r: exit code %d, printing %r, log ending %r" % (path[:60], code(rc), out, last), flush=True)
    return code(rc)


def uninstall(p, *args):
    rc, out = p.run(UNINSTALLER, *args)
    return code(rc)


# ---- Install paths: refused with -3 before anything is made ----------------------------------------------------

def paths(p, server):
    u = "C:\\users\\" + p.user
    write(p, u + "\\Documents\\letter.txt")
    write(p, u + "\\Desktop\\note.txt")
    write(p, "C:\\Games\\afile", "a file, not a folder")
    long_name = "C:\\Games\\" + "x" * 250
    # A folder link, and a folder below one: the uninstaller never deletes through a link, so neither is installed
    # into (it could never be removed).
    os.makedirs(p.host("C:\\Elsewhere\\Talvo"))
    os.symlink(p.host("C:\\Elsewhere"), p.host("C:\\Linked"))
    linked = "it is a folder link or lies in one"
    cases = [  # (typed path, the reason logged)
        (u + "\\Documents", "it is a protected folder"),
        (u + "\\Desktop", "it is a protected folder"),
        (u + "\\Downloads", "it is a protected folder"),
        (u + "\\AppData\\Roaming", "it is a protected folder"),
        (u + "\\AppData\\Local", "it is a protected folder"),
        (u, "it is a protected folder"),
        ("C:\\users", "it is a protected folder"),
        ("C:\\windows\\system32\\drivers", "it is a protected folder"),
        ("C:\\windows\\Talvo", "it is a protected folder"),
        ("C:\\Program Files", "it is a protected folder"),
        ("C:\\Games\\Talvo ", None),  # outer blanks are trimmed: a valid path, checked below
        ("C:\\Games\\Talvo \\x", "a folder name ends in a blank or a dot"),
        ("C:\\Games\\Talvo.", "a folder name ends in a blank or a dot"),
        ("C:\\Games\\CON", "it is a reserved device name"),
        ("C:\\Games\\com1.txt\\x", "it is a reserved device name"),
        ("C:\\Games\\afile", "it is a file"),
        (long_name, "it is too long for the files to install"),
        ("C:\\" + "y" * 30000, "it is too long for the files to install"),
        ("Games\\Talvo", "it is not an absolute path"),
        ("C:\\a*b", "it holds a character a path cannot hold"),
        ("C:\\Linked", linked),
        ("C:\\Linked\\Talvo", linked),
        ("C:\\Linked\\New\\Talvo", linked),
    ]
    # The 32-bit Program Files folder exists only on a 64-bit system; on a 32-bit one it is an ordinary name.
    if os.path.isdir(p.host("C:\\Program Files (x86)")):
        cases.append(("C:\\Program Files (x86)", "it is a protected folder"))
    before = drive(p)
    for path, reason in cases:
        if reason is None:
            continue
        rc = install(p, server, path)
        check(rc == -3, "%s: exit code %d" % (path[:60], rc))
        log_has(p, "TalvoSetupControl::_silenceInstall, the install path %s is refused: %s." % (path.strip(), reason))
        changed = diff(before, drive(p))
        check(not changed, "%s: the drive changed: %s" % (path[:60], changed[:10]))
    check(p.reg_values(PRODUCT_KEY) is None and not server.requests(), "no registry value, no request")


# ---- Uninstall: what it may delete ------------------------------------------------------------------------------

def uninstall_rules(p, server):
    u = "C:\\users\\" + p.user
    # A games folder holding other programs: the installer did not make it.
    write(p, "C:\\Games\\Other\\game.exe", "another game")
    write(p, "C:\\Games\\save.dat")
    before_games = drive(p)
    check(install(p, server, "C:\\Games") == 0, "install into C:\\Games")
    check(open(p.host("C:\\Games\\" + RECORD), "rb").read().decode().startswith("TalvoInstallRecord 1\r\nCreatedFolder=0\r\n"),
          "the record says the folder was not made by the installer")
    check(uninstall(p, "-silencedelete", "-path", "C:\\Games") == 0, "uninstall from C:\\Games")
    log_has(p, "TalvoFileCleaner::execute, C:\\Games\\ stays: it holds things the installer did not put there.")
    changed = diff(before_games, drive(p))
    check(not changed, "the games folder is as before the install: %s" % changed[:10])

    # The real install, for the cases that follow.
    check(install(p, server, "C:\\Talvo") == 0, "install into C:\\Talvo")
    write(p, "C:\\Fake\\Talvo.exe", "not the client")
    write(p, "C:\\Fake\\Uninstall.exe", "not the client")
    write(p, "C:\\Fake\\photo.jpg")
    write(p, "C:\\Outside\\precious.txt")
    write(p, "C:\\Moved\\" + RECORD, "TalvoInstallRecord 1\r\nCreatedFolder=1\r\nEnd\r\n")
    write(p, "C:\\Moved\\photo.jpg")
    os.symlink(p.host("C:\\Moved"), p.host("C:\\Linked"))
    # Another program's files where a registration left by a deleted install points.
    for name in ["Uninstall.exe", "readme.txt", VERSION + "\\data.bin"]:
        write(p, "C:\\Stuff\\" + name, "the other program's")
    neither = "it holds no install record, and it is no damaged install of the client (the registered install folder holding nothing but the client's own files)"
    cases = [  # (setup, arguments, exit code, log line, entries that go)
        (None, ["-silencedelete", "-path", "C:\\Fake"], 1,
         "TalvoFileCleaner::execute, refuse to delete C:\\Fake\\: %s." % neither, []),
        (("InstallDir", u + "\\Documents\\"), ["-silencedelete", "-path", u + "\\Documents"], 1,
         "TalvoFileCleaner::execute, refuse to delete %s\\Documents\\: it is a protected folder." % u, []),
        (("InstallDir", "C:\\Linked\\"), ["-silencedelete", "-path", "C:\\Linked"], 1,
         "TalvoFileCleaner::execute, refuse to delete C:\\Linked\\: it is a folder link.", []),
        (None, ["-silencedelete", "-path", "C:\\Nope"], 1,
         "TalvoUninstallControl::uninstall, silent delete of C:\\Nope: the folder does not exist.", []),
        # A registration alone is no proof: the folder may have been deleted and another program put there since.
        (("InstallDir", "C:\\Stuff\\"), ["-silencedelete", "-path", "C:\\Stuff"], 1,
         "TalvoFileCleaner::execute, refuse to delete C:\\Stuff\\: %s." % neither, []),
    ]
    for setup, args, want, line, gone in cases:
        if setup:
            p.set_reg(PRODUCT_KEY, setup[0], setup[1])
        before = drive(p)
        folders = data_folders(p)
        rc = uninstall(p, *args)
        check(rc == want, "%s: exit code %d, not %d" % (args, rc, want))
        log_has(p, line)
        check(data_folders(p) == folders, "%s: judging the folder made no data folder: %r" % (args, data_folders(p)))
        changed = diff(before, drive(p))
        check(sorted(changed) == sorted(g.replace("/", os.sep) for g in gone),
              "%s: changed %s, expected %s" % (args, changed[:10], gone))

    # A file link inside the install folder: removed as a link where the system can, else kept; never its target.
    os.symlink(p.host("C:\\Outside\\precious.txt"), p.host("C:\\Talvo\\linked.txt"))
    p.set_reg(PRODUCT_KEY, "InstallDir", "C:\\Talvo\\")
    before = drive(p)
    rc = uninstall(p, "-silencedelete", "-path", "C:\\Talvo")
    check(rc in (0, 2), "exit code %d" % rc)
    check(open(p.host("C:\\Outside\\precious.txt")).read() == "the user's own", "the link's target is untouched")
    if rc == 2:
        log_has(p, "keep link C:\\Talvo\\linked.txt, its target is not touched")
    outside = [k for k in diff(before, drive(p)) if not k.startswith("Talvo")]
    check(not outside, "nothing outside the install changed: %s" % outside)

    # A folder spelt with 8.3 short names is the folder itself, no link: installed into through the short name, and
    # uninstalled by the uninstaller started through it.
    for n, how in enumerate(["-silencedelete", "-silence"]):
        folder = "C:\\Long Games Folder %d\\Talvo Client" % n
        os.makedirs(p.host(folder))
        rc, out = p.run("cmd", "/c", "for %I in (.) do @echo %~sfI", cwd=p.host(folder))
        short = out.strip().splitlines()[-1] if out.strip() else ""
        check("~" in short and "\\" in short, "the short name of %s: %r" % (folder, out))
        check(install(p, server, short if n == 0 else folder) == 0, "install into %s" % (short if n == 0 else folder))
        if how == "-silencedelete":
            rc = uninstall(p, how, "-path", short)
        else:
            rc = code(p.run(short + "\\Uninstall.exe", how)[0])
        check(rc == 0, "uninstall %s through %s: exit code %d" % (how, short, rc))
        check(not os.path.exists(p.host(folder)), "%s is gone" % folder)

    # A damaged record that counts more folders made above the install than there are: the user's empty Music
    # folder, a known folder, stays.
    music = u + "\\Music"
    check(install(p, server, music + "\\Talvo") == 0, "install into a folder inside Music")
    record = p.host(music + "\\Talvo\\" + RECORD)
    data = open(record, "rb").read()
    check(b"CreatedFolder=1\r\n" in data, "the installer made the folder")
    with open(record, "wb") as f:
        f.write(data.replace(b"CreatedFolder=1\r\n", b"CreatedFolder=1\r\nMadeParents=9\r\n"))
    check(uninstall(p, "-silencedelete", "-path", music + "\\Talvo") == 0, "its uninstall")
    check(not os.path.exists(p.host(music + "\\Talvo")), "the install folder is gone")
    check(os.path.isdir(p.host(music)), "the user's empty Music folder stays")


# ---- Links inside the install folder: nothing written or deleted through them ----------------------------------

def links(p, server):
    I = "C:\\Games\\TalvoT\\"
    check(install(p, server, I) == 0, "first install")
    write(p, "C:\\Outside\\8.50.0.0\\file.dll", "outside")
    write(p, "C:\\Outside2\\kept.txt", "outside")
    os.symlink(p.host("C:\\Outside"), p.host(I + "lnk"))
    with open(p.host(I + "Launcher.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<LauncherInfo>\n'
                '  <VersionInfo talvoPath="lnk\\8.50.0.0"/>\n  <VersionInfo talvoPath="lnk"/>\n</LauncherInfo>\n')
    # Old version folders named through a link: nothing behind the link is removed.
    before = drive(p)
    check(install(p, server, I) == 0, "reinstall")
    changed = [k for k in diff(before, drive(p)) if not k.startswith(os.path.join("Games", "TalvoT"))]
    check(not changed, "nothing outside the install changed: %s" % changed)
    check(os.path.isfile(p.host("C:\\Outside\\8.50.0.0\\file.dll")), "the folder behind the link stays")

    # The version folder swapped for a link: the install fails, writes nothing through it, and undoes itself.
    shutil.rmtree(p.host(I + VERSION))
    os.symlink(p.host("C:\\Outside2"), p.host(I + VERSION))
    before = drive(p)
    rc = install(p, server, I)
    check(rc == -5, "exit code %d" % rc)
    log_has(p, "CDiskOutputer::_tryToDecompressItem, cannot make folder %s%s (a link, or not a folder), last "
               "error is 1920" % (I, VERSION))
    log_has(p, "CDiskOutputer::finish, the install failed: what this run wrote is removed and what it moved "
               "aside is put back.")
    changed = diff(before, drive(p))
    check(not changed, "the drive is as before the failed run: %s" % changed[:10])


# ---- All or nothing: a full disk and a locked file --------------------------------------------------------------

class SmallDrive:
    """A tmpfs mounted as drive T: of the prefix."""

    def __init__(self, p, size_kb):
        self.mount = os.path.join(p.work, "t-drive")
        os.makedirs(self.mount, exist_ok=True)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % size_kb, "tmpfs", self.mount],
                           stderr=subprocess.PIPE)
        if r.returncode != 0:
            print("SKIP: cannot mount a tmpfs here: %s" % r.stderr.decode().strip())
            raise SystemExit(77)
        os.symlink(self.mount, os.path.join(p.path, "dosdevices", "t:"))

    def free(self):
        s = os.statvfs(self.mount)
        return s.f_bavail * s.f_frsize

    def fill_to(self, free_bytes):
        """A filler file that leaves `free_bytes` free."""
        filler = os.path.join(self.mount, "filler.bin")
        if os.path.exists(filler):
            os.remove(filler)
        with open(filler, "wb") as f:
            f.write(b"\0" * (self.free() - free_bytes))
        check(self.free() == free_bytes, "the filler leaves %d bytes, not %d" % (self.free(), free_bytes))

    def limit_entries(self, more):
        """Room for only `more` new files or folders (None: no such limit), whatever the free bytes say."""
        s = os.statvfs(self.mount)
        count = (s.f_files - s.f_ffree + more) if more is not None else 1 << 20
        subprocess.run(["mount", "-o", "remount,nr_inodes=%d" % count, self.mount], check=True)

    def close(self):
        subprocess.run(["umount", self.mount])


def unpacked_size():
    total = 0
    for folder, _dirs, files in os.walk(STAGE):
        total += sum(os.path.getsize(os.path.join(folder, f)) for f in files)
    return total


def full_disk(p, server):
    size = unpacked_size()
    entries = sum(len(dirs) + len(files) for _folder, dirs, files in os.walk(STAGE))
    t = SmallDrive(p, (size * 2 + 8 * 1024 * 1024) // 1024)
    try:
        for what in ["first install", "reinstall"]:
            # The space check counts bytes and passes; the drive then has room for only half the archive's
            # entries (a reinstall makes few: the folders are there, replaced files are renamed), so it fills
            # during the extraction.
            t.limit_entries(entries // 2 if what == "first install" else 4)
            before, free = tree(t.mount), t.free()
            # Only this run's lines: the reinstall's full disk must not be taken from the first install's.
            mark = len(p.log_lines())
            rc = install(p, server, "T:\\Talvo")
            check(rc == -5, "%s: exit code %d" % (what, rc))
            lines = p.log_lines()[mark:]
            check(any(l.startswith("CDiskOutputer::_tryToDecompressItem, write fail, file is T:\\Talvo\\")
                      and l.endswith("last error is 112") for l in lines), "%s: the full disk is logged (112) "
                  "with its file:\n%s" % (what, "\n".join(lines[-30:])))
            check(tree(t.mount) == before, "%s: the drive is as before, byte for byte: %s"
                  % (what, diff(before, tree(t.mount))[:10]))
            check(t.free() == free, "%s: the free space is back (%d, was %d)" % (what, t.free(), free))
            t.limit_entries(None)
            if what == "first install":
                check(install(p, server, "T:\\Talvo") == 0, "an install with room")
        # Too little by the byte count: refused before anything is written.
        t.fill_to((size + 4095) // 4096 * 4096 - 8192)
        before = tree(t.mount)
        check(install(p, server, "T:\\Talvo") == -5, "refused for space")
        check(any(l.startswith("CDiskOutputer::begin, not enough space on T:\\: ") for l in p.log_lines()),
              "the space check is logged")
        check(tree(t.mount) == before, "nothing written")
    finally:
        p.stop()
        t.close()


def locked_file(p, server):
    # Room for an install and the whole payload again (a reinstall is checked against the unpacked size).
    t = SmallDrive(p, (unpacked_size() * 3 + 16 * 1024 * 1024) // 1024)
    try:
        I = "T:\\Talvo\\"
        check(install(p, server, I) == 0, "first install")
        write(p, I + "user.txt")
        before, free = tree(t.mount), t.free()
        ready = os.path.join(p.work, "held")
        holder = p.start(HOLDFILE, I + "talvowizard.exe", p.windows(ready))
        try:
            wait_until(lambda: os.path.exists(ready) or holder.poll() is not None, "the file to be held")
            check(os.path.exists(ready), "the file is held (exit %r)" % holder.poll())
            rc = install(p, server, I)
            check(rc == -5, "exit code %d" % rc)
            log_has(p, "CDiskOutputer::_tryToDecompressItem, write fail, file is %stalvowizard.exe, last error is 32" % I)
            check(holder.poll() is None, "the file was held throughout (exit %r)" % holder.poll())
        finally:
            holder.kill()
            p.stop()
        after = tree(t.mount)
        check(after == before, "the install is as before, byte for byte: %s"
              % [(k, before.get(k, "-")[:12], after.get(k, "-")[:12]) for k in diff(before, after)])
        check(t.free() == free, "the free space is back")
    finally:
        t.close()


# ---- An installer killed during extraction, then run again ------------------------------------------------------

def killed(p, server):
    check(install(p, server, "C:\\Clean\\Talvo") == 0, "a clean install")
    clean = tree(p.host("C:\\Clean\\Talvo"))
    files = sum(len(f) for _d, _s, f in os.walk(os.path.join(STAGE, "InstallDir")))
    rng = random.Random(20261214)
    points = sorted(rng.sample(range(1, 3 * files + 2), 4))
    for n, point in enumerate(points):
        target = "C:\\Killed%d\\Talvo" % n
        rc = install(p, server, target, env={"TALVO_TEST_END_AT_STEP": str(point)})
        check(rc == 99, "killed at step %d: exit code %d" % (point, rc))
        check(install(p, server, target) == 0, "the run after the kill at step %d" % point)
        again = tree(p.host(target))
        check(again == clean, "killed at step %d, then run again: differs from a clean install: %s"
              % (point, diff(clean, again)))
    print("killed at steps %s of about %d" % (points, 3 * files + 2))


# ---- The system's known folders: never removed, never an install folder ------------------------------------------

def known_folders(p, server):
    u = "C:\\users\\" + p.user
    # Empty known folders with the record of an older install that took them as they were (CreatedFolder=0): the
    # uninstaller refuses them as protected folders, and they stay; the installer refuses them by the same rule.
    for folder in [u + "\\Favorites", u + "\\Links", u + "\\Saved Games", u + "\\Contacts", u + "\\Searches",
                   u + "\\AppData\\LocalLow", "C:\\users\\Public\\Music"]:
        os.makedirs(p.host(folder), exist_ok=True)
        check(os.listdir(p.host(folder)) == [], "%s is empty: %r" % (folder, os.listdir(p.host(folder))))
        write(p, folder + "\\" + RECORD, "TalvoInstallRecord 1\r\nCreatedFolder=0\r\nEnd\r\n")
        p.set_reg(PRODUCT_KEY, "InstallDir", folder + "\\")
        rc = uninstall(p, "-silencedelete", "-path", folder)
        check(os.path.isdir(p.host(folder)), "the known folder %s stays" % folder)
        check(rc == 1, "%s: the uninstall refuses with 1, not %d" % (folder, rc))
        log_has(p, "TalvoFileCleaner::execute, refuse to delete %s\\: it is a protected folder." % folder)
        os.remove(p.host(folder + "\\" + RECORD))
        rc = install(p, server, folder)
        check(rc == -3, "%s: the install is refused with -3, not %d" % (folder, rc))
        log_has(p, "TalvoSetupControl::_silenceInstall, the install path %s is refused: it is a protected folder."
                % folder)
        check(os.listdir(p.host(folder)) == [], "nothing was installed into %s" % folder)

    # A damaged record that counts more folders made above the install than there are: the empty known folder
    # holding the install folder stays.
    for folder in [u + "\\Favorites", u + "\\Saved Games", u + "\\Links"]:
        target = folder + "\\Talvo"
        check(install(p, server, target) == 0, "install into %s" % target)
        record = p.host(target + "\\" + RECORD)
        data = open(record, "rb").read()
        check(b"CreatedFolder=1\r\n" in data, "the installer made %s" % target)
        with open(record, "wb") as f:
            f.write(data.replace(b"CreatedFolder=1\r\n", b"CreatedFolder=1\r\nMadeParents=9\r\n"))
        check(uninstall(p, "-silencedelete", "-path", target) == 0, "the uninstall of %s" % target)
        check(not os.path.exists(p.host(target)), "%s is gone" % target)
        check(os.path.isdir(p.host(folder)), "the empty known folder %s stays" % folder)

    # Known folders redirected into the install folder the installer made, or above it: the uninstall removes what
    # it installed, and each known folder stays with what it holds, and so do the folders holding its place (made
    # or not). The install folder is no longer the installer's alone: it is not deleted whole.
    games = "C:\\Games"
    talvo = games + "\\Talvo"
    links = "{bfb9d5e0-c6a9-404c-b2b2-ae6db6af4968}"
    # C:\\Link is a folder link to C:\\Games: a place the system writes through it is known where it leads.
    os.symlink(p.host(games), p.host("C:\\Link"))
    rows = [  # (the shell's name of the folder, where it is redirected to, how the system writes that place ("":
              #  as it is), a file of the user's in it: "" none, None: the folder is not made yet)
        ("Personal", talvo + "\\My Documents", "", "letter.txt"),
        ("Personal", talvo + "\\" + VERSION + "\\image", "", "letter.txt"),
        ("Favorites", talvo + "\\" + VERSION + "\\image", "", ""),
        (links, talvo + "\\Links", "", None),
        (links, games + "\\Links", "", None),
        ("Personal", talvo + "\\My Documents", "c:/games/TALVO/My Documents", "letter.txt"),
        ("Personal", talvo + "\\My Documents", "C:\\Link\\Talvo\\My Documents", "letter.txt"),
        ("Personal", talvo + "\\My Documents", "c:/link/talvo/my documents/", ""),
    ]
    for name, place, written, mine in rows:
        what = "%s at %s" % (name, written or place)
        check(install(p, server, talvo) == 0, "%s: install into %s" % (what, talvo))
        if mine:
            write(p, place + "\\" + mine)
        elif mine == "":
            os.makedirs(p.host(place), exist_ok=True)
        p.set_reg(SHELL_FOLDERS, name, written or place)
        rc, out = p.run(talvo + "\\Uninstall.exe", "-silence")
        check(os.path.isdir(p.host(place if mine is not None else place[:place.rindex("\\")])),
              "%s: the known folder (or the folder holding its place) stays" % what)
        left = [k for k, v in tree(p.host(games)).items() if v != "<dir>"]
        check(left == ([os.path.relpath(p.host(place + "\\" + mine), p.host(games))] if mine else []),
              "%s: only the user's files are left: %r" % (what, left))
        check(code(rc) == 0, "%s: the uninstall ends with 0: %d\n%s" % (what, code(rc), out))
        check(p.reg_values(PRODUCT_KEY) is None, "%s: the registration is gone" % what)
        rc, out = p.run("reg", "delete", SHELL_FOLDERS, "/v", name, "/f")
        check(code(rc) == 0, "reg delete %s: %d\n%s" % (name, code(rc), out))
        shutil.rmtree(p.host(games))

    # An empty known folder the system writes with '/', in another case or through a folder link is a protected
    # folder all the same: never taken as an install folder, never removed by an old record in it.
    docs = games + "\\Docs"
    os.makedirs(p.host(docs))
    for written in ["c:/games/docs", "C:\\Link\\Docs", "C:/LINK/Docs/"]:
        p.set_reg(SHELL_FOLDERS, "Personal", written)
        rc = install(p, server, docs)
        check(rc == -3, "Documents written %s: the install into %s is refused with -3, not %d" % (written, docs, rc))
        check(os.listdir(p.host(docs)) == [], "nothing was installed into %s: %r" % (docs, os.listdir(p.host(docs))))
        write(p, docs + "\\" + RECORD, "TalvoInstallRecord 1\r\nCreatedFolder=1\r\nEnd\r\n")
        rc = uninstall(p, "-silencedelete", "-path", docs)
        check(rc == 1, "Documents written %s: the uninstall of %s refuses with 1, not %d" % (written, docs, rc))
        check(os.path.isfile(p.host(docs + "\\" + RECORD)), "Documents written %s: %s stays" % (written, docs))
        os.remove(p.host(docs + "\\" + RECORD))
    p.run("reg", "delete", SHELL_FOLDERS, "/v", "Personal", "/f")
    os.remove(p.host("C:\\Link"))
    shutil.rmtree(p.host(games))


# ---- 8.3 short names: one folder, however it is spelt -------------------------------------------------------------

def short_name(p, folder):
    """The folder spelt with 8.3 short names as the command prompt gives it (Wine's spells the folders above it)."""
    rc, out = p.run("cmd", "/c", "for %I in (.) do @echo %~sfI", cwd=p.host(folder))
    short = out.strip().splitlines()[-1] if out.strip() else ""
    check("~" in short and "\\" in short, "the short name of %s: %r" % (folder, out))
    return short


def fully_short_name(p, folder):
    """The folder spelt in 8.3 names in every part, its own too (short_name spells it long): its own short name is
    the one its parent's listing shows ("dir /x")."""
    parent, name = folder.rsplit("\\", 1)
    rc, out = p.run("cmd", "/c", "dir", "/x", cwd=p.host(parent))
    own = ""
    for line in out.splitlines():
        rest = line.partition("<DIR>")[2].strip()
        if rest.endswith(name) and rest != name:
            own = rest[:-len(name)].strip()
    check("~" in own, "the short name of %s in its parent's listing: %r" % (folder, out))
    return short_name(p, folder).rsplit("\\", 1)[0] + "\\" + own


def data_folders(p):
    """The per-install data folders in the setup folder (named by 32 hexadecimal digits)."""
    setup = p.host(p.setup_folder())
    names = os.listdir(setup) if os.path.isdir(setup) else []
    return sorted(n for n in names if re.fullmatch("[0-9a-f]{32}", n))


def short_names(p, server):
    parent = "C:\\Long Games Folder"
    folder = parent + "\\Talvo Client"
    own = "this uninstaller runs from inside it (the deletion runs from the uninstaller's copy)"
    # Installed through the short spelling; the installed uninstaller told to delete its own folder in that
    # spelling refuses, nothing changed.
    # (The folder the installer makes is spelt short through its parent: the short name is read from inside it.)
    os.makedirs(p.host(folder))
    short = short_name(p, folder)
    os.rmdir(p.host(folder))
    check(install(p, server, short) == 0, "install into %s" % short)
    # Registered, written and keyed under the folder's long name: the client, which keys its data by the registered
    # text as it stands, reads what the installer put there, and a complete uninstall takes the client's data along.
    product = p.reg_values(PRODUCT_KEY) or {}
    check(product.get("InstallDir") == folder + "\\" and product.get("RootPath") == folder + "\\",
          "the product key names the long name: %r" % product)
    entry = p.reg_values(UNINSTALL_KEY) or {}
    check(entry.get("UninstallString") == folder + "\\Uninstall.exe", "the uninstall entry: %r" % entry)
    link = p.link(p.shell_folder("Desktop") + "\\Talvo语音.lnk")
    check(link["target"] == folder + "\\Talvo.exe", "the shortcut: %r" % link)
    client = p.path_key(product["InstallDir"])
    check(data_folders(p) == [client], "one data folder, the client's %s: %r" % (client, data_folders(p)))
    check(os.path.isfile(p.host(p.setup_folder() + "\\" + client + "\\lang.config")), "lang.config is the client's")
    update = p.appdata + "\\kestrova\\talvo\\update\\" + client
    write(p, p.setup_folder() + "\\" + client + "\\ProductInfo.txt", "count=3\n")
    write(p, update + "\\8.52.0.0\\package.7z")
    before = tree(p.host(folder))
    rc, out = p.run(folder + "\\Uninstall.exe", "-silencedelete", "-path", short)
    check(tree(p.host(folder)) == before, "nothing changed: %s" % diff(before, tree(p.host(folder)))[:10])
    check(code(rc) == 1, "the delete of its own folder is refused with 1: %d\n%s" % (code(rc), out))
    log_has(p, "TalvoFileCleaner::execute, refuse to delete %s\\: %s." % (short, own))
    # Removed through the long spelling (the silent start hands its copy its own folder): no data is left.
    rc, out = p.run(folder + "\\Uninstall.exe", "-silence")
    check(code(rc) == 0, "the uninstall ends with 0: %d\n%s" % (code(rc), out))
    check(not os.path.exists(p.host(folder)), "%s is gone" % folder)
    check(data_folders(p) == [], "no data folder is left: %r" % data_folders(p))
    check(not os.path.exists(p.host(update)), "the client's update cache is gone")

    # Installed through the long spelling, removed through the short one: no data is left either.
    check(install(p, server, folder) == 0, "install into %s" % folder)
    check(uninstall(p, "-silencedelete", "-path", short) == 0, "the uninstall through %s" % short)
    check(not os.path.exists(p.host(folder)), "%s is gone" % folder)
    check(data_folders(p) == [], "no data folder is left: %r" % data_folders(p))

    # An earlier build registered the folder as it was typed, 8.3 names and all, and the client keyed its data by
    # that text. A reinstall carries the client's data over to the key of the long name it registers (what the
    # new key holds already wins, as a reinstall's own lang.config does; the product information and the caches go,
    # as a reinstall empties them), and nothing stays under the old key.
    setup = p.setup_folder()
    updates = p.appdata + "\\kestrova\\talvo\\update\\"
    check(install(p, server, folder) == 0, "install into %s" % folder)
    old, new = p.path_key(short + "\\"), p.path_key(folder + "\\")
    check(old != new, "the short text has a key of its own")
    p.set_reg(PRODUCT_KEY, "InstallDir", short + "\\")
    write(p, setup + "\\" + old + "\\lang.config", "the user's language")
    write(p, setup + "\\" + old + "\\cache\\avatar.png", "the client's cache")
    write(p, setup + "\\" + old + "\\ProductInfo.txt", "count=3\n")
    write(p, updates + old + "\\8.52.0.0\\package.7z")
    shipped = open(p.host(setup + "\\" + new + "\\lang.config"), "rb").read()
    check(install(p, server, folder) == 0, "the reinstall over the short registration")
    check((p.reg_values(PRODUCT_KEY) or {}).get("InstallDir") == folder + "\\", "the long name is registered")
    check(data_folders(p) == [new], "one data folder, the long name's: %r" % data_folders(p))
    check(open(p.host(setup + "\\" + new + "\\cache\\avatar.png")).read() == "the client's cache",
          "the client's cache is carried over")
    check(open(p.host(setup + "\\" + new + "\\lang.config"), "rb").read() == shipped,
          "the reinstall's lang.config wins, as over an install of the same key")
    check(not os.path.exists(p.host(setup + "\\" + new + "\\ProductInfo.txt")), "the product information goes")
    check(not os.path.exists(p.host(updates + old)), "no update cache is left under the old key")

    # The uninstaller keys the client's data by the registered text as it stands, whatever the spelling of its
    # -path: with the short text registered, the uninstall through the long name takes the data of both keys, and
    # another install's data folder stays.
    other = p.path_key("C:\\Other Games\\Talvo\\")
    write(p, setup + "\\" + other + "\\lang.config", "another install's")
    p.set_reg(PRODUCT_KEY, "InstallDir", short + "\\")
    write(p, setup + "\\" + old + "\\ProductInfo.txt", "count=3\n")
    write(p, updates + old + "\\8.52.0.0\\package.7z")
    check(uninstall(p, "-silencedelete", "-path", folder) == 0, "the uninstall through %s" % folder)
    check(not os.path.exists(p.host(folder)), "%s is gone" % folder)
    check(data_folders(p) == [other], "only the other install's data folder is left: %r" % data_folders(p))
    check(not os.path.exists(p.host(updates + old)), "the client's update cache is gone")
    shutil.rmtree(p.host(setup + "\\" + other))

    # A registered text short in its last part too names the folder only while it is there: the uninstall reads the
    # keys of the client's data before it removes anything, and takes the data keyed by that text.
    check(install(p, server, folder) == 0, "install into %s" % folder)
    shortest = fully_short_name(p, folder)
    old = p.path_key(shortest + "\\")
    p.set_reg(PRODUCT_KEY, "InstallDir", shortest + "\\")
    write(p, setup + "\\" + old + "\\lang.config", "the user's language")
    write(p, setup + "\\" + old + "\\ProductInfo.txt", "count=3\n")
    write(p, updates + old + "\\8.52.0.0\\package.7z")
    check(uninstall(p, "-silencedelete", "-path", folder) == 0, "the uninstall of %s registered as %s" % (folder, shortest))
    check(not os.path.exists(p.host(folder)), "%s is gone" % folder)
    check(data_folders(p) == [], "no data folder is left: %r" % data_folders(p))
    check(not os.path.exists(p.host(updates + old)), "the client's update cache is gone")

    # What the carry-over cannot move (a file another program holds open under the old key) stays, with the old
    # key's folder, and the log says why; the record keeps the old text, so the uninstall, with the long name
    # registered since, takes the data of both keys.
    check(install(p, server, folder) == 0, "install into %s" % folder)
    p.set_reg(PRODUCT_KEY, "InstallDir", shortest + "\\")
    write(p, setup + "\\" + old + "\\lang.config", "the user's language")
    write(p, setup + "\\" + old + "\\history.db", "the client's history")
    write(p, setup + "\\" + old + "\\cache\\avatar.png", "the client's cache")
    ready = os.path.join(p.work, "history-held")
    holder = p.start(HOLDFILE, setup + "\\" + old + "\\history.db", p.windows(ready))
    try:
        wait_until(lambda: os.path.exists(ready) or holder.poll() is not None, "the file to be held")
        check(os.path.exists(ready), "the file is held (exit %r)" % holder.poll())
        check(install(p, server, folder) == 0, "the reinstall over the short registration")
        check(holder.poll() is None, "the file was held throughout (exit %r)" % holder.poll())
    finally:
        holder.kill()
        holder.wait()
        p.stop()
    check(sorted(data_folders(p)) == sorted([old, new]), "the old key's folder stays: %r" % data_folders(p))
    check(open(p.host(setup + "\\" + old + "\\history.db")).read() == "the client's history", "the held file stays")
    check(open(p.host(setup + "\\" + new + "\\cache\\avatar.png")).read() == "the client's cache",
          "what could be moved is carried over")
    stays = "\\setup\\%s stays whole: history.db cannot be moved" % old
    check(any(l.startswith("carryOverClientData, ") and stays in l for l in p.log_lines()),
          "the log says why the old folder stays: %r" % stays)
    record = open(p.host(folder + "\\" + RECORD), encoding="utf-8").read()
    check("EarlierName=%s\\" % shortest in record.splitlines(), "the record keeps the old text: %r" % record)
    check(uninstall(p, "-silencedelete", "-path", folder) == 0, "the uninstall through %s" % folder)
    check(not os.path.exists(p.host(folder)), "%s is gone" % folder)
    check(data_folders(p) == [], "no data folder is left: %r" % data_folders(p))


GROUPS = {"paths": paths, "uninstall": uninstall_rules, "links": links, "full_disk": full_disk,
          "locked_file": locked_file, "killed": killed, "known_folders": known_folders, "short_names": short_names}


if __name__ == "__main__":
    sys.exit(run_scenario(GROUPS, "setupsafety"))
