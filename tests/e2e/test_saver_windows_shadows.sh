# The saver with kage_mode 3 under Wine, over a known desktop picture (bands
# of colour that hold no black): the snapshot of the desktop is the
# background, and the bears' black silhouettes accumulate in their lanes.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init saver_windows_shadows
start_xvfb 1024x768x24
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"

desktop_shown() { tr -d '\r' <"$E2E_OUT/desktop.txt" | grep -q '^desktop=1'; }
wine "$PROBE" desktop 120 >"$E2E_OUT/desktop.txt" 2>/dev/null &
e2e_track $!
check "the known desktop picture is shown" wait_for 30 desktop_shown
sleep 1
screenshot "$E2E_OUT/desktop.png"
desk_black=$(count_colour "$E2E_OUT/desktop.png" "#000000")
check "the desktop picture holds no black" [ "$desk_black" -eq 0 ]

check "the saver starts with kage_mode 3" saver_start "kage mode" 3 "number of pomu" 15 "pomu speed" 20
sleep 1
screenshot "$E2E_OUT/shadows1.png"
sleep 6
screenshot "$E2E_OUT/shadows2.png"
band=$(count_colour "$E2E_OUT/shadows1.png" "#E62828")
black1=$(count_colour "$E2E_OUT/shadows1.png" "#000000")
black2=$(count_colour "$E2E_OUT/shadows2.png" "#000000")
echo "  first band colour $band, black $black1 then $black2"
check "the background is the desktop's snapshot" [ "$band" -gt 10000 ]
check "silhouettes are there after a second" [ "$black1" -gt 1000 ]
check "and they accumulate" [ "$black2" -gt $((black1 + 5000)) ]
cp "$E2E_OUT/shadows2.png" "$E2E_OUT/saver.png"
xdotool key space
check "a key ends the saver" wait_for 10 saver_ended
check "the cursor is free afterwards" wait_for 10 cursor_free
saver_stop
e2e_finish
