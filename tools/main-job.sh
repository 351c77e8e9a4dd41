#!/usr/bin/env bash
# What the main job runs once the build is done: the framework demos where they are built, the host showing a
# page of the loopback server in the test client's window (the frame saved as a PNG), then a silent install
# of the built installer (with the default payload) into a fresh Wine prefix and what it installed, beside it the
# wizard's first page as a screenshot (the installer started without switches, then closed), then the silent
# uninstall of that install and what is left of it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${TALVO_BINARY_DIR:-$top/build}"
status=0
demo="$build/ui/foundation/zufoundation_demo.exe"
if [ -f "$demo" ]; then
    "$top/tools/wine-run.sh" "$demo" || status=$?
fi
# The framework painting a layered window under Xvfb; prints where its screenshot is.
if [ -f "$build/ui/demo/zudemo.exe" ]; then
    "$top/ui/demo/run_demo.sh" "$build" "$build/main-job" || status=$?
fi
# The host: the test client opens a page of the loopback server through talvohost and saves the frame it got.
if [ -f "$build/src/cef/talvohost/talvohost.exe" ] && [ -f "$build/testing/hostclient/hostclient.exe" ]; then
    PYTHONPATH="$top/testing${PYTHONPATH:+:$PYTHONPATH}" TALVO_WINE_ROOT="${TALVO_WINE_ROOT:-$build/wine}" \
        python3 "$top/src/cef/talvohost/tests/mainjob/show_host.py" "$build" "$build/main-job" || status=$?
fi
installer="$build/packages/tools/setupV2/installer/TalvoSetup.exe"
if [ -f "$installer" ]; then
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
elif [ ! -f "$demo" ]; then
    echo "main-job: nothing to run yet"
fi
exit $status
