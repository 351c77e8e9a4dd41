#!/usr/bin/env python3
"""Makes the installer's archive: the client payload folder (laid out as InstallDir/... and AppData/...) plus
freshly built programs, packed by 7zz into one 7z file with bounded solid blocks.

usage: make_archive.py OUT.7z STAGE_DIR PAYLOAD_DIR SOLID_MB [DEST=SRC ...]
DEST is a path inside the archive (e.g. InstallDir/Uninstall.exe), SRC a file of the build."""
import os
import shutil
import subprocess
import sys


def main():
    out, stage, payload, solid_mb = sys.argv[1:5]
    extras = sys.argv[5:]
    if os.path.exists(stage):
        shutil.rmtree(stage)
    if os.path.isdir(payload):
        shutil.copytree(payload, stage, symlinks=False)
    else:
        os.makedirs(stage)
    for extra in extras:
        dest, src = extra.split("=", 1)
        target = os.path.join(stage, *dest.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(src, target)
    entries = sorted(os.listdir(stage))
    if not entries:
        sys.exit("make_archive: the payload is empty")
    tmp = out + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    # -ms bounds each solid block, and with it the extractor's peak memory (one decoded block at a time).
    subprocess.run(["7zz", "a", "-t7z", "-bd", "-bso0", "-bsp0", "-m0=LZMA2", "-mx=5", "-ms=%sm" % solid_mb,
                    tmp, *entries], cwd=stage, check=True)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
