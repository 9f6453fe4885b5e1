# When the X server goes away under the running program, it says so in one
# line and ends with status 1, in every way of running. Rows: name, the
# program's arguments.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_display_gone
x11_init

while IFS='|' read -r name args; do
    [ -n "$name" ] || continue
    check "[$name] a display" start_xvfb 640x480x24
    # shellcheck disable=SC2086
    "$POMUSAVER" $args --background 0 >/dev/null 2>"$E2E_OUT/err-$name.txt" &
    pid=$!
    e2e_track "$pid"
    check "[$name] it draws" wait_for_bears 30 "$E2E_OUT/$name.png"
    kill "$E2E_XVFB_PID"
    check "[$name] it ends when the display goes" ends_within 10 "$pid"
    { wait "$pid"; } 2>/dev/null
    status=$?
    check "[$name] with status 1" [ "$status" -eq 1 ]
    check "[$name] saying the display went away" grep -q "^pomusaver: the display .* went away" "$E2E_OUT/err-$name.txt"
    check "[$name] in one line" [ "$(wc -l <"$E2E_OUT/err-$name.txt")" -eq 1 ]
done <<'ROWS'
own window|
root window|--root
saver|/s --mouse-mode 1
ROWS
e2e_finish
