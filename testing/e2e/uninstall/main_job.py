#!/usr/bin/env python3
"""The main job's uninstall: after the main job's silent install (show_install.py, prefix "main_job"), the
installed Uninstall.exe removes the client silently, as a user would run it: it copies itself away and the copy
deletes the client. Prints what each step did and whether anything of the client is left; fails when so.

usage: main_job.py     (TALVO_WINE_ROOT, TALVO_SOURCE_DIR and TALVO_WINE_RUN in the environment)"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from talvoprefix import Prefix  # noqa: E402

TARGET = "C:\\Games\\TalvoT"
I = TARGET + "\\"
PRODUCT_KEY = "HKCU\\Software\\kestrova\\talvo"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + os.environ.get(
    "TALVO_REGISTER_NAME", "Talvo8")


class InstalledPrefix(Prefix):
    """The prefix the main job's install left behind, taken as it is (not cloned afresh)."""

    def __init__(self, name):
        self.root = os.environ["TALVO_WINE_ROOT"]
        self.source = os.environ["TALVO_SOURCE_DIR"]
        self.wine_run = os.environ["TALVO_WINE_RUN"]
        self.path = os.path.join(self.root, "clones", name)
        self.work = os.path.join(self.root, "clones", name + ".work")
        users = os.path.join(self.path, "drive_c", "users")
        self.user = [u for u in os.listdir(users) if u != "Public"][0]
        self.env = dict(os.environ, TALVO_WINEPREFIX=self.path, WINEDLLOVERRIDES="winemenubuilder.exe=d")
        self.record_file = os.path.join(self.work, "record.jsonl")
        self.env["TALVO_RECORD_FILE"] = self.windows(self.record_file)


def uninstall_log(p):
    path = p.host(p.setup_folder() + "\\unistV2.log")
    if not os.path.exists(path):
        return []
    text = open(path, "rb").read()[2:].decode("utf-16-le")
    return [line[22:] for line in re.split(r"\r\n(?=\[\d{4}-)", text.rstrip("\r\n")) if line]


def ends(p):
    return [l for l in uninstall_log(p) if l.startswith("Uninstall end, exit code is ")]


def leftovers(p):
    """What of the installed client is still there."""
    left = []
    if os.path.exists(p.host(TARGET)):
        left.append("install folder " + TARGET)
    for key in [PRODUCT_KEY, UNINSTALL_KEY]:
        if p.reg_values(key) is not None:
            left.append("registry key " + key)
    for link in [p.shell_folder("Desktop") + "\\Talvo语音.lnk", p.shell_folder("Programs") + "\\Kestrova",
                 p.shell_folder("StartMenu") + "\\Talvo语音.lnk"]:
        if os.path.exists(p.host(link)):
            left.append("shortcut " + link)
    return left


def main():
    p = InstalledPrefix("main_job")
    try:
        if not os.path.isfile(p.host(I + "Uninstall.exe")):
            print("main-job: no installed client to uninstall in %s" % p.path)
            return 1
        print("\n$ %sUninstall.exe -silence" % I)
        before = len(p.records())
        rc, _ = p.run(I + "Uninstall.exe", "-silence")
        print("exit code: %d" % rc)
        deadline = time.time() + 120
        while len(ends(p)) < 2 and time.time() < deadline:
            time.sleep(0.2)

        print("\n== Uninstall log")
        for line in uninstall_log(p):
            if not line.startswith("delete file ") and line.strip():
                print("  " + line.strip("\r\n"))
        print("\n== Client programs started by the uninstall")
        for r in p.records()[before:]:
            print("  %s   (in %s)" % (r["commandLine"], r["currentDir"]))

        left = leftovers(p)
        print("\n== Left of the client after the uninstall")
        if left:
            print("  " + "\n  ".join(left))
            return 1
        print("  nothing: the install folder, the registry entries and the shortcuts are gone")
        return 0 if rc == 0 and ends(p) == ["Uninstall end, exit code is 0."] * 2 else 1
    finally:
        p.stop()


if __name__ == "__main__":
    sys.exit(main())
