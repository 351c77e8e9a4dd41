#!/usr/bin/env bash
# Bootstraps the machine and configures the build tree build/ for the architecture Wine can run here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/bootstrap.sh"
arch=$("$top/tools/detect-arch.sh")
if [ ! -f "$top/build/build.ninja" ] || ! grep -q "mingw-$arch.cmake" "$top/build/CMakeCache.txt" 2>/dev/null; then
    rm -f "$top/build/CMakeCache.txt"
    cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake" >/dev/null
fi
