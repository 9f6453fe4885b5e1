#!/usr/bin/env bash
# CPU time of the Linux program and of the X server while it runs, next to
# the same for Debian's desktop penguins (fifteen sprites walking over the
# desktop), side by side in one run under Xvfb at 1280 x 720, 1920 x 1080
# and 3840 x 2160 (there at display scale 1 and 2) with a frame every 20 ms,
# with the programs' resident memory beside it; then the resident memory of
# a window of its own over a desktop picture and over black at each size.
# Not a test: it prints the figures.
#   bench/measure_linux_cpu.sh [BUILD_DIR] [SECONDS] [BEARS] [ROUNDS]
# BUILD_DIR defaults to build/linux, SECONDS to 10, BEARS to 15 (as many as
# the peer's sprites), ROUNDS to 3. The two programs take turns, size by
# size within each round, so that a change of the machine's load or clock
# speed falls on all alike; each round and the sums over all rounds are
# printed.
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
[ -x "$X11_HOST" ] || { echo "no $X11_HOST: build first" >&2; exit 1; }

# The screens, each "label size scale".
SCREENS=("720p 1280x720 1" "1080p 1920x1080 1" "4k 3840x2160 1" "4k@2 3840x2160 2")

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'
}
row() { printf '%-56s %8s %8s %8s %9s\n' "$@"; }
declare -A sum_ours sum_peer rss_ours rss_peer
for s in "${SCREENS[@]}"; do
    read -r label _ _ <<<"$s"
    sum_ours[$label]=0 sum_peer[$label]=0
done

printf 'CPU seconds over %s s a run, Xvfb at each size, depth 24, a frame every 20 ms\n' "$SECONDS_MEASURED"
row "" client "X server" total "RSS kB"
for ((round = 1; round <= ROUNDS; round++)); do
    for s in "${SCREENS[@]}"; do
        read -r label size scale <<<"$s"
        export MEASURE_SCREEN=${size}x24
        measure_cpu "pomusaver-$label" "$POMUSAVER" --root --count "$BEARS" --delay 20000 --background 0 --scale "$scale"
        ours=$(secs $((CPU_CLIENT_NS + CPU_SERVER_NS)))
        row "round $round, $label: pomusaver --root --count $BEARS --scale $scale" "$(secs "$CPU_CLIENT_NS")" \
            "$(secs "$CPU_SERVER_NS")" "$ours" "$CPU_CLIENT_RSS_KB"
        rss_ours[$label]=$CPU_CLIENT_RSS_KB
        measure_cpu "xpenguins-$label" xpenguins -n 15 -m 20 -q
        peer=$(secs $((CPU_CLIENT_NS + CPU_SERVER_NS)))
        row "round $round, $label: xpenguins -n 15 -m 20" "$(secs "$CPU_CLIENT_NS")" "$(secs "$CPU_SERVER_NS")" \
            "$peer" "$CPU_CLIENT_RSS_KB"
        rss_peer[$label]=$CPU_CLIENT_RSS_KB
        sum_ours[$label]=$(add "${sum_ours[$label]}" "$ours")
        sum_peer[$label]=$(add "${sum_peer[$label]}" "$peer")
    done
done
unset MEASURE_SCREEN

echo
echo "all $ROUNDS rounds, total CPU seconds (client + X server):"
for s in "${SCREENS[@]}"; do
    read -r label _ _ <<<"$s"
    printf '  %-6s pomusaver %8s   xpenguins %8s   ours / peer %s\n' "$label" "${sum_ours[$label]}" \
        "${sum_peer[$label]}" "$(ratio "${sum_ours[$label]}" "${sum_peer[$label]}")"
done
echo "ours / peer at 1080p: $(ratio "${sum_ours[1080p]}" "${sum_peer[1080p]}") (target: at most 0.80)"
echo "ours at 4k / ours at 720p, scale 1: $(ratio "${sum_ours[4k]}" "${sum_ours[720p]}") (target: at most 1.10)"
echo "ours at 4k scale 2 / ours at 1080p: $(ratio "${sum_ours[4k@2]}" "${sum_ours[1080p]}") (target: at most 1.50)"

# Resident memory of a window of its own as large as the screen, over a
# desktop picture (the screen filled with one colour first, so that the
# background is kept) and over black.
memory() {  # memory SIZE SCALE BACKGROUND: prints the resident kB after 3 s
    start_xvfb "${1}x24" || exit 1
    local root
    root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
    "$X11_HOST" --paint "$root" 3366CC
    "$POMUSAVER" --window --geometry "$1+0+0" --count "$BEARS" --delay 20000 --background "$3" --scale "$2" \
        >"$E2E_OUT/memory.log" 2>&1 &
    local pid=$!
    e2e_track "$pid"
    sleep 3
    alive "$pid" || { echo "pomusaver did not keep running:" >&2; cat "$E2E_OUT/memory.log" >&2; exit 1; }
    echo "$(rss_kb "$pid") (most $(hwm_kb "$pid"))"
    kill "$pid" "$E2E_XVFB_PID" 2>/dev/null
    wait "$pid" "$E2E_XVFB_PID" 2>/dev/null
}
echo
echo "resident memory of pomusaver --window as large as the screen, kB (targets: kage 1 at most 16384 at 1080p"
echo "and 46080 at 4k; kage 0 at most 10240 at any size):"
for s in "${SCREENS[@]}"; do
    read -r label size scale <<<"$s"
    printf '  %-6s kage 1: %-22s kage 0: %s\n' "$label" "$(memory "$size" "$scale" 1)" "$(memory "$size" "$scale" 0)"
done
