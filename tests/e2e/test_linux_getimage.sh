# The Linux program as a hack asks XScreenSaver's helper, xscreensaver-getimage
# (found on $PATH), for the picture of the desktop, and never waits for it.
# Stand-ins for the helper, in a host window that also offers the daemon's
# screenshot property (which the program must never use: the helper decides
# what may be shown): one that paints when told to shows the bears over black
# first and over its picture then; one that hangs is stopped after 10
# seconds; one that fails, one that paints nothing, or none on $PATH at all
# leave the background black; over black (mode 0) none is started; a run
# ended by SIGTERM while the helper runs ends the helper and what it started,
# and one killed by SIGKILL takes the helper along. The real helper
# under the real daemon is test_linux_xscreensaver.sh.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_getimage
x11_init
start_xvfb 1024x768x24

BIN="$E2E_OUT/bin"
mkdir -p "$BIN"
helper() { stand_in_getimage "$BIN" "$1"; }  # helper SCRIPT: the stand-in's body
start_hack() {  # start_hack [MODE]: in the host's window, over the desktop; sets PID
    PATH="$BIN:$PATH" "$POMUSAVER" --window-id "$HOST_WID" --background "${1:-1}" >/dev/null 2>"$E2E_OUT/err.txt" &
    PID=$!
    e2e_track "$PID"
}
child_of() { pgrep -P "$1" | head -1; }
has_child() { [ -n "$(child_of "$PID")" ]; }
no_child() { [ -z "$(child_of "$PID")" ]; }
no_desktop_pixel() {
    xwd -id "$HOST_WID" -silent | convert xwd:- "$E2E_OUT/$1.png"
    [ "$(colour_pixels "$E2E_OUT/$1.png" 3366CC)" -eq 0 ]
}
# Most of the 640 x 480 window the helper's colour.
over_picture() {
    xwd -id "$HOST_WID" -silent | convert xwd:- "$E2E_OUT/$1.png"
    [ "$(colour_pixels "$E2E_OUT/$1.png" 3366CC)" -ge 200000 ]
}
says_nothing() { [ ! -s "$E2E_OUT/err.txt" ]; }
says() { grep -q -- "$1" "$E2E_OUT/err.txt"; }
status_is() {  # status_is PID STATUS
    wait "$1"
    [ "$?" -eq "$2" ]
}

check "a host window with a screenshot property" start_host 640x480 --screenshot 3366cc

# It paints once told to: until then the bears walk over black.
helper 'while [ ! -e "$0.go" ]; do sleep 0.05; done; exec "$(dirname "$0")/x11_host" --paint "$4" 3366cc'
ln -sf "$X11_HOST" "$BIN/x11_host"
rm -f "$BIN/xscreensaver-getimage.go"
start_hack
check "[later] the helper runs as the program's child" wait_for 30 has_child
check "[later] the bears walk meanwhile" wait_for_bears 30 "$E2E_OUT/later.png" "$HOST_WID"
check "[later] over black" no_desktop_pixel later-black
touch "$BIN/xscreensaver-getimage.go"
check "[later] then over the helper's picture" wait_for 30 over_picture later-picture
check "[later] with the bears on it" wait_for_bears 30 "$E2E_OUT/later-bears.png" "$HOST_WID"
check "[later] the helper was reaped" wait_for 15 no_child
check "[later] nothing said" says_nothing
kill "$PID"
wait "$PID" 2>/dev/null

# Over black no helper is asked.
helper 'touch "$0.asked"'
rm -f "$BIN/xscreensaver-getimage.asked"
start_hack 0
check "[mode 0] the bears walk" wait_for_bears 30 "$E2E_OUT/mode0.png" "$HOST_WID"
check "[mode 0] no helper was started" test ! -e "$BIN/xscreensaver-getimage.asked"
kill "$PID"
wait "$PID" 2>/dev/null

# A helper that ends well but paints nothing leaves the background black.
helper 'touch "$0.asked"'
rm -f "$BIN/xscreensaver-getimage.asked"
start_hack
check "[paints nothing] the helper was asked" wait_for 30 test -e "$BIN/xscreensaver-getimage.asked"
check "[paints nothing] and has ended" wait_for 15 no_child
check "[paints nothing] the bears walk" wait_for_bears 30 "$E2E_OUT/nothing.png" "$HOST_WID"
check "[paints nothing] over black" no_desktop_pixel nothing-black
kill "$PID"
wait "$PID" 2>/dev/null

# No helper on $PATH: black, and never the host's screenshot.
rm -f "$BIN/xscreensaver-getimage"
start_hack
check "[absent] the bears walk" wait_for_bears 30 "$E2E_OUT/absent.png" "$HOST_WID"
check "[absent] over black, not the host's screenshot" no_desktop_pixel absent-black
check "[absent] the program runs on" alive "$PID"
kill "$PID"
wait "$PID" 2>/dev/null

helper 'exec sleep 1000'
start_hack
check "[hangs] the helper runs as the program's child" wait_for 30 has_child
HELPER_PID=$(child_of "$PID")
[ -n "$HELPER_PID" ] && e2e_track "$HELPER_PID"
check "[hangs] the bears walk meanwhile" wait_for_bears 30 "$E2E_OUT/hangs.png" "$HOST_WID"
check "[hangs] over black, not the host's screenshot" no_desktop_pixel hangs-black
check "[hangs] the helper is stopped after 10 seconds" wait_for 20 no_child
check "[hangs] and that is said" says "took longer than 10 seconds"
check "[hangs] the program runs on" alive "$PID"
check "[hangs] still over black" no_desktop_pixel hangs-after
kill "$PID"
wait "$PID" 2>/dev/null

helper 'exit 3'
start_hack
check "[fails] the bears walk" wait_for_bears 30 "$E2E_OUT/fails.png" "$HOST_WID"
check "[fails] the failure is said" wait_for 15 says "ended with status 3"
check "[fails] over black" no_desktop_pixel fails-black
check "[fails] the program runs on" alive "$PID"
kill "$PID"
wait "$PID" 2>/dev/null

# Ended while the helper runs, with a program of its own that the helper
# started (as it hands image files to a script): both go with the program.
helper 'sleep 1000 & echo $! >"$0.child"; wait'
ended_or_zombie() {  # ended_or_zombie PID: runs no more (a zombie waits for init)
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null)
    [ -z "$state" ] || [ "${state:0:1}" = Z ]
}
for how in TERM KILL; do
    rm -f "$BIN/xscreensaver-getimage.child"
    start_hack
    check "[SIG$how] the helper runs" wait_for 30 has_child
    HELPER_PID=$(child_of "$PID")
    [ -n "$HELPER_PID" ] && e2e_track "$HELPER_PID"
    check "[SIG$how] and has started its own" wait_for 30 test -s "$BIN/xscreensaver-getimage.child"
    GRANDCHILD=$(cat "$BIN/xscreensaver-getimage.child" 2>/dev/null)
    [ -n "$GRANDCHILD" ] && e2e_track "$GRANDCHILD"
    kill -"$how" "$PID"
    if [ "$how" = TERM ]; then
        check "[SIGTERM] the program ends by the signal" status_is "$PID" 143
        check "[SIGTERM] and the helper with it" wait_for 10 ended_or_zombie "${HELPER_PID:-0}"
        check "[SIGTERM] and what the helper started" wait_for 10 ended_or_zombie "${GRANDCHILD:-0}"
    else
        # Killed, the program stops nothing itself: the kernel ends the helper.
        wait "$PID" 2>/dev/null
        check "[SIGKILL] the helper ends with the program" wait_for 10 ended_or_zombie "${HELPER_PID:-0}"
    fi
done
stop_host
e2e_finish
