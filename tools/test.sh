#!/usr/bin/env bash
# Builds everything and runs every test (unit tests under Wine, end-to-end drivers). CTest's summary closes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/configure.sh"
cmake --build "$top/build"
cd "$top/build"
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
exit $status
