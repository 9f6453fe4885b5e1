#!/usr/bin/env bash
# What shared-memory puts cost the X server, by their shape: a stand-in
# client puts rectangles every 20 ms (as the saver's presenter does) under
# Xvfb at 1920 x 1080, and the server's CPU seconds per 10 s are printed for
# each shape, the same pixels a tick cut into more or fewer rectangles and
# so more or fewer rows. Not a test: it prints the figures.
#   bench/measure_x11_put_cost.sh [SECONDS] [ROUNDS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
export POMU_SOURCE_DIR=${POMU_SOURCE_DIR:-$(cd "$here/.." && pwd)}
export POMU_BUILD_DIR=${POMU_BUILD_DIR:-$POMU_SOURCE_DIR/build/linux}
SECONDS_MEASURED=${1:-6}
ROUNDS=${2:-2}
export POMU_E2E_OUT=${POMU_E2E_OUT:-$POMU_BUILD_DIR/e2e-out}
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/bench/cpu.sh"
e2e_init measure_x11_put_cost
client="$E2E_OUT/put_cost"
c++ -O2 -o "$client" "$here/put_cost.cpp" -lX11 -lXext || exit 1

# COUNT W H LAYOUT: one put of a pixel, then about 57,000 pixels a tick
# (what 15 bears' rectangles hold) as 1 to 52 rectangles, from packed rows
# and from a screen-size image.
shapes=("1 1 1 packed" "13 1 1 packed")
for layout in packed screen; do
    for s in "1 238 238" "13 66 66" "26 47 47" "52 33 33"; do shapes+=("$s $layout"); done
done
printf 'X server CPU seconds per 10 s, Xvfb 1920x1080x24, a tick every 20 ms\n'
printf '%-20s %8s %8s %s\n' "puts x WxH, rows" pixels rows "seconds, round by round"
for shape in "${shapes[@]}"; do
    read -r count w h layout <<<"$shape"
    line=""
    for ((round = 1; round <= ROUNDS; round++)); do
        start_xvfb 1920x1080x24 || exit 1
        s0=$(cpu_ns "$E2E_XVFB_PID")
        "$client" "$count" "$w" "$h" "$SECONDS_MEASURED" "$layout" || { echo "put_cost failed" >&2; exit 1; }
        s1=$(cpu_ns "$E2E_XVFB_PID")
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
        line+=" $(awk -v t=$((s1 - s0)) -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.3f", t / 1e9 * 10 / s }')"
    done
    printf '%-20s %8d %8d%s\n' "$count x ${w}x$h, $layout" $((count * w * h)) $((count * h)) "$line"
done
