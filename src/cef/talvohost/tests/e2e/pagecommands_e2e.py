#!/usr/bin/env python3
"""End-to-end runs of the host with pages that use the page commands forwarded to the client and the page log,
served by the loopback server, in a Wine prefix of their own.

    pagecommands_e2e.py PageCommands.test_CASE      CASE is one of: pagelog, http, websocket, websocketmulti, events,
                                                    answers, answersmulti, loops, loopsmulti, rendererend, rendererends,
                                                    consoleflood, longstring, flood, floodmulti, notices,
                                                    noticesmulti, cursorturns, cursorturnsmulti, menus, acts, actsmulti,
                                                    clientgone, launches, launchesmulti, focusloop,
                                                    focusloopmulti
"""
import json
import os
import shutil
import sys
import time

import talvotest

BIN = os.environ["TALVO_BINARY_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))


log_records = talvotest.hostlog.records
client_json = talvotest.hostlog.client_json

# The longest reply time the host takes from h5.ini (a larger value is taken as the default, 3000 ms): the cases
# that must not depend on the machine's speed give the client this long to answer.
LONG_REPLY_TIMEOUT_MS = min(int(talvotest.case.SAFETY_NET * 1000), 60000)


class PageCommands(talvotest.TestCase):
    def run_script(self, case, page, texts, routes=None, hostargs="-singleprocess", script=None, ini=None,
                   replace=None, testbuild=False, limit=900, shell_recorder=False):
        prefix = self.prefix("pagecommands_" + case + hostargs)
        self.run_prefix = prefix
        if shell_recorder:
            # The shell's handler of web addresses is the recording stand-in: what reaches the shell is recorded
            # with its address, and nothing is opened for real.
            recorder = os.path.join(BIN, "testing", "recorder", "recorder.exe")
            rc, out = prefix.run("reg", "add", "HKCR\\http\\shell\\open\\command", "/ve", "/d",
                                 '"%s" "%%1"' % prefix.windows(recorder), "/f")
            self.assertEqual(rc, 0, out)
        root = os.path.join(prefix.work, "pages")
        os.makedirs(root, exist_ok=True)
        server = talvotest.LoopbackServer(root=root, routes=routes, workdir=prefix.work)
        server.start()
        self.addCleanup(server.stop)
        # The page, with the server's address where it needs one.
        with open(os.path.join(HERE, "pages", page), encoding="utf-8") as f:
            text = f.read().replace("@BASE@", server.url("").rstrip("/"))
        for key, value in (replace or {}).items():
            text = text.replace(key, value)
        with open(os.path.join(root, page), "w", encoding="utf-8") as f:
            f.write(text)
        # The test build reads the TALVO_TEST_* variables a case sets among its texts.
        host = os.path.join(BIN, "src/cef/talvohost", "testbuild" if testbuild else "", "talvohost.exe")
        if ini:
            # A host of its own beside its h5.ini.
            folder = os.path.join(prefix.work, "inihost")
            os.makedirs(folder, exist_ok=True)
            shutil.copy(host, folder)
            with open(os.path.join(folder, "h5.ini"), "w") as f:
                f.write(ini.replace("\n", "\r\n"))
            host = os.path.join(folder, "talvohost.exe")
        if script is not None:
            with open(os.path.join(prefix.work, case + ".hcs"), "w", encoding="utf-8") as f:
                f.write(script)
        env, paths = talvotest.hostlog.host_env(prefix, host, "talvo-cef-control-%s-%d" % (case, os.getpid()))
        env.update({
            "PAGE": server.url("/" + page),
            # The same page from another site: the same server under another name.
            "FOREIGN_PAGE": server.url("/" + page).replace("127.0.0.1", "localhost"),
            "HOSTARGS": hostargs,
        })
        env.update(texts)
        client = os.path.join(BIN, "testing/hostclient/hostclient.exe")
        where = prefix.work if script is not None else HERE
        rc, output = prefix.run(client, prefix.windows(os.path.join(where, case + ".hcs")), env=env, timeout=limit)
        print(output)
        log = log_records(paths["log"])
        journal = ""
        self.journal_path = paths["cef"]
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
                                        '{"id":5002,"seq":1,"subscribe":true,"browser":1,"context":1}'),
            "PING": json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[7,8]"]}),
            "PONG": client_json("pong", "7"),
            # The rate's second lasts ten minutes here: all 160 calls fall in it even on a slow machine.
            "TALVO_TEST_PAGELOG_SLOW_CLOCK": "600",
        }
        log, _ = self.run_script("pagelog", "pagelog.html", texts, testbuild=True)
        page = [(c, t) for c, t in log if c.startswith("Page")]
        lines = [t for c, t in page if not t.startswith("page log lines over the rate dropped: ")]
        dropped = [int(t.rsplit(" ", 1)[1]) for c, t in page if t.startswith("page log lines over the rate dropped: ")]
        print("%d page lines written, %d reported dropped" % (len(lines), sum(dropped)))
        # Every call is either written or counted; one counting second holds 100 lines, so the last 60 of the
        # 160 calls are dropped (counted, never reported, since no later line is written), and none of them
        # starts a line of its own.
        self.assertEqual(len(lines), 100)
        self.assertEqual(sum(dropped), 0)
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
            texts["SUB_%d" % k] = client_json(name, '{"id":%d,"seq":%d,"subscribe":true,"browser":1,"context":1}' % (eid, k + 1))
            texts["FIRE_%d" % k] = json.dumps({"Cmd": "fireEvent", "Args": [name, json.dumps(fired)]})
            texts["GOT_%d" % k] = client_json("event", name + " " + json.dumps(got, separators=(",", ":")))
        self.run_script("events", "events.html", texts)

    # The reading commands of every family: (name, id, the page's parameters, the client's result list, the object
    # the page must see). The client's records: a user, a channel, a token, lists of users, cameras and items.
    def reading_calls(self):
        S, I, B, D, UD, ID = "S", "I", "B", "D", "UD", "ID"
        sample = {I: -7, B: True, D: 2.5, UD: 4294967295, ID: -3}

        def record(name, cid, members, params=None):
            values = [(m, m + "-v" if k == S else sample[k]) for m, k in members]
            return (name, cid, params, [0] + [v for _, v in values], dict([("ret", 0)] + values))

        user = [("uid", UD), ("imid", UD), ("level", UD), ("name", S), ("role", UD), ("sex", UD), ("sign", S),
                ("isvip", B), ("viplevel", I), ("points", UD), ("contribution", I)]
        channel = [("longid", UD), ("shortid", UD), ("name", S), ("usercount", UD), ("totalusercount", UD),
                   ("channeltype", I), ("channelpoints", UD)]
        calls = [
            record("talvo.user.getuserinfo", 3001, user),
            ("talvo.user.getuserinfobyuid", 3002, {"uid": 4294967295}, [5, "no such user"],
             {"ret": 5, "errorstr": "no such user"}),
            ("talvo.video.getcameralist", 3101, None, [0, 2, "cam one", "cam two"],
             {"ret": 0, "listcount": 2, "cameralist": ["cam one", "cam two"]}),
            ("talvo.video.getpublishusers", 3103, None, [0, 1, 99], {"ret": 0, "listcount": 1, "publishlist": [99]}),
            record("talvo.video.getvideosdkversion", 3123, [("version", S)]),
            record("talvo.channel.getcurrentchannelinfo", 3300, channel),
            record("talvo.channel.getcurrentsubchannelinfo", 3301, channel),
            record("talvo.channel.getchannelinfobyid", 3302, channel, {"channelid": 77}),
            record("talvo.channel.getchanneltreeinfo", 3303, [("root", UD), ("parent", UD), ("subcount", I),
                                                              ("current", UD)]),
            ("talvo.channel.getchanneltreelistbyid", 3304, {"channelid": 5}, [0, 2, 5, 4294967295],
             {"ret": 0, "subcount": 2, "subarray": [5, 4294967295]}),
            ("talvo.channel.getchanneluserlistbyid", 3305, {"channelid": 5, "index": 1}, [0, 100, 1, 42],
             {"ret": 0, "totalusercount": 100, "listcount": 1, "userlist": [42]}),
            record("talvo.channel.getchannelstyle", 3308, [("style", I)]),
            record("talvo.channel.getuserdataofjoininfo", 3309, [("userdata", S)]),
            ("talvo.mic.getmiclist", 3400, None, [0, 2, 10, 4294967295],
             {"ret": 0, "listcount": 2, "miclist": [10, 4294967295]}),
            ("talvo.mic.getlinkedmiclist", 3407, None, [3, "busy", 0], {"ret": 3, "errorstr": "busy", "listcount": 0}),
            record("talvo.mic.getmiclistmode", 3410, [("mode", I)]),
            record("talvo.mic.getfirstmicseconds", 3414, [("seconds", I)]),
            record("talvo.mic.isjoinmiclistenabled", 3420, [("enable", B)]),
            record("talvo.mic.ismiclistcontrolled", 3421, [("controlled", B)]),
            record("talvo.audio.setkaraokeplayerpath", 3456, [("originplayerpath", S), ("originplayerpathsize", UD),
                                                               ("originsoftwaremixenable", I)], {"playerpath": "p"}),
            record("talvo.audio.getmicvolume", 3459, [("volume", D)]),
            record("talvo.audio.getlistenvolume", 3461, [("volume", D)]),
            record("talvo.audio.getmicgain", 3464, [("scale", D)]),
            record("talvo.audio.getmicstate", 3466, [("state", I)]),
            record("talvo.audio.getlistenstate", 3468, [("state", I)]),
            record("talvo.audio.isdenoisemicrophoneenable", 3470, [("enable", B)]),
            record("talvo.audio.isvoicechangeenable", 3472, [("enable", B)]),
            record("talvo.audio.isvelunevoicechangeenable", 3474, [("enable", B)]),
            ("talvo.audio.getspeekwhitelist", 3478, None, [0, 2, 1, 2], {"ret": 0, "listcount": 2, "userlist": [1, 2]}),
            record("talvo.audio.istalking", 3481, [("istalking", B)]),
            ("talvo.audio.getplayerlist", 3484, None, [0, 2, 2, "a", "pa", "b", "pb"],
             {"ret": 0, "count": 2, "namearray": ["a", "b"], "patharray": ["pa", "pb"]}),
            record("talvo.audio.ismicgain", 3487, [("enable", B)]),
            record("talvo.audio.isenableaec", 3489, [("enable", B)]),
            record("talvo.audio.isenablereverb", 3491, [("enable", B)]),
            record("talvo.audio.getspeakkey", 3493, [("virtualKey", I), ("scanCode", I)]),
            record("talvo.audio.getspeakbutton", 3495, [("mouseButton", I)]),
            record("talvo.audio.getspeaktype", 3497, [("SpeakType", I)]),
            ("talvo.im.getallbuddylist", 3505, None, [0, 1, 12], {"ret": 0, "listcount": 1, "imlist": [12]}),
            record("talvo.im.getimuserinfo", 3506, [("uid", UD), ("imid", UD), ("level", ID), ("sex", I), ("status", I),
                                                    ("nick", S), ("remark", S), ("headerimagepath", S), ("url", S)],
                   {"uid": 8}),
            record("talvo.im.getimuserinfoex2", 3507, [("age", ID), ("area", S), ("province", S), ("city", S),
                                                       ("desc", S)], {"uid": 8}),
            record("talvo.security.gettoken", 3600, [("token", S)]),
            record("talvo.security.keywordfilter", 3602, [("pass", B)], {"keyword": "k"}),
            record("talvo.security.getnimboticket", 3605, [("nimboticket", S)], {"serviceid": 9}),
            record("talvo.security.getpassport", 3606, [("passport", S)]),
            record("talvo.version.getsdkversion", 3630, [("sdkversion", I)]),
            record("talvo.version.gettalvoversion", 3631, [("talvoversion", S)]),
            ("talvo.msgcenter.getitemlist", 3690, None, [0, 1, 7, 11, 2, "t", 3, 4294967295, "u", "o"],
             {"ret": 0, "count": 1, "idarray": [11], "typearray": [2], "tittlearray": ["t"], "itemcountarray": [3],
              "targetuseridarray": [4294967295], "targetusernamearray": ["u"], "targetuserothernamearray": ["o"]}),
            ("talvo.msgcenter.getaddbuddymsgitemlist", 3693, None, [0, 0, 7], {"ret": 0, "count": 0}),
        ]
        return calls

    def answers(self, hostargs):
        calls = self.reading_calls()
        compact = dict(separators=(",", ":"), ensure_ascii=False)

        def q(text):
            return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')

        seq = [0]

        def forwarded(cid, name, call_id, params):
            seq[0] += 1
            body = json.dumps(params, **compact) if params else "null"
            return "expect %d 113 text %s\n" % (cid, q(client_json(name, '{"id":%d,"seq":%d,"parameters":%s}' %
                                                                     (call_id, seq[0], body))))

        def subscribed(cid):
            seq[0] += 1
            return "expect %d 113 text %s\n" % (cid, q(client_json(
                "talvo.event.mic.onusermove", '{"id":5002,"seq":%d,"subscribe":true,"browser":%d,"context":%d}' %
                (seq[0], cid - 4, cid - 4))))

        def phase(n, count, answers=None):
            out = "json 5 %s\n" % q(json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove",
                                                                            "[%d,%d]" % (n, count)]}))
            out += "expect 5 113 text %s\n" % q(client_json("heard", str(n)))
            for k, (name, call_id, params, _, got) in enumerate(calls[:count]):
                out += forwarded(5, name, call_id, params)
                seen = got if answers is None else answers
                out += "expect 5 113 text %s\n" % q(client_json("got", name + " " + json.dumps(seen, **compact)))
            return out

        inner = {"ret": -1, "errorstr": "inner error"}
        start = "start ${TALVOHOST} ${HOSTARGS}\n"
        start_task = lambda cid: ("newtask %d url=${PAGE} param=\"0|0|320|240\"\n" % cid + subscribed(cid) +
                                  "expect %d 113 text %s\n" % (cid, q(client_json("ready", "Answers"))))
        answer_all = "".join("answer %s %s\n" % (name, q(json.dumps(reply, **compact)))
                             for name, _, _, reply, _ in calls)
        page_calls = json.dumps([[name, params] for name, _, params, _, _ in calls], **compact)
        # The answers' content: the host waits for them as long as the tests' safety net, so however slow the round
        # trip, a page gets what the client answered.
        script = start + "connect 5\nconnect 6\n" + answer_all + start_task(5) + start_task(6)
        # Every reading command answers what the client answered.
        script += phase(1, len(calls))
        # A malformed answer: "inner error" at once, never a made-up success.
        script += "answer-mode malformed\n" + phase(3, 2, inner)
        # The events of client 5 reached only the page of task 5: task 6 hears its own first.
        script += "json 6 %s\n" % q(json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[9,0]"]}))
        script += "expect 6 113 text %s\n" % q(client_json("heard", "9"))
        script += "alive\nexit 0\nwait-exit 0\n"
        log, _ = self.run_script("answers" + hostargs, "answers.html", {}, hostargs=hostargs, script=script,
                                 ini="[cfg]\nreplytimeout=%d\n" % LONG_REPLY_TIMEOUT_MS,
                                 replace={"@CALLS@": page_calls})
        text = "\n".join("%s|%s" % l for l in log)
        self.assertIn("malformed answer from the client to talvo.user.getuserinfo", text)
        # The client's records are not logged (the token, the ticket, the user's name).
        for secret in ("token-v", "nimboticket-v", "passport-v"):
            self.assertNotIn(secret, text)

        # The bound itself, short here: a client that never answers, or answers only once the bound has passed,
        # gives "inner error". The late answer reaches no later call: with the client silent again, the next call
        # gets "inner error" too, not the late answer.
        seq[0] = 0
        script = start + "connect 5\n" + answer_all + start_task(5)
        script += "answer-mode silent\n" + phase(2, 2, inner)
        script += "answer-mode hold\n" + phase(4, 1, inner)
        script += "release-answers\nanswer-mode silent\n" + phase(5, 1, inner)
        script += "alive\nexit 0\nwait-exit 0\n"
        log, _ = self.run_script("answertimeout" + hostargs, "answers.html", {}, hostargs=hostargs, script=script,
                                 ini="[cfg]\nreplytimeout=400\n", replace={"@CALLS@": page_calls})
        self.assertIn("no answer from the client to talvo.user.getuserinfo", "\n".join("%s|%s" % l for l in log))

    def test_rendererend(self):
        # Multi-process mode: the renderer sub-process ends under the page (ended from outside, as a fault or
        # the user would). The page loads again in a new renderer, and the next page loads as well.
        def loaded(url):
            return 'expect 5 113 text "%s"\n' % client_json("loaded", url).replace('"', '\\"')
        script = ("start ${TALVOHOST} -multiprocess\nconnect 5\nnewtask 5 url=${PAGE} param=\"0|0|320|240\"\n" +
                  loaded("${PAGE}") + "cef \"killrenderer first\"\n" + loaded("${PAGE}") +
                  "navigate 5 url=${PAGE}?next\n" + loaded("${PAGE}?next") + "alive\nexit 0\nwait-exit 0\n")
        log, server = self.run_script("rendererend", "rendererend.html", {}, hostargs="-multiprocess", script=script)
        text = "\n".join("%s|%s" % l for l in log)
        self.assertIn("render process terminated id=5 status=1: the page loads again", text)

    def test_rendererends(self):
        # Multi-process mode: the renderer ends under the page each time the page has loaded. A completed load
        # does not forgive the ends before it: after three reloads the page is given up, its client is told the
        # load failed (load status 2), and it is not loaded again. The client's next navigation loads, and starts
        # a new count: the renderer's next end loads the page again.
        def load(url):
            return ('expect 5 517 i32 0 rest\nexpect 5 113 text "%s"\nexpect 5 517 i32 1 rest\n' %
                    client_json("loaded", url).replace('"', '\\"'))
        script = ("start ${TALVOHOST} -multiprocess\nconnect 5\nnewtask 5 url=${PAGE} param=\"0|0|320|240\"\n" +
                  (load("${PAGE}") + 'cef "killrenderer first"\n') * 4 +
                  "expect 5 517 i32 2 i32 -2 rest\nexpect-none 5 113\n" +
                  "navigate 5 url=${PAGE}?next\n" + load("${PAGE}?next") +
                  'cef "killrenderer first"\n' + load("${PAGE}?next") + "alive\nexit 0\nwait-exit 0\n")
        log, server = self.run_script("rendererends", "rendererend.html", {}, hostargs="-multiprocess", script=script)
        text = "\n".join("%s|%s" % l for l in log)
        self.assertEqual(text.count(": the page loads again"), 4, text)
        self.assertEqual(text.count(": the page is given up"), 1, text)

    def test_consoleflood(self):
        # A page writes to the console without end: the host still hands on what the page sends and answers its
        # client, and the lines the host could not take in time are dropped and counted.
        expect = "".join('expect 5 113 text "%s"\n' % client_json(what, "${PAGE}").replace('"', '\\"')
                         for what in ("flooding", "flooded"))
        script = ("start ${TALVOHOST} -singleprocess\nconnect 5\nnewtask 5 url=${PAGE} param=\"0|0|320|240\"\n" +
                  expect + 'alive\nwait-journal "Console dropped"\nalive\nexit 0\nwait-exit 0\n')
        self.run_script("consoleflood", "consoleflood.html", {}, script=script)

    def test_answers(self):
        self.answers("-singleprocess")

    def test_answersmulti(self):
        self.answers("-multiprocess")

    def loops(self, hostargs):
        # Page loops of client-answered calls and of calls the host answers itself leave the host's memory and
        # handles where they were after a first round, and the host answers the client throughout.
        user = json.dumps([0, 1, 2, 3, "name-v", 5, 6, "sign-v", True, 9, 10, 11], separators=(",", ":"))
        fire = lambda n, m: json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[%d,%d]" % (n, m)]})
        # tools/host-endurance.sh asks for long loops ("CLIENT HOST" in TALVO_LOOP_ROUNDS). They run in parts of at
        # most the suite's size, each awaited with the safety net: on a busy machine a part takes several times
        # longer, and the run only takes longer, while a hang still ends the part's wait.
        rounds = tuple(int(n) for n in os.environ.get("TALVO_LOOP_ROUNDS", "1000 10000").split())
        parts = max(1, -(-rounds[0] // 1000), -(-rounds[1] // 10000))
        part = (-(-rounds[0] // parts), -(-rounds[1] // parts))
        texts = {"USER_RECORD": user, "READY": client_json("ready", "Loop"),
                 "WARM": fire(300, 3000), "WARMED": client_json("done", "300 3000"),
                 "LOOP": fire(*part), "LOOPED": client_json("done", "%d %d" % part)}
        script = """start ${TALVOHOST} ${HOSTARGS}
connect 5
answer talvo.user.getuserinfo ${USER_RECORD}
answer-mode answer quiet
newtask 5 url=${PAGE} param="0|0|320|240"
expect 5 113 text ${READY}
json 5 ${WARM}
expect 5 113 text ${WARMED}
usage-mark
""" + """json 5 ${LOOP}
alive
expect 5 113 text ${LOOPED}
""" * parts + """alive
usage-flat 40 4 64
exit 0
wait-exit 0
"""
        # The client gives up by itself when one of its waits outlasts the safety net; the limit on the whole run
        # only catches a client that hangs, so it grows with the parts.
        self.run_script("loops" + hostargs, "loop.html", texts, hostargs=hostargs, script=script,
                        limit=max(900, (parts + 5) * talvotest.case.SAFETY_NET))

    def test_loops(self):
        self.loops("-singleprocess")

    def test_loopsmulti(self):
        self.loops("-multiprocess")

    def test_flood(self):
        self.flood("-singleprocess")

    def test_floodmulti(self):
        self.flood("-multiprocess")

    def flood(self, hostargs):
        # One page sends its client commands in a loop while the client is slow to read (it stops reading for a
        # while): the host refuses what the page sends beyond its share, and the other task's client-answered
        # calls all come back right, as does the acknowledgement of a connect made during the flood.
        user = json.dumps([0, 1, 2, 3, "name-v", 5, 6, "sign-v", True, 9, 10, 11], separators=(",", ":"))
        fire = lambda n: json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[%d,0]" % n]})
        texts = {"USER_RECORD": user, "FLOOD": fire(200000), "CALLS": fire(80), "STOP": fire(0),
                 "READY_FLOOD": client_json("ready", "flood"), "READY_CALLS": client_json("ready", "calls"),
                 "DONE": client_json("done", "80 of 80")}
        script = """start ${TALVOHOST} ${HOSTARGS}
connect 5
connect 6
answer talvo.user.getuserinfo ${USER_RECORD}
answer-mode answer quiet
newtask 5 url=${PAGE}?flood param="0|0|320|240"
expect 5 113 text ${READY_FLOOD}
newtask 6 url=${PAGE}?calls param="0|0|320|240"
expect 6 113 text ${READY_CALLS}
reading off
json 5 ${FLOOD}
wait-log "flooded 200000"
# a connect of client 7 while the flood waits for the client
raw 0700000001000000
json 6 ${CALLS}
wait-log "first call of 80"
reading on
expect 6 113 text ${DONE}
expect 7 2 u32 0
json 5 ${STOP}
wait-log "flood stopped"
alive
exit 0
wait-exit 0
"""
        log, _ = self.run_script("flood" + hostargs, "flood.html", texts, hostargs=hostargs, script=script,
                                 ini="[cfg]\nreplytimeout=%d\n" % LONG_REPLY_TIMEOUT_MS)
        refusals = [t for c, t in log if "refused: the page sends its client more than" in t]
        self.assertTrue(refusals, "the host's log does not say that it refused the flood")

    def test_clientgone(self):
        # A client stops reading while a page floods it, and another page makes a client-answered call: once the
        # client has read nothing for the bound (shortened here) while the call waits, it is taken as gone, the host
        # closes, and the page's call ends at once, unanswered, never after its reply time (a minute here). Made
        # once the bound has passed, the call cannot be sent and ends there; made before, it waits and the host's
        # close ends it.
        rows = [("made after the bound", 1000, "the client has read nothing for 1000 ms"),
                ("waiting at the bound", 4000, "the client is not reading: messages wait in the host")]
        fire = lambda n: json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[%d,0]" % n]})
        for k, (what, bound, before_call) in enumerate(rows):
            with self.subTest(what):
                texts = {"FIRE": fire(1), "BEFORE_CALL": before_call, "TALVO_TEST_CLIENT_SILENCE_MS": str(bound),
                         "READY_FLOOD": client_json("ready", "flood"), "READY_CALL": client_json("ready", "call")}
                script = """start ${TALVOHOST} ${HOSTARGS}
connect 5
connect 6
answer-mode answer quiet
newtask 5 url=${PAGE}?flood param="0|0|320|240"
expect 5 113 text ${READY_FLOOD}
newtask 6 url=${PAGE}?call param="0|0|320|240"
expect 6 113 text ${READY_CALL}
reading off
json 5 ${FIRE}
wait-log ${BEFORE_CALL}
json 6 ${FIRE}
wait-exit
"""
                log, _ = self.run_script("clientgone%d" % k, "clientgone.html", texts, script=script, testbuild=True,
                                         ini="[cfg]\nreplytimeout=%d\n" % LONG_REPLY_TIMEOUT_MS)
                text = "\n".join("%s|%s" % l for l in log)
                self.assertIn("TalvoAxhost|the client has read nothing for too long while it is waited for: it is "
                              "taken as gone", text)
                # Said where the call is answered (the page's own thread may not run again before the host ends).
                unanswered = "CEF|a page's call ends unanswered: no client takes it"
                self.assertIn(unanswered, text)
                self.assertNotIn("no answer from the client to talvo.user.getuserinfo", text)
                if k == 0:
                    # The send that failed answered it, not the host's close after it.
                    self.assertLess(text.index(unanswered), text.index("CEF|TalvoHostModuleMgr::close"),
                                    "the call that could not be sent is answered only when the host closes")

    def test_expiredcall(self):
        # A page's call waits in the host behind another page's flood while the client reads nothing; its page
        # stops waiting after the reply time (300 ms here). Once the client reads again, the call is never sent:
        # nobody would take its answer.
        fire = lambda n: json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[%d,0]" % n]})
        texts = {"FIRE": fire(1), "READY_FLOOD": client_json("ready", "flood"),
                 "READY_CALL": client_json("ready", "call")}
        script = """start ${TALVOHOST} ${HOSTARGS}
connect 5
connect 6
answer-mode answer quiet
newtask 5 url=${PAGE}?flood param="0|0|320|240"
expect 5 113 text ${READY_FLOOD}
newtask 6 url=${PAGE}?call param="0|0|320|240"
expect 6 113 text ${READY_CALL}
# from here every call the client gets is received as well
answer-mode answer
reading off
json 5 ${FIRE}
wait-log "the client is not reading: messages wait in the host"
json 6 ${FIRE}
wait-log "no answer from the client to talvo.user.getuserinfo"
reading on
expect-none 6 113
exit 0
wait-exit 0
"""
        log, _ = self.run_script("expiredcall", "clientgone.html", texts, script=script,
                                 ini="[cfg]\nreplytimeout=300\n")
        text = "\n".join("%s|%s" % l for l in log)
        self.assertNotIn("it is taken as gone", text)

    def test_notices(self):
        self.notices("-singleprocess")

    def test_noticesmulti(self):
        self.notices("-multiprocess")

    def notices(self, hostargs):
        # Without the page API, one page changes its cursor (once a turn of its thread) and another its title (in
        # tight loops), 20,000 times each, while a third task's page makes client-answered calls and a new client
        # connects: the calls all come back right, the connect is answered, the client hears of the cursor at most
        # once each 8 ms (the host hands a page's cursor on at most once each 16 ms, whatever the page does; the
        # page's turns come faster), and the title page's window shows its last title.
        # tools/host-endurance.sh asks for longer loops (TALVO_NOTICE_CHANGES) and the host's figures around them.
        changes = int(os.environ.get("TALVO_NOTICE_CHANGES", "20000"))
        endurance = "TALVO_NOTICE_CHANGES" in os.environ
        user = json.dumps([0, 1, 2, 3, "name-v", 5, 6, "sign-v", True, 9, 10, 11], separators=(",", ":"))
        fire = lambda n: json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[%d,0]" % n]})
        texts = {"USER_RECORD": user, "LOOP": fire(changes), "CALLS": fire(80),
                 "READY_CURSOR": client_json("ready", "cursor"), "READY_TITLE": client_json("ready", "title"),
                 "READY_CALLS": client_json("ready", "calls"), "DONE": client_json("done", "80 of 80"),
                 "LOOPED_CURSOR": client_json("looped", "cursor %d" % changes),
                 "LOOPED_TITLE": client_json("looped", "title %d" % changes)}
        script = """start ${TALVOHOST} ${HOSTARGS}
connect 5
connect 6
connect 8
answer talvo.user.getuserinfo ${USER_RECORD}
answer-mode answer quiet
newtask 5 url=${PAGE}?cursor param="0|0|320|240"
expect 5 113 text ${READY_CURSOR}
newtask 8 url=${PAGE}?title param="0|0|320|240"
expect 8 113 text ${READY_TITLE}
newtask 6 url=${PAGE}?calls param="0|0|320|240"
expect 6 113 text ${READY_CALLS}
""" + ("usage-mark\n" if endurance else "") + """json 5 ${LOOP}
json 8 ${LOOP}
json 6 ${CALLS}
# a connect of client 7 while the pages loop
raw 0700000001000000
expect 7 2 u32 0
expect 6 113 text ${DONE}
expect 5 113 text ${LOOPED_CURSOR}
expect 8 113 text ${LOOPED_TITLE}
window-text 8 "title final"
expect-count 5 514 20 every=8
alive
""" + ("usage-flat 40 4 64\n" if endurance else "") + """exit 0
wait-exit 0
"""
        self.run_script("notices" + hostargs, "notices.html", texts, hostargs=hostargs, script=script,
                        ini="[cfg]\nreplytimeout=%d\n" % LONG_REPLY_TIMEOUT_MS)

    def test_acts(self):
        self.acts("-singleprocess")

    def test_actsmulti(self):
        self.acts("-multiprocess")

    def acts(self, hostargs):
        # Without the page API, one page opens windows and another goes to its own address with another fragment,
        # each in one turn of its thread for a few seconds, while a third task's page makes client-answered calls
        # and a new client connects: the calls all come back right and the connect is answered; the windows
        # reach the browser side only within the page's budget (the rest are counted, one journal line for the
        # run), the navigations stay in the document (no request, the page not loaded again) and past 200 are
        # refused with one console line. tools/host-endurance.sh asks for longer loops (TALVO_ACT_SECONDS), one
        # kind at a time (TALVO_ACT_ROLES), and the host's figures around them.
        seconds = int(os.environ.get("TALVO_ACT_SECONDS", "2"))
        roles = os.environ.get("TALVO_ACT_ROLES", "popups navigations").split()
        endurance = "TALVO_ACT_SECONDS" in os.environ
        user = json.dumps([0, 1, 2, 3, "name-v", 5, 6, "sign-v", True, 9, 10, 11], separators=(",", ":"))
        fire = lambda n: json.dumps({"Cmd": "fireEvent", "Args": ["talvo.event.mic.onusermove", "[%d,0]" % n]})
        texts = {"USER_RECORD": user, "LOOP": fire(seconds), "CALLS": fire(80),
                 "READY_CALLS": client_json("ready", "calls"), "DONE": client_json("done", "80 of 80")}
        clients = {"popups": 5, "navigations": 8}
        script = "start ${TALVOHOST} ${HOSTARGS}\nconnect 6\n"
        for role in roles:
            script += "connect %d\n" % clients[role]
        script += "answer talvo.user.getuserinfo ${USER_RECORD}\nanswer-mode answer quiet\n"
        for role in roles:
            texts["READY_" + role.upper()] = client_json("ready", role)
            texts["LOOPED_" + role.upper()] = client_json("looped", role)
            script += ('newtask %d url=${PAGE}?%s param="0|0|320|240"\nexpect %d 113 text ${READY_%s}\n' %
                       (clients[role], role, clients[role], role.upper()))
        script += 'newtask 6 url=${PAGE}?calls param="0|0|320|240"\nexpect 6 113 text ${READY_CALLS}\n'
        script += "usage-mark\n" if endurance else ""
        for role in roles:
            script += "json %d ${LOOP}\n" % clients[role]
        script += ("json 6 ${CALLS}\n# a connect of client 7 while the pages loop\nraw 0700000001000000\n"
                   "expect 7 2 u32 0\nexpect 6 113 text ${DONE}\n")
        for role in roles:
            script += "expect %d 113 text ${LOOPED_%s}\n" % (clients[role], role.upper())
        script += "alive\n" + ("usage-flat 40 4 64\n" if endurance else "") + "exit 0\nwait-exit 0\n"
        log, server = self.run_script("acts" + hostargs, "acts.html", texts, hostargs=hostargs, script=script,
                                      ini="[cfg]\nreplytimeout=%d\n" % LONG_REPLY_TIMEOUT_MS)
        with open(self.journal_path, encoding="utf-8", errors="replace") as f:
            journal = [l.split(" ", 1)[1] if " " in l else l for l in f.read().splitlines()]
        made = [l for l in journal if l.startswith("Console browser=") and " made, at " in l]
        print("\n".join(made))
        # A loop of a few seconds falls in one window of the budgets (ten seconds each); a longer one in a few.
        windows = 1 if seconds < 10 else seconds // 10 + 1
        if "popups" in roles:
            opened = [l for l in journal if l.startswith("Popup browser=")]
            blocked = [l for l in journal if l.startswith("PopupBlocked browser=")]
            self.assertLessEqual(len(opened), 5 * windows, "\n".join(opened[:20]))
            self.assertTrue(1 <= len(blocked) <= windows, blocked)
        if "navigations" in roles:
            loads = [r for r in server.requests() if r["path"] == "/acts.html" and r["query"] == "navigations"]
            self.assertEqual(len(loads), 1, "the page was loaded again for a fragment")
            refused = [l for l in journal if " Navigation refused: " in l]
            self.assertTrue(1 <= len(refused) <= windows, refused)
            if seconds < 10:
                self.assertTrue(any(l.endswith('made, at "#199"') for l in made if "navigations:" in l), made)

    def test_launches(self):
        self.launches("-singleprocess")

    def test_launchesmulti(self):
        self.launches("-multiprocess")

    def launches(self, hostargs):
        # Eight tasks' pages each open four windows (web addresses the shell takes) from four of the user's clicks,
        # while a page of another site opens windows on its own in a loop: each of the eight launches its share and
        # no more, the looping page opens nothing, and a ninth page still opens a window from a click and an
        # address with "talvo.inner.openurl". tools/host-endurance.sh asks for more rounds (TALVO_LAUNCH_ROUNDS),
        # ten seconds apart, each a page's four clicks and the ninth page's address.
        rounds = int(os.environ.get("TALVO_LAUNCH_ROUNDS", "1"))
        pages = list(range(11, 19))
        texts = {"READY_OTHER": client_json("ready", "other"), "OTHER_OPENED": client_json("other", "openurl 0")}
        script = "start ${TALVOHOST} ${HOSTARGS}\nconnect 20\nnewtask 20 url=${FOREIGN_PAGE}?loop param=\"0|0|320|240\"\n"
        for cid in pages:
            texts["READY_%d" % cid] = client_json("ready", "p%d" % cid)
            script += ('connect %d\nnewtask %d url=${PAGE}?p%d param="0|0|320|240"\nexpect %d 113 text ${READY_%d}\n'
                       % (cid, cid, cid, cid, cid))
        script += 'connect 19\nnewtask 19 url=${PAGE}?other param="0|0|320|240"\nexpect 19 113 text ${READY_OTHER}\n'
        for r in range(1, rounds + 1):
            if r > 1:
                script += "sleep 10000\n"
            for click in range(4):
                for cid in pages:
                    at = "0x003C%04X" % (10 + 10 * click)
                    script += "winmsg %d 0x0201 1 %s\nwinmsg %d 0x0202 0 %s\n" % (cid, at, cid, at)
            for cid in pages:
                texts["CLICKED_%d_%d" % (cid, r)] = client_json("clicked", "p%d %d" % (cid, 4 * r))
                script += "expect %d 113 text ${CLICKED_%d_%d}\n" % (cid, cid, r)
            script += ("# the ninth page's click: a window (the first round) and an address\n"
                       "winmsg 19 0x0201 1 0x003C000A\nwinmsg 19 0x0202 0 0x003C000A\n"
                       "expect 19 113 text ${OTHER_OPENED}\n")
        script += "alive\nexit 0\nwait-exit 0\n"
        start = time.monotonic()
        log, _ = self.run_script("launches" + hostargs, "launches.html", texts, hostargs=hostargs, script=script,
                                 shell_recorder=True)
        seconds = time.monotonic() - start
        # Every launch let through was made before the host ended: read once no recording stand-in runs.
        records = self.run_prefix.records(expected=len(pages) * 2 + 1 + rounds, settled=True)
        opened = [r["commandLine"].rsplit("popup-target?", 1)[-1].strip('"') for r in records
                  if r["name"] == "recorder.exe" and "popup-target?" in r["commandLine"]]
        print("%d launches in %.0f s: %s" % (len(opened), seconds, opened))
        # A share of two, one more every ten seconds: what the eight pages' clicks may launch in the run.
        share = 2 + int(seconds // 10)
        for cid in pages:
            launched = [o for o in opened if o.startswith("from=p%d&" % cid)]
            self.assertTrue(2 <= len(launched) <= share, "page %d launched %s" % (cid, launched))
        self.assertEqual(len([o for o in opened if o == "from=other&click=1"]), 1, opened)
        self.assertEqual(len([o for o in opened if o == "from=other-openurl"]), rounds, opened)
        self.assertEqual([o for o in opened if o.startswith("from=loop")], [], "the looping page opened windows")
        self.assertIn(("CEF", "OnBeforePopup refused: no user gesture (the rest of this run in 10 s are counted "
                              "only)"), log)

    def test_cursorturns(self):
        self.cursorturns("-singleprocess")

    def test_cursorturnsmulti(self):
        self.cursorturns("-multiprocess")

    def cursorturns(self, hostargs):
        # Without the page API, a page changes its cursor and its title once a turn of its thread, 3000 turns,
        # while another task's page makes client-answered calls and a new client connects: the calls all come back
        # right, the connect is answered, and however many turns the page makes, what they change reaches the
        # host's UI thread at most once each 8 ms of the page's loop (the stand-in wakes it for a page's state at
        # most once each 16 ms), counted by the titles the browser side took (its journal). Each turn's changes
        # reaching the UI thread on their own is what starved the other task.
        # tools/host-endurance.sh asks for a loop of some seconds instead (TALVO_TURNS_SECONDS) and the host's
        # figures around it.
        seconds = int(os.environ.get("TALVO_TURNS_SECONDS", "0"))
        turns = 0 if seconds else 3000
        user = json.dumps([0, 1, 2, 3, "name-v", 5, 6, "sign-v", True, 9, 10, 11], separators=(",", ":"))
        fire = lambda n, m: json.dumps({"Cmd": "fireEvent",
                                        "Args": ["talvo.event.mic.onusermove", "[%d,%d]" % (n, m)]})
        calls = 0 if seconds else 80
        texts = {"USER_RECORD": user, "TURNS": fire(turns, seconds), "CALLS": fire(calls, seconds),
                 "READY_TURNS": client_json("ready", "turns"), "READY_CALLS": client_json("ready", "calls"),
                 "DONE": client_json("done", "80 of 80"),
                 "LOOPED": client_json("looped", "turns %s" % (turns or "timed"))}
        script = """start ${TALVOHOST} ${HOSTARGS}
connect 5
connect 6
answer talvo.user.getuserinfo ${USER_RECORD}
answer-mode answer quiet
newtask 5 url=${PAGE}?turns param="0|0|320|240"
expect 5 113 text ${READY_TURNS}
newtask 6 url=${PAGE}?calls param="0|0|320|240"
expect 6 113 text ${READY_CALLS}
""" + ("usage-mark\n" if seconds else "") + """json 5 ${TURNS}
json 6 ${CALLS}
# a connect of client 7 while the page turns
raw 0700000001000000
expect 7 2 u32 0
""" + ('wait-journal "title=calls done:"\n' if seconds else "expect 6 113 text ${DONE}\n") + """expect 5 113 text ${LOOPED}
# the page's last state reaches the UI thread within a step of its last turn, which told the client before
wait-journal "title=span "
alive
""" + ("usage-flat 40 4 64\n" if seconds else "") + """exit 0
wait-exit 0
"""
        self.run_script("cursorturns" + hostargs, "notices.html", texts, hostargs=hostargs, script=script,
                        ini="[cfg]\nreplytimeout=%d\n" % LONG_REPLY_TIMEOUT_MS)
        with open(self.journal_path, encoding="utf-8", errors="replace") as f:
            # Each line starts with the number of the process that wrote it.
            titles = [l[l.index("TitleChange "):] for l in f.read().splitlines() if "TitleChange " in l]
        for line in titles:
            if " title=calls done:" in line:
                print("the other task's %s" % line.split(" title=", 1)[1])
        span = [l for l in titles if " title=span " in l]
        self.assertEqual(len(span), 1, "the page's last title is not in the journal")
        browser = span[0].split(" ")[1]
        took = [l for l in titles if l.split(" ")[1] == browser and " title=turn " in l]
        span_ms = int(span[0].rsplit(" ", 1)[1])
        print("%d of the page's turns reached the UI thread over its %d ms" % (len(took), span_ms))
        self.assertLessEqual(len(took), 2 + span_ms // 8,
                             "the page's turns reached the UI thread one by one: %d titles over %d ms" %
                             (len(took), span_ms))

    def test_focusloop(self):
        self.focusloop("-singleprocess")

    def test_focusloopmulti(self):
        self.focusloop("-multiprocess")

    def focusloop(self, hostargs):
        # Two foreign pages (no page API, no user's hand) move their focus between a field and a box for two
        # seconds, one in a tight loop, the other once a turn of its thread: each page's last title reaches its
        # window, and however many changes a page makes, what reaches the browser side of the editable state
        # (the stand-in journals each process message it hands the host) comes at most once each 8 ms of the
        # page's loop (the host's renderer side sends a page's newest state at most once each 16 ms). Each change
        # crossing on its own is what made the host's memory grow in a single process and held every page's
        # notifications back. tools/host-endurance.sh runs the same page for longer.
        script = """start ${TALVOHOST} ${HOSTARGS}
connect 5
connect 8
newtask 5 url=${FOREIGN_PAGE}?tight&s=2 param="0|0|320|240"
newtask 8 url=${FOREIGN_PAGE}?turn&s=2 param="0|0|320|240"
window-text 5 "focus done"
window-text 8 "focus done"
alive
exit 0
wait-exit 0
"""
        self.run_script("focusloop" + hostargs, "focusloop.html", {}, hostargs=hostargs, script=script)
        with open(self.journal_path, encoding="utf-8", errors="replace") as f:
            # Each line starts with the number of the process that wrote it.
            journal = [l.split(" ", 1)[1] if " " in l else l for l in f.read().splitlines()]
        loops = [l for l in journal if l.startswith("Console browser=") and " focusloop: " in l]
        self.assertEqual(len(loops), 2, "the pages' loops did not both end: %s" % loops)
        for line in loops:
            browser = line.split(" ")[1]
            mode, changes, _, _, span_ms = line.split(" focusloop: ", 1)[1].split(" ")[:5]
            sent = [l for l in journal if l.startswith("ProcessMessage to browser %s name=ClientRenderer."
                                                        "FocusedNodeChanged " % browser)]
            print("%s loop: %s changes over %s ms, %d reached the browser side" % (mode, changes, span_ms, len(sent)))
            self.assertLessEqual(len(sent), 2 + int(span_ms) // 8,
                                 "the %s loop's changes crossed one by one: %d over %s ms" %
                                 (mode, len(sent), span_ms))

    def test_menus(self):
        # Two tasks' pages each register a context-menu item: each page's menu shows its own item only, and a
        # menu command reaches only the page whose menu it was (browser 1 is task 5's page, browser 2 task 6's).
        texts = {"READY_A": client_json("ready", "a"), "READY_B": client_json("ready", "b"),
                 "MENU_7": client_json("menu", "menuid=7"), "MENU_8": client_json("menu", "menuid=8")}
        script = """start ${TALVOHOST} -singleprocess
answer-mode answer quiet
connect 5
connect 6
newtask 5 url=${PAGE}?a param="0|0|320|240"
expect 5 113 text ${READY_A}
newtask 6 url=${PAGE}?b param="0|0|320|240"
expect 6 113 text ${READY_B}
cef contextmenu 2 1
cef menucommand 2 8
cef menucommand 1 7
expect 6 113 text ${MENU_8}
expect 5 113 text ${MENU_7}
wait-journal "ContextMenu browser=2 flags=1 items=8:B-item"
alive
exit 0
wait-exit 0
"""
        self.run_script("menus", "menus.html", texts, script=script)

    def test_http(self):
        ticket = "tk-7f3a9c-ticket"
        texts = {
            "TICKET": ticket,
            "SUB_DOWNLOAD": client_json("talvo.event.http.onhttpdownloadresult",
                                        '{"id":5430,"seq":1,"subscribe":true,"browser":1,"context":1}'),
            "SUB_RESPONSE": client_json("talvo.event.security.onhttprequestres",
                                        '{"id":5401,"seq":2,"subscribe":true,"browser":1,"context":1}'),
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

    def test_longstring(self):
        script = """start ${TALVOHOST} -singleprocess
connect 5
newtask 5 url=${PAGE} param="0|0|320|240"
expect 5 113 text ${AFTER}
alive
exit 0
wait-exit 0
"""
        self.run_script("longstring", "longstring.html", {"AFTER": client_json("after", "the long one went nowhere")},
                        script=script)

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
