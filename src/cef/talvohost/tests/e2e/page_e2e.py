#!/usr/bin/env python3
"""End-to-end runs of the host with pages whose scripts run, served by the loopback server, in a Wine prefix of
their own whose shell opens web addresses with the recording stand-in.

    page_e2e.py CASE      CASE is one of: scripted, scriptedmulti (scripted.hcs), api (api.hcs)
"""
import json
import os
import re
import shutil
import sys

import talvotest

BIN = os.environ["TALVO_BINARY_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))


def journal_lines(text):
    """The CEF journal without process ids: (pid, line) pairs."""
    out = []
    for line in text.splitlines():
        pid, _, rest = line.partition(" ")
        if pid.isdigit():
            out.append((int(pid), rest))
    return out


log_lines = talvotest.hostlog.lines
client_json = talvotest.hostlog.client_json


class PageRuns(talvotest.TestCase):
    def run_case(self, case):
        multi = case.endswith("multi")
        script = {"scripted": "scripted", "scriptedmulti": "scripted", "api": "api", "apidebug": "api",
                  "apimulti": "apimulti"}[case]
        prefix = self.prefix("page_e2e_" + case)
        # The shell's handler of web addresses is the recording stand-in: a pop-up that reaches the shell is
        # recorded with its URL, and nothing is opened for real.
        recorder = os.path.join(BIN, "testing", "recorder", "recorder.exe")
        rc, out = prefix.run("reg", "add", "HKCR\\http\\shell\\open\\command", "/ve", "/d",
                             '"%s" "%%1"' % prefix.windows(recorder), "/f")
        self.assertEqual(rc, 0, out)
        server = talvotest.LoopbackServer(root=os.path.join(HERE, "pages"), workdir=prefix.work)
        server.start()
        self.addCleanup(server.stop)
        page = server.url("/%s.html" % ("scripted" if script == "scripted" else "api"))
        host = os.path.join(BIN, "src/cef/talvohost/talvohost.exe")
        if case == "apidebug":
            # A host of its own whose h5.ini switches debugging on.
            folder = os.path.join(prefix.work, "debughost")
            os.makedirs(folder)
            shutil.copy(host, folder)
            with open(os.path.join(folder, "h5.ini"), "w") as f:
                f.write("[cfg]\r\ncandebug=1\r\n")
            host = os.path.join(folder, "talvohost.exe")
        env, paths = talvotest.hostlog.host_env(prefix, host, "talvo-cef-control-%s-%d" % (case, os.getpid()))
        env.update({
            "HOSTARGS": "-multiprocess" if multi else "-singleprocess",
            "PAGE": page,
            "MISSING": server.url("/missing.html").replace("127.0.0.1", "name-that-does-not-resolve.invalid"),
            # Another origin than the task's: the same server under another name.
            "GATE": server.url("/gate.html").replace("127.0.0.1", "localhost"),
        })
        forward_command = json.dumps({"id": 3458, "seq": 1, "parameters": {"volume": 75, "tag": "x"}}, separators=(",", ":"))
        texts = {
            "FORWARD_COMMAND": client_json("talvo.audio.setmicvolume", forward_command),
            "ANSWER": client_json("answer", "ret=0"),
            "ERROR_SINGLE": client_json("error", "Invalid arguments; expecting a single object"),
            "ERROR_PARAMETERS": client_json("error", "need object parameter"),
            "FAILURE": client_json("failure", "-1"),
            "ERROR_COMMAND": client_json("error", "Invalid arguments; object member 'command' is required and "
                                                  "must have type int or type string"),
            "FIRST": client_json("first", "1"),
            "SECOND": client_json("second", "2"),
            "FORWARD_SUBSCRIPTION": client_json("talvo.event.mic.onusermove",
                                                '{"id":5002,"seq":2,"subscribe":true,"browser":1,"context":1}'),
            "SUBSCRIBED": client_json("subscribed", "ret=0"),
            "FORWARD_MENU_SUBSCRIPTION": client_json("talvo.event.inner.menucommand",
                                                     '{"id":1000,"seq":3,"subscribe":true,"browser":1,"context":1}'),
            "READY": client_json("ready", "API page"),
            # Window commands are taken in the host's process; a renderer sub-process cannot hand them on.
            "WINDOW": client_json("window", "-1,-1" if multi else "0,-1"),
            "FIRE": json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[100,4294967295.0]"]}),
            "EVENT": client_json("event", "uid=100 afteruid=4294967295"),
            "MENU": client_json("menu", "menuid=7"),
        }
        env.update(texts)
        client = os.path.join(BIN, "testing/hostclient/hostclient.exe")
        rc, output = prefix.run(client, prefix.windows(os.path.join(HERE, script + ".hcs")), env=env, timeout=240)
        print(output)
        log = log_lines(paths["log"])
        cef = ""
        if os.path.exists(paths["cef"]):
            with open(paths["cef"], encoding="utf-8", errors="replace") as f:
                cef = f.read()
        self.assertEqual(rc, 0, "the client's script failed\n--- log ---\n%s\n--- journal ---\n%s" %
                         ("\n".join(log), cef))
        journal = journal_lines(cef)
        lines = [l for _, l in journal]
        # Read once no stand-in runs: a second start of the shell's handler may still be on its way.
        records = prefix.records(expected=2 if script == "scripted" else 0, timeout=None if script == "scripted" else 0,
                                 settled=True)
        if script == "apimulti":
            # The page's calls crossed from the renderer sub-process to the client and the event back.
            self.assertTrue(any(l.startswith("ExecuteProcess type=renderer") for l in lines), cef)
            self.assertIn("TitleChange browser=1 title=gate:-1:invalid command", lines)
        if script == "scripted":
            # The markup's title ("Scripted page") is told too unless the script's came within the same step of the
            # UI thread: then only the newer one reaches it, as any page state.
            self.assertInOrder(lines, ["TitleChange browser=1 title=Scripted and ready",
                                       "LoadEnd browser=1 status=200 url=" + page])
            for url in ("file:///C:/windows/notepad.exe", "javascript:***", "custom-scheme:***"):
                self.assertIn("CEF|OnBeforePopup refused url=" + url, log)
            # The windows the page opened at load, without the user's click, went nowhere.
            self.assertTrue(any(l.startswith("CEF|OnBeforePopup refused: no user gesture") for l in log), log)
            # Only the web addresses of a click and a key press reached the shell, each exactly once, as the page
            # wrote them: one window a press, none that asked the launch budget for more.
            self.assertEqual(sorted(r["commandLine"] for r in records if r["name"] == "recorder.exe"),
                             ['"%s" "%s"' % (prefix.windows(recorder), server.url("/popup-target?from=" + source))
                              for source in ("key", "page")])
            self.assertFalse([l for l in log if l.startswith("CEF|OnBeforePopup refused: too many launches")], log)
            self.assertTrue(any(l.startswith("LoadError browser=2 code=-105") for l in lines), cef)
            self.assertInOrder(lines, ["CloseBrowser browser=1 force=1 doClose=false"])
            # Shut down in order: the browsers, then (multi-process) the renderer sub-process, then CEF.
            if multi:
                self.assertInOrder(lines, ["RendererProcess ended code=0", "Shutdown"])
                renderers = {pid for pid, l in journal if l == "Renderer started"}
                self.assertEqual(len(renderers), 1, cef)
                self.assertIn((renderers.pop(), "Renderer ended"), journal, "the renderer sub-process did not end")
                self.assertIn("CEF| ============================CefShutdown Over multi"
                              "=========================================", log)
        elif case == "apidebug":
            self.assertNotIn("CEF|rundevtools refused: candebug is not 1", log)
            self.assertIn("ShowDevTools browser=1 windowless", lines)
            self.assertTrue(any(re.fullmatch(r"Initialize .* remote_debugging_port=[34]\d{4} .*", l) for l in lines), cef)
        elif script == "api":
            self.assertIn("CEF|rundevtools refused: candebug is not 1", log)
            self.assertFalse(any(l.startswith("ShowDevTools") for l in lines), cef)
            self.assertTrue(any(l.startswith("Initialize ") and "remote_debugging_port=0 " in l for l in lines), cef)
        if script == "api":
            # The page's items in ascending id: the separator whatever its flag, the hidden one left out.
            self.assertIn("ContextMenu browser=1 flags=1 items=-,7:Copy,9:Grey:disabled", lines)
            self.assertIn("MenuCommand browser=1 id=7 handled=true", lines)
            self.assertInOrder(log, ["CEFHOST|TalvoHostModuleMgr::show id=5 visible=false",
                                     "CEFTEMP|recv onJsCall name=setSystemCloseAction args={}"])
            self.assertIn("TitleChange browser=1 title=gate:-1:invalid command", lines)
        text = "\n".join(log)
        for secret in ("tag", "volume"):
            self.assertNotIn(secret, text, "the log shows what a page sent")

    def test_scripted(self):
        self.run_case("scripted")

    def test_scriptedmulti(self):
        self.run_case("scriptedmulti")

    def test_api(self):
        self.run_case("api")

    def test_apimulti(self):
        self.run_case("apimulti")

    def test_apidebug(self):
        self.run_case("apidebug")


if __name__ == "__main__":
    sys.exit(talvotest.main())
