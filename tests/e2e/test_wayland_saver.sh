#!/usr/bin/env bash
# The full-screen saver on Wayland, on a headless sway of the test's own:
# /s covers the output with bears over black (no pixel of the wallpaper
# shows); a key, a click, a scroll and pointer motion each end it, and with
# mouse mode 1 motion does not; a cursor moved by the compositor itself
# (swaymsg) is no motion; a second /s ends at once with status 0 and leaves
# the first alone; --stop ends it; a saver killed outright leaves nothing
# that blocks the next start.
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/headless_sway.sh"
. "$(dirname "$0")/lib/wayland.sh"
e2e_init wayland_saver
wayland_requires
wayland_init
start_sway || exit 1

# The saver with the options of SETTINGS...; sets SAVER_PID once it shows
# bears and no wallpaper.
start_saver() {  # start_saver NAME SETTINGS...
    local name=$1
    shift
    write_settings "kage mode=0" "pomu speed=20" "$@"
    "$POMUSAVER" /s 2>>"$E2E_OUT/$name.err" &
    SAVER_PID=$!
    e2e_track "$SAVER_PID"
    local shown=0
    wait_for 60 saver_shows "$name" && alive "$SAVER_PID" && shown=1
    cat "$E2E_OUT/$name.ppm.txt" 2>/dev/null
    [ "$shown" -eq 1 ]
}
# The saver runs and shows bears and no wallpaper (a saver that ended
# shows nothing more: the wait ends at once).
saver_shows() {  # saver_shows NAME
    alive "$SAVER_PID" || return 0
    shot "$E2E_OUT/$1.ppm" HEADLESS-1 && "$WAYLAND_PICTURE" no-wallpaper "$E2E_OUT/$1.ppm" 1500 >"$E2E_OUT/$1.ppm.txt"
}
# Waits for the saver to end; its exit status in SAVER_STATUS.
saver_ends() {
    ends_within 20 "$SAVER_PID" || return 1
    wait "$SAVER_PID"
    SAVER_STATUS=$?
}
# The overlay is gone once the wallpaper shows whole again.
desktop_back() { wait_for 30 output_shows_wallpaper HEADLESS-1; }
# Stays for a while after INPUT (what must not wake it); the observation
# is bounded, so a saver that ends later than this is not caught, but one
# that ends on it is caught on an idle machine at once.
still_runs_after() { sleep 2; alive "$SAVER_PID"; }

# --- the picture, and a key -------------------------------------------------------
check "/s covers the output with bears over black, no wallpaper pixel" start_saver key
# A second start while one runs: it ends at once, with 0, and the first runs on.
begin=$SECONDS
timeout 30 "$POMUSAVER" /s 2>"$E2E_OUT/second.err"
second_status=$?
check "a second /s ends with status 0" [ "$second_status" -eq 0 ]
check "  and at once (within 5 s: $((SECONDS - begin)) s)" [ $((SECONDS - begin)) -le 5 ]
check "  and the first runs on" alive "$SAVER_PID"
check "  saying nothing" is_empty_file "$E2E_OUT/second.err"
send_key x
check "a key ends it" saver_ends
check "  with status 0" [ "${SAVER_STATUS:-1}" -eq 0 ]
desktop_back

# --- the pointer ---------------------------------------------------------------------
check "saver for the click" start_saver click "mouse mode=1"
pointer click
check "a click ends it (mouse mode 1 too)" saver_ends
desktop_back

check "saver for the motion" start_saver motion "mouse mode=0"
pointer move 25 15
check "pointer motion ends it in mouse mode 0" saver_ends
desktop_back

check "saver for the scroll" start_saver scroll "mouse mode=0"
pointer scroll 1
check "a scroll ends it in mouse mode 0" saver_ends
desktop_back

check "saver for motion in mouse mode 1" start_saver mode1 "mouse mode=1"
pointer move 25 15 wait 200 move -40 30
check "pointer motion does not end it in mouse mode 1" still_runs_after
send_key x
check "  and a key does" saver_ends
desktop_back

check "saver for the compositor's own cursor move" start_saver ipc "mouse mode=0"
swaymsg seat - cursor set 700 400 >/dev/null
swaymsg seat - cursor move 30 20 >/dev/null
check "a cursor moved by swaymsg does not end it" still_runs_after
send_key x
check "  and a key does" saver_ends
desktop_back

# --- stopping it, and a crash ------------------------------------------------------
check "saver for --stop" start_saver stop
"$POMUSAVER" --stop 2>"$E2E_OUT/stop-command.err"
stop_status=$?
check "--stop succeeds" [ "$stop_status" -eq 0 ]
check "  saying nothing" is_empty_file "$E2E_OUT/stop-command.err"
check "  and the saver has gone when it returns" gone "$SAVER_PID"
if gone "$SAVER_PID"; then wait "$SAVER_PID" 2>/dev/null; else kill -KILL "$SAVER_PID"; fi
desktop_back
"$POMUSAVER" --stop 2>"$E2E_OUT/stop-none.err"
check "--stop with no saver running succeeds quietly" [ $? -eq 0 ]
check "  saying nothing" is_empty_file "$E2E_OUT/stop-none.err"

check "saver to be killed" start_saver crash
kill -KILL "$SAVER_PID"
wait "$SAVER_PID" 2>/dev/null
desktop_back
check "after a SIGKILL the next /s starts and shows bears" start_saver after-crash
check "  and runs on" alive "$SAVER_PID"
kill -TERM "$SAVER_PID"
check "SIGTERM ends it" saver_ends
check "  by that signal" [ "${SAVER_STATUS:-0}" -eq 143 ]
for f in key click motion scroll mode1 ipc stop crash after-crash; do
    check "no report from the $f run" is_empty_file "$E2E_OUT/$f.err"
done

e2e_finish
