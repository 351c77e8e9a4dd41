#!/usr/bin/env python3
"""Runs a command while the loopback HTTP server runs, and returns the command's exit code.

    with_server.py [--root DIR] [--routes FILE] [--port N] -- command args...

The command gets in its environment:
    TALVO_HTTP_PORT           the server's port
    TALVO_HTTP_URL            http://127.0.0.1:<port>
    TALVO_HTTP_REQUESTS       the file of recorded requests (JSON lines), as a host path
    TALVO_HTTP_REQUESTS_WIN   the same file as a Windows path under Wine (Z:\\...)
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from httpserver import LoopbackServer  # noqa: E402


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        sys.exit("usage: with_server.py [server options] -- command ...")
    split = argv.index("--")
    parser = argparse.ArgumentParser()
    parser.add_argument("--root")
    parser.add_argument("--routes")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=600.0)
    args = parser.parse_args(argv[:split])
    command = argv[split + 1:]
    with tempfile.TemporaryDirectory(prefix="talvo-http-") as work:
        with LoopbackServer(root=args.root, routes=args.routes, port=args.port, lifetime=args.lifetime,
                            workdir=work) as server:
            env = dict(os.environ)
            env["TALVO_HTTP_PORT"] = str(server.port)
            env["TALVO_HTTP_URL"] = server.url("")
            env["TALVO_HTTP_REQUESTS"] = server.requests_file
            env["TALVO_HTTP_REQUESTS_WIN"] = "Z:" + os.path.abspath(server.requests_file).replace("/", "\\")
            return subprocess.call(command, env=env)


if __name__ == "__main__":
    sys.exit(main())
