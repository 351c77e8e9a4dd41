#!/usr/bin/env bash
# Runs the demo under the project's Wine prefix and Xvfb display, takes a screenshot of its window and prints
# where the PNG is. Usage: run_demo.sh [build folder] (default: build/ of the work tree).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$top/build}"
demo="$build/ui/demo/zudemo.exe"
[ -f "$demo" ] || { echo "run_demo: $demo is not built" >&2; exit 1; }
export TALVO_WINE_ROOT="${TALVO_WINE_ROOT:-$build/wine}"
eval "$("$top/tools/wine-env.sh" env)"
out="$build/ui/demo"
ready="$out/zudemo.ready"
shot="$out/zudemo-screenshot.png"
rm -f "$ready" "$shot"
"$WINELOADER" "$demo" -autoclose 3000 -ready "Z:$ready" &
pid=$!
for _ in $(seq 1 300); do
    [ -f "$ready" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -f "$ready" ] || { echo "run_demo: the demo did not show its window" >&2; kill "$pid" 2>/dev/null; exit 1; }
sleep 0.5 # let the X server draw the window
# The window stands at (100, 100) and is 600 x 450 pixels.
import -display "$DISPLAY" -window root -crop 640x490+80+80 +repage "$shot"
wait "$pid" || { echo "run_demo: the demo failed" >&2; exit 1; }
echo "demo screenshot: $shot"
