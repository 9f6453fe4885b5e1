#!/usr/bin/env bash
# What display scale 2 on a 3840 x 2160 screen costs at the least, next to
# 1920 x 1080 at scale 1: the Linux program (--root, 15 bears, a frame every
# 20 ms, over black) beside a stand-in client that only writes and puts the
# same bytes a tick changes (13 rectangles of 68 x 68 pixels at 1080p, of
# 134 x 134 at 4K scale 2: the 60,000 and 234,000 pixels a tick the
# program's puts carry there, counted over 300 ticks), in the given
# layout of bench/put_cost.cpp ("lanes": a rectangle a lane, down the whole
# screen, as the bears walk). Client and X server CPU seconds, side by side
# in one run. Not a test: it prints the figures.
#   bench/measure_scale2_floor.sh [BUILD_DIR] [SECONDS] [ROUNDS] [LAYOUT]
set -u
here=$(cd "$(dirname "$0")" && pwd)
export POMU_SOURCE_DIR=${POMU_SOURCE_DIR:-$(cd "$here/.." && pwd)}
export POMU_BUILD_DIR=${1:-${POMU_BUILD_DIR:-$POMU_SOURCE_DIR/build/linux}}
SECONDS_MEASURED=${2:-10}
ROUNDS=${3:-3}
LAYOUT=${4:-lanes}
export POMU_E2E_OUT=${POMU_E2E_OUT:-$POMU_BUILD_DIR/e2e-out}
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
. "$POMU_SOURCE_DIR/bench/cpu.sh"
e2e_init measure_scale2_floor
x11_init
[ -x "$POMUSAVER" ] || { echo "no $POMUSAVER: build first" >&2; exit 1; }
client="$E2E_OUT/put_cost"
c++ -O2 -o "$client" "$here/put_cost.cpp" -lX11 -lXext || exit 1

declare -A ours standin
total() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
printf 'CPU seconds over %s s a run, client + X server\n' "$SECONDS_MEASURED"
for ((round = 1; round <= ROUNDS; round++)); do
    for s in "1080p 1920x1080 1 68" "4k@2 3840x2160 2 134"; do
        read -r label size scale side <<<"$s"
        export MEASURE_SCREEN=${size}x24
        measure_cpu "pomusaver-$label" "$POMUSAVER" --root --count 15 --delay 20000 --background 0 --scale "$scale"
        t=$(secs $((CPU_CLIENT_NS + CPU_SERVER_NS)))
        ours[$label]=$(total "${ours[$label]:-0}" "$t")
        printf 'round %s, %-5s pomusaver --scale %s     client %s  server %s  total %s\n' "$round" "$label" "$scale" \
            "$(secs "$CPU_CLIENT_NS")" "$(secs "$CPU_SERVER_NS")" "$t"
        measure_cpu "put_cost-$label" "$client" 13 "$side" "$side" $((SECONDS_MEASURED + 20)) "$LAYOUT"
        t=$(secs $((CPU_CLIENT_NS + CPU_SERVER_NS)))
        standin[$label]=$(total "${standin[$label]:-0}" "$t")
        printf 'round %s, %-5s puts 13 x %sx%s %-7s client %s  server %s  total %s\n' "$round" "$label" "$side" "$side" \
            "$LAYOUT" "$(secs "$CPU_CLIENT_NS")" "$(secs "$CPU_SERVER_NS")" "$t"
    done
done
unset MEASURE_SCREEN
echo
awk -v o1="${ours[1080p]}" -v o2="${ours[4k@2]}" -v s1="${standin[1080p]}" -v s2="${standin[4k@2]}" 'BEGIN {
    printf "all rounds: pomusaver 1080p %.3f, 4k@2 %.3f (ratio %.2f); stand-in 1080p %.3f, 4k@2 %.3f\n", o1, o2, o2 / o1, s1, s2
    printf "the stand-in alone: ratio %.2f\n", s2 / s1
    printf "what the bytes of scale 2 add in the stand-in: %.3f; a client of our 1080p cost plus that: ratio %.2f\n", s2 - s1, (o1 + s2 - s1) / o1
}'
