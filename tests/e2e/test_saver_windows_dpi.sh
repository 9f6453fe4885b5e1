# The saver under Wine on a dense display: at 192 dpi (a display scale of 2)
# Form1 still covers the whole screen and every pixel of the bears is a
# 2 x 2 block, so they show at the size they were drawn instead of at half of
# it, while the desktop under them keeps its full resolution; at 96 dpi the
# bears keep their single-pixel detail.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init saver_windows_dpi
start_xvfb 1024x768x24
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine_desktop.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"

# The probe has drawn its desktop picture and the screen shows all of it: a
# screenshot holds its twelve colours (six bands, two shades each) and no
# other, so no part of the screen is still unpainted.
desktop_shown() {
    grep -q '^desktop=1' "$E2E_OUT/desktop$dpi.txt" 2>/dev/null || return 1
    screenshot "$E2E_OUT/desktop$dpi.png"
    [ "$(colour_count "$E2E_OUT/desktop$dpi.png")" -eq 12 ] && [ "$(count_colour "$E2E_OUT/desktop$dpi.png" "#000000")" -eq 0 ]
}
# Number of pixels in which FILE differs from the desktop picture.
off_desktop() { pixels_differing "$1" "$E2E_OUT/desktop$dpi.png"; }
# A screenshot in FILE that shows a whole bear over the desktop: enough
# pixels differ, and none of them touch the screen's edge.
bear_shown() {  # bear_shown FILE
    screenshot "$1"
    bear_mask "$1"
    [ "$(off_desktop "$1")" -gt 500 ] || return 1
    local x y w h
    read -r w h x y < <(mask_box "$1")
    [ "$x" -gt 0 ] && [ "$y" -gt 0 ] && [ $((x + w)) -lt 1024 ] && [ $((y + h)) -lt 768 ]
}
# FILE.mask.png: white where FILE differs from the desktop picture (the
# bear: none of its colours is one of the desktop's), black elsewhere.
bear_mask() {  # bear_mask FILE
    compare "$E2E_OUT/desktop$dpi.png" "$1" -compose src -highlight-color white -lowlight-color black \
        "$1.mask.png" 2>/dev/null
    return 0
}
# Width, height, left and top of the mask's white part.
mask_box() {  # mask_box FILE
    convert "$1.mask.png" -trim -format '%w %h %X %Y' info: | tr -d '+'
}
# Pixels of PICTURE that differ from PICTURE sampled down to half and up
# again: none when every pixel is one of aligned 2 x 2 blocks.
off_the_blocks() {  # off_the_blocks PICTURE
    convert "$1" -sample 50% -sample 200% "$1.blocks.png"
    pixels_differing "$1" "$1.blocks.png"
}

for dpi in 96 192; do
    check "$dpi dpi: the prefix is set to $dpi pixels per inch" wine_dpi "$dpi"
    WINE_START_OUT="$E2E_OUT/desktop$dpi.txt" wine_start_ready 180 desktop_shown "$PROBE" desktop 3600 fine
    check "$dpi dpi: the known desktop picture is shown" [ "$?" -eq 0 ]
    desktop_pid=$WINE_PID
    check "$dpi dpi: the saver starts" saver_start "kage mode" 1 "mouse mode" 1 "number of pomu" 1
    rect=$(probe_find "SAVER Screen" | probe_value rect)
    check "$dpi dpi: it covers the whole screen ($rect)" [ "$rect" = "0 0 1024 768" ]
    shot="$E2E_OUT/bear$dpi.png"
    check "$dpi dpi: a whole bear is shown over the desktop" wait_for 60 bear_shown "$shot"
    read -r w h x y < <(mask_box "$shot")
    eval "height$dpi=$h"
    off=$(off_desktop "$shot")
    echo "  $dpi dpi: the bear covers ${w}x${h} at $x,$y; $off pixels differ from the desktop"
    # A desktop shown at half resolution and enlarged would lose its checker
    # everywhere: hundreds of thousands of pixels. The bear alone differs.
    check "$dpi dpi: the desktop around the bear is as it was, pixel for pixel" [ "$off" -le $((w * h)) ]
    # The bear's own pixels (the desktop's left out) and where they lie.
    convert "$shot" "$shot.mask.png" -compose multiply -composite "$shot.bear.png"
    blocks=$(off_the_blocks "$shot.bear.png")
    mask_blocks=$(off_the_blocks "$shot.mask.png")
    echo "  $dpi dpi: $blocks pixels of the bear and $mask_blocks of its outline off the 2 x 2 blocks"
    if [ "$dpi" = 192 ]; then
        check "192 dpi: every pixel of the bear is a 2 x 2 block" [ "$((blocks + mask_blocks))" -eq 0 ]
    else
        check "96 dpi: the bear keeps its single-pixel detail" [ "$blocks" -gt 0 ]
    fi
    xdotool key space
    check "$dpi dpi: a key ends it" wait_for 30 saver_ended
    saver_stop
    kill "$desktop_pid" 2>/dev/null
    wait "$desktop_pid" 2>/dev/null
done
# The walking frames differ a little in height, so the ratio is near 2, not
# exactly 2; drawn at the display's own pixels it would be near 1.
echo "  the bear's height: $height96 at 96 dpi, $height192 at 192 dpi"
twice_as_tall() { [ $((height192 * 10)) -ge $((height96 * 18)) ] && [ $((height192 * 10)) -le $((height96 * 22)) ]; }
check "at 192 dpi the bear is twice as tall as at 96 dpi" twice_as_tall
e2e_finish
