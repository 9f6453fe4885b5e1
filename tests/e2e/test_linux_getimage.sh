# The Linux program as a hack asks XScreenSaver's helper, xscreensaver-getimage
# (found on $PATH), for the picture of the desktop, and never waits for it.
# Stand-ins for the helper, in a host window that also offers the daemon's
# screenshot property (which the program must not use once a helper is
# there): one that hangs is stopped after 10 seconds, one that fails leaves
# the background black, and a run ended by SIGTERM while the helper runs ends
# the helper too. The real helper under the real daemon is
# test_linux_xscreensaver.sh.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_getimage
x11_init
start_xvfb 1024x768x24

BIN="$E2E_OUT/bin"
mkdir -p "$BIN"
helper() {  # helper SCRIPT: the stand-in's body
    printf '#!/bin/sh\n%s\n' "$1" >"$BIN/xscreensaver-getimage"
    chmod 755 "$BIN/xscreensaver-getimage"
}
start_hack() {  # start_hack: in the host's window, over the desktop; sets PID
    PATH="$BIN:$PATH" "$POMUSAVER" --window-id "$HOST_WID" --background 1 >/dev/null 2>"$E2E_OUT/err.txt" &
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
says() { grep -q -- "$1" "$E2E_OUT/err.txt"; }
status_is() {  # status_is PID STATUS
    wait "$1"
    [ "$?" -eq "$2" ]
}

check "a host window with a screenshot property" start_host 640x480 --screenshot 3366cc

helper 'exec sleep 1000'
start_hack
check "[hangs] the helper runs as the program's child" wait_for 5 has_child
HELPER_PID=$(child_of "$PID")
[ -n "$HELPER_PID" ] && e2e_track "$HELPER_PID"
check "[hangs] the bears walk meanwhile" wait_for_bears 5 "$E2E_OUT/hangs.png" "$HOST_WID"
check "[hangs] over black, not the host's screenshot" no_desktop_pixel hangs-black
check "[hangs] the helper is stopped after 10 seconds" wait_for 13 no_child
check "[hangs] and that is said" says "took longer than 10 seconds"
check "[hangs] the program runs on" alive "$PID"
check "[hangs] still over black" no_desktop_pixel hangs-after
kill "$PID"
wait "$PID" 2>/dev/null

helper 'exit 3'
start_hack
check "[fails] the bears walk" wait_for_bears 5 "$E2E_OUT/fails.png" "$HOST_WID"
check "[fails] the failure is said" wait_for 5 says "ended with status 3"
check "[fails] over black" no_desktop_pixel fails-black
check "[fails] the program runs on" alive "$PID"
kill "$PID"
wait "$PID" 2>/dev/null

helper 'exec sleep 1000'
start_hack
check "[SIGTERM] the helper runs" wait_for 5 has_child
HELPER_PID=$(child_of "$PID")
[ -n "$HELPER_PID" ] && e2e_track "$HELPER_PID"
kill -TERM "$PID"
check "[SIGTERM] the program ends by the signal" status_is "$PID" 143
check "[SIGTERM] and the helper with it" gone "${HELPER_PID:-0}"
stop_host
e2e_finish
