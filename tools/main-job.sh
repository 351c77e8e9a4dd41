#!/usr/bin/env bash
# What the main job runs once the build is done.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
demo="$top/build/ui/foundation/zufoundation_demo.exe"
if [ -f "$demo" ]; then
    "$top/tools/wine-run.sh" "$demo"
else
    echo "main-job: nothing to run yet"
fi
# The framework painting a layered window under Xvfb; prints where its screenshot is.
[ -f "$top/build/ui/demo/zudemo.exe" ] && "$top/ui/demo/run_demo.sh" "$top/build"
