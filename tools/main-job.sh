#!/usr/bin/env bash
# What the main job runs once the build is done.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
demo="$top/build/ui/foundation/zufoundation_demo.exe"
if [ -f "$demo" ]; then
    "$top/tools/wine-run.sh" "$demo" || status=$?
fi
# A silent install by TalvoSetup.exe, then the silent uninstall, in a prefix of their own.
setup="$top/build/packages/tools/setupV2/installer/TalvoSetup.exe"
if [ -f "$setup" ]; then
    TALVO_SOURCE_DIR="$top" TALVO_WINE_RUN="$top/tools/wine-run.sh" \
        python3 "$top/testing/e2e/uninstall/main_job.py" "$setup" || status=$?
elif [ ! -f "$demo" ]; then
    echo "main-job: nothing to run yet"
fi
exit $status
