#!/usr/bin/env bash
# Runs the demo under the project's Wine prefix and Xvfb display, takes a screenshot of its window and prints
# where the PNG is. Usage: run_demo.sh [build folder [output folder]] (default: build/ of the work tree, and its
# ui/demo folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$top/build}"
demo="$build/ui/demo/zudemo.exe"
[ -f "$demo" ] || { echo "run_demo: $demo is not built" >&2; exit 1; }
export TALVO_WINE_ROOT="${TALVO_WINE_ROOT:-$build/wine}"
eval "$("$top/tools/wine-env.sh" env)"
out="${2:-$build/ui/demo}"
mkdir -p "$out"
ready="$out/zudemo.ready"
shot="$out/zudemo-screenshot.png"
rm -f "$ready" "$shot"
# Its output goes to a file: Wine processes it starts (the desktop process) would hold a caller's pipe open.
"$WINELOADER" "$demo" -autoclose 3000 -ready "Z:$ready" >"$out/zudemo.log" 2>&1 &
pid=$!
# Waits on the demo's own signals (its ready file, then its pixels on the screen), each with a generous safety
# net after which it fails loudly.
for _ in $(seq 1 1200); do
    [ -f "$ready" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -f "$ready" ] || { echo "run_demo: the demo did not show its window" >&2; kill "$pid" 2>/dev/null; exit 1; }
# The window stands at (100, 100) and is 600 x 450 pixels; the X server has drawn it once its title bar shows
# the title bar's colour.
drawn=
for _ in $(seq 1 600); do
    import -display "$DISPLAY" -window root -crop 640x490+80+80 +repage "$shot"
    if [ "$(convert "$shot" -format '%[pixel:p{320,32}]' info:)" = "srgb(45,140,240)" ]; then drawn=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
done
[ -n "$drawn" ] || { echo "run_demo: the demo's window never showed on the screen" >&2; kill "$pid" 2>/dev/null; exit 1; }
wait "$pid" || { echo "run_demo: the demo failed" >&2; exit 1; }
echo "demo screenshot: $shot"
