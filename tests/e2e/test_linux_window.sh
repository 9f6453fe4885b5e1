# The Linux program in a window of its own, under Xvfb: it shows bears in
# the sheets' colours, and it ends on q, on Escape, on a click and on the
# window's close, with status 0.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_window
x11_init
start_xvfb 1024x768x24

# Starts the program in a window at the top-left; sets PID and WID.
start_window() {  # start_window [options]
    "$POMUSAVER" --geometry 640x480+0+0 "$@" >"$E2E_OUT/out.txt" 2>"$E2E_OUT/err.txt" &
    PID=$!
    e2e_track "$PID"
    WID=""
    wait_for 30 window_of_pid "$PID"
}
window_of_pid() {  # window_of_pid PID: sets WID when the program has its window
    WID=$(xdotool search --pid "$1" --name '^pomuSaver$' 2>/dev/null | head -1)
    [ -n "$WID" ]
}
status_is() {  # status_is PID STATUS
    wait "$1"
    [ "$?" -eq "$2" ]
}

check "the window opens" start_window --background 0 --count 15
check "it shows bears" wait_for_bears 30 "$E2E_OUT/window.png" "$WID"
check "it is still running after a while" alive "$PID"
kill "$PID"
check "it ends on SIGTERM" ends_within 1 "$PID"

# One row an input that ends it.
for row in "q:key q" "Escape:key Escape" "click:click 1" "close:windowclose"; do
    name=${row%%:*}
    action=${row#*:}
    check "[$name] the window opens" start_window --background 0
    # Drawing, it is mapped and its event loop runs: input now reaches it.
    check "[$name] it shows bears" wait_for_bears 30 "$E2E_OUT/window-$name.png" "$WID"
    # The pointer over the window, where a key goes with no window manager
    # (the server takes the move before the input that follows it).
    xdotool mousemove 320 240
    if [ "$action" = windowclose ]; then
        # What a window manager does when the user closes the window.
        "$X11_HOST" --close "$WID"
    else
        xdotool $action
    fi
    check "[$name] it ends within 2 seconds" ends_within 2 "$PID"
    if [ "$name" != close ]; then check "[$name] with status 0" status_is "$PID" 0; fi
    check "[$name] and says nothing" is_empty_file "$E2E_OUT/err.txt"
done

# The desktop behind it: with background 1 the window shows the screen as it
# was before it opened, here a host window filled with one colour.
check "a coloured desktop" start_host 1024x768 --fill 33aa55
check "the window opens over it" start_window --background 1 --count 3
check "it shows bears" wait_for_bears 30 "$E2E_OUT/desktop.png" "$WID"
over_the_desktop() { [ "$(colour_pixels "$E2E_OUT/desktop.png" 33AA55)" -ge 200000 ]; }
check "over the desktop's colour" over_the_desktop
# The desktop goes black behind it, and the window grows: the new part shows
# the desktop as it was before the window opened, not as it is now.
stop_host
xdotool windowsize "$WID" 800 600
# The new corner once the program has drawn it (until then it is the
# window's black background).
as_it_was() {
    xwd -id "$WID" -silent | convert xwd:- -crop 100x100+690+490 +repage "$E2E_OUT/grown-corner.png"
    [ "$(colour_pixels "$E2E_OUT/grown-corner.png" 33AA55)" -ge 5000 ]
}
check "grown, it shows the desktop as it was" wait_for 15 as_it_was
kill "$PID"
check "it ends on SIGTERM" ends_within 1 "$PID"
e2e_finish
