#!/usr/bin/env bash
# Replays faults put into the guards by hand (tools/guard-faults/table.txt): for each, applies its patch, builds,
# runs the tests named for it and expects a failure among them, then takes the patch out again. Not run by CI: it
# is for a clone whose build tree is configured (tools/test.sh once), to show that each guard's tests catch it.
#
#   tools/guard-faults.sh [-b BUILD_DIR] [NAME...]      (default: build/, every fault of the table)
#
# Prints, per fault, "caught" with the first failure lines of its tests, or "NOT CAUGHT". The files a patch
# touches must have no changes of their own. The tree is built once more at the end, without any fault. The exit
# status is 0 when every fault was caught.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
faults=$top/tools/guard-faults
build=$top/build
while [ $# -gt 0 ]; do
    case "$1" in
        -b) build=$2; shift 2 ;;
        -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) break ;;
    esac
done
[ -f "$build/CMakeCache.txt" ] || { echo "guard-faults: no configured build tree at $build" >&2; exit 2; }

applied=
restore() {
    if [ -n "$applied" ]; then
        git -C "$top" apply -R "$applied"
        applied=
    fi
}
trap restore EXIT

missed=0
while read -r name tests what; do
    case "$name" in ''|'#'*) continue ;; esac
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF "$name"; then
        continue
    fi
    patch=$faults/$name.patch
    files=$(git -C "$top" apply --numstat "$patch" | cut -f3)
    if ! git -C "$top" diff --quiet HEAD -- $files; then
        echo "guard-faults: $name: $files changed in the tree; commit or put them aside first" >&2
        exit 2
    fi
    echo "== $name: $what"
    if ! git -C "$top" apply "$patch"; then
        echo "   the patch no longer applies: the guard's code has changed; make the fault again by hand"
        missed=$((missed + 1))
        continue
    fi
    applied=$patch
    log=$(mktemp)
    if ! cmake --build "$build" >"$log" 2>&1; then
        echo "   the build failed with the fault in:"; tail -20 "$log"
        missed=$((missed + 1))
    elif (cd "$build" && ctest -R "$tests" --output-on-failure >"$log" 2>&1); then
        echo "   NOT CAUGHT: $tests passed with the fault in"
        missed=$((missed + 1))
    else
        echo "   caught:"
        grep -E '^\S.*(Failure|FAILED [a-z_]+:)|^FAILED: .*touched freed memory|^  Actual:|^    Which is:' "$log" | grep -v 'a deliberate read' | head -6 | sed 's/^/     /' || true
    fi
    rm -f "$log"
    restore
done < "$faults/table.txt"

cmake --build "$build" >/dev/null
[ "$missed" -eq 0 ]
