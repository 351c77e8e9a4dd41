#!/usr/bin/env python3
"""The main job's uninstall: after the main job's silent install (show_install.py, prefix "main_job"), the
installed Uninstall.exe removes the client silently, as a user would run it: it copies itself away and the copy
deletes the client. Prints what each step did and whether anything of the client is left; fails when so.

usage: show_uninstall.py     (TALVO_WINE_ROOT, TALVO_SOURCE_DIR and TALVO_WINE_RUN in the environment)"""
import os
import sys
import time

from talvotest import Prefix

TARGET = "C:\\Games\\TalvoT"
I = TARGET + "\\"
PRODUCT_KEY = "HKCU\\Software\\kestrova\\talvo"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + os.environ.get(
    "TALVO_REGISTER_NAME", "Talvo8")


def uninstall_log(p):
    return [line.strip("\r\n") for line in p.log_lines("unistV2.log")]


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
    p = Prefix("main_job", fresh=False)  # the prefix the main job's install left behind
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
