#!/usr/bin/env python3
"""Loopback HTTP server of the tests: stands in for the statistics and options servers.

Listens on 127.0.0.1 (a free port unless --port is given), prints the port as the first line of its
standard output, and records every request as one JSON line *before* answering it:

    {"method": "GET", "path": "/c.gif", "query": "act=...&key=...", "params": {"act": ["..."]},
     "headers": [["Content-Type", "application/x-www-form-urlencoded"], ...], "body": "", "time": 1700000000.0}

It answers from a routes file (JSON object: path -> answer) or else serves the file of that path under
--root; anything else is 404. An answer may say:

    status        HTTP status (default 200); 204 and 304 never carry a body
    body | file   the body as text (UTF-8), or a file under --root
    repeat        the body text repeated this many times
    content_type  the Content-Type (default from the file name, else text/plain)
    headers       extra headers, {"Name": "value"}
    delay         seconds to wait before answering (a stalled server)
    body_delay    seconds to wait between the headers and the body
    length        the Content-Length announced instead of the real one (the real body is sent, then the
                  connection is closed)
    chunked       true: Transfer-Encoding chunked, no Content-Length (chunk_size bytes a chunk, default 5)
    no_length     true: neither Content-Length nor chunks; the body ends when the connection closes
    never         true: the request is read and recorded, and then nothing is answered; the connection stays
                  open until the client gives up or the server stops (a server that accepts and never answers)
    drop          true: the connection is closed at once after the request, with no answer
    trickle       seconds between bytes: the whole answer, status line and headers included, is sent one byte
                  at a time (a server that trickles)
    trickle_body  the same for the body alone, after headers sent at once
    sequence      a list of answers for the route's requests in turn: the n-th request gets the n-th (each over
                  the route's other keys), the last one those after it (a server whose answer changes)
    redirect      the Location of a redirect (status 302 unless `status` says another); "{port}" in it
                  stands for the server's own port, so a route can send the client to another origin of the
                  same server ("http://localhost:{port}/page.html")
    after         {"file": PATH, "pattern": REGEX}: the answer waits until a line of the file PATH matches REGEX (a
                  line the program under test writes once it got where the test wants it, such as a journal's);
                  the safety net (TALVO_TEST_SAFETY_NET, 120 s) ends the wait, and the answer comes then as it
                  would have
    websocket     "echo": a websocket endpoint (RFC 6455). It greets with the text "hello", answers every text
                  with "echo:" and the text, closes with code 4000 "bye" on the text "close", drops the
                  connection without a closing handshake on "drop", and answers a client's close with its code
                  and reason. Every message that comes in is recorded as a request {"method": "WS",
                  "body": TEXT} (a close as "close CODE REASON", the answer to the server's close as
                  "close-answer").

The query string never selects a route. The server stops by itself after --lifetime seconds, or when its
standard input closes (--watch-stdin), whichever comes first.
"""
import argparse
import base64
import hashlib
import json
import mimetypes
import os
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class _Stopped(Exception):
    """The server stops while an answer is still being trickled."""


class _Trickle:
    """A write stream that sends one byte, flushes, and waits `pause` seconds before the next."""

    def __init__(self, stream, pause, stopping):
        self._stream, self._pause, self._stopping = stream, pause, stopping

    def write(self, data):
        for i in range(len(data)):
            if self._stopping.wait(self._pause):
                raise _Stopped()
            self._stream.write(data[i:i + 1])
            self._stream.flush()
        return len(data)

    def __getattr__(self, name):  # flush, close, closed: those of the stream
        return getattr(self._stream, name)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TalvoTestServer/1"

    def log_message(self, fmt, *args):  # quiet: the record file is the log
        pass

    def _record(self, body):
        split = urllib.parse.urlsplit(self.path)
        entry = {
            "method": self.command,
            "path": split.path,
            "query": split.query,
            "params": urllib.parse.parse_qs(split.query, keep_blank_values=True),
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", errors="replace"),
            "time": time.time(),
        }
        with self.server.record_lock:
            if self.server.requests_file:
                with open(self.server.requests_file, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")
        return split.path

    def _answer_for(self, path):
        route = self.server.routes.get(path)
        if route is not None:
            return self._in_turn(path, route)
        root = self.server.root
        fallback = self.server.routes.get("*")
        if root:
            candidate = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if candidate.startswith(os.path.realpath(root) + os.sep) and os.path.isfile(candidate):
                return {"file": os.path.relpath(candidate, root)}
        if fallback is not None:
            return self._in_turn("*", fallback)
        return {"status": 404, "body": "not found"}

    def _in_turn(self, key, route):
        """The route's answer, or, for a route with a sequence, the one whose turn it is."""
        answer = dict(route)
        sequence = answer.pop("sequence", None)
        if sequence:
            with self.server.record_lock:
                turn = self.server.turns.get(key, 0)
                self.server.turns[key] = turn + 1
            answer.update(sequence[min(turn, len(sequence) - 1)])
        return answer

    def _record_message(self, path, text):
        entry = {"method": "WS", "path": path, "query": "", "params": {}, "headers": [], "body": text,
                 "time": time.time()}
        with self.server.record_lock:
            if self.server.requests_file:
                with open(self.server.requests_file, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def _ws_send(self, opcode, payload):
        header = bytes([0x80 | opcode])
        n = len(payload)
        if n < 126:
            header += bytes([n])
        elif n < 65536:
            header += bytes([126]) + n.to_bytes(2, "big")
        else:
            header += bytes([127]) + n.to_bytes(8, "big")
        self.wfile.write(header + payload)
        self.wfile.flush()

    def _ws_read(self):
        """One whole message: (opcode, payload), or None when the connection ended."""
        message, first = b"", None
        while True:
            head = self.rfile.read(2)
            if len(head) < 2:
                return None
            fin, opcode, masked, n = head[0] & 0x80, head[0] & 0x0F, head[1] & 0x80, head[1] & 0x7F
            if n == 126:
                n = int.from_bytes(self.rfile.read(2), "big")
            elif n == 127:
                n = int.from_bytes(self.rfile.read(8), "big")
            mask = self.rfile.read(4) if masked else b"\0\0\0\0"
            data = bytearray(self.rfile.read(n))
            if len(data) < n:
                return None
            for i in range(n):
                data[i] ^= mask[i % 4]
            if opcode >= 8:  # control frames come whole, between fragments
                return opcode, bytes(data)
            first = opcode if first is None else first
            message += data
            if fin:
                return first, message

    def _websocket(self, path):
        key = self.headers.get("Sec-WebSocket-Key", "")
        accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
        self.send_response(101, "Switching Protocols")
        self.send_header("Upgrade", "websocket")
        self.send_header("Connection", "Upgrade")
        self.send_header("Sec-WebSocket-Accept", accept.decode())
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        self._ws_send(1, b"hello")
        while True:
            message = self._ws_read()
            if message is None:
                return
            opcode, data = message
            if opcode == 8:
                code = int.from_bytes(data[:2], "big") if len(data) >= 2 else 1005
                self._record_message(path, "close %d %s" % (code, data[2:].decode("utf-8", "replace")))
                self._ws_send(8, data)
                return
            if opcode == 9:
                self._ws_send(10, data)
                continue
            if opcode != 1:
                continue
            text = data.decode("utf-8", "replace")
            self._record_message(path, text)
            if text == "drop":
                self.connection.shutdown(2)
                return
            if text == "close":
                self._ws_send(8, (4000).to_bytes(2, "big") + b"bye")
                reply = self._ws_read()  # the client's answer to the close
                if reply is not None:
                    self._record_message(path, "close-answer")
                return
            self._ws_send(1, ("echo:" + text).encode("utf-8"))

    def _wait_after(self, answer):
        after = answer.get("after")
        if not after:
            return
        deadline = time.monotonic() + float(os.environ.get("TALVO_TEST_SAFETY_NET", "120"))
        while time.monotonic() < deadline:
            try:
                with open(after["file"], encoding="utf-8", errors="replace") as f:
                    if re.search(after["pattern"], f.read(), re.M):
                        return
            except OSError:
                pass
            if self.server.stopping.wait(0.05):
                return

    def _handle(self):
        if self.headers.get("Upgrade", "").lower() == "websocket":
            path = self._record(b"")
            answer = self._answer_for(path)
            if answer.get("websocket"):
                self._websocket(path)
                return
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        path = self._record(body)
        answer = self._answer_for(path)
        self._wait_after(answer)

        if "redirect" in answer:
            answer.setdefault("status", 302)
            answer["headers"] = dict(answer.get("headers", {}),
                                     Location=answer["redirect"].replace("{port}", str(self.server.server_address[1])))
        status = int(answer.get("status", 200))
        if "file" in answer:
            with open(os.path.join(self.server.root, answer["file"]), "rb") as f:
                payload = f.read()
            content_type = mimetypes.guess_type(answer["file"])[0] or "application/octet-stream"
        else:
            payload = answer.get("body", "").encode("utf-8") * int(answer.get("repeat", 1))
            content_type = "text/plain; charset=utf-8"
        content_type = answer.get("content_type", content_type)
        if status in (204, 304) or self.command == "HEAD":
            payload = b""

        if answer.get("never"):
            self.server.stopping.wait()
            self.close_connection = True
            return
        if answer.get("drop"):
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if answer.get("trickle"):
            self.wfile = _Trickle(self.wfile, float(answer["trickle"]), self.server.stopping)
        time.sleep(float(answer.get("delay", 0)))
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)
        # A client that asked for the connection to end is told it ends, as HTTP/1.1 servers do.
        closing = self.headers.get("Connection", "").strip().lower() == "close"
        if closing:
            self.send_header("Connection", "close")
        if answer.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
        elif answer.get("no_length"):
            if not closing:
                self.send_header("Connection", "close")
            closing = True
        elif "length" in answer:
            self.send_header("Content-Length", str(int(answer["length"])))
            if not closing:
                self.send_header("Connection", "close")
            closing = True
        elif status not in (204, 304):
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.flush()
        time.sleep(float(answer.get("body_delay", 0)))
        if answer.get("trickle_body"):
            self.wfile = _Trickle(self.wfile, float(answer["trickle_body"]), self.server.stopping)
        if answer.get("chunked"):
            size = max(1, int(answer.get("chunk_size", 5)))
            for i in range(0, len(payload), size):
                part = payload[i:i + size]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.wfile.write(payload)
        self.wfile.flush()
        if closing:
            self.close_connection = True

    def _safe_handle(self):
        try:
            self._handle()
        except (BrokenPipeError, ConnectionResetError, _Stopped):
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _safe_handle


def serve(root=None, routes=None, port=0, requests_file=None, port_file=None, lifetime=600.0, watch_stdin=False):
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.root = root
    server.routes = routes or {}
    server.requests_file = requests_file
    server.record_lock = threading.Lock()
    server.turns = {}  # route -> requests answered by it so far (for a sequence)
    server.stopping = threading.Event()  # set when the server stops: answers held open end then
    actual = server.server_address[1]
    if requests_file:
        open(requests_file, "a").close()
    if port_file:
        with open(port_file + ".tmp", "w") as f:
            f.write("%d\n" % actual)
        os.replace(port_file + ".tmp", port_file)
    print(actual, flush=True)

    def stop():
        server.stopping.set()
        server.shutdown()

    def stop_later():
        time.sleep(lifetime)
        stop()

    threading.Thread(target=stop_later, daemon=True).start()
    if watch_stdin:
        def stop_on_eof():
            try:
                while sys.stdin.buffer.read(4096):
                    pass
            except OSError:
                pass
            stop()
        threading.Thread(target=stop_on_eof, daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()


def load_routes(path):
    if not path:
        return {}
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Loopback HTTP server for tests (127.0.0.1 only).")
    parser.add_argument("--root", help="folder of files served by their path")
    parser.add_argument("--routes", help="JSON file: path -> answer")
    parser.add_argument("--port", type=int, default=0, help="port (default: a free one)")
    parser.add_argument("--port-file", help="file that receives the port")
    parser.add_argument("--requests", help="file that receives one JSON line per request")
    parser.add_argument("--lifetime", type=float, default=600.0, help="seconds until the server stops by itself")
    parser.add_argument("--watch-stdin", action="store_true", help="stop when standard input closes")
    args = parser.parse_args(argv)
    serve(args.root, load_routes(args.routes), args.port, args.requests, args.port_file, args.lifetime,
          args.watch_stdin)


# ---- For Python test drivers ------------------------------------------------------------------------------

class LoopbackServer:
    """Runs the server in a child process for the duration of a `with` block:

        with LoopbackServer(root=fixtures, routes={"/c.gif": {"body": "ok"}}) as server:
            run_program(server.url("/"))
            requests = server.requests()   # list of dicts, one per request, in order
    """

    def __init__(self, root=None, routes=None, requests_file=None, lifetime=600.0, port=0, workdir=None):
        import tempfile
        self._tmp = None
        if workdir is None:
            self._tmp = tempfile.TemporaryDirectory(prefix="talvo-http-")
            workdir = self._tmp.name
        self.root = root
        self.requests_file = requests_file or os.path.join(workdir, "requests.jsonl")
        self._routes_file = None
        if isinstance(routes, dict):
            self._routes_file = os.path.join(workdir, "routes.json")
            with open(self._routes_file, "w", encoding="utf-8") as f:
                json.dump(routes, f)
        elif routes:
            self._routes_file = routes
        self.lifetime = lifetime
        self.port = port
        self.process = None

    def start(self):
        import subprocess
        cmd = [sys.executable, os.path.abspath(__file__), "--port", str(self.port), "--requests",
               self.requests_file, "--lifetime", str(self.lifetime), "--watch-stdin"]
        if self.root:
            cmd += ["--root", self.root]
        if self._routes_file:
            cmd += ["--routes", self._routes_file]
        self.process = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.process.stdout.readline()
        if not line.strip():
            self.stop()
            raise RuntimeError("loopback server did not start")
        self.port = int(line)
        return self.port

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def requests(self):
        entries = []
        if os.path.exists(self.requests_file):
            with open(self.requests_file, encoding="utf-8") as f:
                entries = [json.loads(line) for line in f if line.strip()]
        return entries

    def stop(self):
        if self.process:
            try:
                self.process.stdin.close()
                self.process.wait(timeout=10)
            except Exception:
                self.process.kill()
                self.process.wait()
            self.process.stdout.close()
            self.process = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        if self._tmp:
            self._tmp.cleanup()


if __name__ == "__main__":
    main()
