# The saver under Wine on a dense display: at 192 dpi (a display scale of 2)
# Form1 still covers the whole screen, and every pixel of the bears is a
# 2 x 2 block, so they show at the size they were drawn instead of at half
# of it; at 96 dpi they keep their single-pixel detail.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init saver_windows_dpi
start_xvfb 1024x768x24
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine_desktop.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"

# A screenshot that shows enough of the bears, in FILE.
bears_shown() {  # bears_shown FILE
    screenshot "$1"
    [ "$(count_colour "$1" "$BEAR_TAN")" -gt 500 ]
}
# Pixels of FILE that differ from FILE sampled down to half and up again:
# none when every pixel is one of aligned 2 x 2 blocks.
off_the_blocks() {  # off_the_blocks FILE
    convert "$1" -sample 50% -sample 200% "$1.blocks.png"
    pixels_differing "$1" "$1.blocks.png"
}

for dpi in 96 192; do
    wine_dpi "$dpi"
    check "$dpi dpi: the saver starts" saver_start "kage mode" 0 "mouse mode" 1 "number of pomu" 3
    rect=$(wine "$PROBE" find "SAVER Screen" 2>/dev/null | probe_value rect)
    check "$dpi dpi: it covers the whole screen ($rect)" [ "$rect" = "0 0 1024 768" ]
    check "$dpi dpi: bears are shown" wait_for 20 bears_shown "$E2E_OUT/bears$dpi.png"
    off=$(off_the_blocks "$E2E_OUT/bears$dpi.png")
    echo "  $dpi dpi: $off pixels off the 2 x 2 blocks"
    if [ "$dpi" = 192 ]; then
        check "192 dpi: every pixel of the bears is a 2 x 2 block" [ "${off:-1}" -eq 0 ]
    else
        check "96 dpi: the bears keep their single-pixel detail" [ "${off:-0}" -gt 0 ]
    fi
    xdotool key space
    check "$dpi dpi: a key ends it" wait_for 10 saver_ended
    saver_stop
done
e2e_finish
