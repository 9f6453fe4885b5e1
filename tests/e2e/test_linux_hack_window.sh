# The Linux program as a hack, in a window that a host stand-in made: it
# draws there (over the picture that a stand-in for the daemon's picture
# helper gives), lives through input,
# follows the window down to 100 x 60 and up to 3840 x 2160 without an X
# error, and ends within a second on SIGTERM leaving nothing behind; it ends
# too when the host destroys the window. Both ways of presenting: shared
# memory, and plain images.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_hack_window
x11_init
start_xvfb 1024x768x24
# The daemon's picture helper, found on $PATH: it paints the desktop colour.
stand_in_getimage "$E2E_OUT/bin"
export PATH="$E2E_OUT/bin:$PATH"

start_hack() {  # start_hack ERRFILE options...: started, and drawing in the host's window
    local err=$1
    shift
    "$POMUSAVER" "$@" >/dev/null 2>"$err" &
    PID=$!
    e2e_track "$PID"
    wait_for 30 drawing_or_ended "$PID"
    alive "$PID"
}
drawing_or_ended() {  # drawing_or_ended PID: the host's window is at the screen's top-left
    gone "$1" && return 0
    screenshot "$E2E_OUT/started.png"
    [ "$(bear_pixels "$E2E_OUT/started.png")" -ge 1500 ]
}
over_desktop() { [ "$(colour_pixels "$1" 3366CC)" -ge "$2" ]; }
over_desktop_now() {  # over_desktop_now NAME MIN: a fresh picture of the host's window
    xwd -id "$HOST_WID" -silent | convert xwd:- "$E2E_OUT/$1.png"
    over_desktop "$E2E_OUT/$1.png" "$2"
}
no_children() { [ -z "$(pgrep -P "$1")" ]; }
# The whole screen, under the window grown over it, drawn by the hack: not
# one pixel left of the window's own background (FF00FF).
screen_drawn() {
    screenshot "$E2E_OUT/grown.png"
    [ "$(colour_pixels "$E2E_OUT/grown.png" FF00FF)" -eq 0 ]
}
no_segments() { [ "$(shm_segments_of "$1")" -eq 0 ]; }

for presenter in shm plain; do
    opt=""
    [ "$presenter" = plain ] && opt=--no-shm
    err="$E2E_OUT/err-$presenter.txt"
    check "[$presenter] a host window" start_host 640x480 --fill ff00ff
    check "[$presenter] the hack starts in it" start_hack "$err" --window-id "$HOST_WID" --background 1 $opt
    check "[$presenter] it draws bears there" wait_for_bears 30 "$E2E_OUT/$presenter-1.png" "$HOST_WID"
    check "[$presenter] over the helper's picture of the desktop" wait_for 30 over_desktop_now "$presenter-1" 150000
    check "[$presenter] its helper ended, and it has no children" wait_for 10 no_children "$PID"

    # Input is the host's business: the hack neither ends nor grabs. The
    # point: half a second with the input in it, and it runs on.
    xdotool mousemove 100 100 sleep 0.1 mousemove 300 200 click 1 key a key Escape key q
    sleep 0.5
    check "[$presenter] it lives through moves, clicks and keys" alive "$PID"

    # Each size for a while (the point: it runs on at each; at 3840 x 2160
    # the part on the screen is drawn).
    for size in "100 60" "3840 2160" "1 1" "640 480"; do
        check "[$presenter] the window becomes ${size/ /x}" host_cmd resize $size
        [ "$size" = "3840 2160" ] && check "[$presenter] the screen drawn at 3840x2160" wait_for 30 screen_drawn
        sleep 0.6
        check "[$presenter] still drawing at ${size/ /x}" alive "$PID"
    done
    check "[$presenter] back at 640x480 it draws bears" wait_for_bears 30 "$E2E_OUT/$presenter-2.png" "$HOST_WID"
    check "[$presenter] no X error" is_empty_file "$err"

    kill -TERM "$PID"
    check "[$presenter] SIGTERM ends it within a second" ends_within 1 "$PID"
    check "[$presenter] and leaves no shared memory" no_segments "$PID"
    check "[$presenter] nothing left in the window's host" is_empty_file "$E2E_OUT/host.err"
    stop_host
done

# A window of a 32-bit visual with alpha, as a compositing host may give:
# drawn in its own visual, opaque.
check "[argb] a host window of depth 32" start_host 400x300 --argb 1
check "[argb] the hack starts in it" start_hack "$E2E_OUT/err-argb.txt" --window-id "$HOST_WID" --background 0
check "[argb] it draws bears there" wait_for_bears 30 "$E2E_OUT/argb.png"
opaque() {  # every pixel of the window has its alpha bits set
    host_cmd transparent && grep -q '^transparent 0$' "$E2E_OUT/host.out"
}
check "[argb] opaque" opaque
check "[argb] no X error" is_empty_file "$E2E_OUT/err-argb.txt"
kill -TERM "$PID"
check "[argb] SIGTERM ends it" ends_within 1 "$PID"
stop_host

# The window destroyed under it: it ends, quietly.
check "a host window" start_host 320x240
check "the hack starts in it" start_hack "$E2E_OUT/err-destroy.txt" --window-id "$HOST_WID"
check "the host destroys the window" host_cmd destroy
check "the hack ends within a second" ends_within 1 "$PID"
check "without an error" is_empty_file "$E2E_OUT/err-destroy.txt"
stop_host

# --root draws in the window that $XSCREENSAVER_WINDOW names, in decimal too.
for form in hex decimal; do
    check "[$form] a host window" start_host 400x300
    wid=$HOST_WID
    [ "$form" = decimal ] && wid=$((HOST_WID))
    XSCREENSAVER_WINDOW=$wid check "[$form] the hack starts with --root" start_hack "$E2E_OUT/err-root.txt" --root --background 1
    check "[$form] it draws in that window" wait_for_bears 30 "$E2E_OUT/root-$form.png" "$HOST_WID"
    kill -TERM "$PID"
    check "[$form] SIGTERM ends it" ends_within 1 "$PID"
    stop_host
done

# A window id that names no window: an error, at once.
"$POMUSAVER" --window-id 0x7ffffff >/dev/null 2>"$E2E_OUT/err-none.txt"
rc=$?
fails() { [ "$rc" -ne 0 ] && grep -q 'no window' "$E2E_OUT/err-none.txt"; }
check "a window id that names no window is reported" fails
e2e_finish
