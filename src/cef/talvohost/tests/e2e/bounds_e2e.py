#!/usr/bin/env python3
"""A client that keeps going for a long time, against the host (tests/bounds/hostbounds.cpp).

    bounds_e2e.py SCENARIO [COUNT]     SCENARIO: frames, cursors, noread, nocef, mouse, sparse, storm, slowread,
                                       slowreadmulti, bigcalls, bigcalls10, slowreader1, slowreader5,
                                       quietpage, focus, focusturns, focusmulti, focusturnsmulti
                                       (COUNT: seconds for the last seven)

The suite runs each scenario with a count that a loaded machine gets through quickly; tools/host-endurance.sh
runs them with the long counts. The host's memory and handle count must stay flat, it must still answer a
connect, and it must end when the client exits; the host's log must say what it left out or gave up.
"""
import os
import shutil
import subprocess
import sys

from talvotest import hangreport, hostlog

SRC = os.environ["TALVO_SOURCE_DIR"]
BIN = os.environ["TALVO_BINARY_DIR"]
WINE_RUN = os.environ["TALVO_WINE_RUN"]
HERE = os.path.dirname(os.path.abspath(__file__))

SUITE_COUNTS = {"frames": 300, "cursors": 400, "noread": 200, "nocef": 20, "mouse": 20000, "sparse": 2000,
                "storm": 2500, "slowread": 2000,
                "slowreadmulti": 2000, "bigcalls": 400, "bigcalls10": 2000, "slowreader1": 30, "slowreader5": 60,
                "quietpage": 20, "focus": 5, "focusturns": 5, "focusmulti": 5, "focusturnsmulti": 5}
PAGES = {"frames": "animated.html", "cursors": "cursors.html", "noread": "red.html", "nocef": "red.html",
         "mouse": "red.html", "sparse": "sparse.html", "storm": "red.html", "slowread": "clientgone.html",
         "slowreadmulti": "clientgone.html", "bigcalls": "clientgone.html", "bigcalls10": "clientgone.html",
         "slowreader1": "clientgone.html", "slowreader5": "clientgone.html", "quietpage": "clientgone.html",
         "focus": "focusmoves.html", "focusturns": "focusmoves.html", "focusmulti": "focusmoves.html",
         "focusturnsmulti": "focusmoves.html"}
# A host of its own beside an h5.ini for these scenarios: a page's call waits 1 ms for the client's answer.
INI = {"slowread": "[cfg]\r\nreplytimeout=1\r\n", "slowreadmulti": "[cfg]\r\nreplytimeout=1\r\n"}
# The same for the suite's count only: the reader of one message a second sees the ninth page's calls of about
# 512 KB come every 500 ms instead of every 3 s (each waits the reply time), so that what it has not read yet
# grows as large in a few seconds as in the long run's minutes.
SUITE_INI = {"slowreader1": "[cfg]\r\nreplytimeout=500\r\n"}
# The suite's count of these runs in well under a minute: there the host takes a client as gone after 4 s of
# reading nothing (its test build's setting), so that a reading client it wrongly takes as gone shows at once.
SUITE_SILENCE_MS = {"bigcalls": "4000", "bigcalls10": "4000", "slowreader1": "4000", "quietpage": "4000"}
# What the host's log must never show for the scenario.
LOG_NEVER = {
    "bigcalls": ["it is taken as gone"],
    "bigcalls10": ["it is taken as gone"],
    "slowreader1": ["it is taken as gone"],
    "slowreader5": ["it is taken as gone"],
    "quietpage": ["it is taken as gone"],
}
# What the host's log must show for the scenario.
LOG_SAYS = {
    "noread": ["TalvoAxhost|the client is not reading: messages wait in the host, frames are held back",
               "TalvoAxhost|the client has not read for too long: messages for it are dropped"],
    "nocef": ["RootWindow|no browser from CEF for id=1 after 200 tries, the container waits for its next resize"],
}


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    scenario = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else SUITE_COUNTS[scenario]
    work = os.path.join(BIN, "e2e", "bounds_" + scenario)
    os.makedirs(work, exist_ok=True)
    log = os.path.join(work, "log.txt")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ)
    env.update({
        "ZUBASE_LOG_FILE": win(log),
        "ZUBASE_LOG_LEVEL": "1",
        "APPLICATION_ROOT_PATH": win(os.path.join(BIN, "platform/talvoplatformsdk")),
        "TALVO_TEST_HOST_QUIT_DELAY_MS": "200",
    })
    if scenario in SUITE_SILENCE_MS and count == SUITE_COUNTS[scenario]:
        env["TALVO_TEST_CLIENT_SILENCE_MS"] = SUITE_SILENCE_MS[scenario]
    host_path = os.path.join(BIN, "src/cef/talvohost/testbuild/talvohost.exe")
    ini = SUITE_INI.get(scenario) if count == SUITE_COUNTS[scenario] else None
    ini = ini or INI.get(scenario)
    if ini:
        folder = os.path.join(work, "inihost")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(host_path, folder)
        with open(os.path.join(folder, "h5.ini"), "w", newline="") as f:
            f.write(ini)
        host_path = os.path.join(folder, "talvohost.exe")
    host = win(host_path)
    page = "file:///" + win(os.path.join(HERE, "pages", PAGES[scenario])).replace("\\", "/")
    driver = os.path.join(BIN, "src/cef/talvohost/hostbounds.exe")
    # The client's own waits end at the safety net; the limit on the whole run only catches a client that hangs,
    # so it grows with a count longer than the suite's (tools/host-endurance.sh).
    limit = int(240 * max(1.0, count / SUITE_COUNTS[scenario]))
    # The output goes to a file, not a pipe: a process Wine starts on the way (its desktop) inherits the client's
    # output and would keep a pipe open after the client has ended.
    out_path = os.path.join(work, "client.txt")
    with open(out_path, "w") as out:
        run = subprocess.Popen([WINE_RUN, driver, host, page, scenario, str(count)], env=env, stdout=out,
                               stderr=subprocess.STDOUT)
        try:
            run.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            # A hang: where the client's and the host's threads stand (in the prefix of the test's own display),
            # then what the client wrote so far.
            hangreport.dump(why="the client still ran after %d s" % limit)
            run.kill()
            run.wait()
            print(open(out_path, errors="replace").read())
            print("%s: the client still ran after %d s" % (scenario, limit))
            return 1
    output = open(out_path, errors="replace").read()
    print(output)
    if run.returncode != 0:
        print("%s: the client failed (exit code %d)" % (scenario, run.returncode))
        return 1
    lines = hostlog.lines(log)
    for want in LOG_SAYS.get(scenario, []):
        if want not in lines:
            print("%s: the host's log does not say: %s" % (scenario, want))
            return 1
    for never in LOG_NEVER.get(scenario, []):
        found = [l for l in lines if never in l]
        if found:
            print("%s: the host's log says: %s" % (scenario, found[0]))
            return 1
    print("%s: passed" % scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
