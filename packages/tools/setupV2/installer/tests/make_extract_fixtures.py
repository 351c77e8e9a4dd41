#!/usr/bin/env python3
"""Makes the extraction tests' archives, with the source trees kept beside them for byte comparison:
  items.7z     items under each path prefix, a nested folder, an empty file and a file spread over two solid
               blocks
  badcrc.7z    a few files packed with LZMA2, the last one's stored CRC wrong (its data decodes cleanly)
  badbyte.7z   the same files stored uncompressed, one byte of the last one changed (nothing but the CRC can
               tell)

usage: make_extract_fixtures.py OUT_DIR"""
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib


def pack(archive, cwd, switches, names):
    subprocess.run(["7zz", "a", "-t7z", "-bd", "-bso0", "-bsp0"] + switches + [archive] + names, cwd=cwd, check=True)


def plain_header(arc):
    """(start, size) of the archive's end header, which must not be packed itself (7zz's -mhc=off)."""
    next_offset, next_size = struct.unpack_from("<QQ", arc, 12)
    return 32 + next_offset, next_size


def reseal(arc):
    """Puts right the end header's CRC and the start header's own after the end header was changed."""
    start, size = plain_header(arc)
    struct.pack_into("<I", arc, 28, zlib.crc32(bytes(arc[start:start + size])) & 0xFFFFFFFF)
    struct.pack_into("<I", arc, 8, zlib.crc32(bytes(arc[12:32])) & 0xFFFFFFFF)


def last_file(archive):
    """The path of the archive's last file item, in its own order (the order of extraction)."""
    out = subprocess.run(["7zz", "l", "-slt", "-ba", archive], check=True, capture_output=True, text=True).stdout
    last = None
    for block in out.split("\n\n"):
        fields = dict(line.split(" = ", 1) for line in block.splitlines() if " = " in line)
        if fields.get("Path") and "D" not in fields.get("Attributes", ""):
            last = fields["Path"]
    return last


def only(arc, needle, what):
    at = arc.find(needle)
    if at < 0 or arc.find(needle, at + 1) >= 0:
        sys.exit("make_extract_fixtures: %s not found exactly once" % what)
    return at


def damaged(out, name, src, method, damage):
    """Packs `src` with `method` and a plain end header, then lets `damage` change the last file's bytes or CRC."""
    path = os.path.join(out, name)
    pack(path, src, ["-m0=" + method, "-mhc=off"], ["InstallDir"])
    arc = bytearray(open(path, "rb").read())
    rel = last_file(path)
    data = open(os.path.join(src, rel), "rb").read()
    damage(arc, data)
    open(path, "wb").write(arc)


def wrong_crc(arc, data):
    """The CRC stored for the file in the end header, one bit off."""
    start, size = plain_header(arc)
    at = start + only(arc[start:start + size], struct.pack("<I", zlib.crc32(data) & 0xFFFFFFFF), "the file's CRC")
    arc[at] ^= 0x01
    reseal(arc)


def changed_byte(arc, data):
    """One byte in the middle of the file's stored data."""
    at = only(arc, data, "the file's stored bytes") + len(data) // 2
    arc[at] ^= 0x20


def damaged_tree(root):
    """Files that land in the install folder; the last one is made unique so that its bytes can be found."""
    rng = random.Random(11)
    os.makedirs(os.path.join(root, "InstallDir", "8.51.0.1"))
    with open(os.path.join(root, "InstallDir", "8.51.0.1", "first.dll"), "wb") as f:
        f.write(bytes(rng.getrandbits(8) for _ in range(20000)))
    with open(os.path.join(root, "InstallDir", "second.txt"), "w") as f:
        f.write("".join("line %d\n" % i for i in range(2000)))
    with open(os.path.join(root, "InstallDir", "third.dat"), "wb") as f:
        f.write(bytes(rng.getrandbits(8) for _ in range(9000)))


def main():
    out = sys.argv[1]
    src = os.path.join(out, "src")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(src, "InstallDir", "8.51.0.1", "deep"))
    os.makedirs(os.path.join(src, "AppData"))
    os.makedirs(os.path.join(src, "Other"))
    rng = random.Random(7)
    with open(os.path.join(src, "InstallDir", "8.51.0.1", "x.dll"), "wb") as f:
        f.write(bytes(rng.getrandbits(8) for _ in range(200000)))
    with open(os.path.join(src, "InstallDir", "8.51.0.1", "deep", "notes.txt"), "w") as f:
        f.write("".join("note %d\n" % i for i in range(30000)))
    open(os.path.join(src, "InstallDir", "empty.dat"), "wb").close()
    with open(os.path.join(src, "AppData", "lang.config"), "w") as f:
        f.write("language=zh-CN\n")
    with open(os.path.join(src, "Other", "a.txt"), "w") as f:
        f.write("other prefix\n")
    with open(os.path.join(src, "top.txt"), "w") as f:
        f.write("no prefix folder\n")
    pack(os.path.join(out, "items.7z"), src, ["-m0=LZMA2", "-ms=64k"], ["InstallDir", "AppData", "Other", "top.txt"])

    bad = os.path.join(out, "damaged-src")
    damaged_tree(bad)
    damaged(out, "badcrc.7z", bad, "LZMA2", wrong_crc)
    damaged(out, "badbyte.7z", bad, "Copy", changed_byte)


if __name__ == "__main__":
    main()
