#!/usr/bin/env python3
"""The main job's host run: starts talvohost with the test client, which opens a page served by the loopback
server in a window of its own; prints what the client did, where the frame it received was saved (as a PNG)
and the colour of its pixels.

usage: show_host.py BUILD_DIR OUT_DIR"""
import os
import shutil
import subprocess
import sys

from talvotest import LoopbackServer

HERE = os.path.dirname(os.path.abspath(__file__))


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    build, out = sys.argv[1:3]
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(HERE)))))
    os.makedirs(out, exist_ok=True)
    frame = os.path.join(out, "host-frame.bmp")
    png = os.path.join(out, "host-frame.png")
    for p in (frame, png):
        if os.path.exists(p):
            os.remove(p)
    with LoopbackServer(root=HERE) as server:
        page = "http://127.0.0.1:%d/welcome.html" % server.port
        env = dict(os.environ)
        env.update({
            "TALVOHOST": win(os.path.join(build, "src", "cef", "talvohost", "testbuild", "talvohost.exe")),
            "APPLICATION_ROOT_PATH": win(os.path.join(build, "platform", "talvoplatformsdk")),
            "PAGE": page, "FRAMEFILE": win(frame), "TALVO_TEST_HOST_QUIT_DELAY_MS": "200",
            "ZUBASE_LOG_FILE": win(os.path.join(out, "host-log.txt")), "ZUBASE_LOG_LEVEL": "1",
        })
        print("$ hostclient mainjob.hcs    # talvohost shows %s in a window of the test client" % page)
        run = subprocess.run([os.path.join(top, "tools", "wine-run.sh"),
                              os.path.join(build, "testing", "hostclient", "hostclient.exe"),
                              win(os.path.join(HERE, "mainjob.hcs"))], env=env, capture_output=True, text=True)
        print(run.stdout.rstrip())
        requests = [r["path"] for r in server.requests()] if hasattr(server, "requests") else []
    if requests:
        print("the loopback server answered: " + ", ".join(requests))
    if run.returncode != 0 or not os.path.exists(frame):
        print("host run failed (exit code %d)" % run.returncode)
        return 1
    subprocess.run(["convert", frame, png], check=True)
    size = subprocess.run(["identify", "-format", "%wx%h", png], capture_output=True, text=True).stdout
    colour = subprocess.run(["convert", png, "-format", "%[pixel:p{320,200}]", "info:"], capture_output=True,
                            text=True).stdout
    print("the frame the client received (%s, centre %s): %s" % (size, colour, png))
    return 0


if __name__ == "__main__":
    sys.exit(main())
