#!/usr/bin/env python3
"""End-to-end runs of the host with pages that use the page commands forwarded to the client and the page log,
served by the loopback server, in a Wine prefix of their own.

    pagecommands_e2e.py PageCommands.test_CASE      CASE is one of: pagelog, http, websocket, websocketmulti, events
"""
import json
import os
import sys

import talvotest

BIN = os.environ["TALVO_BINARY_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))


log_records = talvotest.hostlog.records
client_json = talvotest.hostlog.client_json


class PageCommands(talvotest.TestCase):
    def run_script(self, case, page, texts, routes=None, hostargs="-singleprocess"):
        prefix = self.prefix("pagecommands_" + case + hostargs)
        root = os.path.join(prefix.work, "pages")
        os.makedirs(root, exist_ok=True)
        server = talvotest.LoopbackServer(root=root, routes=routes, workdir=prefix.work)
        server.start()
        self.addCleanup(server.stop)
        # The page, with the server's address where it needs one.
        with open(os.path.join(HERE, "pages", page), encoding="utf-8") as f:
            text = f.read().replace("@BASE@", server.url("").rstrip("/"))
        with open(os.path.join(root, page), "w", encoding="utf-8") as f:
            f.write(text)
        paths = {k: os.path.join(prefix.work, k + ".txt") for k in ("log", "crash", "cef")}
        env = {
            "TALVOHOST": prefix.windows(os.path.join(BIN, "src/cef/talvohost/talvohost.exe")),
            "ZUBASE_LOG_FILE": prefix.windows(paths["log"]),
            "ZUBASE_LOG_LEVEL": "1",
            "CRASHREPORT_JOURNAL": prefix.windows(paths["crash"]),
            "TALVO_CEF_JOURNAL": prefix.windows(paths["cef"]),
            "TALVO_CEF_CONTROL": "talvo-cef-control-%s-%d" % (case, os.getpid()),
            "APPLICATION_ROOT_PATH": prefix.windows(os.path.join(BIN, "platform/talvoplatformsdk")),
            "PAGE": server.url("/" + page),
            "HOSTARGS": hostargs,
        }
        env.update(texts)
        client = os.path.join(BIN, "testing/hostclient/hostclient.exe")
        rc, output = prefix.run(client, prefix.windows(os.path.join(HERE, case + ".hcs")), env=env, timeout=900)
        print(output)
        log = log_records(paths["log"])
        journal = ""
        if os.path.exists(paths["cef"]):
            with open(paths["cef"], encoding="utf-8", errors="replace") as f:
                journal = "\n".join(l[:200] for l in f.read().splitlines()[-40:])
        self.assertEqual(rc, 0, "the client's script failed\n--- log ---\n%s\n--- journal ---\n%s" %
                         ("\n".join(("%s|%s" % l)[:200] for l in log[-40:]), journal))
        return log, server

    def test_pagelog(self):
        texts = {
            "LOGGED": client_json("logged", "160 calls, 160 answered 0"),
            "SUBSCRIPTION": client_json("talvo.event.mic.onusermove",
                                        '{"id":5002,"subscribe":true,"browser":1,"context":1}'),
            "PING": json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[7,8]"]}),
            "PONG": client_json("pong", "7"),
        }
        log, _ = self.run_script("pagelog", "pagelog.html", texts)
        page = [(c, t) for c, t in log if c.startswith("Page")]
        lines = [t for c, t in page if not t.startswith("page log lines over the rate dropped: ")]
        dropped = [int(t.rsplit(" ", 1)[1]) for c, t in page if t.startswith("page log lines over the rate dropped: ")]
        print("%d page lines written, %d reported dropped" % (len(lines), sum(dropped)))
        # Every call is either written or counted; a second holds at most 100 lines, so most of 160 calls made
        # in a tight loop are dropped, and none of them starts a line of its own.
        self.assertGreater(len(lines), 0)
        self.assertLessEqual(len(lines) + sum(dropped), 160)
        self.assertLess(len(lines), 160)
        for category, text in page:
            self.assertEqual(category, "Page  Forged")
            self.assertNotIn("\\r", text)
            self.assertNotIn("\\n", text)
            self.assertFalse(any(ord(ch) < 0x20 or 0x7F <= ord(ch) <= 0x9F or ch in "\u2028\u2029" for ch in text),
                             repr(text[:80]))
        for text in lines:
            self.assertLessEqual(len(text.encode("utf-8")), 4096)
            self.assertTrue(text.endswith(" [cut]"), text[-40:])
            self.assertTrue(text.startswith("entry  2026-01-01|1|Forged|x.cpp:1|f|forged line  [31m   "), text[:80])
        # No line of the log was forged by the page.
        self.assertFalse(any(c == "Forged" for c, _ in log))

    def test_events(self):
        # (event, id, the list the client fires, the object the page's callback gets)
        events = [
            ("talvo.event.inner.videolist", 102, [5, -2, 1.5], {"uidlist": [], "uidcount": -2, "cid": 5}),
            ("talvo.event.video.onvideosize", 5107, [12.5, 640, 480], {"ret": 0, "uid": 12.5, "width": 640, "height": 480}),
            ("talvo.event.video.onplay", 5101, [12345], {}),
            ("talvo.event.channel.onscrollbarinfo", 5213, [1, 9, 3, 2, 10, 20, 30, 11, 21, -1],
             {"status": 1, "totelcount": 9, "locateuid": 3, "listcount": 2, "cidarray": [10, 11],
              "scrollposarray": [20, 21], "scrolluidarray": [30, 4294967295]}),
            ("talvo.event.transfer.onrecvservicedata", 5300, [3000000000, "x"],
             {"ret": 0, "serviceid": -1294967296, "data": "x"}),
            ("talvo.event.chat.onchatfrom1", 5423, [7, "hi", -1, "e", "{}"],
             {"uid": 7, "msg": "hi", "size": 4294967295, "extrainfo": "e", "jsoninfo": "{}"}),
            ("talvo.event.propsasyn.ongetreceiveprops", 5460, [2, 7, 3, 9, 1, 8, 0, 42],
             {"listcount": 2, "propobj": {"7": 3, "9": 1}, "errorcode": 8, "ret": 0, "uid": 42}),
            ("talvo.event.propsasyn.ongetappprops", 5464, [1, 10, "rose", "http://i", 3, 1, "k", "v", 0],
             {"propobjlistarray": [{"id": 10, "name": "rose", "iconurl": "http://i", "appid": 3,
                                    "descobj": {"k": "v"}, "priceobj": {}}]}),
            ("talvo.event.imasyn.ongetallbuddylist", 5494, [4294967295, 1], {"uidlist": [1]}),
            ("talvo.event.channelh5.onchannelinfo", 5501, [-1, 1, 5, 6, 7, "n", True, False, True, False, 8, 9, 10, 11, 14],
             {"ret": 0, "totalusercount": 4294967295,
              "dataobjarray": [{"sid": 5, "pid": 6, "innerusercount": 7, "sidname": "n", "haspasswd": True,
                                "isalltextdisable": False, "ispub": True, "ischarge": False, "style": 8,
                                "memberlimit": 9, "type": 10, "owneruid": 11, "channeljifen": 14}]}),
            ("talvo.event.channelh5.onjumpsubchannelfail", 5508, [1, "x"], {}),
            ("talvo.event.msgcenter.onitemlistchanged", 5442, [], {"ret": 0}),
            ("talvo.event.usersasyn.onisvoiceenableex", 5486, [7, True], {"uid": 7, "enable": True}),
        ]
        texts = {}
        for k, (name, eid, fired, got) in enumerate(events):
            texts["SUB_%d" % k] = client_json(name, '{"id":%d,"subscribe":true,"browser":1,"context":1}' % eid)
            texts["FIRE_%d" % k] = json.dumps({"Cmd": "fireEvent", "Args": [name, json.dumps(fired)]})
            texts["GOT_%d" % k] = client_json("event", name + " " + json.dumps(got, separators=(",", ":")))
        self.run_script("events", "events.html", texts)

    def test_http(self):
        ticket = "tk-7f3a9c-ticket"
        texts = {
            "TICKET": ticket,
            "SUB_DOWNLOAD": client_json("talvo.event.http.onhttpdownloadresult",
                                        '{"id":5430,"subscribe":true,"browser":1,"context":1}'),
            "SUB_RESPONSE": client_json("talvo.event.security.onhttprequestres",
                                        '{"id":5401,"subscribe":true,"browser":1,"context":1}'),
            "REQUESTED": client_json("requested", "0,0,0,0,0"),
            "DOWNLOAD_OK": client_json("download", "GET /file.txt?token=query-secret true kept"),
            "DOWNLOAD_MISSING": client_json("download", "GET /missing.txt false none"),
            "DOWNLOAD_SLOW": client_json("download", "GET /slow false none"),
            "DOWNLOAD_SHORT": client_json("download", "GET /short false none"),
            "RESPONSE": client_json("response", "4294967295 true posted: a=1&b=body-secret"),
        }
        routes = {
            "/file.txt": {"body": "downloaded text", "headers": {"X-Answer": "1"}},
            "/slow": {"body": "late", "delay": 15},
            "/short": {"body": "abc", "length": 10},
            "/post": {"body": "posted: a=1&b=body-secret"},
        }
        log, server = self.run_script("http", "http.html", texts, routes)
        requests = [r for r in server.requests() if r["path"] != "/http.html"]
        self.assertEqual([(r["method"], r["path"], r["query"]) for r in requests],
                         [("GET", "/file.txt", "token=query-secret"), ("GET", "/missing.txt", ""), ("GET", "/slow", ""),
                          ("GET", "/short", ""), ("POST", "/post", "sig=query-secret")])
        headers = [{k.lower(): v for k, v in r["headers"]} for r in requests]
        # The ticket goes only with the signed request, with the page's body.
        self.assertEqual(headers[4].get("x-talvo-ticket"), ticket)
        self.assertEqual(headers[4].get("content-type"), "application/x-www-form-urlencoded")
        self.assertEqual(requests[4]["body"], "a=1&b=body-secret")
        for h in headers[:4]:
            self.assertNotIn("x-talvo-ticket", h)
        # The host's log shows neither the ticket nor the requests' query strings or bodies.
        text = "\n".join("%s|%s" % l for l in log)
        for secret in (ticket, "query-secret", "body-secret"):
            self.assertNotIn(secret, text)

    def test_websocket(self):
        self.websocket("-singleprocess")

    def test_websocketmulti(self):
        self.websocket("-multiprocess")

    def websocket(self, hostargs):
        texts = {"FIXED": client_json("fixed", "-1 -1 0")}
        events = {
            "A": ("server-closes", ["open", "message hello", "message echo:ping \u4e2d", "close 4000 bye true 3"]),
            "B": ("page-closes", ["open", "message hello", "message echo:one", "close 4001 done true 3"]),
            "C": ("dropped", ["open", "message hello", "error", "close 1006  false 3"]),
            "D": ("refused", ["error", "close 1006  false 3"]),
            "E": ("abandoned", ["state 2", "error", "close 1006  false 3"]),
        }
        for key, (name, lines) in events.items():
            for line in lines:
                texts["%s_%s" % (key, line.split(" ")[0].upper() if not line.startswith("message") else
                                 ("HELLO" if line == "message hello" else "ECHO"))] = client_json(name, line)
        _, server = self.run_script("websocket", "websocket.html", texts, {"/ws": {"websocket": "echo"}}, hostargs)
        messages = [r["body"] for r in server.requests() if r["method"] == "WS"]
        self.assertEqual(messages, ["ping \u4e2d", "close", "close-answer", "one", "close 4001 done", "drop"])


if __name__ == "__main__":
    sys.exit(talvotest.main())
