#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix and display (CMake's cross-compiling emulator).
# TALVO_WINEPREFIX may name a cloned prefix to run in; the user's own WINEPREFIX is never used.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# A test marked with talvo_test_own_display runs its program on an Xvfb display of its own.
if [ "${TALVO_OWN_DISPLAY:-0}" = 1 ] && [ -z "${TALVO_DISPLAY:-}" ]; then
    exec "$here/with-display.sh" "$0" "$@"
fi
eval "$("$here/wine-env.sh" env)"
if [ ! -p /dev/stdout ] && [ ! -p /dev/stderr ]; then
    exec "$WINELOADER" "$@"
fi
# Output to a pipe (a test runner reading it): Wine processes the program starts, such as the desktop process
# started on demand, inherit its output and would hold the reader's pipe open long after the program ended.
# The program writes to files instead, handed on once it has ended.
out=$(mktemp "${TMPDIR:-/tmp}/talvo-run.XXXXXX")
trap 'rm -f "$out" "$out.err"' EXIT
"$WINELOADER" "$@" >"$out" 2>"$out.err" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' TERM INT HUP
status=0
wait "$pid" || status=$?
# A signal interrupts the first wait; the program's own end is what counts.
while kill -0 "$pid" 2>/dev/null; do wait "$pid" || status=$?; done
cat "$out"
cat "$out.err" >&2
exit $status
