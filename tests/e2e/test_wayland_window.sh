#!/usr/bin/env bash
# The window of its own on Wayland, on a headless sway of the test's own:
# it shows bears over black; resized, smaller and then larger than it
# opened, the picture follows the window's size (the part of the larger
# window that a picture of an older size would leave shows no wallpaper);
# --fullscreen covers the output; q, Escape, a click and closing the window
# each end it, with status 0.
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/headless_sway.sh"
. "$(dirname "$0")/lib/wayland.sh"
e2e_init wayland_window
wayland_requires
wayland_init
start_sway || exit 1
write_settings "kage mode=0" "pomu speed=20" "number of pomu=15"

start_window() {  # start_window NAME
    "$POMUSAVER" 2>>"$E2E_OUT/$1.err" &
    WINDOW_PID=$!
    e2e_track "$WINDOW_PID"
    # Alone on the output, sway tiles it over the whole output.
    wait_for_shot 60 "$E2E_OUT/$1.ppm" HEADLESS-1 no-wallpaper 1500
}
# A floating window opens at the size the program asks for (800 x 600),
# in the middle of the output.
start_floating() {  # start_floating NAME
    swaymsg 'for_window [app_id=pomusaver] floating enable' >/dev/null
    "$POMUSAVER" 2>>"$E2E_OUT/$1.err" &
    WINDOW_PID=$!
    e2e_track "$WINDOW_PID"
    wait_for_shot 60 "$E2E_OUT/$1.ppm" HEADLESS-1 no-wallpaper 300 560 240 800 600
}
window_ends() {
    ends_within 20 "$WINDOW_PID" || return 1
    wait "$WINDOW_PID"
    WINDOW_STATUS=$?
    [ "$WINDOW_STATUS" -eq 0 ]
}
desktop_back() { wait_for 30 output_shows_wallpaper HEADLESS-1; }
place() {  # place W H: floating at (100, 100), W x H
    swaymsg "[app_id=pomusaver] floating enable, resize set width $1 px height $2 px, move absolute position 100 100" >/dev/null
}

check "a window of its own opens at 800 x 600 with bears over black" start_floating resize
check "  and the wallpaper around it" "$WAYLAND_PICTURE" is-wallpaper "$E2E_OUT/resize.ppm" 0 0 1920 230
place 400 300
check "made 400 x 300 it shows bears over black there" \
    wait_for_shot 30 "$E2E_OUT/small.ppm" HEADLESS-1 no-wallpaper 300 100 100 400 300
check "  and the wallpaper beside it" "$WAYLAND_PICTURE" is-wallpaper "$E2E_OUT/small.ppm" 600 100 1300 900
place 1200 800
check "made 1200 x 800 the picture fills it" \
    wait_for_shot 30 "$E2E_OUT/large.ppm" HEADLESS-1 no-wallpaper 1500 100 100 1200 800
# The scene's lanes follow the height: bears walk below the 600 rows it
# opened with.
check "  and bears walk in its lower part too" \
    wait_for_shot 60 "$E2E_OUT/large-low.ppm" HEADLESS-1 no-wallpaper 300 100 700 1200 200
send_key q
check "q ends it, with status 0" window_ends
desktop_back

# Floating windows open at their own size; --fullscreen covers the output.
"$POMUSAVER" --fullscreen 2>>"$E2E_OUT/fullscreen.err" &
WINDOW_PID=$!
e2e_track "$WINDOW_PID"
check "with --fullscreen the window covers the output" \
    wait_for_shot 60 "$E2E_OUT/fullscreen.ppm" HEADLESS-1 no-wallpaper 1500
send_key q
check "q ends it" window_ends
desktop_back
swaymsg 'for_window [app_id=pomusaver] floating disable' >/dev/null

check "window for Escape" start_window escape
send_key Escape
check "Escape ends it" window_ends
desktop_back

check "window for a click" start_window click
pointer click
check "a click ends it" window_ends
desktop_back

check "window to close" start_window close
swaymsg "[app_id=pomusaver] kill" >/dev/null
check "closing it ends it" window_ends
for f in resize fullscreen escape click close; do
    check "no report from the $f run" is_empty_file "$E2E_OUT/$f.err"
done

e2e_finish
