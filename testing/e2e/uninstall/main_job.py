#!/usr/bin/env python3
"""The main job's install and uninstall, as a user would run them: TalvoSetup.exe installs the client silently
into a fresh Wine prefix, then the installed Uninstall.exe removes it silently (it copies itself away and the
copy deletes the client). Prints what each step left and fails when anything of the client is left.

usage: main_job.py TALVOSETUP_EXE     (TALVO_WINE_ROOT, TALVO_SOURCE_DIR and TALVO_WINE_RUN in the environment)"""
import http.server
import os
import re
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from talvoprefix import Prefix  # noqa: E402

TARGET = "C:\\Games\\Talvo"
I = TARGET + "\\"
PRODUCT_KEY = "HKCU\\Software\\kestrova\\talvo"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + os.environ.get(
    "TALVO_REGISTER_NAME", "Talvo8")


def statistics_server(port):
    """A loopback server at the installer's configured statistics address, when that port is free."""
    seen = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            seen.append(urllib.parse.urlsplit(self.path).path)
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    except OSError:
        return None, seen
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, seen


def uninstall_ends(p):
    path = p.host(p.setup_folder() + "\\unistV2.log")
    if not os.path.exists(path):
        return []
    text = open(path, "rb").read()[2:].decode("utf-16-le")
    return re.findall(r"Uninstall end, exit code is (-?\d+)\.", text)


def leftovers(p):
    """What of the installed client is still there."""
    left = []
    if os.path.exists(p.host(TARGET)):
        left.append("install folder " + TARGET)
    if p.reg_values(PRODUCT_KEY) is not None:
        left.append("registry key " + PRODUCT_KEY)
    if p.reg_values(UNINSTALL_KEY) is not None:
        left.append("uninstall entry " + UNINSTALL_KEY)
    for link in [p.shell_folder("Desktop") + "\\Talvo语音.lnk", p.shell_folder("Programs") + "\\Kestrova",
                 p.shell_folder("StartMenu") + "\\Talvo语音.lnk"]:
        if os.path.exists(p.host(link)):
            left.append("shortcut " + link)
    return left


def main():
    installer = sys.argv[1]
    p = Prefix("main_job")
    server, seen = statistics_server(8731)
    try:
        print("main-job: installing the client silently into %s" % TARGET)
        rc, out = p.run(installer, "-silence", TARGET)
        files = sum(len(f) for _, _, f in os.walk(p.host(TARGET)))
        print("main-job: TalvoSetup.exe exited with %d; %d files installed; statistics requests: %d"
              % (rc, files, seen.count("/c.gif")))
        if rc != 0 or not os.path.isfile(p.host(I + "Uninstall.exe")):
            print("main-job: the install failed\n" + out)
            return 1

        print("main-job: uninstalling silently with %sUninstall.exe -silence" % I)
        rc, out = p.run(I + "Uninstall.exe", "-silence")
        deadline = time.time() + 120
        while len(uninstall_ends(p)) < 2 and time.time() < deadline:
            time.sleep(0.2)
        ends = uninstall_ends(p)
        print("main-job: Uninstall.exe exited with %d; its copy exited with %s" % (rc, ends[1] if len(ends) > 1
                                                                                  else "nothing (still running?)"))
        left = leftovers(p)
        if left:
            print("main-job: left after the uninstall:\n  " + "\n  ".join(left))
            return 1
        print("main-job: nothing of the client is left (install folder, registry entries and shortcuts are gone)")
        return 0 if rc == 0 and ends == ["0", "0"] else 1
    finally:
        if server:
            server.shutdown()
        p.stop()


if __name__ == "__main__":
    sys.exit(main())
