#!/usr/bin/env python3
"""End-to-end runs of the host whose pages move from one site to another: a server that redirects the task's page
to another site, a web page that asks for a local page of the install folder, and a foreign page that sends the
browser to the task's site and then asks for a javascript: URL. Each runs in a Wine prefix of
its own whose shell opens web addresses with the recording stand-in.

    navigation_e2e.py Navigation.test_CASE      CASE is one of: redirect, redirectmulti, filepages, filepagesmulti,
                                                scripturl, scripturlmulti

Each case runs the host in one process (the pages' scripts on a thread of the host) and, as *multi, with its
pages in a renderer process of their own.
"""
import json
import os
import shutil
import sys

import talvotest

BIN = os.environ["TALVO_BINARY_DIR"]
client_json = talvotest.hostlog.client_json

# A page that tries the API and shows what it was answered in its title: a folder, the shell and a deletion.
TRY_API = """<html><head><title>Trying</title></head><body><script>
function answer(command, parameters) {
  var r = dataRequest({command: command, parameters: parameters});
  return r.ret + ',' + r.errorstr;
}
document.title = 'tried' + location.search + ':' + [answer('talvo.inner.getappworkdir', {}),
    answer('talvo.inner.openurl', {url: 'http://a.example/opened-by-page'}),
    answer('talvo.inner.deletefile', {filepath: 'C:\\\\nothing-here.txt'})].join('|');
</script></body></html>"""

# The task's own page, reached through a redirect inside its site: the API answers it.
OWN = """<html><head><title>Own</title></head><body><script>
external.sendCommand('own', dataRequest({command: 'talvo.inner.getappworkdir'}).ret + ' ' + location.pathname);
</script></body></html>"""

# For the file pages: a goes to b (a file page may open another), b uses the API and goes to the web page, which
# tries to open c.
FILE_PAGES = {
    "a.html": "<html><head><title>A</title></head><body><script>location.assign('b.html');</script></body></html>",
    "b.html": "<html><head><title>B</title></head><body><script>"
              "external.sendCommand('fileb', String(dataRequest({command: 'talvo.inner.getappworkdir'}).ret));"
              "location.assign('@WEB@');</script></body></html>",
    "c.html": "<html><head><title>C</title></head><body><script>"
              "external.sendCommand('filec', String(dataRequest({command: 'talvo.inner.getappworkdir'}).ret));"
              "</script></body></html>",
}
WEB = """<html><head><title>Web</title></head><body><script>
location.assign('@FILE_C@');
document.title = 'web asked';
</script></body></html>"""


def journal_lines(path):
    """The CEF stand-in's journal without the process ids."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n").partition(" ")[2] for line in f]


class Navigation(talvotest.TestCase):
    def run_host(self, case, script, pages, routes, texts, host_files=None, mode="-singleprocess"):
        prefix = self.prefix("navigation_" + case + mode)
        script = script.replace("${MODE}", mode)
        # The shell's handler of web addresses records what reaches it and opens nothing.
        recorder = os.path.join(BIN, "testing", "recorder", "recorder.exe")
        rc, out = prefix.run("reg", "add", "HKCR\\http\\shell\\open\\command", "/ve", "/d",
                             '"%s" "%%1"' % prefix.windows(recorder), "/f")
        self.assertEqual(rc, 0, out)
        root = os.path.join(prefix.work, "site")
        os.makedirs(root)
        # A route may wait for a line of the stand-in's journal (host_env names it below).
        routes = {path: dict(answer, after=dict(answer["after"], file=os.path.join(prefix.work, "cef.txt")))
                  if "after" in answer else answer for path, answer in routes.items()}
        server = talvotest.LoopbackServer(root=root, routes=routes, workdir=prefix.work)
        server.start()
        self.addCleanup(server.stop)
        # A host of its own: its folder is the install folder, whose file pages have the API.
        folder = os.path.join(prefix.work, "install")
        os.makedirs(folder)
        shutil.copy(os.path.join(BIN, "src/cef/talvohost/talvohost.exe"), folder)
        host = os.path.join(folder, "talvohost.exe")

        def fill(text):
            for key, value in texts.items():
                text = text.replace("@%s@" % key, value)
            return text.replace("@BASE@", server.url("").rstrip("/"))

        texts.update({"BASE": server.url("").rstrip("/"), "PORT": str(server.port),
                      "INSTALL": "file:///" + prefix.windows(folder).replace("\\", "/"),
                      "INSTALL_PATH": prefix.windows(folder).replace("\\", "/")})
        for name, text in pages.items():
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(fill(text))
        for name, text in (host_files or {}).items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(fill(text))
        with open(os.path.join(prefix.work, case + ".hcs"), "w", encoding="utf-8") as f:
            f.write(script)
        env, paths = talvotest.hostlog.host_env(prefix, host, "talvo-cef-control-nav-%s-%d" % (case, os.getpid()))
        env.update({k: fill(v) for k, v in texts.items()})
        client = os.path.join(BIN, "testing/hostclient/hostclient.exe")
        rc, output = prefix.run(client, prefix.windows(os.path.join(prefix.work, case + ".hcs")), env=env, timeout=600)
        print(output)
        journal = journal_lines(paths["cef"])
        self.assertEqual(rc, 0, "the client's script failed\n--- log ---\n%s\n--- journal ---\n%s" % (
            "\n".join(talvotest.hostlog.lines(paths["log"])[-40:]), "\n".join(l[:200] for l in journal[-40:])))
        return journal, prefix, server, folder

    def test_redirect(self):
        self.redirect("-singleprocess")

    def test_redirectmulti(self):
        self.redirect("-multiprocess")

    def redirect(self, mode):
        # A redirect inside the task's site keeps the API; one to another site (the same server under another
        # name) gives that site's page its own address, which the API refuses; one to a local file is not followed.
        routes = {
            "/same": {"redirect": "/own.html"},
            "/r302": {"redirect": "http://localhost:{port}/try.html?302"},
            "/r307": {"redirect": "http://localhost:{port}/try.html?307", "status": 307},
            "/rfile": {"redirect": "file:///C:/windows/win.ini"},
        }
        texts = {
            "SAME": "@BASE@/same", "R302": "@BASE@/r302", "R307": "@BASE@/r307", "RFILE": "@BASE@/rfile",
            "OWN": client_json("own", "0 /own.html"), "OWN_URL": "@BASE@/own.html",
            "FOREIGN": "http://localhost:@PORT@/try.html",
        }
        script = """start ${TALVOHOST} ${MODE}
connect 5
newtask 5 url=${SAME} param="0|0|320|240"
expect 5 113 text ${OWN}
# each page's load has ended before the next navigation, which would cut it short
wait-journal "LoadEnd browser=1 status=200 url=${OWN_URL}"
cef navigate first ${R302}
wait-journal "TitleChange browser=1 title=tried?302:"
wait-journal "LoadEnd browser=1 status=200 url=${FOREIGN}?302"
cef navigate first ${R307}
wait-journal "TitleChange browser=1 title=tried?307:"
wait-journal "LoadEnd browser=1 status=200 url=${FOREIGN}?307"
cef navigate first ${RFILE}
wait-journal "LoadError browser=1 code="
expect-none 5 113
exit 0
wait-exit 0
"""
        journal, prefix, server, _ = self.run_host("redirect", script, {"try.html": TRY_API, "own.html": OWN},
                                                routes, texts, mode=mode)
        foreign = "http://localhost:%d/try.html" % server.port
        refused = "-1,invalid command|-1,invalid command|-1,invalid command"
        for status in ("302", "307"):
            self.assertIn("LoadEnd browser=1 status=200 url=%s?%s" % (foreign, status), journal)
            self.assertIn("TitleChange browser=1 title=tried?%s:%s" % (status, refused), journal)
        self.assertIn("LoadEnd browser=1 status=200 url=%s/own.html" % server.url("").rstrip("/"), journal)
        self.assertIn("LoadError browser=1 code=-311 url=%s/rfile" % server.url("").rstrip("/"), journal)
        self.assertEqual([r["commandLine"] for r in prefix.records(timeout=0, settled=True)], [],
                         "nothing reached the shell")

    def test_filepages(self):
        self.filepages("-singleprocess")

    def test_filepagesmulti(self):
        self.filepages("-multiprocess")

    def filepages(self, mode):
        # The task's file page opens another file page of the install folder, which has the API and goes to a web
        # page; the web page's try to open a file page is refused, and nothing of that page runs.
        texts = {
            "FILE_A": "@INSTALL@/a.html", "FILE_C": "@INSTALL@/c.html", "WEB": "@BASE@/web.html",
            "DONE": "@BASE@/done.html", "FILE_B_REACHED": client_json("fileb", "0"),
        }
        script = """start ${TALVOHOST} ${MODE}
connect 5
newtask 5 url=${FILE_A} param="0|0|320|240"
expect 5 113 text ${FILE_B_REACHED}
wait-journal "NavigationBlocked browser=1 url="
wait-journal "LoadEnd browser=1 status=200 url=${WEB}"
cef navigate first ${DONE}
wait-journal "LoadEnd browser=1 status=200 url=${DONE}"
expect-none 5 113
exit 0
wait-exit 0
"""
        pages = {"web.html": WEB, "done.html": "<html><head><title>Done</title></head><body></body></html>"}
        journal, prefix, server, _ = self.run_host("filepages", script, pages, {}, texts, host_files=FILE_PAGES,
                                                mode=mode)
        web = server.url("/web.html")
        blocked = [l for l in journal if l.startswith("NavigationBlocked browser=1 url=")]
        self.assertEqual(len(blocked), 1, "\n".join(journal))
        self.assertTrue(blocked[0].lower().endswith("/install/c.html"), blocked[0])
        self.assertIn("LoadEnd browser=1 status=200 url=" + web, journal)
        self.assertIn("TitleChange browser=1 title=web asked", journal)
        self.assertFalse([l for l in journal if l.startswith("LoadEnd") and l.lower().endswith("/c.html")], journal)

    def test_scripturl(self):
        self.scripturl("-singleprocess")

    def test_scripturlmulti(self):
        self.scripturl("-multiprocess")

    def scripturl(self, mode):
        # A foreign page sends the browser to a page of the task's site, keeps its script busy until that page is
        # on its way to the renderer (its request to its own server is answered only then), and asks for a
        # javascript: URL that would delete a file of the install folder with the API of the task's page. The URL
        # belongs to the foreign page, which is gone: it runs nowhere, and the file stays.
        stolen = ("dataRequest({command: 'talvo.inner.deletefile',"
                  " parameters: {filepath: '@INSTALL_PATH@/keep.txt'}});"
                  "external.sendCommand('stolen', location.pathname);")
        busy = ("<html><head><title>Busy</title></head><body><script>\n"
                "location.assign('@BASE@/next.html');\n"
                "var hold = new XMLHttpRequest(); hold.open('GET', '/hold', false); hold.send();\n"
                "location.assign('javascript:' + encodeURIComponent(%s));\n"
                "</script></body></html>") % json.dumps(stolen)
        nxt = ("<html><head><title>Next</title></head><body><script>"
               "external.sendCommand('next', dataRequest({command: 'talvo.inner.getappworkdir'}).ret + ' ' +"
               " location.pathname);</script></body></html>")
        routes = {"/hold": {"body": "go",
                            "after": {"pattern": r"Commit browser=1 url=http://127\.0\.0\.1:\d+/next\.html"}}}
        texts = {
            "OWN_PAGE": "@BASE@/own.html", "BUSY": "http://localhost:@PORT@/busy.html",
            "OWN": client_json("own", "0 /own.html"), "NEXT": client_json("next", "0 /next.html"),
            "AFTER": client_json("after", "/next.html"),
        }
        script = """start ${TALVOHOST} ${MODE}
connect 5
newtask 5 url=${OWN_PAGE} param="0|0|320|240"
expect 5 113 text ${OWN}
cef navigate first ${BUSY}
expect 5 113 text ${NEXT}
wait-journal "ExecuteJavaScript browser=1 dataRequest("
cef "js first external.sendCommand('after', location.pathname)"
expect 5 113 text ${AFTER}
exit 0
wait-exit 0
"""
        keep = {"keep.txt": "an application file"}
        journal, prefix, server, folder = self.run_host(
            "scripturl", script, {"own.html": OWN, "next.html": nxt, "busy.html": busy}, routes, texts,
            host_files=keep, mode=mode)
        self.assertTrue(os.path.exists(os.path.join(folder, "keep.txt")), "the install folder's file was deleted")
        self.assertIn("ScriptURLDropped browser=1", journal)


if __name__ == "__main__":
    sys.exit(talvotest.main())
