# The window of its own with --fullscreen on X, under Xvfb with no window
# manager: it covers the screen from the top-left corner (a geometry given
# beside it does not count), asks the window manager to keep it full
# screen, shows bears and ends on q.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_fullscreen
x11_init
start_xvfb 1024x768x24

"$POMUSAVER" --x11 --fullscreen --geometry 300x200+40+40 --background 0 --count 15 2>"$E2E_OUT/err.txt" &
PID=$!
e2e_track "$PID"
window_up() { WID=$(xdotool search --pid "$PID" --name '^pomuSaver$' 2>/dev/null | head -1); [ -n "$WID" ]; }
check "the window opens" wait_for 30 window_up
geometry=$(xwininfo -id "$WID" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
check "it covers the screen ($geometry)" [ "$geometry" = "1024x768+0+0" ]
check "it asks to be kept full screen" sh -c "xprop -id $WID _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN"
check "it shows bears" wait_for_bears 30 "$E2E_OUT/fullscreen.png" "$WID"
xdotool mousemove --window "$WID" 100 100 key q 2>/dev/null
check "q ends it" ends_within 10 "$PID"
check "no report" is_empty_file "$E2E_OUT/err.txt"
e2e_finish
