#!/usr/bin/env bash
# Replays faults put into the guards by hand (tools/guard-faults/table.txt): for each, applies its patch, builds,
# runs the tests named for it and expects a failure among them, then takes the patch out again. Not run by CI: it
# is for a clone whose build tree is configured (tools/test.sh once), to show that each guard's tests catch it.
#
#   tools/guard-faults.sh [-b BUILD_DIR] [NAME...]      (default: build/, every fault of the table)
#
# First the tree is built as it is and each distinct set of tests is run on it once: a fault counts as caught
# only when a test that passed there fails with the fault in (a test that already fails, or fails now and then,
# or runs out of time without any fault proves nothing). Prints, per fault, "caught" with the line of each such
# test that says what failed (a GoogleTest failure and its message, an end-to-end driver's FAILED or FAIL line,
# a Python exception), or "NOT CAUGHT". The files a patch touches must have no changes of their own. The tree is
# built once more at the end, without any fault. The exit status is 0 when every fault was caught.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
faults=$top/tools/guard-faults
build=$top/build
while [ $# -gt 0 ]; do
    case "$1" in
        -b) build=$2; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) break ;;
    esac
done
[ -f "$build/CMakeCache.txt" ] || { echo "guard-faults: no configured build tree at $build" >&2; exit 2; }
build=$(cd "$build" && pwd)

# Reads CTest's JUnit file of one run of the tests matching REGEX. "passed JUNIT REGEX": the names of those that
# passed. "clean JUNIT REGEX": prints the tests that did not pass, with their failing lines. "judge JUNIT REGEX
# CLEAN": prints the tests that passed in the clean run (JUnit file CLEAN) and failed now, each with its failing
# lines; exit status 0 when there is one, 1 when none. A line a test also printed when it passed (a self-test's
# deliberate failure) is not taken for its failing line.
reader=$(cat <<'EOF'
import re
import sys
import xml.etree.ElementTree as ET

GTEST_FAILURE = re.compile(r"^.+:\d+: Failure$")
SCENARIO_FAILED = re.compile(r"^FAILED \S+: ")            # talvotest's run_scenario, wizard_e2e
UNITTEST_FAILED = re.compile(r"^(FAIL|ERROR): \S+ \(")      # talvotest.main (unittest)
EXCEPTION = re.compile(r"^[A-Za-z_][\w.]*(Error|Failure|Exception|Exit|Interrupt)(: |$)")
CHECK_FAILED = re.compile(r"^FAIL:? ")                     # drivers that print each check as ok or FAIL


def same(line):
    """A line as compared with the clean run's: addresses and other long hexadecimal numbers left out."""
    return re.sub(r"\b(0x)?[0-9A-Fa-f]{8,}\b", "#", line)


def failing_lines(output, printed_clean=frozenset()):
    """The lines of a test's output that say what failed: the first failure, with its message."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if same(line) in printed_clean:
            continue
        if GTEST_FAILURE.match(line):
            block = [line]
            for more in lines[i + 1:]:
                if not more.strip() or more.startswith("[") or GTEST_FAILURE.match(more) or len(block) == 9:
                    break
                block.append(more)
            return block
        if UNITTEST_FAILED.match(line):
            for j in range(i + 1, len(lines)):
                if EXCEPTION.match(lines[j]):
                    block = [line, lines[j]]
                    for more in lines[j + 1:j + 3]:  # a message of more lines: its start
                        if not more.strip() or more.startswith(("====", "----")):
                            break
                        block.append(more)
                    return block
            return [line]
        if line.startswith("FAILED: ") or SCENARIO_FAILED.match(line) or CHECK_FAILED.match(line):
            return [line]
    tail = [line for line in lines if line.strip()][-3:]
    return ["(no failure line; its output ends:)"] + tail


def results(junit, regex):
    for case in ET.parse(junit).getroot().iter("testcase"):
        name = case.get("name")
        if re.search(regex, name):
            failure = case.find("failure")
            yield name, case.get("status"), failure.get("message") if failure is not None else "", \
                case.findtext("system-out") or ""


def show(name, message, output, printed_clean=frozenset()):
    print("     %s%s:" % (name, " (%s)" % message if message else ""))
    for line in failing_lines(output, printed_clean):
        print("       " + line)


mode, junit, regex = sys.argv[1:4]
if mode == "passed":
    print(" ".join(name for name, status, _, _ in results(junit, regex) if status == "run"))
    sys.exit(0)
if mode == "clean":
    for name, status, message, output in results(junit, regex):
        if status != "run":
            show(name, message, output)
    sys.exit(0)
passed = {name: {same(line) for line in output.splitlines()}
          for name, status, _, output in results(sys.argv[4], regex) if status == "run"}
caught = False
for name, status, message, output in results(junit, regex):
    if name in passed and status == "fail":
        caught = True
        show(name, message, output, passed[name])
sys.exit(0 if caught else 1)
EOF
)

# The table, read on a descriptor of its own: the builds and tests below get no part of it as their input.
names=() sets=() whats=()
while read -r name tests what <&3; do
    case "$name" in ''|'#'*) continue ;; esac
    # Matched in the shell, not by a pipe into grep -q: grep ends at its first match, the writer then dies of a
    # broken pipe, and with pipefail a named fault was taken as unnamed and skipped in silence.
    if [ $# -gt 0 ]; then
        named=
        for wanted in "$@"; do [ "$wanted" = "$name" ] && named=1; done
        [ -n "$named" ] || continue
    fi
    names+=("$name") sets+=("$tests") whats+=("$what")
done 3<"$faults/table.txt"
[ ${#names[@]} -gt 0 ] || { echo "guard-faults: no fault of the table is named $*" >&2; exit 2; }

for name in "${names[@]}"; do
    files=$(git -C "$top" apply --numstat "$faults/$name.patch" 2>/dev/null | cut -f3) || continue
    if ! git -C "$top" diff --quiet HEAD -- $files; then
        echo "guard-faults: $name: $files changed in the tree; commit or put them aside first" >&2
        exit 2
    fi
done

work=$(mktemp -d)
applied=
restore() {
    if [ -n "$applied" ]; then
        git -C "$top" apply -R "$applied"
        applied=
    fi
}
trap 'restore; rm -rf "$work"' EXIT

# Runs the tests matching $1, one at a time, into the JUnit file $2, with the whole output of every test (CTest
# keeps only the start of a passed test's).
run_tests() {
    (cd "$build" && ctest -R "$1" --output-junit "$2" --test-output-size-passed 100000000 \
        --test-output-size-failed 100000000 </dev/null >"$work/ctest.log" 2>&1) || true
    [ -s "$2" ] || { echo "guard-faults: ctest wrote no results for $1:" >&2; tail -20 "$work/ctest.log" >&2; exit 2; }
}

echo "== the tree as it is: building, and running each set of tests once"
if ! cmake --build "$build" </dev/null >"$work/build.log" 2>&1; then
    echo "guard-faults: the tree does not build without any fault:" >&2
    tail -20 "$work/build.log" >&2
    exit 2
fi
declare -A cleanof=() passedof=()
for i in "${!names[@]}"; do
    tests=${sets[$i]}
    [ -z "${cleanof[$tests]:-}" ] || continue
    n=${#cleanof[@]}
    run_tests "$tests" "$work/clean-$n.xml"
    python3 -c "$reader" clean "$work/clean-$n.xml" "$tests" >"$work/failed.txt"
    cleanof[$tests]=$work/clean-$n.xml
    passedof[$tests]=$(python3 -c "$reader" passed "$work/clean-$n.xml" "$tests")
    echo "   $tests passed: ${passedof[$tests]:-(none)}"
    if [ -s "$work/failed.txt" ]; then
        echo "   failed without any fault (not counted for the faults below):"
        cat "$work/failed.txt"
    fi
done

missed=0
for i in "${!names[@]}"; do
    name=${names[$i]} tests=${sets[$i]} what=${whats[$i]}
    patch=$faults/$name.patch
    echo "== $name: $what"
    if [ -z "${passedof[$tests]}" ]; then
        echo "   NOT JUDGED: no test matching $tests passed without the fault"
        missed=$((missed + 1))
        continue
    fi
    if ! git -C "$top" apply "$patch"; then
        echo "   the patch no longer applies: the guard's code has changed; make the fault again by hand"
        missed=$((missed + 1))
        continue
    fi
    applied=$patch
    if ! cmake --build "$build" </dev/null >"$work/build.log" 2>&1; then
        echo "   the build failed with the fault in:"
        tail -20 "$work/build.log"
        missed=$((missed + 1))
    else
        run_tests "$tests" "$work/fault.xml"
        if python3 -c "$reader" judge "$work/fault.xml" "$tests" "${cleanof[$tests]}" >"$work/judged.txt"; then
            echo "   caught:"
            cat "$work/judged.txt"
        else
            echo "   NOT CAUGHT: ${passedof[$tests]} passed with the fault in as without it"
            missed=$((missed + 1))
        fi
    fi
    restore
done

cmake --build "$build" </dev/null >/dev/null
[ "$missed" -eq 0 ]
