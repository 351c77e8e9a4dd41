#!/usr/bin/env python3
"""Makes the extraction tests' archive: items under each path prefix, a nested folder, an empty file and a
file spread over two solid blocks, with the source tree kept beside it for byte comparison."""
import os
import random
import shutil
import subprocess
import sys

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
subprocess.run(["7zz", "a", "-t7z", "-bd", "-bso0", "-bsp0", "-m0=LZMA2", "-ms=64k",
                os.path.join(out, "items.7z"), "InstallDir", "AppData", "Other", "top.txt"], cwd=src, check=True)
