#!/usr/bin/env bash
# Hunts flaky tests: runs a set of tests again and again at a chosen load, keeps the log of every failed run
# and prints, per test, how many runs failed.
#
#   tools/flakehunt.sh [-n ROUNDS] [-j JOBS] [-c CORES] [-R REGEX | -L LABEL] [-o DIR] [--no-build]
#
#   -n ROUNDS   how many times each test runs (default 20)
#   -j JOBS     tests run at once (default: the number of cores, or of the -c cores)
#   -c CORES    pin every test to these CPUs with taskset, e.g. "0,1" for a two-core machine
#   -R REGEX    the tests whose names match (CTest's -R); default: every end-to-end test (label e2e)
#   -L LABEL    the tests with this label (CTest's -L); "e2e" is the default, "" means every test
#   -o DIR      where the logs go (default build/flakehunt/<date-time>)
#   --no-build  use the build as it is
#
# Each round is one CTest run of the whole set at -j JOBS, so every test runs beside the others as it does in
# the suite. A failed test's output is kept as DIR/<test>/round-<n>.log. Nothing is retried. The exit status is
# 0 when no run failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=20 jobs= cores= regex= label=e2e out= build=1
while [ $# -gt 0 ]; do
    case "$1" in
        -n) rounds=$2; shift 2 ;;
        -j) jobs=$2; shift 2 ;;
        -c) cores=$2; shift 2 ;;
        -R) regex=$2; label=; shift 2 ;;
        -L) label=$2; shift 2 ;;
        -o) out=$2; shift 2 ;;
        --no-build) build=; shift ;;
        -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "flakehunt: unknown argument $1 (see --help)" >&2; exit 2 ;;
    esac
done
case "$rounds" in ''|*[!0-9]*|0) echo "flakehunt: -n wants a positive number" >&2; exit 2 ;; esac

if [ -n "$build" ]; then
    "$top/tools/configure.sh"
    cmake --build "$top/build"
fi
pin=()
if [ -n "$cores" ]; then
    pin=(taskset -c "$cores")
    ncores=$(taskset -c "$cores" nproc)
else
    ncores=$(nproc)
fi
jobs=${jobs:-$ncores}
out=${out:-$top/build/flakehunt/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"
out=$(cd "$out" && pwd) # the rounds run in the build folder
select=()
[ -n "$regex" ] && select+=(-R "$regex")
[ -n "$label" ] && select+=(-L "$label")

echo "flakehunt: $rounds rounds at -j$jobs${cores:+ on cores $cores}; logs in $out"
cd "$top/build"
for ((i = 1; i <= rounds; i++)); do
    start=$(date +%s)
    "${pin[@]}" ctest -j "$jobs" "${select[@]}" --output-junit "$out/round-$i.xml" >"$out/round-$i.txt" 2>&1 || true
    echo "round $i/$rounds: $(grep -E 'tests passed|No tests were found' "$out/round-$i.txt" | tail -1)" \
         "($(( $(date +%s) - start )) s)"
done

# Per test: runs and failures, and each failed run's output beside the round's XML.
python3 - "$out" "$rounds" <<'EOF'
import os, sys, xml.etree.ElementTree as ET
out, rounds = sys.argv[1], int(sys.argv[2])
runs, failed = {}, {}
for i in range(1, rounds + 1):
    path = os.path.join(out, f"round-{i}.xml")
    if not os.path.exists(path):
        continue
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        if case.get("status") == "disabled" or case.find("skipped") is not None:
            continue
        runs[name] = runs.get(name, 0) + 1
        if case.get("status") == "fail" or case.find("failure") is not None or case.find("error") is not None:
            failed[name] = failed.get(name, 0) + 1
            os.makedirs(os.path.join(out, name), exist_ok=True)
            text = case.findtext("system-out") or ""
            with open(os.path.join(out, name, f"round-{i}.log"), "w") as f:
                f.write(text)
width = max([len(n) for n in runs] + [4])
for name in sorted(runs, key=lambda n: (-failed.get(n, 0), n)):
    print(f"{name:<{width}}  {failed.get(name, 0):>3} of {runs[name]:>3} runs failed")
total = sum(failed.values())
print(f"flakehunt: {len(runs)} tests, {sum(runs.values())} runs, {total} failed runs"
      + (f" in {len(failed)} tests; logs in {out}" if total else ""))
sys.exit(1 if total else 0)
EOF
