#!/usr/bin/env python3
"""Generates the benchmark's client payload: about 200 MB of mixed files laid out as the installer's archive is
(InstallDir/..., AppData/...): program-like binaries (code-like byte patterns with tables), compressed media
(incompressible), logs and text, and many small files. Deterministic (fixed seed); rebuilt only when missing.

usage: make_bench_payload.py OUT_DIR [TOTAL_MB]"""
import os
import random
import sys

out = sys.argv[1]
total_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 200
stamp = os.path.join(out, ".complete-%d" % total_mb)
if os.path.exists(stamp):
    sys.exit(0)
rng = random.Random(20261214)
MB = 1 << 20
WORDS = ("voice channel room friend message audio codec packet session server client update talvo install "
         "setup folder window render frame buffer thread queue event signal timer layout widget").split()


def binary_like(size):
    """Opcode-like bytes: short repeated instruction patterns, addresses and string tables."""
    chunks, n = [], 0
    ops = [bytes(rng.getrandbits(8) for _ in range(rng.randint(2, 7))) for _ in range(300)]
    while n < size:
        kind = rng.random()
        if kind < 0.7:
            c = b"".join(rng.choice(ops) for _ in range(64))
        elif kind < 0.85:
            c = b"".join((0x401000 + rng.randint(0, 1 << 20)).to_bytes(4, "little") for _ in range(32))
        else:
            c = (" ".join(rng.choice(WORDS) for _ in range(20)) + "\0").encode()
        chunks.append(c)
        n += len(c)
    return b"".join(chunks)[:size]


def text_like(size):
    lines, n = [], 0
    i = 0
    while n < size:
        line = "[2026-12-14 10:%02d:%02d] %s %d %s\n" % (i // 60 % 60, i % 60, rng.choice(WORDS), rng.randint(0, 99999),
                                                        " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12))))
        lines.append(line)
        n += len(line)
        i += 1
    return "".join(lines).encode()[:size]


def write(rel, data):
    path = os.path.join(out, *rel.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


budget = total_mb * MB
plan = []
# Large program files and libraries (about 45 %).
for i in range(12):
    plan.append(("InstallDir/8.51.0.1/lib%02d.dll" % i, "bin", int(budget * 0.045 / 1.2)))
# Compressed media that 7z cannot shrink (about 25 %): a few large, one bigger than a solid block's share.
for i in range(5):
    plan.append(("InstallDir/8.51.0.1/media/pack%d.dat" % i, "rand", int(budget * 0.05)))
# Text: logs, scripts, licences (about 20 %).
for i in range(40):
    plan.append(("InstallDir/8.51.0.1/res/text%02d.txt" % i, "text", int(budget * 0.005)))
# Many small files (about 10 %).
for i in range(600):
    kind = ("bin", "text", "rand")[i % 3]
    plan.append(("InstallDir/8.51.0.1/skin/s%03d/item%03d.%s" % (i // 50, i, ("dll", "xml", "png")[i % 3]), kind,
                 int(budget * 0.10 / 600)))
plan.append(("AppData/lang.config", "text", 2048))
for rel, kind, size in plan:
    data = {"bin": binary_like, "text": text_like, "rand": lambda s: rng.randbytes(s)}[kind](size)
    write(rel, data)
open(stamp, "w").close()
