#!/usr/bin/env python3
"""Makes the faulty archives of the installer's tests from the good one:
  corrupt.7z    the good archive with bytes of its packed data flipped (a CRC or data error mid-way)
  truncated.7z  the first half of the good archive (no end header)
  slip.7z       an archive whose items include "InstallDir/../x" (an item that would leave its folder)
  damaged.7z    a small archive of files stored as they are, one byte of its last file changed (only the CRC
                tells)

usage: make_variant_archives.py GOOD.7z OUT_DIR WORK_DIR"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

from make_extract_fixtures import changed_byte, damaged, damaged_tree


def main():
    good, out, work = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    data = bytearray(open(good, "rb").read())
    # Flip bytes well inside the packed streams (they follow the 32-byte start header).
    corrupt = bytearray(data)
    for i in range(64, min(len(corrupt) - 64, 64 + 4096), 7):
        corrupt[i] ^= 0x5A
    open(os.path.join(out, "corrupt.7z"), "wb").write(corrupt)
    open(os.path.join(out, "truncated.7z"), "wb").write(data[: len(data) // 2])

    # 7zz will not store "..", so store "InstallDir/__/x" with a plain header and rename it in place.
    stage = os.path.join(work, "slip")
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(os.path.join(stage, "InstallDir", "__"))
    with open(os.path.join(stage, "InstallDir", "before.txt"), "w") as f:
        f.write("written before the bad item\n")
    with open(os.path.join(stage, "InstallDir", "__", "x"), "w") as f:
        f.write("must never be written outside the install folder\n")
    tmp = os.path.join(work, "slip.7z")
    if os.path.exists(tmp):
        os.remove(tmp)
    subprocess.run(["7zz", "a", "-t7z", "-bd", "-bso0", "-bsp0", "-mhc=off", "-ms=off", tmp, "InstallDir"],
                   cwd=stage, check=True)
    arc = bytearray(open(tmp, "rb").read())
    next_offset, next_size = struct.unpack_from("<QQ", arc, 12)
    start = 32 + next_offset
    header = arc[start:start + next_size]
    old, new = "InstallDir/__".encode("utf-16-le"), "InstallDir/..".encode("utf-16-le")
    old_bs = "InstallDir\\__".encode("utf-16-le")
    count = header.count(old) + header.count(old_bs)
    if count == 0:
        sys.exit("make_variant_archives: item name not found in the plain header")
    header = header.replace(old, new).replace(old_bs, "InstallDir\\..".encode("utf-16-le"))
    arc[start:start + next_size] = header
    struct.pack_into("<I", arc, 28, zlib.crc32(bytes(header)) & 0xFFFFFFFF)
    struct.pack_into("<I", arc, 8, zlib.crc32(bytes(arc[12:32])) & 0xFFFFFFFF)
    open(os.path.join(out, "slip.7z"), "wb").write(arc)

    stage = os.path.join(work, "damaged")
    shutil.rmtree(stage, ignore_errors=True)
    damaged_tree(stage)
    damaged(out, "damaged.7z", stage, "Copy", changed_byte)


if __name__ == "__main__":
    main()
