#!/usr/bin/env bash
# What the main job runs once the build is done: the framework demos, the host showing a
# page of the loopback server in the test client's window (the frame saved as a PNG), then a silent install
# of the built installer (with the default payload) into a fresh Wine prefix and what it installed, beside it the
# wizard's first page as a screenshot (the installer started without switches, then closed), then the silent
# uninstall of that install and what is left of it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${TALVO_BINARY_DIR:-$top/build}"
demo="$build/ui/foundation/zufoundation_demo.exe"
zudemo="$build/ui/demo/zudemo.exe"
host="$build/src/cef/talvohost/testbuild/talvohost.exe"
client="$build/testing/hostclient/hostclient.exe"
installer="$build/packages/tools/setupV2/installer/TalvoSetup.exe"
# A build that lacks a program of the job fails it, naming each one missing: a job that skipped it would pass
# having shown nothing of it.
missing=0
for program in "$demo" "$zudemo" "$host" "$client" "$installer"; do
    if [ ! -f "$program" ]; then
        echo "main-job: $program is not built" >&2
        missing=1
    fi
done
[ "$missing" = 0 ] || exit 1
status=0
"$top/tools/wine-run.sh" "$demo" || status=$?
# The framework painting a layered window under Xvfb; prints where its screenshot is.
"$top/ui/demo/run_demo.sh" "$build" "$build/main-job" || status=$?
# The host: the test client opens a page of the loopback server through talvohost and saves the frame it got.
PYTHONPATH="$top/testing${PYTHONPATH:+:$PYTHONPATH}" TALVO_WINE_ROOT="${TALVO_WINE_ROOT:-$build/wine}" \
    python3 "$top/src/cef/talvohost/tests/mainjob/show_host.py" "$build" "$build/main-job" || status=$?
server=$(sed -n 's/^TALVO_STAT_SERVER:STRING=//p' "$build/CMakeCache.txt")
export TALVO_SOURCE_DIR="$top" TALVO_WINE_RUN="$top/tools/wine-run.sh" TALVO_WINE_ROOT="${TALVO_WINE_ROOT:-$build/wine}"
export PYTHONPATH="$top/testing${PYTHONPATH:+:$PYTHONPATH}"
setup="$top/packages/tools/setupV2"
if python3 "$setup/installer/tests/show_install.py" "$installer" "$server"; then
    "$top/tools/with-display.sh" python3 "$setup/installer/tests/show_wizard.py" "$installer" "$server" \
        "$build/main-job" || status=$?
    python3 "$setup/uninstaller/tests/show_uninstall.py" || status=$?
else
    status=1
fi
exit $status
