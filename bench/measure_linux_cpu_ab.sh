#!/usr/bin/env bash
# Two builds of the Linux program side by side: each round runs A, then B,
# each alone on a fresh Xvfb at 1920 x 1080 with 15 bears and a frame every
# 20 ms, and takes the program's and the X server's CPU time over SECONDS
# (after 2 s to settle); the sums over all rounds and B / A are printed. For
# telling whether a change pays, where the machine's own drift is larger
# than the change: the two take turns, so the drift falls on both alike.
# Not a test: it prints the figures.
#   bench/measure_linux_cpu_ab.sh PROGRAM_A PROGRAM_B [SECONDS] [ROUNDS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 PROGRAM_A PROGRAM_B [SECONDS] [ROUNDS]" >&2; exit 2; }
PROGRAM_A=$(realpath "$1")
PROGRAM_B=$(realpath "$2")
SECONDS_MEASURED=${3:-6}
ROUNDS=${4:-10}
export POMU_SOURCE_DIR=${POMU_SOURCE_DIR:-$(cd "$here/.." && pwd)}
export POMU_BUILD_DIR=${POMU_BUILD_DIR:-$POMU_SOURCE_DIR/build/linux}
export POMU_E2E_OUT=${POMU_E2E_OUT:-$POMU_BUILD_DIR/e2e-out}
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/bench/cpu.sh"
e2e_init measure_linux_cpu_ab
for p in "$PROGRAM_A" "$PROGRAM_B"; do
    [ -x "$p" ] || { echo "no program $p" >&2; exit 1; }
done

measure() { measure_cpu "$1" "$2" --root --count 15 --delay 20000 --background 0; }

sum_a=(0 0)
sum_b=(0 0)
printf 'CPU seconds over %s s each, client and X server\n' "$SECONDS_MEASURED"
for ((round = 1; round <= ROUNDS; round++)); do
    measure a "$PROGRAM_A"
    ca=$CPU_CLIENT_NS sa=$CPU_SERVER_NS
    measure b "$PROGRAM_B"
    cb=$CPU_CLIENT_NS sb=$CPU_SERVER_NS
    sum_a=($((sum_a[0] + ca)) $((sum_a[1] + sa)))
    sum_b=($((sum_b[0] + cb)) $((sum_b[1] + sb)))
    echo "round $round: A $(secs "$ca") + $(secs "$sa")   B $(secs "$cb") + $(secs "$sb")"
done
echo "all $ROUNDS rounds: A $(secs "${sum_a[0]}") + $(secs "${sum_a[1]}")   B $(secs "${sum_b[0]}") + $(secs "${sum_b[1]}")"
awk -v a=$((sum_a[0] + sum_a[1])) -v b=$((sum_b[0] + sum_b[1])) -v ac="${sum_a[0]}" -v bc="${sum_b[0]}" \
    -v as="${sum_a[1]}" -v bs="${sum_b[1]}" \
    'BEGIN { printf "B / A: total %.3f, client %.3f, server %.3f\n", b / a, bc / ac, bs / as }'
