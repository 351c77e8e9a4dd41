#!/usr/bin/env python3
"""End-to-end runs of the host with the test client under Wine.

    host_e2e.py CASE      CASE is one of: mainroad, noroot, noswitch, noclient, clientzero, fuzz, fuzzseeds, frames,
                          sectionrace, pages, pagesmulti

Each case runs testing/hostclient's hostclient.exe with the script CASE.hcs beside this file, then checks what the
host logged (through the zubase stand-in) and what the crash reporter and CEF stand-ins recorded.
"""
import os
import re
import shutil
import subprocess
import sys
import time

from talvotest import hangreport, hostlog

SRC = os.environ["TALVO_SOURCE_DIR"]
BIN = os.environ["TALVO_BINARY_DIR"]
WINE_RUN = os.environ["TALVO_WINE_RUN"]
HERE = os.path.dirname(os.path.abspath(__file__))


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


log_lines = hostlog.lines


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


class Failure(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Failure(what)


def expect_lines(got, want):
    """The lines must be exactly `want`; a want entry starting with 're:' is a regular expression."""
    for i, w in enumerate(want):
        if i >= len(got):
            raise Failure("log ends before line %d: %s" % (i + 1, w))
        ok = re.fullmatch(w[3:], got[i]) if w.startswith("re:") else got[i] == w
        if not ok:
            raise Failure("log line %d is\n  %s\nnot\n  %s" % (i + 1, got[i], w))
    if len(got) != len(want):
        raise Failure("%d more log lines than expected, from: %s" % (len(got) - len(want), got[len(want)]))


def matches(line, w):
    return re.fullmatch(w[3:], line) if w.startswith("re:") else line == w


def expect_in_order(got, want):
    at = 0
    for w in want:
        while at < len(got) and not matches(got[at], w):
            at += 1
        if at == len(got):
            raise Failure("missing (or out of order) in the log: " + w)
        at += 1


STARTUP = [
    "CEFAPP|g_url=http://127.0.0.1:8731/h5/error.html g_performance=low g_renderMode=auto g_rgbMode=24 "
    "g_logMode=1 g_canDebug=0 g_safeMode=0",
    r"re:CEFHOST\|System = windows \d+\.\d+",
    "CEFHOST|CEFVersion = 66324",
]
SHUTDOWN_ON_EXIT = [
    "CEFHOST|OpConnectService->OnExit exit_code=0",
    "CEF|TalvoHostModuleMgr::close",
    "RootWindow|closeAll => remove all windows size:0",
    "CEF|====g_exitFlag = true and CefQuitMessageLoop====",
    "CEFHOST|delete m_hosttaskmgr",
    "CEFHOST|TalvoHostModuleMgr::unInit",
]


# What the browser side logs about its pages; these lines come as the page's browser makes progress, so the
# main road's exact list leaves them out and checks their order apart.
BROWSER_SIDE = re.compile(r"CEFTEMP\||CEF\|CefTalvoHandler::OnAfterCreated without container|CEF\|CefTalvoHandler::OnBeforeClose|CEF\|~CefTalvoHandler|"
                          r"RootWindow\|onTitleChange|RootWindow\|onLoadError|CEF\| =+End CEF Module")


def check(case, log, crash, cef, took):
    if case == "mainroad":
        expect_in_order(log, [
            "CEF|CefTalvoHandler::OnBeforeClose m_id=5",
            "CEF|~CefTalvoHandler() m_id=5",
            "CEF|====g_exitFlag = true and CefQuitMessageLoop====",
            "CEF| ============================End CEF Module=========================================",
        ])
        log = [l for l in log if not BROWSER_SIDE.match(l)]
        expect_lines(log, STARTUP + [
            "TalvoAxhost|connectionId:0 clientId:5",
            "TalvoAxhost|connectionId:0 clientId:987654",  # the marker of the script's expect-none
            "TalvoAxhost|KAxhostNewTaskMsg:bulletinType 0 webType 0 url https://pages.test/page?***#*** param 10|20|300|400",
            "CEFHOST|onHostNewTaskMsg clientId=5 parentwnd=0x00000010 x=10 y=20 width=300 height=400 "
            "url=https://pages.test/page?***#***",
            r"re:CEFHOST\|TalvoHostModuleMgr::createWindow hmainWnd=0x[0-9A-F]{8} width=300 height=400",
            r"re:CEFAPP\|setClientSize clientwidth=300 clientheight=400 borderwidth=\d+ borderheight=\d+",
            "TalvoAxhost|_dealWithJsonCmd count:1 cmd:executeJs jsonload ret=true jscode:<script, 47 bytes>",
            "CEFHOST|on_executeJavaScriptHelper clientId=5,jscode=<script, 31 chars>",
            "TalvoAxhost|_dealWithJsonCmd count:1 cmd:navigateCmd jsonload ret=true jscode:<script, 40 bytes>",
            "CEFHOST|onReload clientId=5",
            "TalvoAxhost|KNavigateNewUrlMsg:bulletinType 0 webType 0 url https://***@pages.test/next?*** param ",
            "CEFHOST|onNavigateNewUrlMsg clientId=5 url=https://***@pages.test/next?***",
            "CEFHOST|onShow clientId=5,visible=true",
            "CEFHOST|TalvoHostModuleMgr::show id=5 visible=true",
            "CEFHOST|onReload clientId=5",
            "CEFHOST|onHostWindowMsg clientId=5 refused message=16",
            "CEFHOST|onShow clientId=5,visible=false",
            "CEFHOST|TalvoHostModuleMgr::show id=5 visible=false",
            "TalvoAxhost|connectionId:0 clientId:5",
            r"re:CEFHOST\|on_removeTaskMsg => clientId=5 DestroyWindow parentwnd=0x[0-9A-F]{8}",
            r"re:RootWindow\|DestroyWindow b=true, error=\d+",
            "RootWindow|~RootWindow() m_id=5",
            "RootWindow|delRootWindow => remove rootwindow id=5, total=0",
            "RootWindow|delRootWindow => remove all windows size:0",
            "TalvoAxhost|connectionId:0 clientId:6",
        ] + SHUTDOWN_ON_EXIT)
        text = "\n".join(log)
        for secret in ("SECRET", "secretFunction", "pw@", "ticket", "token="):
            expect(secret not in text, "the log shows " + secret)
        expect(crash == "InitBugReport|talvohost|1.3.20.66324|talvohost\nSetShowReportUI|0\nDestroyBugReport\n",
               "crash reporter calls:\n" + crash)
        # The client's exit flushes the cookies, and so does CEF's shutdown.
        expect(len([l for l in cef.splitlines() if l.endswith(" FlushStore")]) == 2,
               "cookie flushes:\n" + cef)
        # The shutdown's flush completes (on CEF's IO thread) before the process ends itself.
        lines = cef.splitlines()
        last_flush = max(i for i, l in enumerate(lines) if l.endswith(" FlushStore"))
        expect(any(l.endswith(" FlushStore complete") for l in lines[last_flush:]),
               "the last flush completed before the end:\n" + cef)
    elif case == "noroot":
        expect_lines(log, ["Main|Faild to GetEnvironmentVariable, GetLastError=203"] + STARTUP + [
            "TalvoAxhost|Cannot get Talvoapi, error code: -1",
            "CEFHOST|m_connectSrv->getPort = NULL",
        ])
        expect(crash == "InitBugReport|talvohost|1.3.20.66324|talvohost\nSetShowReportUI|0\n",
               "crash reporter calls:\n" + crash)
    elif case == "noswitch":
        expect_lines(log, STARTUP + [
            "TalvoAxhost|Cannot get Talvoapi, error code: 1",
            "CEFHOST|m_connectSrv->getPort = NULL",
        ])
    elif case == "clientzero":
        expect_in_order(log, [
            "TalvoAxhost|connectionId:0 clientId:0",
            "re:CEFHOST\\|on_removeTaskMsg => clientId=5 DestroyWindow parentwnd=0x[0-9A-F]{8}",
            "re:CEFHOST\\|on_removeTaskMsg => clientId=6 DestroyWindow parentwnd=0x[0-9A-F]{8}",
            "CEFHOST|on_removeTaskMsg => clientId=200001 DestroyWindow parentwnd=0x00000020",
            "RootWindow|delRootWindow => remove rootwindow id=200001, total=0",
            "RootWindow|delRootWindow => remove all windows size:0",
            "CEF|====g_exitFlag = true and CefQuitMessageLoop====",
            "CEFHOST|delete m_hosttaskmgr",
            "CEFHOST|TalvoHostModuleMgr::unInit",
        ])
        expect(not any("OnExit" in l for l in log), "the host should have ended by itself")
        # The one check of the quit timer's default: the host lived on 10 s after its last window went.
        expect(took >= 10, "the host ended %.1f s after the start, before its 10 s quit timer" % took)
    elif case in ("pages", "pagesmulti"):
        multi = case == "pagesmulti"
        journal = [l.split(" ", 1)[1] for l in cef.splitlines() if " " in l and l.split(" ", 1)[0].isdigit()]
        expect_in_order(journal, [
            "Initialize single_process=%d windowless_rendering_enabled=1 remote_debugging_port=0 log_severity=4 "
            "no_sandbox=1 multi_threaded_message_loop=0" % (0 if multi else 1),
            "ContextInitialized",
        ])
        expect(any(l.startswith("CreateBrowser browser=1 windowless frame_rate=60 url=file:") for l in journal),
               "no windowless browser at 60 frames per second:\n" + cef)
        expect(any(l.startswith("LoadEnd browser=1 status=200") for l in journal), "the page did not load:\n" + cef)
        expect(any(l.startswith("LoadError browser=2 code=-6") for l in journal), "no load error:\n" + cef)
        if multi:
            expect_in_order(journal, ["CloseBrowser browser=1 force=1 doClose=false", "RendererProcess ended code=0",
                                      "Shutdown"])
            expect(any(l.startswith("ExecuteProcess type=renderer") for l in journal), "no renderer process")
        expect_in_order(log, [
            "CEF| ============================End CEF Module=========================================",
        ] + (["CEF| ============================CefShutdown Over multi========================================="]
             if multi else []))
        expect(not any("port=" in l for l in log), "a debugging port without candebug")
        for url in ("file:///C:/windows/notepad.exe", "javascript:***", "custom-scheme:***"):
            expect("CEF|OnBeforePopup refused url=" + url in log, "pop-up not refused: " + url)
        expect_in_order(journal, ["Popup browser=1 url=file:///C:/windows/notepad.exe cancelled",
                                  "Popup browser=1 url=javascript:alert(1) cancelled",
                                  "Popup browser=1 url=custom-scheme:run cancelled",
                                  "ContextMenu browser=1 flags=1 none"])
    elif case == "noclient":
        expect("CEFHOST|no client within 3000 ms, the host ends" in log, "the host did not say why it ended")
    elif case in ("fuzz", "fuzzseeds"):
        expect_in_order(log, SHUTDOWN_ON_EXIT)
        # (The test build lies apart from the crash reporter.)
        expect(case == "fuzzseeds" or crash.endswith("DestroyBugReport\n"), "crash reporter calls:\n" + crash)


# Scripts that must fail, and what the client's failure must say.
MUST_FAIL = {
    "mustfail_pixel": "section pixel",
    "mustfail_missing": "no message 777 for client 5",
    "mustfail_expectnone": "unexpected message 2 for client 5",
}


def main():
    case = sys.argv[1]
    work = os.path.join(BIN, "e2e", case)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    paths = {k: os.path.join(work, k + ".txt") for k in ("log", "crash", "cef")}
    env = dict(os.environ)
    env.update({
        "TALVOHOST": win(os.path.join(BIN, "src/cef/talvohost/talvohost.exe")),
        # The test build reads TALVO_TEST_HOST_NO_CLIENT_MS (the noclient case).
        "TALVOHOST_TESTBUILD": win(os.path.join(BIN, "src/cef/talvohost/testbuild/talvohost.exe")),
        "TALVO_TEST_HOST_NO_CLIENT_MS": "3000",
        "FRAMEHOST": win(os.path.join(BIN, "src/cef/talvohost/framehandover_host.exe")),
        "FRAMESCRIPT": win(os.path.join(HERE, case + ".hcs")),
        "ZUBASE_LOG_FILE": win(paths["log"]),
        "ZUBASE_LOG_LEVEL": "1",
        "CRASHREPORT_JOURNAL": win(paths["crash"]),
        "TALVO_CEF_JOURNAL": win(paths["cef"]),
        "APPLICATION_ROOT_PATH": win(os.path.join(BIN, "platform/talvoplatformsdk")),
    })
    if case == "noroot":
        del env["APPLICATION_ROOT_PATH"]
    if case == "fuzzseeds":
        env["TALVO_TEST_HOST_QUIT_DELAY_MS"] = "3600000"
    pages = os.path.join(HERE, "pages")
    env["PAGE"] = "file:///" + win(os.path.join(pages, "red.html")).replace("\\", "/")
    env["MISSING"] = "file:///" + win(os.path.join(pages, "missing.html")).replace("\\", "/")
    env["HOSTARGS"] = "-multiprocess" if case == "pagesmulti" else "-singleprocess"
    env["TALVO_CEF_CONTROL"] = "talvo-cef-control-%d" % os.getpid()
    script = "pages" if case.startswith("pages") else case
    client = os.path.join(BIN, "testing/hostclient/hostclient.exe")
    # The output goes to a file, not a pipe: a process Wine starts on the way (its desktop) inherits the
    # client's output and would keep a pipe open after the client has ended.
    out_path = os.path.join(work, "client.txt")
    started = time.monotonic()
    with open(out_path, "w") as out:
        run = subprocess.Popen([WINE_RUN, client, win(os.path.join(HERE, script + ".hcs"))], env=env,
                               stdout=out, stderr=subprocess.STDOUT)
        try:
            run.wait(timeout=240)
        except subprocess.TimeoutExpired:
            # A hang: where the client's and the hosts' threads stand (in the prefix the tests share), then what
            # the client wrote so far.
            programs = [os.path.join(BIN, p) for p in ("testing/hostclient/hostclient.exe",
                                                       "src/cef/talvohost/talvohost.exe",
                                                       "src/cef/talvohost/testbuild/talvohost.exe",
                                                       "src/cef/talvohost/framehandover_host.exe")]
            hangreport.dump(prefixes=[os.path.join(os.environ["TALVO_WINE_ROOT"], "prefix")], programs=programs,
                            why="the client's script still ran after 240 s")
            run.kill()
            run.wait()
            print(read(out_path))
            print("%s: the client's script still ran after 240 s" % case)
            return 1
    took = time.monotonic() - started
    output = read(out_path)
    print(output)
    if case in MUST_FAIL:
        # The script language's self-test: a script whose check cannot hold fails, naming why.
        if run.returncode == 0 or MUST_FAIL[case] not in output:
            print("%s: the script should have failed with \"%s\" (exit code %d)" % (case, MUST_FAIL[case],
                                                                                      run.returncode))
            return 1
        print("%s: failed as it must" % case)
        return 0
    if run.returncode != 0:
        print("%s: the client's script failed (exit code %d)" % (case, run.returncode))
        return 1
    try:
        check(case, log_lines(paths["log"]), read(paths["crash"]), read(paths["cef"]), took)
    except Failure as e:
        print("%s: %s" % (case, e))
        print("--- host log ---\n" + "\n".join(log_lines(paths["log"])))
        return 1
    print("%s: passed" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
