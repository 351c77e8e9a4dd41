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
