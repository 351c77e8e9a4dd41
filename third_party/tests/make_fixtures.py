#!/usr/bin/env python3
"""Makes the LZMA SDK test's payload (text, random bytes, an x86 binary, a nested folder) and packs it with 7zz
using each coder the installer may meet."""
import os, random, shutil, subprocess, sys

out = sys.argv[1]
x86 = sys.argv[2]  # an i686 binary, so the x86 filters have something to do
payload = os.path.join(out, "payload")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(os.path.join(payload, "InstallDir", "8.51.0.1", "deep"))
os.makedirs(os.path.join(payload, "AppData"))
rng = random.Random(1)
with open(os.path.join(payload, "InstallDir", "readme.txt"), "w", encoding="utf-8") as f:
    f.write("".join("line %d of the payload, some text\n" % i for i in range(20000)))
with open(os.path.join(payload, "InstallDir", "8.51.0.1", "random.bin"), "wb") as f:
    f.write(bytes(rng.getrandbits(8) for _ in range(300000)))
with open(os.path.join(payload, "InstallDir", "8.51.0.1", "deep", "empty.dat"), "wb"):
    pass
shutil.copyfile(x86, os.path.join(payload, "InstallDir", "8.51.0.1", "x86.dll"))
with open(os.path.join(payload, "AppData", "ProductInfo.txt"), "wb") as f:
    f.write(b"\xef\xbb\xbfcount=3\n")

def pack(name, *args):
    subprocess.run(["7zz", "a", "-bd", "-bso0", "-bsp0", *args, os.path.join(out, name), "."],
                   cwd=payload, check=True)

pack("lzma2.7z", "-m0=LZMA2", "-mf=off")
pack("lzma.7z", "-m0=LZMA", "-mf=off")
pack("bcj_lzma2.7z", "-m0=LZMA2", "-mf=BCJ")
pack("bcj2.7z", "-mf=BCJ2")
pack("multiblock.7z", "-m0=LZMA2", "-ms=64k", "-mf=BCJ")
