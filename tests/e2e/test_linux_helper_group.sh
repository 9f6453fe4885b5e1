# The picture helper's whole process group ends with the hack, however the
# hack ends: killed, crashed, aborted, or its display gone. The kernel's
# parent-death signal reaches the helper alone; a stand-in for
# xscreensaver-getimage that starts two programs of its own and waits shows
# whether they are left running under init. (A stop signal, which the hack
# catches, is test_linux_getimage.sh.)
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_helper_group
x11_init

BIN="$E2E_OUT/bin"
stand_in_getimage "$BIN" 'sleep 1004 & sleep 1005 & wait'
HELPER="$BIN/xscreensaver-getimage"

# The process group of the stand-in that runs for the hack now, once it has
# started both of its programs; empty until then.
helper_group() {
    local group
    # The command line must begin with the stand-in's: awk's own names it too.
    group=$(ps -e -o pgid=,args= |
        awk -v cmd="/bin/sh $HELPER" '{ g = $1; sub(/^ *[0-9]+ /, "") } index($0, cmd) == 1 { print g; exit }')
    [ -n "$group" ] && [ "$(pgrep -g "$group" | wc -l)" -ge 3 ] && echo "$group"
}
has_helper_group() { [ -n "$(helper_group)" ]; }
group_gone() { [ -n "$1" ] && [ -z "$(pgrep -g "$1")" ]; }
status_is() {  # status_is PID STATUS: ended, with STATUS
    gone "$1" || { echo "     (still running)"; return 1; }
    wait "$1"
    local got=$?
    [ "$got" -eq "$2" ] || { echo "     (status $got)"; return 1; }
}

# how the hack ends | its status (128 + the signal; 1 when its display went)
rows=(
    "KILL|137"
    "SEGV|139"
    "ABRT|134"
    "display|1"
)
for row in "${rows[@]}"; do
    IFS='|' read -r how status <<<"$row"
    name="[$how]"
    check "$name a display" start_xvfb 640x480x24
    # Over the desktop (mode 2) the helper is asked for its picture at once.
    (
        ulimit -c 0
        PATH="$BIN:$PATH" exec "$POMUSAVER" --root --background 2 >/dev/null 2>"$E2E_OUT/err-$how.txt"
    ) &
    PID=$!
    e2e_track "$PID"
    check "$name the helper has started its two programs" wait_for 30 has_helper_group
    GROUP=$(helper_group)
    [ -n "$GROUP" ] && for pid in $(pgrep -g "$GROUP"); do e2e_track "$pid"; done
    if [ "$how" = display ]; then
        kill -KILL "$E2E_XVFB_PID"
    else
        kill -"$how" "$PID"
    fi
    check "$name the hack ends" wait_for 30 gone "$PID"
    check "$name with status $status" status_is "$PID" "$status"
    check "$name nothing of the helper's group is left" wait_for 15 group_gone "$GROUP"
    kill "$E2E_XVFB_PID" 2>/dev/null
done
e2e_finish
