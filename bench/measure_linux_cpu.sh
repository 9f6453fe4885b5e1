#!/usr/bin/env bash
# CPU time of the Linux program and of the X server while it runs, next to
# the same for Debian's desktop penguins (fifteen sprites walking over the
# desktop), side by side in one run under Xvfb at 1920 x 1080 with a frame
# every 20 ms. Not a test: it prints the figures.
#   bench/measure_linux_cpu.sh [BUILD_DIR] [SECONDS] [BEARS] [ROUNDS]
# BUILD_DIR defaults to build/linux, SECONDS to 10, BEARS to 15 (as many as
# the peer's sprites), ROUNDS to 3. The two programs take turns, round by
# round, so that a change of the machine's load or clock speed falls on both
# alike; each round and the sums over all rounds are printed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
export POMU_SOURCE_DIR=${POMU_SOURCE_DIR:-$(cd "$here/.." && pwd)}
export POMU_BUILD_DIR=${1:-${POMU_BUILD_DIR:-$POMU_SOURCE_DIR/build/linux}}
SECONDS_MEASURED=${2:-10}
BEARS=${3:-15}
ROUNDS=${4:-3}
export POMU_E2E_OUT=${POMU_E2E_OUT:-$POMU_BUILD_DIR/e2e-out}
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
. "$POMU_SOURCE_DIR/bench/cpu.sh"
e2e_init measure_linux_cpu
x11_init
command -v xpenguins >/dev/null || { echo "xpenguins is not installed (Debian package xpenguins)" >&2; exit 1; }
[ -x "$POMUSAVER" ] || { echo "no $POMUSAVER: build first" >&2; exit 1; }

# measure NAME COMMAND...: as measure_cpu, with the figures as seconds in
# RESULT_CLIENT, RESULT_SERVER and RESULT_TOTAL.
measure() {
    measure_cpu "$@"
    RESULT_CLIENT=$(secs "$CPU_CLIENT_NS")
    RESULT_SERVER=$(secs "$CPU_SERVER_NS")
    RESULT_TOTAL=$(secs $((CPU_CLIENT_NS + CPU_SERVER_NS)))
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
