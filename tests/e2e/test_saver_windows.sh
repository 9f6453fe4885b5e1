# The full-screen saver under Wine: a borderless top-most "SAVER Screen"
# window over the whole screen with bears walking on black; a key, a click
# or (in mouse mode 0) a movement ends it and frees the cursor; in mouse
# mode 1 a movement does not; another window taking the foreground does; a
# second start is refused while it runs; a start with the pointer far from
# the trap runs until input; WM_CLOSE and WM_ENDSESSION free the cursor too.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init saver_windows
start_xvfb 1024x768x24
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"
# A pause of a second or less between a saver's start and the input that
# ends it lets it run a few frames first, as a user's saver would; it waits
# for nothing, since saver_start returns once the saver's window is up.

# Runs the probe with ARGS, its report left out; its status.
probe_quiet() { wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" "$@" >/dev/null; }

# --- kage_mode 0: bears on black ---------------------------------------------
check "the saver shows its window" saver_start "kage mode" 0
info=$(probe_find "SAVER Screen")
echo "$info" | sed 's/^/  /'
check "it covers the whole screen" [ "$(echo "$info" | probe_value rect)" = "0 0 1024 768" ]
check "it is top-most" [ "$(echo "$info" | probe_value topmost)" = 1 ]
check "it has no title bar" [ "$(echo "$info" | probe_value caption)" = 0 ]
check "it stays out of the task bar" [ "$(echo "$info" | probe_value toolwindow)" = 1 ]
check "the cursor is trapped in the square" [ "$(clip_rect)" = "$TRAP_RECT" ]
# The bears walk in over the first frames: the first screenshot that shows
# them is looked at (a loaded machine draws its first frames late), then
# one that differs from it.
bears_in_view() {
    screenshot "$E2E_OUT/bears1.png"
    [ "$(count_colour "$E2E_OUT/bears1.png" "$BEAR_TAN")" -gt 2000 ]
}
wait_for 60 bears_in_view
tan=$(count_colour "$E2E_OUT/bears1.png" "$BEAR_TAN")
brown=$(count_colour "$E2E_OUT/bears1.png" "$BEAR_BROWN")
black=$(count_colour "$E2E_OUT/bears1.png" "#000000")
colours=$(colour_count "$E2E_OUT/bears1.png")
echo "  tan $tan, brown $brown, black $black, colours $colours"
check "bears are on the screen (fur pixels)" [ "$tan" -gt 2000 ]
check "with their outlines" [ "$brown" -gt 200 ]
check "on black" [ "$black" -gt $((1024 * 768 * 3 / 4)) ]
check "nothing but black and the bears' colours" [ "$colours" -le 5 ]
picture_moved() {
    screenshot "$E2E_OUT/bears2.png"
    changed=$(pixels_differing "$E2E_OUT/bears1.png" "$E2E_OUT/bears2.png")
    [ "${changed:-0}" -gt 100 ]
}
wait_for 30 picture_moved
echo "  $changed pixels changed"
check "the picture moves" [ "${changed:-0}" -gt 100 ]

# The start-up guard sees the running saver: a second start ends by itself,
# with 0, where a saver that ran would wait for input until the time limit
# stopped it. No wall-clock limit: that would count Wine's start-up.
wine_run "$E2E_OUT/second-start.log" "$POMU_SCR" /s >/dev/null
rc=$?
check "a second /s beside the running saver ends by itself, with 0 ($rc)" [ "$rc" -eq 0 ]
check "and the first one runs on" saver_running

xdotool key space
check "a key ends the saver" wait_for 30 saver_ended
check "the cursor is free afterwards" wait_for 30 cursor_free
saver_stop

# The cursor is free as the saver ends, not only once Wine has cleaned up
# after it: read at its last moment, under the probe as its debugger. Rows:
# the saver's mouse mode, the input that wakes it.
while IFS='|' read -r name mode input; do
    [ -n "$name" ] || continue
    check "[$name] the saver starts under the probe" saver_start_held "kage mode" 0 "mouse mode" "$mode"
    sleep 1
    # shellcheck disable=SC2086
    xdotool $input
    check "[$name] it ends the saver" wait_for 30 saver_ended
    check "[$name] the cursor was free as it ended" freed_at_exit
    saver_stop
done <<'ROWS'
key|1|key space
click|1|click 1
movement|0|mousemove 260 290 sleep 0.3 mousemove 290 260
ROWS

# --- a click --------------------------------------------------------------------
check "the saver starts again" saver_start "kage mode" 0
sleep 0.5
xdotool click 1
check "a click ends the saver" wait_for 30 saver_ended
check "the cursor is free after the click" wait_for 30 cursor_free
saver_stop

# --- mouse_mode 1: movement does not wake, a key does --------------------------------
check "the saver starts in mouse mode 1" saver_start "kage mode" 0 "mouse mode" 1
for xy in "260 260" "290 290" "255 280" "285 265"; do
    xdotool mousemove $xy
    sleep 0.4
done
# Two frames after the last movement, the wake check has seen it; a saver
# that woke would end within the second that follows.
check "it draws on after the movements" frames_from_now 2
sleep 1
check "moving the mouse does not end it" saver_running
check "the cursor is still trapped" [ "$(clip_rect)" = "$TRAP_RECT" ]
xdotool key Return
check "a key ends it" wait_for 30 saver_ended
check "the cursor is free after the key" wait_for 30 cursor_free
saver_stop

# --- mouse_mode 0: a movement wakes ------------------------------------------------------
check "the saver starts in mouse mode 0" saver_start "kage mode" 0 "mouse mode" 0
sleep 1
xdotool mousemove 260 290
sleep 0.3
xdotool mousemove 290 260
check "moving the mouse ends it" wait_for 30 saver_ended
check "the cursor is free after the movement" wait_for 30 cursor_free
saver_stop

# --- a mouse_mode the dialog never stores still has a way out --------------------------
check "the saver starts in mouse mode 7" saver_start "kage mode" 0 "mouse mode" 7
sleep 1
xdotool mousemove 262 288
sleep 0.3
xdotool mousemove 288 262
check "moving the mouse ends it, as in mode 0" wait_for 30 saver_ended
saver_stop

# --- the keyboard stays with the saver -----------------------------------------------
# Another program's window taking the foreground is a wake, like a key; in
# mouse mode 1, so that no movement plays a part.
check "the saver starts for another program in front" saver_start "kage mode" 0 "mouse mode" 1
wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" foreground "SAVER Screen" >"$E2E_OUT/foreground.txt"
fg=$(tr -d '\r' <"$E2E_OUT/foreground.txt")
echo "$fg" | sed 's/^/  /'
check "the saver had the foreground" [ "$(echo "$fg" | probe_value saver_was_in_front)" = 1 ]
end_ms=$(echo "$fg" | probe_value end_ms)
check "another window taking the foreground ends it within a second ($end_ms ms)" ms_within 1000 "$end_ms"
check "the cursor is free after it" wait_for 30 cursor_free
saver_stop

# --- a clean start wherever the pointer was ---------------------------------------------
# The saver parks the pointer in its trap; a start from far away must not read
# the old place as a movement and end by itself.
ran=0
for i in $(seq 1 10); do
    xdotool mousemove 900 700
    if ! saver_start "kage mode" 0 "mouse mode" 0; then
        echo "  start $i: no saver window"
        saver_stop
        continue
    fi
    # The point of the check: two frames, so that the wake check has compared
    # the first samples, and a second more in which a woken saver would end.
    frames_from_now 2 || echo "  start $i: the saver drew no new frames"
    sleep 1
    if saver_running; then
        ran=$((ran + 1))
        xdotool key space
        wait_for 30 saver_ended || echo "  start $i: a key did not end it"
    else
        wait "$SAVER_PID" 2>/dev/null
        echo "  start $i: ended by itself (exit code $?, pointer at $(xdotool getmouselocation))"
    fi
    saver_stop
done
check "ten starts with the pointer far from the square run until input ($ran of 10)" [ "$ran" -eq 10 ]

# --- other ways to end: the cursor trap goes with the saver -----------------------------
check "the saver starts for WM_CLOSE" saver_start "kage mode" 0 "mouse mode" 1
check "the probe finds the window to close" probe_quiet close "SAVER Screen"
check "WM_CLOSE ends the saver" wait_for 30 saver_ended
check "the cursor is free after WM_CLOSE" wait_for 30 cursor_free
saver_stop

check "the saver starts for WM_ENDSESSION" saver_start "kage mode" 0 "mouse mode" 1
check "the probe finds the window to end the session of" probe_quiet endsession "SAVER Screen"
trap_lifted() { [ "$(clip_rect)" != "$TRAP_RECT" ]; }
check "WM_ENDSESSION lifts the cursor trap" wait_for 30 trap_lifted
saver_stop

e2e_finish
