"""The loopback HTTP server of testing/httpserver, and a statistics server made of it."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "httpserver"))
from httpserver import LoopbackServer  # noqa: E402,F401


class StatServer(LoopbackServer):
    """A loopback statistics server: every path answers 200 with a small GIF; requests() lists what came in (each
    a dict with "path", "query", "params", "headers" as [name, value] pairs, "body", "time")."""

    GIF = {"body": "GIF89a", "content_type": "image/gif"}

    def __init__(self, port=0):
        super().__init__(routes={"*": self.GIF}, port=port)
        self.start()

    @property
    def address(self):
        return "http://127.0.0.1:%d" % self.port

    def close(self):
        self.__exit__(None, None, None)
