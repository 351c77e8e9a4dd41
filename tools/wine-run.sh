#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix and display (CMake's cross-compiling emulator).
# TALVO_WINEPREFIX may name a cloned prefix to run in; the user's own WINEPREFIX is never used.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
eval "$("$here/wine-env.sh" env)"
exec "$WINELOADER" "$@"
