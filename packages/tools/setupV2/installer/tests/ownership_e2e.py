#!/usr/bin/env python3
"""End-to-end: the setup programs replace, move aside or delete only what is the client's own. Each group runs its
table of cases in a fresh Wine prefix without a Z: drive (the programs are copied onto C:) and with real user
folders; every case checks the exit code, the log line that says why, and a before/after listing of the whole C:
drive: what changed must be the client's own (its files in the install folder, its setup data, its shortcuts).

usage: ownership_e2e.py GROUP      (former, collisions, two_installs, lock, copy_folder, damaged)
Environment (set by CTest): TALVO_INSTALLER_BIN, TALVO_UNINSTALLER, TALVO_HOLDFILE, TALVO_PAYLOAD_STAGE,
TALVO_PRODUCT_VERSION."""
import hashlib
import os
import shutil
import sys

# The programs, the payload and the product's names, as the safety tables take them from CTest.
from setupsafety_e2e import HOLDFILE, INSTALLER, PRODUCT_KEY, RECORD, STAGE, UNINSTALLER, VERSION, uninstall_log, write
from talvotest import check, exit_code as code, run_scenario, wait_exit, wait_until

TOOLS = "C:\\setupbin"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + \
    os.environ.get("TALVO_REGISTER_NAME", "Talvo8")
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
REFUSED = "TalvoSetupControl::_silenceInstall, the install path %s is refused: %s."
FOREIGN = "it already holds %s, and no earlier install of the client is recorded there"
FAILED = ("CDiskOutputer::finish, the install failed: what this run wrote is removed and what it moved aside is "
          "put back.")
BUSY = "TalvoUninstallControl::uninstall, an installer or another uninstaller is running: nothing is done."


# ---- the machine: a prefix without Z:, its drive listing, registry and logs -----------------------------------

def prepare(p):
    """No Z: drive; the programs under C:\\setupbin; the stand-ins record there."""
    os.unlink(os.path.join(p.path, "dosdevices", "z:"))
    tools = p.host(TOOLS)
    os.makedirs(tools)
    for program in (INSTALLER, UNINSTALLER, HOLDFILE):
        shutil.copy(program, tools)
    p.env["TALVO_RECORD_FILE"] = TOOLS + "\\record.jsonl"


def run(p, program, *args, env=None):
    """Runs one of the copied programs (or a program named by its full Windows path); its exit code."""
    rc, out = p.run(program if ":" in program else TOOLS + "\\" + program, *args, env=env, cwd=p.host(TOOLS))
    check("z:" not in os.listdir(os.path.join(p.path, "dosdevices")), "the prefix has no Z: drive")
    return code(rc)


def install(p, server, folder):
    return run(p, "TalvoSetup.exe", "-silence", folder, env={"TALVO_TEST_STAT_SERVER": server.address})


def uninstall(p, *args):
    return run(p, os.path.basename(UNINSTALLER), *args)


def reg(p, key, value=None):
    """The string values of a key ({name: data}), or None when it is missing (read with reg query: no file)."""
    rc, out = p.run("reg", "query", key, *(["/v", value] if value else []), cwd=p.host(TOOLS))
    if rc != 0:
        return None
    values = {}
    for line in out.splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3 and parts[1] == "REG_SZ":
            values[parts[0]] = parts[2]
    return values


def listing(p):
    """Every entry of drive C: but Wine's own folder and the programs: file -> sha256, folder -> '<dir>'."""
    top, result = p.host("C:\\"), {}
    for folder, dirs, files in os.walk(top):
        rel_folder = os.path.relpath(folder, top)
        if rel_folder == ".":
            dirs[:] = [d for d in dirs if d.lower() not in ("windows", "setupbin")]
        for name in dirs + files:
            full = os.path.join(folder, name)
            rel = os.path.normpath(os.path.join(rel_folder, name)).replace(os.sep, "\\")
            if os.path.islink(full):
                result[rel] = "<link>" + os.readlink(full)
            elif os.path.isdir(full):
                result[rel] = "<dir>"
            else:
                result[rel] = hashlib.sha256(open(full, "rb").read()).hexdigest()
    return result


def payload():
    """The client's entries below an install folder, as relative Windows paths (files and their folders)."""
    names = {RECORD}
    base = os.path.join(STAGE, "InstallDir")
    for folder, dirs, files in os.walk(base):
        for name in dirs + files:
            names.add(os.path.relpath(os.path.join(folder, name), base).replace(os.sep, "\\"))
    return names


def own(p, rel, folders):
    """Whether a changed entry is the client's own: its files in one of the install folders (a folder made for it
    too), its setup data, its shortcuts, the temporary folder, and what Wine keeps for itself."""
    low = rel.lower()
    u = "users\\%s\\" % p.user.lower()
    roaming = u + "appdata\\roaming\\"
    if low.startswith(("programdata", u + "temp", u + "appdata\\local\\", roaming + "kestrova")):
        return True
    shortcuts = [u + "desktop\\talvo语音.lnk", roaming + "microsoft\\windows\\start menu\\talvo语音.lnk",
                 roaming + "microsoft\\windows\\start menu\\programs\\kestrova"]
    if any(low == s or low.startswith(s + "\\") for s in shortcuts):
        return True
    for folder in folders:
        f = folder[3:].rstrip("\\").lower()
        parts = f.split("\\")
        if any(low == "\\".join(parts[:n]) for n in range(1, len(parts) + 1)):
            return True
        if low.startswith(f + "\\") and rel[len(f) + 1:].lower() in {n.lower() for n in payload()}:
            return True
    return False


def changed(before, after):
    return sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))


def only_own_changed(p, before, folders, what):
    foreign = [k for k in changed(before, listing(p)) if not own(p, k, folders)]
    check(not foreign, "%s: entries that are not the client's changed: %s" % (what, foreign[:12]))


def log_mark(p):
    """Where the installer's and the uninstaller's logs end now: log_has(p, line, since=mark) looks only at what
    runs after this wrote (both logs grow with each run)."""
    return len(p.log_lines()), len(uninstall_log(p))


def log_has(p, line, since=(0, 0)):
    lines = p.log_lines()[since[0]:] + uninstall_log(p)[since[1]:]
    check(line in lines, "log line missing: %r\n--- log tail ---\n%s" % (line, "\n".join(lines[-25:])))


class Held:
    """holdfile holding a file (or with "-lock", the setup programs' lock) until the block ends."""

    def __init__(self, p, what):
        self.p, self.ready = p, p.host(TOOLS + "\\held-ready")
        if os.path.exists(self.ready):
            os.remove(self.ready)
        self.process = p.start(TOOLS + "\\" + os.path.basename(HOLDFILE), what, TOOLS + "\\held-ready")

    def __enter__(self):
        wait_until(lambda: os.path.exists(self.ready) or self.process.poll() is not None, "holdfile ready")
        check(os.path.exists(self.ready), "holdfile holds its entry")
        return self

    def __exit__(self, failure, *_):
        exited = self.process.poll()
        self.process.kill()
        self.process.wait()
        check(failure is not None or exited is None, "holdfile held its entry throughout (exit %r)" % exited)


# ---- former files and oem.txt: only an earlier install's, and with the journal ---------------------------------

def former(p, server):
    prepare(p)
    user_names = ["oem.txt", "talvoconfig.dll", "talvosetting.xml", "talvoupdate.exe", "Talvo.exe.old",
                  "Uninstall.exe.old", "notes.txt"]
    # A folder of someone else's that holds names from the client's former-file list.
    mix = "C:\\Tools\\Mix\\"
    for name in user_names:
        write(p, mix + name)
    before = listing(p)
    check(install(p, server, mix) == 0, "install into a folder holding former-file names")
    log_has(p, "TalvoSetupCore::cleanUpFile, no earlier install is recorded in %s: nothing in it is removed." % mix)
    only_own_changed(p, before, [mix], "foreign folder")

    # An earlier install's folder: its former files go with the journal. A failed run puts them back.
    talvo = "C:\\Talvo\\"
    check(install(p, server, talvo) == 0, "first install")
    for name in user_names:
        write(p, talvo + name, "left by " + name)
    before = listing(p)
    with Held(p, talvo + "talvowizard.exe"):
        check(install(p, server, talvo) == -5, "a reinstall that fails on a held file")
    log_has(p, FAILED)
    after = listing(p)
    lost = [k for k in changed(before, after) if k.lower().startswith("talvo\\")]
    check(not lost, "the failed run put everything back: %s" % lost)
    only_own_changed(p, before, [], "failed reinstall")

    check(install(p, server, talvo) == 0, "the reinstall")
    after = listing(p)
    gone = sorted(k for k in changed(before, after) if k.lower().startswith("talvo\\") and k not in after)
    check(gone == sorted("Talvo\\" + n for n in ["oem.txt", "talvoconfig.dll", "talvosetting.xml",
                                                 "talvoupdate.exe"]),
          "the earlier install's former files and oem.txt went, nothing else: %s" % gone)
    for name in ["Talvo.exe.old", "Uninstall.exe.old", "notes.txt"]:
        check(open(p.host(talvo + name)).read() == "left by " + name, "%s is untouched" % name)
    check(not [n for n in os.listdir(p.host(talvo)) if ".~setup" in n], "no journal name is left")

    # A read-only installed file inside the folder a reinstall sets aside: the set-aside copy goes whole, and the
    # uninstall then removes everything.
    os.chmod(p.host(talvo + VERSION + "\\talvorun.exe"), 0o444)
    check(install(p, server, talvo) == 0, "a reinstall over a read-only file in the version folder")
    left = [os.path.join(d, n) for d, dirs, files in os.walk(p.host(talvo)) for n in dirs + files if ".~setup" in n]
    check(not left, "nothing the reinstall set aside stays: %s" % left)
    check(uninstall(p, "-silencedelete", "-path", talvo) == 0, "the uninstall after it")
    check(not os.path.exists(p.host(talvo)), "the install folder is gone")


# ---- a folder holding entries of the client's names: refused, nothing touched ---------------------------------

def collisions(p, server):
    prepare(p)
    top = sorted(n for n in payload() if "\\" not in n)
    xml = next(n for n in top if n.lower().endswith(".xml"))
    cases = [  # (folder, entries put there before, the entry named in the log)
        ("C:\\Apps1", ["Talvo.exe", "Talvo.exe.old", "readme.txt"], "Talvo.exe"),
        ("C:\\Apps2", ["Uninstall.exe", "Uninstall.exe.old"], "Uninstall.exe"),
        ("C:\\Apps3", [xml], xml),
        ("C:\\Apps4", [VERSION + "\\mine.txt"], VERSION),
    ]
    for folder, entries, entry in cases:
        for name in entries:
            write(p, folder + "\\" + name)
        before = listing(p)
        check(install(p, server, folder) == -3, "%s: refused" % folder)
        log_has(p, REFUSED % (folder, FOREIGN % entry))
        only_own_changed(p, before, [], folder)
        check(reg(p, PRODUCT_KEY) is None, "%s: nothing registered" % folder)
    # The same folder once it holds only other things is installed into, and its uninstall leaves those.
    shutil.rmtree(p.host("C:\\Apps1"))
    write(p, "C:\\Apps1\\readme.txt")
    before = listing(p)
    check(install(p, server, "C:\\Apps1") == 0, "a folder holding only other things")
    check(uninstall(p, "-silencedelete", "-path", "C:\\Apps1") == 0, "its uninstall")
    log_has(p, "TalvoFileCleaner::execute, C:\\Apps1\\ stays: it holds things the installer did not put there.")
    only_own_changed(p, before, [], "install and uninstall of a folder holding other things")

    # A registration left by an install whose folder was deleted by hand, with another program installed there
    # since: no earlier install, so refused as any folder holding the client's names, and nothing of it replaced.
    other = "C:\\Other"
    for name in ["Uninstall.exe", "Launcher.xml", VERSION + "\\data.bin"]:
        write(p, other + "\\" + name, "the other program's")
    p.set_reg(PRODUCT_KEY, "InstallDir", other + "\\")
    before = listing(p)
    mark = log_mark(p)
    check(install(p, server, other) == -3, "a folder named only by a stale registration: refused")
    refusal = (REFUSED % (other, FOREIGN)).split("%s")[0]
    check(any(l.startswith(refusal) for l in p.log_lines()[mark[0]:]), "the refusal names an entry of the other "
          "program:\n%s" % "\n".join(p.log_lines()[-10:]))
    only_own_changed(p, before, [], "a stale registration")

    # A first install ended right after it made its folder (killed, power cut) leaves its note behind; the user
    # removes the half-made folder and makes one of that name for their own files. A later install there and its
    # uninstall leave them.
    kept = "C:\\Kept"
    check(run(p, "TalvoSetup.exe", "-silence", kept, env={"TALVO_TEST_STAT_SERVER": server.address,
                                                          "TALVO_TEST_END_AT_STEP": "1"}) == 99,
          "the first install ends abruptly")
    shutil.rmtree(p.host(kept))
    for name in ["mine.txt", "saves\\slot1.sav", "photos\\p1.jpg"]:
        write(p, kept + "\\" + name)
    before = listing(p)
    check(install(p, server, kept) == 0, "an install into the user's folder of that name")
    check(uninstall(p, "-silencedelete", "-path", kept) == 0, "its uninstall")
    only_own_changed(p, before, [], "install and uninstall of the user's folder after a killed install")
    log_has(p, "TalvoFileCleaner::execute, C:\\Kept\\ stays: it holds things the installer did not put there.")

    # The same, but the user makes an empty folder elsewhere and renames it into place, and the file system gives it
    # the index of the removed half-made folder (ext4 hands a freed index out again at once; the note is made to
    # name the new folder's index either way). An empty folder is never taken for the installer's from a note: the
    # install does not take the folder for one it made, and its uninstall leaves what the user keeps there later.
    renamed = "C:\\Renamed"
    check(run(p, "TalvoSetup.exe", "-silence", renamed, env={"TALVO_TEST_STAT_SERVER": server.address,
                                                             "TALVO_TEST_END_AT_STEP": "1"}) == 99,
          "the first install into C:\\Renamed ends abruptly")
    made = "%016x" % os.stat(p.host(renamed)).st_ino
    notes = [os.path.join(d, n) for d, _, names in os.walk(p.host(p.setup_folder())) for n in names
             if n == "InstallFolderMade" and made in open(os.path.join(d, n)).read()]
    check(len(notes) == 1, "the killed run's note names its folder by the folder's index: %s" % notes)
    shutil.rmtree(p.host(renamed))
    os.mkdir(p.host("C:\\New folder"))
    os.rename(p.host("C:\\New folder"), p.host(renamed))
    text = open(notes[0], newline="").read()
    with open(notes[0], "w", newline="") as f:
        f.write(text.replace(made, "%016x" % os.stat(p.host(renamed)).st_ino))
    check(install(p, server, renamed) == 0, "an install into the user's renamed empty folder")
    text = open(p.host(renamed + "\\" + RECORD), "rb").read().decode()
    check(text.startswith("TalvoInstallRecord 1\r\nCreatedFolder=0\r\n"), "the folder is not recorded as made by the "
          "installer: %r" % text[:60])
    kept_files = ["mine.txt", "saves\\slot1.sav", "photos\\p1.jpg"]
    for name in kept_files:
        write(p, renamed + "\\" + name)
    before = listing(p)
    check(uninstall(p, "-silencedelete", "-path", renamed) == 0, "its uninstall")
    only_own_changed(p, before, [renamed], "the uninstall of the renamed folder")
    for name in kept_files:
        check(os.path.isfile(p.host(renamed + "\\" + name)), "%s stays" % name)


# ---- a damaged install: its record gone, empty or garbled -------------------------------------------------------

DAMAGED = ("TalvoFileCleaner::execute, %s holds no install record, and nothing but the client's own files: all of "
           "it is deleted.")


def damaged(p, server):
    """The registered folder that has lost its record is still the client's while it holds nothing but the
    payload's own names: its uninstall removes all of it and answers 0, or answers 2 and keeps the registration
    while something stays; a reinstall repairs it. Anything else in it, and both programs leave it alone."""
    prepare(p)
    folder = "C:\\Talvo\\"
    record = folder + RECORD
    uninstaller = folder + "Uninstall.exe"

    def damage(how):
        check(install(p, server, folder) == 0, "%s: the install" % how)
        os.remove(p.host(record))
        if how == "emptied":
            write(p, record, "")
        elif how == "garbled":
            write(p, record, "TalvoInstallRecord 1\r\nCreatedFolder=0\r\nFile=Talvo.ex")

    for how in ("deleted", "emptied", "garbled"):
        damage(how)
        mark = log_mark(p)
        check(run(p, uninstaller, "-silence") == 0, "%s record: the uninstall answers 0" % how)
        check(not os.path.exists(p.host(folder)), "%s record: nothing of the install folder is left: %s"
              % (how, os.listdir(p.host(folder)) if os.path.exists(p.host(folder)) else []))
        check(reg(p, PRODUCT_KEY) is None and reg(p, UNINSTALL_KEY) is None, "%s record: the registration went" % how)
        log_has(p, DAMAGED % folder, since=mark)

    # A file of the payload held open: the uninstall answers 2, names it, and keeps the registration and the
    # uninstaller for the next try, which completes the removal.
    damage("deleted")
    held = folder + "Launcher.xml"
    mark = log_mark(p)
    with Held(p, held):
        check(run(p, uninstaller, "-silence") == 2, "with a held file the uninstall answers 2")
    log_has(p, "delete file %s fail, last error is 32" % held, since=mark)
    log_has(p, "TalvoFileCleaner::execute, keep %s: not everything could be deleted, and the uninstall can be run "
            "again." % uninstaller, since=mark)
    check(sorted(os.listdir(p.host(folder))) == ["Launcher.xml", "Uninstall.exe"], "the held file and the "
          "uninstaller stay: %s" % sorted(os.listdir(p.host(folder))))
    check(reg(p, PRODUCT_KEY).get("InstallDir") == folder, "the registration stays")
    check(run(p, uninstaller, "-silence") == 0, "the next try completes")
    check(not os.path.exists(p.host(folder)) and reg(p, PRODUCT_KEY) is None, "and removes it all")

    # A reinstall repairs a damaged install, files it lost included, and its record makes it whole again.
    damage("garbled")
    os.remove(p.host(folder + "Talvo.exe"))
    check(install(p, server, folder) == 0, "the reinstall over the damaged install")
    text = open(p.host(record), "rb").read().decode()
    check(text.startswith("TalvoInstallRecord 1\r\nCreatedFolder=0\r\n") and "File=Talvo.exe\r\n" in text,
          "the reinstall wrote a whole record: %r" % text[:120])
    check(os.path.isfile(p.host(folder + "Talvo.exe")), "the lost file is back")
    check(run(p, uninstaller, "-silence") == 0 and not os.path.exists(p.host(folder)), "its uninstall")

    # Anything else in the folder, and it is not known to be only the client's: both programs leave it.
    damage("deleted")
    write(p, folder + VERSION + "\\mine.txt")
    before = listing(p)
    mark = log_mark(p)
    check(install(p, server, folder) == -3, "a reinstall into the damaged install holding a foreign file: refused")
    check(run(p, uninstaller, "-silence") == 1, "its uninstall: refused")
    log_has(p, "TalvoFileCleaner::execute, refuse to delete %s: it holds no install record, and it is no damaged "
            "install of the client (the registered install folder holding nothing but the client's own files)."
            % folder, since=mark)
    only_own_changed(p, before, [], "a damaged install holding a foreign file")
    check(reg(p, PRODUCT_KEY).get("InstallDir") == folder, "the registration stays")


# ---- two installs: the uninstall of one leaves the other's registration and shortcuts --------------------------

def two_installs(p, server):
    prepare(p)
    a, b = "C:\\A\\", "C:\\B\\"
    check(install(p, server, a) == 0 and install(p, server, b) == 0, "installs into A, then B")
    p.set_reg(RUN_KEY, "Talvo", b + "Talvo.exe")
    desktop = p.shell_folder("Desktop") + "\\Talvo语音.lnk"
    group = p.shell_folder("Programs") + "\\Kestrova\\"
    links = [desktop, group + "Talvo语音.lnk", group + "卸载Talvo语音.lnk",
             p.shell_folder("StartMenu") + "\\Talvo语音.lnk"]
    for link in links:
        check(p.link(link)["target"].startswith(b), "%s points into B" % link)
    before = listing(p)
    check(uninstall(p, "-silencedelete", "-path", "C:\\A") == 0, "A's uninstall")
    log_has(p, "TalvoUninstallCore::_cleanRegistry, keep the Run value %sTalvo.exe: it does not point into %s."
            % (b, a))
    log_has(p, "TalvoUninstallCore::_cleanRegistry, keep the product key: its install folder is %s." % b)
    log_has(p, "TalvoUninstallCore::_cleanRegistry, keep the uninstall entry: it runs %sUninstall.exe." % b)
    check(reg(p, PRODUCT_KEY).get("InstallDir") == b, "B's product key stays")
    check(reg(p, UNINSTALL_KEY).get("UninstallString") == b + "Uninstall.exe", "B's uninstall entry stays")
    check(reg(p, RUN_KEY, "Talvo") == {"Talvo": b + "Talvo.exe"}, "B's Run value stays")
    after = listing(p)
    for link in links:
        check(os.path.isfile(p.host(link)), "%s stays" % link)
    only_own_changed(p, before, [a], "A's uninstall")
    of_b = [k for k in changed(before, after) if k.lower() == "b" or k.lower().startswith("b\\")]
    check(not of_b, "nothing of B changed: %s" % of_b[:10])

    # B's own uninstall takes them all.
    check(uninstall(p, "-silencedelete", "-path", "C:\\B") == 0, "B's uninstall")
    check(reg(p, PRODUCT_KEY) is None and reg(p, UNINSTALL_KEY) is None, "B's keys went")
    check(not reg(p, RUN_KEY, "Talvo"), "B's Run value went")
    for link in links:
        check(not os.path.exists(p.host(link)), "%s went" % link)


# ---- one lock: an installer and an uninstaller never work at once ---------------------------------------------

def lock(p, server):
    prepare(p)
    talvo = "C:\\Talvo"
    check(install(p, server, talvo) == 0, "first install")
    before = listing(p)
    with Held(p, "-lock"):
        mark = log_mark(p)
        check(install(p, server, talvo) == -1, "an installer while the lock is held")
        log_has(p, "Check step, _isSetupExist return false [CR_SetupExist].", since=mark)
        for args in (["-silencedelete", "-path", talvo], ["-silence"]):
            # Each refusal is looked for in what its own run logged, not in an earlier run's lines.
            mark = log_mark(p)
            # The start from the install folder only looks at the lock; the deleting copy takes it.
            rc = run(p, talvo + "\\Uninstall.exe", *args) if args == ["-silence"] else uninstall(p, *args)
            check(rc == 4, "uninstall %s while the lock is held: %d" % (args, rc))
            log_has(p, BUSY, since=mark)
    only_own_changed(p, before, [], "runs refused by the lock")

    # Both at once: whichever comes second is refused; the folder is whole or gone, and the record says so.
    for round in range(2):
        installer = p.start(TOOLS + "\\TalvoSetup.exe", "-silence", talvo,
                            env={"TALVO_TEST_STAT_SERVER": server.address})
        rc_uninstall = uninstall(p, "-silencedelete", "-path", talvo)
        rc_install = code(wait_exit(installer, "round %d: the installer's end" % round))
        # With one lock at most one of them is refused: both refused would mean each saw the other's lock.
        check(rc_install in (0, -1) and rc_uninstall in (0, 4) and (rc_install, rc_uninstall) != (-1, 4),
              "round %d: install %d, uninstall %d" % (round, rc_install, rc_uninstall))
        host = p.host(talvo)
        if os.path.isdir(host):
            missing = [n for n in payload() if not os.path.exists(os.path.join(host, n.replace("\\", os.sep)))]
            check(not missing, "round %d: the folder stays whole with its record: %s" % (round, missing[:5]))
        else:
            check(reg(p, PRODUCT_KEY) is None, "round %d: the folder is gone, and so is its registration" % round)
            check(install(p, server, talvo) == 0, "round %d: install again" % round)


# ---- the uninstaller's copy folder is no install folder -----------------------------------------------------

def copy_folder(p, server):
    prepare(p)
    folder = p.setup_folder() + "\\uninstall\\Talvo"
    write(p, folder + "\\letter.txt")
    before = listing(p)
    check(install(p, server, folder) == -3, "install into the copy folder refused")
    log_has(p, REFUSED % (folder, "it is a protected folder"))
    write(p, folder + "\\" + RECORD, "TalvoInstallRecord 1\r\nCreatedFolder=1\r\nEnd\r\n")
    check(uninstall(p, "-silencedelete", "-path", folder) == 1, "its uninstall refused")
    log_has(p, "TalvoFileCleaner::execute, refuse to delete %s\\: it is a protected folder." % folder)
    check(open(p.host(folder + "\\letter.txt")).read() == "the user's own", "the user's file stays")
    only_own_changed(p, before, [], "copy folder")

    # Every folder above the copy folder holds the uninstaller while it deletes: it could be installed into but
    # never removed, so it is refused at install by the same rule.
    u = "C:\\users\\" + p.user
    for above in [p.setup_folder(), u + "\\AppData\\Roaming\\kestrova\\talvo", u + "\\AppData\\Roaming\\kestrova",
                  u + "\\AppData"]:
        before = listing(p)
        check(install(p, server, above) == -3, "install into %s refused" % above)
        log_has(p, REFUSED % (above, "it is a protected folder"))
        only_own_changed(p, before, [], above)


GROUPS = {"former": former, "collisions": collisions, "two_installs": two_installs, "lock": lock,
          "copy_folder": copy_folder, "damaged": damaged}


if __name__ == "__main__":
    sys.exit(run_scenario(GROUPS, "ownership"))
