#!/usr/bin/env bash
# What the larger screens cost at the least: the Linux program (--root, 15
# bears, a frame every 20 ms, over black) beside a stand-in client that only
# writes and puts what the program's ticks put, at 1920 x 1080 and 3840 x
# 2160 at scale 2, and with LAYOUT "replay" at 1280 x 720 and 3840 x 2160 at
# scale 1 as well. "replay" (the default) puts the program's own rectangles,
# tick by tick, as bench/put_list.cpp lists them for the scene at that size;
# any other LAYOUT is one of bench/put_cost.cpp and puts 13 squares of the
# same bytes (68 x 68 pixels at 1080p, 134 x 134 at 4K scale 2: the 60,000
# and 234,000 pixels a tick the program's puts carry there). Client and X
# server CPU seconds, side by side in one run, and the ratios of the sizes
# for each. Not a test: it prints the figures.
#   bench/measure_scale2_floor.sh [BUILD_DIR] [SECONDS] [ROUNDS] [LAYOUT]
set -u
here=$(cd "$(dirname "$0")" && pwd)
export POMU_SOURCE_DIR=${POMU_SOURCE_DIR:-$(cd "$here/.." && pwd)}
export POMU_BUILD_DIR=${1:-${POMU_BUILD_DIR:-$POMU_SOURCE_DIR/build/linux}}
SECONDS_MEASURED=${2:-10}
ROUNDS=${3:-3}
LAYOUT=${4:-replay}
export POMU_E2E_OUT=${POMU_E2E_OUT:-$POMU_BUILD_DIR/e2e-out}
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
. "$POMU_SOURCE_DIR/bench/cpu.sh"
e2e_init measure_scale2_floor
x11_init
[ -x "$POMUSAVER" ] || { echo "no $POMUSAVER: build first" >&2; exit 1; }
client="$E2E_OUT/put_cost"
c++ -O2 -o "$client" "$here/put_cost.cpp" -lX11 -lXext || exit 1

sizes=("1080p 1920x1080 1 68" "4k@2 3840x2160 2 134")
if [ "$LAYOUT" = replay ]; then
    [ -x "$POMU_BUILD_DIR/bench/pomu_put_list" ] || { echo "no pomu_put_list: build first" >&2; exit 1; }
    sizes+=("720p 1280x720 1 -" "4k 3840x2160 1 -")
fi
declare -A ours standin stand_in_args
for s in "${sizes[@]}"; do
    read -r label size scale side <<<"$s"
    if [ "$LAYOUT" = replay ]; then
        list="$E2E_OUT/puts-$label.txt"
        "$POMU_BUILD_DIR/bench/pomu_put_list" "${size%x*}" "${size#*x}" "$scale" 1000 >"$list" || exit 1
        stand_in_args[$label]="replay $list $((SECONDS_MEASURED + 20))"
    else
        stand_in_args[$label]="13 $side $side $((SECONDS_MEASURED + 20)) $LAYOUT"
    fi
done
total() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
printf 'CPU seconds over %s s a run, client + X server\n' "$SECONDS_MEASURED"
for ((round = 1; round <= ROUNDS; round++)); do
    for s in "${sizes[@]}"; do
        read -r label size scale side <<<"$s"
        export MEASURE_SCREEN=${size}x24
        measure_cpu "pomusaver-$label" "$POMUSAVER" --root --count 15 --delay 20000 --background 0 --scale "$scale"
        t=$(secs $((CPU_CLIENT_NS + CPU_SERVER_NS)))
        ours[$label]=$(total "${ours[$label]:-0}" "$t")
        printf 'round %s, %-5s pomusaver --scale %s  client %s  server %s  total %s\n' "$round" "$label" "$scale" \
            "$(secs "$CPU_CLIENT_NS")" "$(secs "$CPU_SERVER_NS")" "$t"
        # shellcheck disable=SC2086 # the stand-in's arguments, split as words
        measure_cpu "put_cost-$label" "$client" ${stand_in_args[$label]}
        t=$(secs $((CPU_CLIENT_NS + CPU_SERVER_NS)))
        standin[$label]=$(total "${standin[$label]:-0}" "$t")
        printf 'round %s, %-5s stand-in, %-9s client %s  server %s  total %s\n' "$round" "$label" "$LAYOUT" \
            "$(secs "$CPU_CLIENT_NS")" "$(secs "$CPU_SERVER_NS")" "$t"
    done
done
unset MEASURE_SCREEN
echo
# ratio LARGE SMALL: the sums of all rounds, and what a client of the
# program's cost at SMALL would reach if it paid only what the stand-in adds.
ratio() {
    awk -v big="$1" -v small="$2" -v o1="${ours[$2]}" -v o2="${ours[$1]}" -v s1="${standin[$2]}" \
        -v s2="${standin[$1]}" 'BEGIN {
        printf "%s / %s: pomusaver %.3f / %.3f = %.2f; stand-in %.3f / %.3f = %.2f; our %s cost plus what the stand-in adds: %.2f\n",
            big, small, o2, o1, o2 / o1, s2, s1, s2 / s1, small, (o1 + s2 - s1) / o1
    }'
}
ratio 4k@2 1080p
[ "$LAYOUT" = replay ] && ratio 4k 720p
exit 0
