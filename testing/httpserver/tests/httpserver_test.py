#!/usr/bin/env python3
"""Checks the loopback server's answers, its request record and that it stops by itself."""
import http.client
import errno
import os
import re
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from httpserver import LoopbackServer  # noqa: E402

ROUTES = {
    "/text": {"body": "hello", "content_type": "text/plain"},
    "/empty": {"status": 204},
    "/chunked": {"body": "hello world", "chunked": True, "chunk_size": 4},
    "/short": {"body": "12345", "length": 10},
    "/nolength": {"body": "abc", "no_length": True},
    "/stall": {"body": "late", "delay": 5},
    "/header": {"body": "x", "headers": {"X-Test": "1"}},
    "/repeat": {"body": "ab", "repeat": 3},
    "/ws": {"websocket": "echo"},
    "/never": {"body": "x", "never": True},
    "/drop": {"drop": True},
    "/trickle": {"body": "abc", "trickle": 0.01},
    "/trickle_body": {"body": "abc", "trickle_body": 0.05},
    "/moved": {"redirect": "http://localhost:{port}/text"},
    "/moved307": {"redirect": "/text", "status": 307},
    "/turns": {"body": "x", "sequence": [{"body": "first"}, {"status": 404}, {"body": "last"}]},
}


def raw_get(port, path, timeout=5.0):
    """Sends one GET and reads until the server closes or the answer is complete."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path).encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return data
            data += chunk


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.work.name, "pgs.txt"), "wb") as f:
            f.write(b'[{"id":"1"}]')
        cls.server = LoopbackServer(root=cls.work.name, routes=ROUTES)
        cls.server.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.work.cleanup()

    def get(self, path, method="GET", body=None, headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=5)
        conn.request(method, path, body=body, headers=headers or {})
        response = conn.getresponse()
        data = response.read()
        conn.close()
        return response, data

    def test_answers(self):
        cases = [
            # path, status, body, Content-Length header (None: absent)
            ("/pgs.txt", 200, b'[{"id":"1"}]', "12"),
            ("/text?x=1", 200, b"hello", "5"),
            ("/empty", 204, b"", None),
            ("/missing", 404, b"not found", "9"),
            ("/chunked", 200, b"hello world", None),
            ("/../etc/passwd", 404, b"not found", "9"),
            ("/repeat", 200, b"ababab", "6"),
        ]
        for path, status, body, length in cases:
            with self.subTest(path=path):
                response, data = self.get(path)
                self.assertEqual(response.status, status)
                self.assertEqual(data, body)
                self.assertEqual(response.getheader("Content-Length"), length)

    def test_redirect(self):
        # (path, status, Location): the server's own port stands in the target where the route asks for it.
        cases = [("/moved", 302, "http://localhost:%d/text" % self.server.port), ("/moved307", 307, "/text")]
        for path, status, location in cases:
            with self.subTest(path=path):
                response, _ = self.get(path)
                self.assertEqual(response.status, status)
                self.assertEqual(response.getheader("Location"), location)

    def test_extra_headers(self):
        response, _ = self.get("/header")
        self.assertEqual(response.getheader("X-Test"), "1")
        self.assertEqual(response.getheader("Content-Type"), "text/plain; charset=utf-8")
        response, _ = self.get("/text")
        self.assertEqual(response.getheader("Content-Type"), "text/plain")

    def test_chunked_on_the_wire(self):
        raw = raw_get(self.server.port, "/chunked")
        self.assertIn(b"Transfer-Encoding: chunked\r\n", raw)
        self.assertTrue(raw.endswith(b"\r\n\r\n4\r\nhell\r\n4\r\no wo\r\n3\r\nrld\r\n0\r\n\r\n"))

    def test_wrong_length_and_no_length(self):
        raw = raw_get(self.server.port, "/short")
        self.assertIn(b"Content-Length: 10\r\n", raw)
        self.assertTrue(raw.endswith(b"\r\n\r\n12345"))  # then the connection closes
        raw = raw_get(self.server.port, "/nolength")
        self.assertNotIn(b"Content-Length", raw)
        self.assertTrue(raw.endswith(b"\r\n\r\nabc"))

    def test_connection_close_is_honoured(self):
        # Asked to close, the server says so once and closes (raw_get reads until the end of the connection).
        for path in ("/text", "/short", "/nolength", "/chunked"):
            with self.subTest(path=path):
                raw = raw_get(self.server.port, path)
                self.assertEqual(raw.split(b"\r\n\r\n", 1)[0].count(b"\r\nConnection: close"), 1)
        # Without the ask the connection is kept for the next request.
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=5)
        for _ in range(2):
            conn.request("GET", "/text")
            response = conn.getresponse()
            self.assertEqual(response.read(), b"hello")
            self.assertIsNone(response.getheader("Connection"))
        conn.close()

    def test_websocket(self):
        import base64
        import hashlib

        def frame(opcode, payload):  # a client's frame: masked
            mask = b"\x01\x02\x03\x04"
            return bytes([0x80 | opcode, 0x80 | len(payload)]) + mask + bytes(
                b ^ mask[i % 4] for i, b in enumerate(payload))

        def read(s):
            head = s.recv(2)
            n = head[1] & 0x7F
            data = b""
            while len(data) < n:
                data += s.recv(n - len(data))
            return head[0] & 0x0F, data

        with socket.create_connection(("127.0.0.1", self.server.port), timeout=5) as s:
            key = base64.b64encode(b"0123456789abcdef").decode()
            s.sendall(("GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % key).encode())
            head = b""
            while b"\r\n\r\n" not in head:
                head += s.recv(1)
            accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
            self.assertTrue(head.startswith(b"HTTP/1.1 101"), head)
            self.assertIn(b"Sec-WebSocket-Accept: " + accept, head)
            self.assertEqual(read(s), (1, b"hello"))
            s.sendall(frame(1, "ping \u4e2d".encode()))
            self.assertEqual(read(s), (1, "echo:ping \u4e2d".encode()))
            s.sendall(frame(8, (1000).to_bytes(2, "big") + b"ok"))
            self.assertEqual(read(s), (8, (1000).to_bytes(2, "big") + b"ok"))
        bodies = [r["body"] for r in self.server.requests() if r["method"] == "WS"]
        self.assertEqual(bodies[-2:], ["ping \u4e2d", "close 1000 ok"])

    def test_sequence(self):
        answers = [self.get("/turns") for _ in range(4)]
        self.assertEqual([(r.status, body) for r, body in answers],
                         [(200, b"first"), (404, b"x"), (200, b"last"), (200, b"last")])

    def test_stall(self):
        with self.assertRaises(socket.timeout):
            raw_get(self.server.port, "/stall", timeout=0.5)

    def test_never_and_drop(self):
        with self.assertRaises(socket.timeout):
            raw_get(self.server.port, "/never", timeout=0.5)
        self.assertEqual(raw_get(self.server.port, "/drop"), b"")
        self.assertEqual([r["path"] for r in self.server.requests() if r["path"] in ("/never", "/drop")],
                         ["/never", "/drop"])

    def test_trickle(self):
        # The answer arrives whole and in order, and spread over time: the server waits its pause before each
        # byte it trickles, so however the reader's reads cut the stream, byte n of the trickled part (the whole
        # answer, or the body after the headers) cannot have been read before n pauses from the request.
        for path, key in [("/trickle", "trickle"), ("/trickle_body", "trickle_body")]:
            pause = ROUTES[path][key]
            with self.subTest(path=path):
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=5) as s:
                    asked = time.monotonic()
                    s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path).encode())
                    data, reads = b"", []  # (how much was read in all, when)
                    while True:
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        data += chunk
                        reads.append((len(data), time.monotonic() - asked))
                head, body = data.split(b"\r\n\r\n", 1)
                self.assertTrue(head.startswith(b"HTTP/1.1 200"), head)
                self.assertEqual(body, b"abc")
                start = 0 if path == "/trickle" else len(head) + 4
                early = [(n, round(t, 3)) for n, t in reads if n - 1 - start > 0 and t < (n - 1 - start) * pause]
                self.assertEqual(early, [], "bytes read (in all, seconds after the request) before their pauses")

    def test_after_waits_for_the_line_it_names(self):
        # The answer is held while the file lacks the line (whatever else it holds), and comes once it is there.
        # The file is a pipe: each time the server reads it, it takes what the test writes, and the test knows
        # when the server looks. The server is seen reading the file twice (the second time after it found the
        # first text without the line) before any answer came, and its answer comes only once the line is there.
        marker = os.path.join(tempfile.mkdtemp(dir=self.work.name), "journal.txt")
        os.mkfifo(marker)
        routes = {"/after": {"body": "go", "after": {"file": marker, "pattern": r"Commit browser=1 url=\S+/next\.html"}}}
        texts = ["1 Commit browser=1 url=http://a/other.html\n",
                 "1 Commit browser=1 url=http://a/other.html\n2 Commit browser=1 url=http://a/next.html\n"]
        looked = []  # how often the server has opened the file; a pipe written to the test's main thread
        wake_read, wake_write = os.pipe()

        def reader_gone():
            # Whether the server has closed the file since its last read: a writer opened while the reader of the
            # last round is still closing would join that reader, and what it writes would be lost with it.
            try:
                os.close(os.open(marker, os.O_WRONLY | os.O_NONBLOCK))
                return False
            except OSError as e:
                if e.errno != errno.ENXIO:
                    raise
                return True

        def feed():
            for text in texts:
                while not reader_gone():
                    time.sleep(0.005)
                with open(marker, "w") as f:  # opens once the server opens the file to read it
                    looked.append(text)
                    os.write(wake_write, b"x")
                    if len(looked) == len(texts):
                        main_checked.wait()
                    f.write(text)

        main_checked = threading.Event()
        feeder = threading.Thread(target=feed, daemon=True)
        with LoopbackServer(routes=routes) as server:
            with socket.create_connection(("127.0.0.1", server.port), timeout=30) as s:
                s.sendall(b"GET /after HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                feeder.start()
                # Until the server opens the file the second time, nothing may come on the socket.
                while len(looked) < len(texts):
                    ready = select.select([s, wake_read], [], [])[0]
                    self.assertNotIn(s, ready, "answered before the line came (the server read the file %d times)"
                                     % len(looked))
                    os.read(wake_read, 1)
                # The server is reading the file for the second time: it has not answered and cannot meanwhile.
                self.assertEqual(select.select([s], [], [], 0)[0], [], "answered before the line came")
                main_checked.set()
                data = b""
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            feeder.join()
        os.close(wake_read)
        os.close(wake_write)
        self.assertTrue(data.startswith(b"HTTP/1.1 200"), data)
        self.assertTrue(data.endswith(b"\r\n\r\ngo"), data)

    def test_held_answers_end_when_the_server_stops(self):
        with LoopbackServer(routes={"/never": {"never": True}, "/t": {"body": "x" * 100, "trickle": 60}}) as server:
            sockets = [socket.create_connection(("127.0.0.1", server.port)) for _ in range(2)]
            for s, path in zip(sockets, ["/never", "/t"]):
                s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path).encode())
            while len(server.requests()) < 2:
                sockets[0].settimeout(0.05)
                try:
                    sockets[0].recv(1)
                except socket.timeout:
                    pass
            server.stop()
            for s in sockets:
                s.settimeout(30)
                while s.recv(65536):
                    pass
                s.close()

    def test_fallback_route(self):
        with LoopbackServer(root=self.work.name, routes={"*": {"body": "any"}, "/text": {"body": "t"}}) as server:
            for path, body in [("/text", b"t"), ("/pgs.txt", b'[{"id":"1"}]'), ("/else/c.gif?x=1", b"any")]:
                with self.subTest(path=path):
                    self.assertEqual(raw_get(server.port, path).split(b"\r\n\r\n", 1)[1], body)

    def test_record(self):
        self.get("/rec/c.gif?act=pcsdkprotocol&moreinfo=%7B%7D&empty=", headers={"X-Custom": "a b"})
        self.get("/rec/post", method="POST", body=b"k=v")
        records = [r for r in self.server.requests() if r["path"].startswith("/rec/")]
        self.assertEqual([r["method"] for r in records], ["GET", "POST"])
        first = records[0]
        self.assertEqual(first["query"], "act=pcsdkprotocol&moreinfo=%7B%7D&empty=")
        self.assertEqual(first["params"], {"act": ["pcsdkprotocol"], "moreinfo": ["{}"], "empty": [""]})
        self.assertIn(["X-Custom", "a b"], first["headers"])
        self.assertEqual(records[1]["body"], "k=v")


class ReadmeTest(unittest.TestCase):
    def test_the_readme_lists_every_key_an_answer_may_have(self):
        # A mode the server answers to that the README leaves out is one no test writer knows of.
        with open(os.path.join(os.path.dirname(HERE), "httpserver.py"), encoding="utf-8") as f:
            code = f.read()
        used = set(re.findall(r'answer(?:\.get\(|\[)"(\w+)"', code)) | set(re.findall(r'"(\w+)" in answer', code))
        self.assertGreater(len(used), 10, "the keys of an answer were not found in the server")
        with open(os.path.join(os.path.dirname(HERE), "README.md"), encoding="utf-8") as f:
            listed = {key for cell in re.findall(r"^\| ([^|]+)\|", f.read(), re.M) for key in re.findall(r"`(\w+)`", cell)}
        self.assertEqual(sorted(used - listed), [])


class StopTest(unittest.TestCase):
    def test_lifetime(self):
        proc = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(HERE), "httpserver.py"),
                                 "--lifetime", "1"], stdout=subprocess.PIPE)
        port = int(proc.stdout.readline())
        self.assertGreater(port, 0)
        self.assertEqual(proc.wait(timeout=10), 0)
        proc.stdout.close()

    def test_stdin_eof(self):
        server = LoopbackServer()
        server.start()
        process = server.process
        server.process.stdin.close()
        self.assertEqual(process.wait(timeout=10), 0)
        server.process.stdout.close()
        server.process = None


if __name__ == "__main__":
    unittest.main()
