#!/usr/bin/env bash
# Builds everything and runs every test (unit tests under Wine, end-to-end drivers). CTest's summary closes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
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
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
status=0
ctest --output-on-failure -j "$(nproc)" "$@" | tee "$log/first.txt" || status=$?
[ "$status" = 0 ] && exit 0
# A failed test runs once more before it counts as failed. A pass on that second run is a flaky test hiding a
# race or a wrong wait: it is named at the end, where it cannot be missed (tools/flakehunt.sh finds its cause).
# The names CTest lists under "The following tests FAILED:".
failed_in() { awk '/^The following tests FAILED:/ { on = 1; next } on && /^[[:space:]]+[0-9]+ - / { print $3 }' "$1"; }
failed=$(failed_in "$log/first.txt")
if [ -z "$failed" ]; then exit "$status"; fi
echo
echo "test: a second run of: $(echo $failed)"
status=0
ctest --output-on-failure --rerun-failed -j "$(nproc)" "$@" | tee "$log/second.txt" || status=$?
still=$(failed_in "$log/second.txt")
flaky=$(for t in $failed; do echo "$still" | grep -qx -- "$t" || echo "$t"; done)
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log/first.txt" | tail -1)
nstill=$(echo "$still" | grep -c . || true)
if [ -n "$flaky" ]; then
    echo
    echo "################################################################################"
    echo "#  FLAKY: these tests failed and then passed on their second run. Each hides a"
    echo "#  race or a wrong wait; find its cause (tools/flakehunt.sh -R NAME):"
    for t in $flaky; do echo "#    $t  (its output is in the first run above)"; done
    echo "################################################################################"
fi
echo
echo "$(( (total - nstill) * 100 / (total ? total : 1) ))% tests passed, $nstill tests failed out of $total" \
     "($(echo "$flaky" | grep -c . || true) passed only on a second run)"
exit $status
