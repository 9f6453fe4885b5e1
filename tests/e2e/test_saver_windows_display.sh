# The saver under Wine follows a change of the display's resolution while it
# runs (Wine's virtual desktop changes its size as a display would): Form1
# takes the new size, the bears walk on in lanes of the new area, and the
# saver keeps running until input.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init saver_windows_display
start_xvfb 1280x1024x24
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine_desktop.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"
check "Wine runs in a virtual desktop of 1024 x 768" wine_virtual_desktop 1024x768

# The saver's window covers the rectangle RECT ("left top right bottom"):
# waited for up to SECONDS inside one probe.
rect_within() {  # rect_within SECONDS RECT
    local report
    report=$(probe_await "SAVER Screen" "$1" "rect=$2") && return 0
    echo "     (the saver's window: $(echo "$report" | probe_value rect))"
    return 1
}
rect_is() { rect_within 0 "$1"; }
display() {  # display W H: the resolution changes
    [ "$(wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" display "$1" "$2" | probe_value changed)" = 1 ]
}
# Bears (fur pixels) in the screen's rectangle WxH+X+Y.
bears_in() {  # bears_in GEOMETRY
    screenshot "$E2E_OUT/shot.png"
    convert "$E2E_OUT/shot.png" -crop "$1" +repage "$E2E_OUT/part.png"
    [ "$(count_colour "$E2E_OUT/part.png" "$BEAR_TAN")" -gt 200 ]
}

check "the saver starts on 1024 x 768" saver_start "kage mode" 0 "mouse mode" 1 "number of pomu" 15
check "it covers the screen" rect_is "0 0 1024 768"

check "the display changes to 800 x 600" display 800 600
check "the saver follows: it covers 800 x 600" rect_within 60 "0 0 800 600"
check "bears walk on it" wait_for 60 bears_in 800x600+0+0
check "it still runs" saver_running

check "the display changes back to 1024 x 768" display 1024 768
check "the saver follows: it covers 1024 x 768" rect_within 60 "0 0 1024 768"
check "bears walk in the lanes below row 600, new since the change" wait_for 60 bears_in 1024x150+0+618
check "it still runs" saver_running

xdotool key space
check "a key ends it" wait_for 30 saver_ended
saver_stop
e2e_finish
