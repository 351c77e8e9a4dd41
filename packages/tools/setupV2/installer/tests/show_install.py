#!/usr/bin/env python3
"""The main job's install: runs the built installer silently into a fresh Wine prefix, with a loopback statistics
server on the address the build was configured with, and prints what it installed: files, registry values,
shortcuts, the client programs it started, the statistics request and the end of the setup log.

usage: show_install.py INSTALLER.exe STAT_SERVER_ADDRESS"""
import os
import sys
import urllib.parse

from talvotest import Prefix, StatServer

TARGET = "C:\\Games\\TalvoT"


def main():
    installer, address = sys.argv[1:3]
    port = urllib.parse.urlsplit(address).port or 80
    try:
        server = StatServer(port)
    except (OSError, RuntimeError) as e:
        print("(statistics server %s not started: %s)" % (address, e))
        server = None
    p = Prefix("main_job")
    try:
        print('$ TalvoSetup.exe -silence "%s"' % TARGET)
        rc, _ = p.run(installer, "-silence", TARGET)
        code = rc if rc < 128 else rc - 256
        print("exit code: %d" % code)

        print("\n== Files in %s" % TARGET)
        base = p.host(TARGET)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for f in sorted(files):
                full = os.path.join(folder, f)
                print("  %-60s %10d bytes" % (os.path.relpath(full, base).replace("/", "\\"), os.path.getsize(full)))
        data = p.setup_folder() + "\\" + p.path_key(TARGET + "\\")
        print("\n== Files in the per-install setup folder %s" % data)
        for f in sorted(os.listdir(p.host(data))):
            print("  " + f)

        for key in ["HKCU\\Software\\kestrova\\talvo",
                    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo8"]:
            print("\n== Registry %s" % key)
            for name, value in sorted((p.reg_values(key) or {}).items()):
                print("  %-22s REG_SZ  %s" % (name, value))

        print("\n== Shortcuts")
        for link in [p.shell_folder("Desktop") + "\\Talvo语音.lnk",
                     p.shell_folder("Programs") + "\\Kestrova\\Talvo语音.lnk",
                     p.shell_folder("StartMenu") + "\\Talvo语音.lnk",
                     p.shell_folder("Programs") + "\\Kestrova\\卸载Talvo语音.lnk"]:
            if os.path.exists(p.host(link)):
                f = p.link(link)
                print("  %s\n      -> %s   (in %s)" % (link, f["target"], f["workingDir"].rstrip("\0")))
            else:
                print("  %s   (missing)" % link)

        print("\n== Client programs started")
        for r in p.records(expected=3, timeout=10):
            print("  %s   (in %s)" % (r["commandLine"], r["currentDir"]))

        print("\n== Statistics requests")
        for r in (server.requests() if server else []):
            print("  GET " + r["path"] + ("?" + r["query"] if r["query"] else ""))

        print("\n== Setup log (last lines)")
        for line in p.log_lines()[-16:]:
            print("  " + line.strip("\n"))
        return 0 if code == 0 else 1
    finally:
        if server:
            server.close()
        p.stop()


if __name__ == "__main__":
    sys.exit(main())
