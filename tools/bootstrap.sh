#!/usr/bin/env bash
# Makes a fresh Debian 12 machine ready to build and test, as root. Idempotent and quick when everything
# is already there.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
export DEBIAN_FRONTEND=noninteractive

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

arch=$("$top/tools/detect-arch.sh")
pkgs=(mingw-w64 cmake ninja-build xvfb xauth x11-utils 7zip fonts-wqy-zenhei fonts-dejavu-core
      fonts-liberation2 googletest python3 dpkg-dev imagemagick nsis nlohmann-json3-dev)
if [ "$arch" = i686 ]; then
    pkgs+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix wine wine32:i386)
else
    # This kernel cannot run 32-bit Linux programs, so Wine's 32-bit loader cannot start: the programs are
    # tested as 64-bit builds under wine64, and the 32-bit build is compiled beside them.
    pkgs+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
           gcc-mingw-w64-x86-64-posix wine wine64)
fi

update=
if [ "$arch" = i686 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    update=1
fi
if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
    fi
    if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo 'deb-src http://deb.debian.org/debian bookworm main' > /etc/apt/sources.list.d/talvo-src.list
    fi
    update=1
fi

missing=()
for p in "${pkgs[@]}"; do have "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ] || [ -n "$update" ]; then
    apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Pinned upstream sources (LZMA SDK from 7zip, Duktape), kept in the source cache outside build/.
"$top/tools/fetch-source.sh" 7zip >/dev/null
"$top/tools/fetch-source.sh" duktape >/dev/null
