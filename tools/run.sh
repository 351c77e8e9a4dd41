#!/usr/bin/env bash
# The main job: builds everything and runs the programs as a user would (see README).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/configure.sh"
cmake --build "$top/build"
export TALVO_WINE_ROOT="$top/build/wine"
status=0
"$top/tools/main-job.sh" || status=$?
"$top/tools/wine-env.sh" stop
exit $status
