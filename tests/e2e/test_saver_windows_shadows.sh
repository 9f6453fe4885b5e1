# The saver with kage_mode 3 under Wine, over a known desktop picture (bands
# of colour that hold no black): the snapshot of the desktop is the
# background, and the bears' black silhouettes accumulate in their lanes.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init saver_windows_shadows
start_xvfb 1024x768x24
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"

# The probe has drawn its desktop picture and the screen shows all of it:
# a screenshot holds its six colours and no other.
desktop_shown() {
    grep -q '^desktop=1' "$E2E_OUT/desktop.txt" 2>/dev/null || return 1
    screenshot "$E2E_OUT/desktop.png"
    [ "$(colour_count "$E2E_OUT/desktop.png")" -eq 6 ]
}
# The picture stays up until the test ends it (an hour is no limit it could
# reach, however loaded the machine).
WINE_START_OUT="$E2E_OUT/desktop.txt" wine_start_ready 180 desktop_shown "$PROBE" desktop 3600
check "the known desktop picture is shown" [ "$?" -eq 0 ]
desk_black=$(count_colour "$E2E_OUT/desktop.png" "#000000")
check "the desktop picture holds no black" [ "$desk_black" -eq 0 ]

check "the saver starts with kage_mode 3" saver_start "kage mode" 3 "number of pomu" 15 "pomu speed" 20
# The saver's first frames show the snapshot; the silhouettes then come,
# and grow. Waited for by what the screen shows, since a loaded machine
# runs the saver's ticks late.
black_in() { count_colour "$1" "#000000"; }
silhouettes_shown() {
    screenshot "$E2E_OUT/shadows1.png"
    [ "$(black_in "$E2E_OUT/shadows1.png")" -gt 1000 ]
}
silhouettes_grown() {
    screenshot "$E2E_OUT/shadows2.png"
    [ "$(black_in "$E2E_OUT/shadows2.png")" -gt $((black1 + 5000)) ]
}
check "silhouettes appear" wait_for 60 silhouettes_shown
band=$(count_colour "$E2E_OUT/shadows1.png" "#E62828")
black1=$(black_in "$E2E_OUT/shadows1.png")
check "the background is the desktop's snapshot" [ "$band" -gt 10000 ]
check "and they accumulate" wait_for 60 silhouettes_grown
black2=$(black_in "$E2E_OUT/shadows2.png")
echo "  first band colour $band, black $black1 then $black2"
cp "$E2E_OUT/shadows2.png" "$E2E_OUT/saver.png"
xdotool key space
check "a key ends the saver" wait_for 30 saver_ended
check "the cursor is free afterwards" wait_for 30 cursor_free
saver_stop
e2e_finish
