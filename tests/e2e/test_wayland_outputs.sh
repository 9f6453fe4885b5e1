#!/usr/bin/env bash
# The full-screen saver on Wayland over several outputs and at a scale, on a
# headless sway of the test's own: with two outputs side by side both are
# covered and a bear is seen crossing from one into the other; an output
# plugged in while the saver runs is covered too; at output scale 2 the
# bears are drawn in 2 x 2 blocks, and the buffers hold the output's own
# pixels (with --scale 1 the bears show detail finer than 2 x 2); a scale
# that changes while the saver runs is followed.
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/headless_sway.sh"
. "$(dirname "$0")/lib/wayland.sh"
e2e_init wayland_outputs
wayland_requires
wayland_init
start_sway || exit 1
add_output 1920x1080 || { echo "could not add an output"; exit 1; }
second=$NEW_OUTPUT
write_settings "kage mode=0" "pomu speed=20" "number of pomu=15"

start_saver() {  # start_saver NAME [ARGS...]
    local name=$1
    shift
    "$POMUSAVER" /s "$@" 2>>"$E2E_OUT/$name.err" &
    SAVER_PID=$!
    e2e_track "$SAVER_PID"
}
stop_saver() {
    send_key x
    ends_within 20 "$SAVER_PID" && wait "$SAVER_PID"
}
desktop_back() {  # desktop_back OUTPUT...
    local o
    for o in "$@"; do wait_for 30 output_shows_wallpaper "$o" || return 1; done
}

# --- two outputs side by side --------------------------------------------------------
start_saver two
check "two outputs: the first is covered" wait_for_shot 60 "$E2E_OUT/two-1.ppm" HEADLESS-1 no-wallpaper 0
check "  and the second" wait_for_shot 60 "$E2E_OUT/two-2.ppm" "$second" no-wallpaper 0
check "  and the bears walk over both" \
    wait_for_shot 60 "$E2E_OUT/two-all.ppm" - no-wallpaper 3000
check "a bear is seen crossing from one output into the other" \
    wait_for_shot 120 "$E2E_OUT/crossing.ppm" - crossing 1920
check "a key ends it" stop_saver
desktop_back HEADLESS-1 "$second"

# --- an output plugged in while it runs ------------------------------------------------
start_saver plugged
check "two outputs covered" wait_for_shot 60 "$E2E_OUT/plug-1.ppm" HEADLESS-1 no-wallpaper 0
add_output 1280x720 --no-wait || { echo "could not add an output"; exit 1; }
third=$NEW_OUTPUT
# A new output is black until something draws on it: bears on it show the
# saver covers it.
check "an output plugged in meanwhile is covered, bears walking onto it" \
    wait_for_shot 120 "$E2E_OUT/plug-3.ppm" "$third" no-wallpaper 500
check "  and the first stays covered" wait_for_shot 60 "$E2E_OUT/plug-1b.ppm" HEADLESS-1 no-wallpaper 0
check "a key ends it" stop_saver
desktop_back HEADLESS-1 "$second" "$third"

# --- output scale 2 --------------------------------------------------------------------
swaymsg output "$second" disable >/dev/null
swaymsg output "$third" disable >/dev/null
swaymsg output HEADLESS-1 scale 2 >/dev/null
desktop_back HEADLESS-1
start_saver scale2
check "at output scale 2 the bears are drawn in 2 x 2 blocks" \
    wait_for_shot 60 "$E2E_OUT/scale2.ppm" HEADLESS-1 blocks 2 3000
check "  with no wallpaper pixel" "$WAYLAND_PICTURE" no-wallpaper "$E2E_OUT/scale2.ppm" 0
check "a key ends it" stop_saver
desktop_back HEADLESS-1
start_saver scale1 --scale 1
check "with --scale 1 the buffers show the output's own pixels: detail finer than 2 x 2" \
    wait_for_shot 60 "$E2E_OUT/scale1.ppm" HEADLESS-1 finer 2 1000
check "a key ends it" stop_saver
desktop_back HEADLESS-1

# The output's scale changes while the saver runs; its pixels stay.
swaymsg output HEADLESS-1 scale 1 >/dev/null
desktop_back HEADLESS-1
start_saver rescale
check "at output scale 1 the bears show detail finer than 2 x 2" \
    wait_for_shot 60 "$E2E_OUT/rescale-1.ppm" HEADLESS-1 finer 2 1000
swaymsg output HEADLESS-1 scale 2 >/dev/null
check "the scale turned to 2 while it runs, the bears are drawn in 2 x 2 blocks" \
    wait_for_shot 60 "$E2E_OUT/rescale-2.ppm" HEADLESS-1 blocks 2 3000
check "a key ends it" stop_saver
for f in two plugged scale2 scale1 rescale; do
    check "no report from the $f run" is_empty_file "$E2E_OUT/$f.err"
done

e2e_finish
