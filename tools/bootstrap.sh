#!/usr/bin/env bash
# Makes a fresh Debian 12 machine ready to build and test, as root. Idempotent and quick when everything
# is already there.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
export DEBIAN_FRONTEND=noninteractive

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

# Installs the packages that are missing (after an index update when asked for or needed).
update=
install_missing() {
    local missing=() p
    for p in "$@"; do have "$p" || missing+=("$p"); done
    if [ ${#missing[@]} -gt 0 ] || [ -n "$update" ]; then
        apt-get update -qq
        update=
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "bootstrap: installing ${missing[*]}" >&2
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
        # The downloaded packages (some 1.7 GB on a fresh machine) are no use once installed, and the build and
        # the tests need the room on a small disk.
        apt-get clean
    fi
}

# Source entries for the pinned source packages (apt-get source).
if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
    fi
    if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo 'deb-src http://deb.debian.org/debian bookworm main' > /etc/apt/sources.list.d/talvo-src.list
    fi
    update=1
fi

# First what the architecture detection needs (the host gcc; -m32 with -nostdlib needs nothing more), and
# everything that does not depend on the road.
install_missing gcc mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix cmake ninja-build xvfb xauth \
    x11-utils 7zip fonts-wqy-zenhei fonts-dejavu-core fonts-liberation2 googletest python3 python3-pil dpkg-dev \
    imagemagick nsis nlohmann-json3-dev xdotool

# Then the road: Wine's 32-bit loader where the kernel runs 32-bit programs, else the 64-bit target under
# wine64 (the 32-bit build is compiled beside it). Never wine64 on the 32-bit road.
# On both, Wine's preloader: it reserves Windows' fixed addresses before anything else is mapped. Without it the
# loader's randomized heap now and then lies on the page every process maps at 0x7ffe0000, and that process ends
# at once with exit code 1, silently (its parent's CreateProcess fails with ERROR_INTERNAL_ERROR, 1359).
arch=$("$top/tools/detect-arch.sh")
if [ "$arch" = i686 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
        update=1
    fi
    install_missing wine wine32:i386 wine32-preloader:i386
    # Mesa's software renderer for the OpenGL renderer of 32-bit programs under Wine.
    install_missing libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
else
    install_missing g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 wine64-preloader
    install_missing libgl1 libglx-mesa0 libgl1-mesa-dri
fi
echo "bootstrap: the $arch road" >&2

# Pinned upstream sources (LZMA SDK from 7zip, Duktape), kept in the source cache outside build/.
"$top/tools/fetch-source.sh" 7zip >/dev/null
"$top/tools/fetch-source.sh" duktape >/dev/null
