#!/usr/bin/env bash
# Runs the demo under the project's Wine prefix and Xvfb display, takes a screenshot of its window, asks it to close
# and prints where the PNG is. Usage: run_demo.sh [build folder [output folder]]
# (default: build/ of the work tree, and its ui/demo folder).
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
# It stays until it is closed: the screenshot is taken whenever the screen shows it, however slow the machine.
"$WINELOADER" "$demo" -ready "Z:$ready" >"$out/zudemo.log" 2>&1 &
pid=$!
# Waits on the demo's own signals (its ready file, its pixels on the screen, its end), each with the tests' safety
# net (TALVO_TEST_SAFETY_NET seconds) after which it fails loudly, saying what the demo printed.
net=${TALVO_TEST_SAFETY_NET:-120}
fail() {
    echo "run_demo: $1; its output:" >&2
    cat "$out/zudemo.log" >&2
    kill "$pid" 2>/dev/null
    exit 1
}
deadline=$((SECONDS + net))
until [ -f "$ready" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the demo ended before it showed its window"
    [ "$SECONDS" -lt "$deadline" ] || fail "the demo did not show its window within $net s"
    sleep 0.1
done
# The window stands at (100, 100) and is 600 x 450 pixels; the X server has drawn it once its title bar shows
# the title bar's colour.
deadline=$((SECONDS + net))
until import -display "$DISPLAY" -window root -crop 640x490+80+80 +repage "$shot" &&
      [ "$(convert "$shot" -format '%[pixel:p{320,32}]' info:)" = "srgb(45,140,240)" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the demo ended before its window showed on the screen"
    [ "$SECONDS" -lt "$deadline" ] || fail "the demo's window did not show on the screen within $net s"
done
# Closed as the system asks a program to end: taskkill without /f sends its window WM_CLOSE. (The framework's
# window takes every key itself, so Alt+F4 never reaches the system.)
"$WINELOADER" taskkill /im zudemo.exe >>"$out/zudemo.log" 2>&1 || fail "taskkill could not ask the demo to close"
deadline=$((SECONDS + net))
while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the demo still ran $net s after it was asked to close"
    sleep 0.1
done
wait "$pid" || fail "the demo ended with exit code $?"
echo "demo screenshot: $shot"
