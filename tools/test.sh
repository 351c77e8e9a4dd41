#!/usr/bin/env bash
# Builds everything and runs every test (unit tests under Wine, end-to-end drivers). CTest's summary closes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/configure.sh"
cmake --build "$top/build"
# The product is a 32-bit program: where the tests run the 64-bit build, the 32-bit build is still compiled so
# that nothing pointer-size dependent slips in (TALVO_SKIP_I686=1 skips it).
if [ "$("$top/tools/detect-arch.sh")" != i686 ] && [ "${TALVO_SKIP_I686:-0}" != 1 ]; then
    if [ ! -f "$top/build-i686/build.ninja" ]; then
        cmake -S "$top" -B "$top/build-i686" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" >/dev/null
    fi
    cmake --build "$top/build-i686"
fi
cd "$top/build"
status=0
# A test that fails is run once more before it counts as failed, and the log keeps both runs: a second failure
# is a fault, a pass on the second run is a flaky test to look into (CTest names it in its output).
ctest --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@" || status=$?
exit $status
