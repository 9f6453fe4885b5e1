#!/usr/bin/env bash
# The desktop picture on Wayland, against a headless sway whose wallpapers
# the test made: the picture the saver takes is each wallpaper exactly, on
# one output and on two side by side at their places in the layout, at
# output scale 2 at the output's full resolution, on a turned output, and
# without the cursor, which sway draws into its outputs itself (the grim
# screenshot beside it shows the cursor, so the check is not empty).
. "$(dirname "$0")/lib/common.sh"
e2e_init wayland_desktop_picture

. "$(dirname "$0")/lib/headless_sway.sh"
CHECK="$POMU_BUILD_DIR/desktop_picture_check"
POINTER="$POMU_BUILD_DIR/virtual_pointer"
sway_requires swaybg grim convert compare
e2e_cleanup_extra() { sway_stop; }

# Wallpapers of colour noise, so that a pixel or a colour channel out of
# place anywhere shows; each the size of the output it is shown on, so that
# sway draws it pixel for pixel.
sway_folders
wallpaper() {  # wallpaper NAME WxH SEED
    convert -seed "$3" -size "$2" xc:'srgb(128,128,128)' -channel RGB +noise Random -depth 8 "PNG24:$SWAY_HOME/$1.png"
}
wallpaper one 1920x1080 7
wallpaper two 1280x720 9
wallpaper tall 720x1280 11
sway_start "output HEADLESS-1 resolution 1920x1080 position 0 0 bg $SWAY_HOME/one.png fill" || exit 1

# Whether grim's screenshot of OUTPUT differs from the picture in as many
# pixels as the test expects: none (the wallpaper is up), some (the cursor).
differs_from() {  # differs_from OUTPUT PICTURE: prints the number of pixels
    grim -t ppm -o "$1" "$E2E_OUT/shot.ppm" 2>/dev/null || { echo -1; return; }
    compare -metric AE "$E2E_OUT/shot.ppm" "$2" null: 2>&1 | sed 's/ .*//'
}
shows() { [ "$(differs_from "$1" "$2")" = 0 ]; }
cursor_shown() { local n; n=$(differs_from "$1" "$2"); [ "$n" != -1 ] && [ "$n" -gt 0 ]; }
wait_for 30 shows HEADLESS-1 "$SWAY_HOME/one.png" || { echo "sway did not show the wallpaper"; exit 1; }

# A pointer, plugged in for the whole test: sway draws its cursor then.
"$POINTER" wait 300 to 960 540 1920 1080 stay &
e2e_track $!
# Brings the cursor back onto the outputs' pictures: the picture hides it
# until the pointer moves again.
show_cursor() {  # show_cursor OUTPUT PICTURE
    "$POINTER" wait 300 move 7 5 && wait_for 10 cursor_shown "$1" "$2"
}

picture_is() {  # picture_is NAME X,Y,W,H=PICTURE...
    local name=$1
    shift
    mkdir -p "$E2E_OUT/$name"
    "$CHECK" --out "$E2E_OUT/$name" "$@" | tee "$E2E_OUT/$name/check.txt" | sed 's/^/     /'
    [ "${PIPESTATUS[0]}" -eq 0 ]
}

check "the cursor shows in grim's screenshot of the output" show_cursor HEADLESS-1 "$SWAY_HOME/one.png"
check "one output: the wallpaper exactly, without the cursor" \
    picture_is one 0,0,1920,1080="$SWAY_HOME/one.png"

swaymsg create_output >/dev/null
second_listed() { swaymsg -t get_outputs -r | grep -q '"HEADLESS-2"'; }
wait_for 10 second_listed || { echo "sway made no second output"; exit 1; }
swaymsg output HEADLESS-2 resolution 1280x720 position 1920 0 bg "$SWAY_HOME/two.png" fill >/dev/null
wait_for 30 shows HEADLESS-2 "$SWAY_HOME/two.png"
check "the cursor shows again" show_cursor HEADLESS-1 "$SWAY_HOME/one.png"
check "two outputs: each its wallpaper at its place in the layout" \
    picture_is two 0,0,1920,1080="$SWAY_HOME/one.png" 1920,0,1280,720="$SWAY_HOME/two.png"

swaymsg output HEADLESS-2 scale 2 >/dev/null
scaled() { swaymsg -t get_outputs -r | tr -d ' \n' | grep -q '"name":"HEADLESS-2".*"scale":2\.0'; }
wait_for 10 scaled
wait_for 30 shows HEADLESS-2 "$SWAY_HOME/two.png"
check "scale 2: 640 x 360 in the layout, the wallpaper's 1280 x 720 pixels exactly" \
    picture_is scale2 0,0,1920,1080="$SWAY_HOME/one.png" 1920,0,640,360="$SWAY_HOME/two.png"

# A turned output: its picture stands as the layout has it, not as the
# output's buffer lies.
swaymsg output HEADLESS-2 scale 1 transform 90 bg "$SWAY_HOME/tall.png" fill >/dev/null
wait_for 30 shows HEADLESS-2 "$SWAY_HOME/tall.png"
check "an output turned by 90 degrees: its wallpaper upright" \
    picture_is turned 0,0,1920,1080="$SWAY_HOME/one.png" 1920,0,720,1280="$SWAY_HOME/tall.png"

e2e_finish
