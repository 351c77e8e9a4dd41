#!/usr/bin/env python3
"""Runs the foundation demo under Wine with the memory pool on and off and checks what it prints."""
import os
import subprocess
import sys

demo = sys.argv[1]
wine_run = os.environ["TALVO_WINE_RUN"]


def run(*args):
    result = subprocess.run([wine_run, demo, *args], capture_output=True, timeout=120)
    out = result.stdout.decode("utf-8").replace("\r\n", "\n")
    if result.returncode != 0:
        sys.exit(f"demo {args} exited with {result.returncode}:\n{out}\n{result.stderr.decode(errors='replace')}")
    return out.splitlines()


def expect(lines, wanted, where):
    missing = [w for w in wanted if w not in lines]
    if missing:
        sys.exit(f"{where}: missing lines {missing}\nprinted:\n" + "\n".join(lines))


common = [
    "default string: null yes, empty yes",
    'string from "": null no, empty yes; equal to the default: yes',
    "a copy shares the block: yes, count 2",
    "after replacing \\ by / in the copy: C:/Program Files/Talvo/Talvo.exe",
    "the original is unchanged: C:\\Program Files\\Talvo\\Talvo.exe, count 1",
    "directory part: C:\\Program Files\\Talvo",
    "upper case: C:\\PROGRAM FILES\\TALVO\\TALVO.EXE",
    "capacities while appending 300 units one by one: 6 14 22 54 86 118 150 182 214 246 278 310 ",
    "number(255, 16) = ff, number(-1, 16) = ffffffff, number(-5, 10) = -5, "
    "number(-1, 2) = 11111111111111111111111111111111",
    "from UTF-8: gr\u00fc\u00df dich, \u4f60\u597d",
    "byte array of 3 bytes starting with 0: length 3, capacity 3",
    "byte array resized to 100 bytes: capacity 108; then to 10 bytes: capacity 12",
    "Debug: zufoundation_demo: diagnostic line with a number 42 ",
    "done",
]

on = run()
expect(on, common + [
    "memory pool: on",
    "  0 -> 8, pool", "  9 -> 16, pool", "  20 -> 24, pool", "  33 -> 48, pool", "  100 -> 128, pool",
    "  256 -> 256, pool", "  257 -> 257, heap", "  4000 -> 4000, heap",
    "realloc 20 -> 24 bytes: kept in place",
    "realloc 24 -> 25 bytes: moved, usable size 32",
    "reports: 2",
], "pool on")
reports = [l for l in on if l.startswith("  pool report")]
if len(reports) != 2 or "mp_free - repeat free block 0x" not in reports[0] \
        or "mp_free - detect block 0x" not in reports[1] or not reports[1].endswith(" corrupt!") \
        or not all("[mem pool error dectect!]" in r for r in reports):
    sys.exit("pool on: unexpected reports:\n" + "\n".join(reports))
if not any(l.startswith("program: ") and l.endswith("zufoundation_demo.exe") for l in on):
    sys.exit("pool on: no program path line:\n" + "\n".join(on))

off = run("/DisableMemPool")
expect(off, common + [
    "memory pool: off (every request goes to the C runtime heap)",
    "  20 -> 20, heap", "  256 -> 256, heap", "chunks in use: 0",
], "pool off")
if any(l.startswith("  pool report") for l in off):
    sys.exit("pool off: unexpected reports")
print("demo checked with the pool on and off")
