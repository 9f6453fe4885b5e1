#!/usr/bin/env bash
# CPU time of the Linux program and of the X server while it runs, next to
# the same for Debian's desktop penguins (fifteen sprites walking over the
# desktop), side by side in one run under Xvfb at 1920 x 1080 with a frame
# every 20 ms. Not a test: it prints the figures.
#   tests/e2e/measure_linux_cpu.sh [BUILD_DIR] [SECONDS] [BEARS] [ROUNDS]
# BUILD_DIR defaults to build/linux, SECONDS to 10, BEARS to 15 (as many as
# the peer's sprites), ROUNDS to 3. The two programs take turns, round by
# round, so that a change of the machine's load or clock speed falls on both
# alike; each round and the sums over all rounds are printed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
export POMU_SOURCE_DIR=${POMU_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
export POMU_BUILD_DIR=${1:-${POMU_BUILD_DIR:-$POMU_SOURCE_DIR/build/linux}}
SECONDS_MEASURED=${2:-10}
BEARS=${3:-15}
ROUNDS=${4:-3}
export POMU_E2E_OUT=${POMU_E2E_OUT:-$POMU_BUILD_DIR/e2e-out}
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init measure_linux_cpu
x11_init
command -v xpenguins >/dev/null || { echo "xpenguins is not installed (Debian package xpenguins)" >&2; exit 1; }
[ -x "$POMUSAVER" ] || { echo "no $POMUSAVER: build first" >&2; exit 1; }

# CPU time of a process so far, in nanoseconds: the time its threads spent
# running, as the scheduler counts it (finer than the clock ticks of
# /proc/PID/stat).
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'
}

# measure NAME COMMAND...: starts it on a fresh 1920x1080 Xvfb, lets it
# settle for 2 s, then takes the client's and the server's CPU time over
# SECONDS_MEASURED seconds.
measure() {
    local name=$1
    shift
    start_xvfb 1920x1080x24 || exit 1
    "$@" >"$E2E_OUT/$name.log" 2>&1 &
    local pid=$!
    e2e_track "$pid"
    sleep 2
    if ! alive "$pid"; then
        echo "$name did not keep running:" >&2
        cat "$E2E_OUT/$name.log" >&2
        exit 1
    fi
    local c0 s0 c1 s1
    c0=$(cpu_ns "$pid")
    s0=$(cpu_ns "$E2E_XVFB_PID")
    sleep "$SECONDS_MEASURED"
    c1=$(cpu_ns "$pid")
    s1=$(cpu_ns "$E2E_XVFB_PID")
    screenshot "$E2E_OUT/$name.png"
    kill "$pid" "$E2E_XVFB_PID" 2>/dev/null
    wait "$pid" "$E2E_XVFB_PID" 2>/dev/null
    RESULT_CLIENT=$(awk -v t=$((c1 - c0)) 'BEGIN { printf "%.3f", t / 1e9 }')
    RESULT_SERVER=$(awk -v t=$((s1 - s0)) 'BEGIN { printf "%.3f", t / 1e9 }')
    RESULT_TOTAL=$(awk -v a="$RESULT_CLIENT" -v b="$RESULT_SERVER" 'BEGIN { printf "%.3f", a + b }')
}

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'
}
row() { printf '%-58s %8s %8s %8s\n' "$@"; }
ours_label="pomusaver --root --count $BEARS --delay 20000"
peer_label="xpenguins -n 15 -m 20"
sum_ours=(0 0 0)
sum_peer=(0 0 0)
printf 'CPU seconds over %s s, Xvfb 1920x1080x24, a frame every 20 ms\n' "$SECONDS_MEASURED"
row "" client "X server" total
for ((round = 1; round <= ROUNDS; round++)); do
    measure pomusaver "$POMUSAVER" --root --count "$BEARS" --delay 20000 --background 0
    ours=("$RESULT_CLIENT" "$RESULT_SERVER" "$RESULT_TOTAL")
    measure xpenguins xpenguins -n 15 -m 20 -q
    peer=("$RESULT_CLIENT" "$RESULT_SERVER" "$RESULT_TOTAL")
    row "round $round: $ours_label" "${ours[@]}"
    row "round $round: $peer_label" "${peer[@]}"
    echo "round $round: ours / peer (total): $(ratio "${ours[2]}" "${peer[2]}")"
    for i in 0 1 2; do
        sum_ours[i]=$(add "${sum_ours[i]}" "${ours[i]}")
        sum_peer[i]=$(add "${sum_peer[i]}" "${peer[i]}")
    done
done
row "all $ROUNDS rounds: $ours_label" "${sum_ours[@]}"
row "all $ROUNDS rounds: $peer_label" "${sum_peer[@]}"
echo "ours / peer (total, all rounds): $(ratio "${sum_ours[2]}" "${sum_peer[2]}") (target: at most 0.50)"
