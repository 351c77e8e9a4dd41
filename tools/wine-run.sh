#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix and display (CMake's cross-compiling emulator).
# TALVO_WINEPREFIX may name a cloned prefix to run in; the user's own WINEPREFIX is never used.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# A test marked with talvo_test_own_display runs its program on an Xvfb display of its own.
if [ "${TALVO_OWN_DISPLAY:-0}" = 1 ] && [ -z "${TALVO_DISPLAY:-}" ]; then
    exec "$here/with-display.sh" "$0" "$@"
fi
if [ ! -p /dev/stdout ] && [ ! -p /dev/stderr ]; then
    eval "$("$here/wine-env.sh" env)"
    exec "$WINELOADER" "$@"
fi
# When (seconds since the epoch) a program still running is reported and ended; nothing when never. The time is
# TALVO_TEST_DEADLINE where a caller set it ("none": never), else it is worked out from the test's time limit
# (TALVO_TEST_TIMEOUT, set from CTest's TIMEOUT by the CMake helpers) counted from the test's start: the start of
# the process CTest started, which may be a driver that runs this script long after. The report and the ending
# need some time of their own (a quarter of a minute on a loaded machine): a fifth of the limit, at least half a
# minute and at most a minute, never more than half the limit.
report_time() {
    case "${TALVO_TEST_DEADLINE:-}" in
    none) return 0 ;;
    '' | *[!0-9]*) ;;
    *) echo "$TALVO_TEST_DEADLINE"; return 0 ;;
    esac
    case "${TALVO_TEST_TIMEOUT:-}" in '' | *[!0-9]* | 0) return 0 ;; esac
    local p=$$ parent stat elapsed=0 margin=$((TALVO_TEST_TIMEOUT / 5))
    [ "$margin" -ge 30 ] || margin=30
    [ "$margin" -le 60 ] || margin=60
    [ "$margin" -le $((TALVO_TEST_TIMEOUT / 2)) ] || margin=$((TALVO_TEST_TIMEOUT / 2))
    while [ "$p" -gt 1 ]; do
        stat=$(cat "/proc/$p/stat" 2>/dev/null) || break
        stat=${stat##*) }
        parent=$(echo "$stat" | cut -d' ' -f2)
        if [ "$(cat "/proc/$parent/comm" 2>/dev/null)" = ctest ]; then
            elapsed=$(ps -o etimes= -p "$p" | tr -d ' ')
            break
        fi
        p=$parent
    done
    echo $(($(date +%s) - ${elapsed:-0} + TALVO_TEST_TIMEOUT - margin))
}

# Whether process $1 (a child of this script) still runs: an ended child not yet waited for is no longer running.
# A process whose first thread has ended while another of its threads has not still runs (Wine can leave one stuck
# in the process's end): it cannot be waited for until that thread ends, so it is reported like any other.
running() {
    local task stat
    for task in /proc/"$1"/task/*; do
        stat=$(cat "$task/stat" 2>/dev/null) || continue
        stat=${stat##*) }
        [ "${stat%% *}" = Z ] || return 0
    done
    return 1
}

# A process and every process under it, each with its age in seconds and its command line (a wait for a lock
# with the lock's file: tools/wine-env.sh takes its locks on descriptor 9).
tree() {
    local p
    for p in "$@"; do
        if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = flock ]; then
            echo "$(ps -o pid=,etimes=,args= -p "$p") ($(readlink "/proc/$p/fd/9" 2>/dev/null || true))"
        else
            ps -o pid=,etimes=,args= -p "$p" || true
        fi
        # shellcheck disable=SC2046
        tree $(pgrep -P "$p" || true)
    done
}

# A test runner ends a test at its time limit without a word from it, and what the test's program wrote would be
# lost with it: a program still running shortly before the limit hands on what it wrote so far and where it
# stands, then is ended here; so is a Wine environment still being made then, saying which step it waits in. A
# timer of its own says when (it says nothing once this script has gone).
started=$(date +%s)
timer=
near=
deadline=$(report_time)
if [ -n "$deadline" ]; then
    trap 'near=1' USR1
    left=$((deadline - started))
    (
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        sleep "$((left > 0 ? left : 0))" &
        nap=$!
        wait "$nap"
        me=$BASHPID
        stat=$(cat "/proc/$me/stat")
        stat=${stat##*) }
        [ "$(echo "$stat" | cut -d' ' -f2)" != $$ ] || kill -USR1 $$
    ) </dev/null >/dev/null 2>&1 &
    timer=$!
fi
setup=$(mktemp "${TMPDIR:-/tmp}/talvo-env.XXXXXX")
trap 'rm -f "$setup"; [ -z "$timer" ] || kill "$timer" 2>/dev/null || true' EXIT
"$here/wine-env.sh" env >"$setup" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' TERM INT HUP
while wait "$pid" 2>/dev/null; running "$pid"; do
    if [ -n "$near" ]; then
        echo "wine-run: the Wine environment for $1 was still being made $(($(date +%s) - started)) s after it" \
            "began, shortly before its test's time limit; its steps (process id, seconds, command):"
        steps=$(tree "$pid")
        echo "$steps"
        # shellcheck disable=SC2046
        kill $(echo "$steps" | awk '{print $1}') 2>/dev/null || true
        exit 124
    fi
done
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || exit "$status"
eval "$(cat "$setup")"

# Output to a pipe (a test runner reading it): Wine processes the program starts, such as the desktop process
# started on demand, inherit its output and would hold the reader's pipe open long after the program ended.
# The program writes to files instead, handed on once it has ended.
out=$(mktemp "${TMPDIR:-/tmp}/talvo-run.XXXXXX")
trap 'rm -f "$out" "$out.err" "$setup"; [ -z "$timer" ] || kill "$timer" 2>/dev/null || true' EXIT
"$WINELOADER" "$@" >"$out" 2>"$out.err" &
pid=$!
# A signal interrupts the wait; the program's own end is what counts (asked once more when it has gone: Bash keeps
# the exit status of its children).
while wait "$pid" 2>/dev/null; running "$pid"; do
    if [ -n "$near" ]; then
        cat "$out"
        cat "$out.err" >&2
        echo "wine-run: $1 is still running $(($(date +%s) - started)) s after this run began, shortly before" \
            "its test's time limit (what it wrote so far is above); where it stands:"
        # The Unix side first: a program Wine already counts as ended can still be stuck in its end.
        echo "---- its Unix threads (process, thread, state, wait channel, seconds, name) ----"
        ps -L -o pid=,lwp=,stat=,wchan:32=,etimes=,comm= -p "$pid" || echo "(gone)"
        only=()
        # In the prefix other tests share, only this program's threads are its own.
        [ -n "${TALVO_WINEPREFIX:-}" ] || only=(--program "$1")
        TALVO_WINE_RUN="$0" TALVO_TEST_DEADLINE=none PYTHONPATH="$here/../testing${PYTHONPATH:+:$PYTHONPATH}" \
            python3 -c 'import sys; from talvotest import hangreport; sys.exit(hangreport.main(sys.argv[1:]))' \
            --since "$started" "${only[@]}" --why "its test's time limit was near" "$WINEPREFIX" </dev/null \
            || echo "wine-run: the report could not be made"
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        exit 124
    fi
done
status=0
wait "$pid" || status=$?
cat "$out"
cat "$out.err" >&2
exit $status
