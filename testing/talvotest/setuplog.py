"""Reading back a setup log: UTF-16LE after a byte-order mark, each message written as
"[YYYY-MM-DD hh:mm:ss] message" CR LF (a message may itself hold line breaks)."""
import os
import re

_STAMP = r"\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] "


class LogFormatError(AssertionError):
    """The log is not in the setup log's format."""


def messages(path):
    """The messages of the log at `path` in order, time stamps removed ([] when there is no log). Raises
    LogFormatError when the byte-order mark, a time stamp or the closing CR LF is missing."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        raw = f.read()
    if not raw:
        return []
    if raw[:2] != b"\xff\xfe":
        raise LogFormatError("%s does not start with the UTF-16LE byte-order mark" % path)
    text = raw[2:].decode("utf-16-le")
    if not text:
        return []
    if not text.endswith("\r\n"):
        raise LogFormatError("%s: the last line does not end with CR LF: %r" % (path, text[-80:]))
    lines = re.split(r"\r\n(?=%s)" % _STAMP, text[:-2])
    for line in lines:
        if not re.match(_STAMP, line):
            raise LogFormatError("%s: a line without its time stamp: %r" % (path, line))
    return [line[22:] for line in lines]


def in_order(lines, expected):
    """Raises AssertionError unless each expected message appears, in this order (other lines may come between).
    Closing line feeds are ignored (the log may fold them into its CR LF)."""
    pos = 0
    lines = [line.rstrip("\n") for line in lines]
    for want in expected:
        want = want.rstrip("\n")
        while pos < len(lines) and lines[pos] != want:
            pos += 1
        if pos >= len(lines):
            raise AssertionError("log line missing or out of order: %r\n--- log ---\n%s" % (want, "\n".join(lines)))
        pos += 1
