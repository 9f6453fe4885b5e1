# A window that the hack cannot draw in is refused with one line, and X
# errors that come again and again are told once: an InputOnly window given
# by --window-id or as $XSCREENSAVER_WINDOW (every put used to fail, a line
# each: thousands a minute), the root window of a palette display; then runs
# of one error made through the program's own handlers (x_errors_check).
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_unusable_window
x11_init
X_ERRORS_CHECK="$POMU_BUILD_DIR/x_errors_check"

status_is() {  # status_is PID STATUS: ended, with STATUS
    gone "$1" || { echo "     (still running)"; return 1; }
    wait "$1"
    local got=$?
    [ "$got" -eq "$2" ] || { echo "     (status $got)"; return 1; }
}
lines_in() { wc -l <"$1"; }
says_once() {  # says_once FILE TEXT: FILE is the one line, and it holds TEXT
    [ "$(lines_in "$1")" -eq 1 ] && grep -q -- "$2" "$1" || { echo "     ($(lines_in "$1") lines: $(head -c 300 "$1"))"; return 1; }
}

# display | how the window is named | what the one line says
rows=(
    "24|--window-id|it is an InputOnly window"
    "24|XSCREENSAVER_WINDOW|it is an InputOnly window"
    "8|root|its visual is PseudoColor"
)
for row in "${rows[@]}"; do
    IFS='|' read -r depth how says <<<"$row"
    name="[$how, ${depth}-bit display]"
    err="$E2E_OUT/err-$how.txt"
    check "$name a display" start_xvfb "1024x768x$depth"
    case $how in
        --window-id)
            check "$name an InputOnly host window" start_host 640x480 --input-only 1
            "$POMUSAVER" --window-id "$HOST_WID" --background 0 >/dev/null 2>"$err" &
            ;;
        XSCREENSAVER_WINDOW)
            check "$name an InputOnly host window" start_host 640x480 --input-only 1
            XSCREENSAVER_WINDOW=$HOST_WID "$POMUSAVER" --root --background 0 >/dev/null 2>"$err" &
            ;;
        root)
            "$POMUSAVER" --root --background 0 >/dev/null 2>"$err" &
            ;;
    esac
    PID=$!
    e2e_track "$PID"
    check "$name the hack ends" wait_for 30 gone "$PID"
    check "$name with status 1" status_is "$PID" 1
    check "$name saying why, in one line" says_once "$err" "$says"
    [ "$how" = root ] || stop_host
    kill "$E2E_XVFB_PID" 2>/dev/null
done

# 500 errors of one kind, a second of quiet, 300 of another, then one of
# the first kind and three more: each run in one line, and its count in a
# second when it has stopped, another kind has come or the program ends.
check "[runs of errors] a display" start_xvfb 640x480x24
"$X_ERRORS_CHECK" >/dev/null 2>"$E2E_OUT/err-runs.txt"
check "[runs of errors] the check counted all 804" test "$?" -eq 0
expected() {
    printf '%s\n' \
        'request 8.0, resource' 'request 8.0) came 499 more times' \
        'request 10.0, resource' 'request 10.0) came 299 more times' \
        'request 8.0, resource' 'request 8.0) came 3 more times'
}
runs_told_once() {
    local got
    got=$(sed -n 's/^pomusaver: X error: BadWindow (invalid Window parameter) (//p' "$E2E_OUT/err-runs.txt" |
        sed 's/ 0x[0-9a-f]*)$//')
    [ "$got" = "$(expected)" ] || { echo "     ($(lines_in "$E2E_OUT/err-runs.txt") lines; first: $(head -3 "$E2E_OUT/err-runs.txt"))"; return 1; }
}
check "[runs of errors] six lines: each run once, then its count" runs_told_once
check "[runs of errors] and nothing else" test "$(lines_in "$E2E_OUT/err-runs.txt")" -eq 6
e2e_finish
