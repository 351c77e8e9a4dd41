#!/usr/bin/env bash
# Runs a command with an Xvfb display of its own, so tests that show windows or take screenshots run in parallel
# without seeing each other's windows. The number is drawn at random from a wide range: Xvfb's own choice
# (-displayfd without a number) lets two servers starting at once take the same number, and the loser can go on
# reporting it after the other took its socket. A number that is taken makes Xvfb end before it reports; the
# next draw is tried then. The display is in
# DISPLAY and TALVO_DISPLAY (which tools/wine-env.sh then uses); it ends with the command.
#
#   with-display.sh command args...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: with-display.sh command args..." >&2; exit 2; }
number=
for _ in $(seq 1 20); do
    n=$((1000 + (RANDOM * 32768 + RANDOM) % 58000))
    # Xvfb writes the display number on its standard output once it accepts clients. Without -noreset it resets
    # whenever its last client leaves, and a client connecting meanwhile is turned away: a Wine program then ends
    # at once with exit code 1, saying nothing (its display driver's message is among Wine's silenced ones).
    exec {xvfb}< <(exec Xvfb ":$n" -noreset -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null </dev/null)
    pid=$!
    if read -r -u "$xvfb" number && [ -n "$number" ]; then break; fi
    number=
    exec {xvfb}<&-
done
if [ -z "$number" ]; then
    echo "with-display: Xvfb did not start" >&2
    exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
# A Wine prefix of its own as well, unless the caller names one: one wineserver keeps one desktop, with one
# foreground window, one mouse capture and one cursor for every program it serves, whatever display each shows
# on. Window tests sharing a prefix took each other's foreground; a move loop then never saw its release.
prefix=
if [ -z "${TALVO_WINEPREFIX:-}" ]; then
    root="${TALVO_WINE_ROOT:-$here/../build/wine}"
    prefix="$root/clones/display-$number-$$"
    "$here/wine-env.sh" clone "$prefix" >/dev/null
    export TALVO_WINEPREFIX="$prefix"
fi
# Its server ends with the command; the prefix goes when the command passed, and a failed one's stays for its
# programs' logs.
status=0
cleanup() {
    if [ -n "$prefix" ]; then
        "$here/wine-env.sh" kill "$prefix" 2>/dev/null || true
        if [ "$status" = 0 ]; then
            rm -rf "$prefix"
        else
            echo "with-display: the failed run's Wine prefix is kept: $prefix" >&2
        fi
    fi
    kill "$pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$number" TALVO_DISPLAY=":$number"
"$@" || status=$?
exit $status
