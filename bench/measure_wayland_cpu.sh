#!/usr/bin/env bash
# CPU time of the full-screen saver on Wayland and of the compositor while it
# runs: a headless sway (pixman renderer) with one 1920 x 1080 output, the
# bears over black with a frame every 20 ms. The program as built (damage:
# the changed rectangles) takes turns with a build that damages and composes
# its whole surface every frame (POMU_WAYLAND_WHOLE_DAMAGE, made here in
# BUILD_DIR-whole-damage), round by round on the same compositor, so that a
# change of the machine's load falls on both alike. Not a test: it prints
# the figures. Needs root (sway runs as user 65534, as in the tests).
#   bench/measure_wayland_cpu.sh [BUILD_DIR] [SECONDS] [BEARS] [ROUNDS]
# BUILD_DIR defaults to build/linux, SECONDS to 10, BEARS to 15, ROUNDS to 3.
set -u
here=$(cd "$(dirname "$0")" && pwd)
export POMU_SOURCE_DIR=${POMU_SOURCE_DIR:-$(cd "$here/.." && pwd)}
export POMU_BUILD_DIR=${1:-${POMU_BUILD_DIR:-$POMU_SOURCE_DIR/build/linux}}
SECONDS_MEASURED=${2:-10}
BEARS=${3:-15}
ROUNDS=${4:-3}
export POMU_E2E_OUT=${POMU_E2E_OUT:-$POMU_BUILD_DIR/e2e-out}
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/headless_sway.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wayland.sh"
. "$POMU_SOURCE_DIR/bench/cpu.sh"
e2e_init measure_wayland_cpu
wayland_requires
wayland_init
[ -x "$POMUSAVER" ] && [ -x "$WAYLAND_PICTURE" ] || { echo "no $POMUSAVER or $WAYLAND_PICTURE: build first" >&2; exit 1; }

whole_dir="$POMU_BUILD_DIR-whole-damage"
echo "building the whole-damage program in $whole_dir"
cmake -S "$POMU_SOURCE_DIR" -B "$whole_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOMU_WAYLAND_WHOLE_DAMAGE=ON \
    -DBUILD_TESTING=OFF -DPOMU_BENCH=OFF -DPOMU_E2E=OFF >/dev/null &&
    cmake --build "$whole_dir" --target pomusaver -j6 >"$E2E_OUT/whole-damage-build.log" 2>&1 ||
    { echo "the whole-damage build failed (see $E2E_OUT/whole-damage-build.log)" >&2; exit 1; }
WHOLE="$whole_dir/pomusaver"

start_sway 1920x1080 || exit 1

# measure NAME PROGRAM: the saver of PROGRAM, settled for 2 s, then its CPU
# time and sway's over SECONDS_MEASURED seconds, as seconds in
# RESULT_CLIENT, RESULT_SERVER and RESULT_TOTAL.
measure() {
    local name=$1 program=$2
    "$program" /s --count "$BEARS" --delay 20000 --background 0 >"$E2E_OUT/$name.log" 2>&1 &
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
    s0=$(cpu_ns "$SWAY_PID")
    sleep "$SECONDS_MEASURED"
    c1=$(cpu_ns "$pid")
    s1=$(cpu_ns "$SWAY_PID")
    shot "$E2E_OUT/$name.ppm" HEADLESS-1
    kill "$pid"
    wait "$pid" 2>/dev/null
    wait_for 30 output_shows_wallpaper HEADLESS-1
    RESULT_CLIENT=$(secs $((c1 - c0)))
    RESULT_SERVER=$(secs $((s1 - s0)))
    RESULT_TOTAL=$(secs $((c1 - c0 + s1 - s0)))
}

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
share() { awk -v t="$1" -v s="$2" 'BEGIN { printf "%.1f %%", 100 * t / s }'; }
row() { printf '%-44s %8s %8s %8s %10s\n' "$@"; }
label_rects="damage: the changed rectangles"
label_whole="damage: the whole surface"
sum_rects=(0 0 0)
sum_whole=(0 0 0)
printf 'CPU seconds over %s s: pomusaver /s --count %s --delay 20000 --background 0,\n' "$SECONDS_MEASURED" "$BEARS"
printf 'headless sway (pixman), one output 1920x1080\n'
row "" client sway total "of a core"
for ((round = 1; round <= ROUNDS; round++)); do
    measure rects "$POMUSAVER"
    rects=("$RESULT_CLIENT" "$RESULT_SERVER" "$RESULT_TOTAL")
    measure whole "$WHOLE"
    whole=("$RESULT_CLIENT" "$RESULT_SERVER" "$RESULT_TOTAL")
    row "round $round: $label_rects" "${rects[@]}" "$(share "${rects[2]}" "$SECONDS_MEASURED")"
    row "round $round: $label_whole" "${whole[@]}" "$(share "${whole[2]}" "$SECONDS_MEASURED")"
    for i in 0 1 2; do
        sum_rects[i]=$(add "${sum_rects[i]}" "${rects[i]}")
        sum_whole[i]=$(add "${sum_whole[i]}" "${whole[i]}")
    done
done
all=$((SECONDS_MEASURED * ROUNDS))
row "all $ROUNDS rounds: $label_rects" "${sum_rects[@]}" "$(share "${sum_rects[2]}" "$all")"
row "all $ROUNDS rounds: $label_whole" "${sum_whole[@]}" "$(share "${sum_whole[2]}" "$all")"
echo "changed rectangles / whole surface (total, all rounds): $(ratio "${sum_rects[2]}" "${sum_whole[2]}")"
