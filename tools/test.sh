#!/usr/bin/env bash
# Builds everything and runs every test (unit tests under Wine, end-to-end drivers). CTest's summary closes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# A fresh build with a whole test run takes about 4 GB beside the source (build trees, the template Wine prefix,
# the prefixes of the tests running at the time). Short of it, installs fail with "not enough space" far into
# the run, which this line then explains.
free=$(df -Pm "$top" | awk 'NR == 2 { print $4 }')
if [ "${free:-0}" -lt 4096 ]; then
    echo "test.sh: only $free MB free on the disk of $top; a fresh build and test run need about 4 GB" >&2
fi
"$top/tools/configure.sh"
cmake --build "$top/build"
# The product is a 32-bit program: where the tests run the 64-bit build, the three programs are still compiled
# as 32-bit ones (with every library they link) so that nothing pointer-size dependent slips in; the tests and
# benchmarks are left to the 64-bit tree, which halves this step on a small CI machine (TALVO_SKIP_I686=1 skips it).
if [ "$("$top/tools/detect-arch.sh")" != i686 ] && [ "${TALVO_SKIP_I686:-0}" != 1 ]; then
    if [ ! -f "$top/build-i686/build.ninja" ]; then
        cmake -S "$top" -B "$top/build-i686" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" >/dev/null
    fi
    cmake --build "$top/build-i686" --target talvohost TalvoSetup Uninstall
fi
cd "$top/build"
# Nothing is retried: a test that fails only now and then hides a race or a wrong wait, and tools/flakehunt.sh
# finds its cause.
exec ctest --output-on-failure -j "$(nproc)" "$@"
