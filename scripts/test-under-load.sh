#!/usr/bin/env bash
# Runs the unit and end-to-end tests again and again on a machine kept fully
# loaded, until they have passed a given number of times in a row; stops at
# the first failure and keeps its logs. A test that passes only on an idle
# machine is a fault, of the test or of the program. Not part of the test
# command.
#   scripts/test-under-load.sh [--runs N] [--cpu N] [--jobs N] [--no-unit] [--no-build] [-R REGEX]
#     --runs N   passes in a row wanted (10)
#     --cpu N    stress-ng's CPU workers (as many as the machine has cores)
#     --jobs N   tests run at once, and build jobs (6)
#     --no-unit  the end-to-end tests alone (each run starts with the unit
#                tests, which take half a minute)
#     --no-build stress-ng alone, without the build beside it (below)
#     -R REGEX   only the end-to-end tests whose names match
# The load: stress-ng with N CPU workers, two workers that keep a quarter of
# the memory busy, and one that writes and reads a file without pause; and
# beside it the project built from nothing over and over (N compile jobs, in
# build/load/build), as a developer's build loads the machine. Each
# run's result goes to build/load/runs.txt, each run's output to
# build/load/run-K.log; a failing run's test logs and its tests' folders are
# kept in build/load/failed-run-K/. Everything it started is ended when it
# stops, also on Ctrl-C.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=10 cpu=$(nproc) jobs=6 unit=1 rebuild=1 regex=""
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        --cpu) cpu=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        --jobs) jobs=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        --no-unit) unit=0; shift ;;
        --no-build) rebuild=0; shift ;;
        -R) regex=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "test-under-load.sh: unknown argument '$1' (--help lists them)" >&2; exit 2 ;;
    esac
done
for n in "$runs" "$cpu" "$jobs"; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "test-under-load.sh: '$n' is not a positive whole number" >&2; exit 2; }
done

scripts/install-deps.sh || exit 1
scripts/install-deps.sh scripts/deps-load.txt || exit 1

out="$root/build/load"
mkdir -p "$out"
: >"$out/runs.txt"

# Each thing started here leads a process group of its own (setsid), so that
# it and whatever it started end together, by that group's id.
groups=()
stop_all() {
    local g
    for g in "${groups[@]}"; do kill -TERM -- "-$g" 2>/dev/null; done
    for g in "${groups[@]}"; do
        # Time for each test's own cleanup (its Wine prefix, its Xvfb).
        for _ in $(seq 300); do kill -0 -- "-$g" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$g" 2>/dev/null
    done
    groups=()
    rm -rf "$out/stress"
}
trap stop_all EXIT
trap 'echo "interrupted"; exit 130' INT TERM HUP
# Starts COMMAND in a group of its own; its id in STARTED.
start_group() {
    setsid "$@" &
    STARTED=$!
    groups+=("$STARTED")
}

build() {  # build PRESET
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j"$jobs" >"$out/build-$1.log" 2>&1 ||
        { echo "build $1 failed (build/load/build-$1.log)"; tail -n 20 "$out/build-$1.log"; return 1; }
}
echo "== build windows (and its package), linux"
build windows || exit 1
# The download test reads the package of this build, never one left from before.
cpack --preset windows >"$out/package-windows.log" 2>&1 ||
    { echo "package windows failed (build/load/package-windows.log)"; tail -n 20 "$out/package-windows.log"; exit 1; }
build linux || exit 1

mkdir -p "$out/stress"
echo "== load: stress-ng --cpu $cpu --vm 2 --vm-bytes 25% --hdd 1$([ "$rebuild" = 1 ] && echo ', and a build from nothing in a loop')"
start_group stress-ng --cpu "$cpu" --vm 2 --vm-bytes 25% --hdd 1 --temp-path "$out/stress" --timeout 0 \
    >"$out/stress-ng.log" 2>&1
stress=$STARTED
if [ "$rebuild" = 1 ]; then
    start_group bash -c 'while :; do
        rm -rf "$1"
        cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOMU_E2E=OFF >/dev/null && cmake --build "$1" -j"$2" >/dev/null
    done' rebuild "$out/build" "$cpu" >"$out/rebuild.log" 2>&1
fi
# The load takes a moment to reach every core.
sleep 5
kill -0 "$stress" 2>/dev/null || { echo "stress-ng did not start:"; cat "$out/stress-ng.log"; exit 1; }

# Runs ctest --preset linux ARGS, its output added to LOG. In a group of its
# own, so that an interrupt ends every test and what it started (each test's
# own cleanup then ends its Wine and Xvfb).
run_ctest() {  # run_ctest LOG ARGS...
    local log=$1 rc
    shift
    setsid ctest --preset linux -j"$jobs" --output-on-failure "$@" >>"$log" 2>&1 &
    groups+=("$!")
    wait "$!"
    rc=$?
    unset 'groups[-1]'
    return $rc
}

selection=(-L e2e)
[ -n "$regex" ] && selection+=(-R "$regex")
passed=0
run=0
while [ "$passed" -lt "$runs" ]; do
    run=$((run + 1))
    log="$out/run-$run.log"
    start=$SECONDS
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    : >"$log"
    status=0
    [ "$unit" = 1 ] && { run_ctest "$log" -LE e2e || status=1; }
    [ "$status" -eq 0 ] && { run_ctest "$log" "${selection[@]}" || status=1; }
    took=$((SECONDS - start))
    load="$load, at the end $(cut -d' ' -f1-3 /proc/loadavg)"
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        line="run $run: passed in ${took} s (load average at the start $load); $passed in a row"
        echo "$line" | tee -a "$out/runs.txt"
    else
        kept="$out/failed-run-$run"
        rm -rf "$kept"
        mkdir -p "$kept"
        cp "$log" "$kept/"
        cp build/linux/Testing/Temporary/LastTest*.log "$kept/" 2>/dev/null
        # Each failed test's own folder of files (its Wine prefix is gone).
        grep -oE '[0-9]+ - e2e\.test_[a-z0-9_]+ \((Failed|Timeout)\)' "$log" | sed 's/.* e2e\.test_\([a-z0-9_]*\).*/\1/' |
            while read -r name; do cp -r "build/linux/e2e-out/$name" "$kept/" 2>/dev/null; done
        failed=$(grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Not Run|Exception)' "$log" | sed 's/^\s*[0-9]* - //' | tr '\n' ' ')
        line="run $run: FAILED in ${took} s (load average at the start $load): ${failed:-see the log}; logs in build/load/failed-run-$run/"
        echo "$line" | tee -a "$out/runs.txt"
        exit 1
    fi
done
echo "passed $passed times in a row under load"
