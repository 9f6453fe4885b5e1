#!/usr/bin/env bash
# The full-screen saver over the desktop on Wayland (background mode 1), on a
# headless sway of the test's own with a wallpaper whose every pixel the test
# knows: the bears walk over the wallpaper exactly as it was, and at output
# scale 2 the wallpaper keeps its full resolution (it has detail at every
# physical pixel) under bears drawn at scale 2.
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/headless_sway.sh"
. "$(dirname "$0")/lib/wayland.sh"
e2e_init wayland_desktop
wayland_requires
wayland_init
start_sway || exit 1
write_settings "kage mode=1" "pomu speed=20" "number of pomu=15"

run_over_desktop() {  # run_over_desktop NAME DESCRIPTION
    local name=$1 what=$2
    "$POMUSAVER" /s 2>"$E2E_OUT/$name.err" &
    SAVER_PID=$!
    e2e_track "$SAVER_PID"
    check "$what" wait_for_shot 60 "$E2E_OUT/$name.ppm" HEADLESS-1 over-wallpaper 1500
    check "  and the saver says nothing" is_empty_file "$E2E_OUT/$name.err"
    send_key x
    check "a key ends it" ends_within 20 "$SAVER_PID"
    wait "$SAVER_PID" 2>/dev/null
    wait_for 30 output_shows_wallpaper HEADLESS-1
}

run_over_desktop desktop "/s shows the bears over the wallpaper exactly as it was"
swaymsg output HEADLESS-1 scale 2 >/dev/null
wait_for 30 output_shows_wallpaper HEADLESS-1
run_over_desktop desktop-scale2 "at output scale 2 the wallpaper under the bears keeps every physical pixel"

e2e_finish
