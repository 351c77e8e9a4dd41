#!/usr/bin/env bash
# The host's long runs, too long for the suite: the test client's fuzzer at 20,000 frames for ten seeds (1, 7 and
# 99 among them) with a disconnect of every page after each, then page loops of client-answered commands and
# of dataRequest calls the host answers (in both process modes), then a page's cursor loop and another's title
# loop of 1,000,000 changes each beside a third task's calls (both modes), then a page's popup loop and another's
# navigation loop of 25 s each beside a third task's calls, and two minutes of eight pages' launches from clicks
# beside a looping page and a ninth page (both modes), then each bounds scenario with its long count (a burst of
# 200,000 mouse messages, 10,000 unacknowledged frames, a client reading one message every 50 ms for four minutes
# while eight pages flood it and a ninth calls it, the same with calls of about 512 KB and a client reading every
# 50 ms and every 10 ms, ...). Each run must end with the host answering
# and ending when the client exits; the host's memory, threads and handles (its entries in the system's handle
# table: GetProcessHandleCount reads 0 under Wine) are printed after each seed and must stay near where they were
# after the first. Then a page changing its cursor and title once a renderer turn for 60 s beside another task's
# beat of calls (both modes): the other task's calls that failed or took over a second, and how many of the page's
# turns reached the host's UI thread. Then (focus) a page without the page API or a gesture moving the focus between
# an input and a div for 30 s, as fast as it can and once a turn, in both process modes: the host's memory every
# 3 s and how long after the loop the page's last title reached its window. Then (readers) clients reading one
# message a second and one every 5 s for four minutes, and one every 10 ms for four minutes while the floods
# last 40 s, each beside eight flooding pages, a ninth's calls of about 512 KB and a tenth task's quiet page
# sending a short command every 300 ms: messages read and the host's memory every 10 s, whether and when the
# host took the client as gone, and when each of the quiet page's messages came. Uses the build of tools/test.sh
# (build/).
# Arguments name the scenarios to run (fuzz loops notices acts cursorturns bounds focus readers); none: all of
# them.
# TALVO_BUILD_DIR names another build tree of this source (a long run can go on while build/ is rebuilt).
# Two runs' printed figures side by side (say, before and after a change): tools/endurance-compare.py A B.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${TALVO_BUILD_DIR:-$top/build}"
cmake --build "$build" --target hostclient hostbounds talvohost talvohost_testbuild talvoplatformsdk
export TALVO_WINE_ROOT="$build/wine" TALVO_SOURCE_DIR="$top" TALVO_BINARY_DIR="$build"
export TALVO_WINE_RUN="$top/tools/wine-run.sh" PYTHONPATH="$top/testing"
work="$build/e2e/endurance"
scenarios="${*:-fuzz loops notices acts cursorturns bounds focus readers}"
wanted() { [[ " $scenarios " == *" $1 "* ]]; }
mkdir -p "$work"
win() { echo "Z:$(realpath "$1" | tr / '\\')"; }
script="$work/fuzz.hcs"
{
    echo 'start ${TALVOHOST}'
    echo 'connect 1'
    echo 'newtask 1 url="about:blank" param="0|0|200|100"'
    echo 'alive'
    echo 'usage-mark'
    for seed in 1 7 99 2 3 5 11 13 42 2024; do
        echo 'newtask 1 url="about:blank" param="0|0|200|100"'
        echo "fuzz 20000 $seed"
        echo "alive"
        echo "disconnect 0"
        echo "alive"
        echo "usage-flat 48 8 64"
    done
    echo 'exit 0'
    echo 'wait-exit 0'
} > "$script"
status=0
if wanted fuzz; then
echo "== fuzzer, ten seeds at 20,000 frames"
TALVOHOST="$(win "$build/src/cef/talvohost/testbuild/talvohost.exe")" TALVO_TEST_HOST_QUIT_DELAY_MS=3600000 \
APPLICATION_ROOT_PATH="$(win "$build/platform/talvoplatformsdk")" \
ZUBASE_LOG_FILE="$(win "$work/fuzz-log.txt")" ZUBASE_LOG_LEVEL=1 \
    "$top/tools/with-display.sh" "$top/tools/wine-run.sh" "$build/testing/hostclient/hostclient.exe" \
    "$(win "$script")" || status=1
fi
# A client-answered call takes 4 to 9 ms and one the host answers about 1 ms on a loaded machine, several times
# that on a very busy one: the driver runs the loops in parts of 1,000 and 10,000 calls, each awaited with the
# safety net (a part takes under a minute even then), so a busy machine only makes the run longer.
wanted loops && for mode in loops loopsmulti; do
    echo "== page $mode: 10,000 client-answered commands, then 100,000 dataRequest calls the host answers"
    TALVO_LOOP_ROUNDS="10000 100000" TALVO_TEST_SAFETY_NET=600 "$top/tools/with-display.sh" \
        python3 "$top/src/cef/talvohost/tests/e2e/pagecommands_e2e.py" "PageCommands.test_$mode" || status=1
done
wanted notices && for mode in notices noticesmulti; do
    echo "== page $mode: a cursor loop and a title loop of 1,000,000 changes each beside another task's calls"
    TALVO_NOTICE_CHANGES=1000000 TALVO_TEST_SAFETY_NET=600 "$top/tools/with-display.sh" \
        python3 "$top/src/cef/talvohost/tests/e2e/pagecommands_e2e.py" "PageCommands.test_$mode" || status=1
done
# A page's window.open loop and another's location.assign loop (its own address, another fragment), each in one
# turn of its thread for 25 s (a script that runs 30 s is stopped) beside a third task's calls and a new client's
# connect; the seconds each run took and the host's figures before and after.
wanted acts && for role in popups navigations; do
    echo "== page acts: a 25 s $role loop beside another task's calls"
    start=$SECONDS
    TALVO_ACT_SECONDS=25 TALVO_ACT_ROLES=$role TALVO_TEST_SAFETY_NET=600 "$top/tools/with-display.sh" \
        python3 "$top/src/cef/talvohost/tests/e2e/pagecommands_e2e.py" "PageCommands.test_acts" || status=1
    echo "== page acts: the $role run took $((SECONDS - start)) s"
done
# Eight tasks' pages opening four windows each from clicks every 10 s for two minutes, beside a page of another
# site opening windows on its own and a ninth page launching once a round (both modes).
wanted acts && for mode in launches launchesmulti; do
    echo "== page $mode: twelve rounds of eight pages' clicks, ten seconds apart"
    TALVO_LAUNCH_ROUNDS=12 TALVO_TEST_SAFETY_NET=600 "$top/tools/with-display.sh" \
        python3 "$top/src/cef/talvohost/tests/e2e/pagecommands_e2e.py" "PageCommands.test_$mode" || status=1
done
wanted cursorturns && for mode in cursorturns cursorturnsmulti; do
    echo "== page $mode: a page's cursor and title changed once a renderer turn for 60 s beside another task's calls"
    TALVO_TURNS_SECONDS=60 TALVO_TEST_SAFETY_NET=600 "$top/tools/with-display.sh" \
        python3 "$top/src/cef/talvohost/tests/e2e/pagecommands_e2e.py" "PageCommands.test_$mode" || status=1
done
wanted bounds && for run in "frames 10000" "cursors 10000" "noread 5000" "slowread 4800" "slowreadmulti 4800" "bigcalls 4800" "bigcalls10 24000" "nocef 200" "mouse 200000" "sparse 1000000"; do
    echo "== bounds $run"
    # shellcheck disable=SC2086
    "$top/tools/with-display.sh" python3 "$top/src/cef/talvohost/tests/e2e/bounds_e2e.py" $run || status=1
done
# Each waits for the page's last title up to the safety net after the loop: 35 to 85 s on a build whose host
# queued every focus change.
wanted focus && for run in "focus 30" "focusturns 30" "focusmulti 30" "focusturnsmulti 30"; do
    echo "== bounds $run"
    # shellcheck disable=SC2086
    TALVO_TEST_SAFETY_NET=600 "$top/tools/with-display.sh" \
        python3 "$top/src/cef/talvohost/tests/e2e/bounds_e2e.py" $run || status=1
done
wanted readers && for run in "slowreader1 240" "slowreader5 240" "quietpage 240"; do
    echo "== bounds $run"
    # shellcheck disable=SC2086
    TALVO_TEST_SAFETY_NET=600 "$top/tools/with-display.sh" \
        python3 "$top/src/cef/talvohost/tests/e2e/bounds_e2e.py" $run || status=1
done
"$top/tools/wine-env.sh" stop
exit $status
