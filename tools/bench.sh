#!/usr/bin/env bash
# Builds everything and runs every benchmark; each prints its own figures.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/configure.sh"
cmake --build "$top/build"
# A Wine root of the benchmarks' own: a test run's closing "wine-env.sh stop" ends the wineserver of every prefix
# under its root, and would end a benchmark's installer mid-extraction (Wine then reports exit code 0).
export TALVO_WINE_ROOT="$top/build/wine-bench" TALVO_SOURCE_DIR="$top" TALVO_BINARY_DIR="$top/build"
export TALVO_WINE_RUN="$top/tools/wine-run.sh"
while read -r kind rest; do
    [ -n "$kind" ] || continue
    echo "== $(basename "${rest%% *}")"
    # Every program on an Xvfb of its own: windows of one never wait on another's, nor on a shared display.
    if [ "$kind" = exe ]; then TALVO_OWN_DISPLAY=1 "$top/tools/wine-run.sh" $rest; else (cd "$top/build" && eval "$rest"); fi
done < "$top/build/benchmarks.txt"
"$top/tools/wine-env.sh" stop
