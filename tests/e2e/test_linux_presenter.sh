# The X presenter against a real X server: what it puts is exactly what was
# drawn, whole and by changed rectangles, through shared memory and through
# plain images; on a 24-bit screen the picture composes straight into the
# area the server reads, and on a 16-bit screen it is converted.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
e2e_init linux_presenter
PRESENTER_CHECK="$POMU_BUILD_DIR/presenter_check"

run_check() {  # run_check LABEL shm|plain
    local out="$E2E_OUT/$1-$2.txt"
    "$PRESENTER_CHECK" "$2" >"$out" 2>&1
    local rc=$?
    sed "s/^/     [$1 $2] /" "$out"
    [ "$rc" -eq 0 ]
}

for screen in 1024x768x24 1024x768x16; do
    depth=${screen##*x}
    start_xvfb "$screen" || exit 1
    for way in shm plain; do
        check "depth $depth, $way: the server shows what was drawn" run_check "depth$depth" "$way"
    done
    kill "$E2E_XVFB_PID"
    wait "$E2E_XVFB_PID" 2>/dev/null
done
e2e_finish
