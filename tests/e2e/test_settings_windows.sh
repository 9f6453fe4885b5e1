# The settings dialog of the Windows program under Wine: what it shows for an
# empty store and for a full one, what OK stores, that CANCEL, Escape, Alt+F4
# and a close from the system store nothing, the scroll steps and keys, the
# tab order, the pictures taking turns, the start-up guard while it is open,
# its size at 96, 120 and 144 pixels per inch, and a screenshot.
# Wine runs in a virtual desktop, where it draws the title bar itself, with
# the dialog's Japanese face mapped to an installed proportional face.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine_desktop.sh"
e2e_init settings_windows
start_xvfb 1024x768x24
wine_init
PROBE="$POMU_WINDOWS_BUILD_DIR/dialog_probe.exe"
check "the dialog's face is mapped to IPAPGothic" wine_font_replacement "ＭＳ Ｐゴシック" "IPAPGothic"
check "Wine runs in a virtual desktop of 1024 x 768" wine_virtual_desktop 1024x768

# Control identifiers: the control table's order from 1000.
declare -A ID=(
    [Frame2]=1000 [HScroll1]=1001 [Label1]=1002 [Label6]=1003 [Label5]=1004 [Label4]=1005
    [Frame1]=1006 [HScroll2]=1007 [Label2]=1008 [Label3]=1009
    [Check3]=1010 [Frame4]=1011 [HScroll3]=1012 [Label12]=1013 [Label11]=1014
    [Check2]=1015 [Frame3]=1016 [Option1]=1017 [Option2]=1018 [Option3]=1019
    [Check1]=1020 [Label7]=1021 [Label8]=1022 [Label9]=1023 [Label10]=1024
    [Picture2]=1025 [Picture1]=1026 [Command0]=1027 [Command1]=1028
)
# Captions, exactly; Label1 is checked on its own.
declare -A CAPTION=(
    [Frame2]="くまの数" [Label6]="ひき" [Label5]="おおい" [Label4]="すくない"
    [Frame1]="はやさ" [Label2]="おそい" [Label3]="はやい"
    [Check3]="くまがころぶ" [Label12]="かなりころぶ" [Label11]="すこしころぶ"
    [Check2]="背景を黒くしない" [Option1]="影を残さない" [Option2]="ﾗﾝﾀﾞﾑに影を残す" [Option3]="画面を消していく"
    [Check1]="ﾏｳｽ移動でｽｸﾘｰﾝｾｲﾊﾞｰを解除しない" [Label7]="Plimsey wobbet Ｓａｖｅｒ" [Label8]="Ｖｅｒ. 1.07"
    [Command0]="CANCEL" [Command1]="Ｏ    Ｋ"
)
# Containers: the frames hold their controls.
declare -A CONTAINER=(
    [HScroll1]=Frame2 [Label1]=Frame2 [Label6]=Frame2 [Label5]=Frame2 [Label4]=Frame2
    [HScroll2]=Frame1 [Label2]=Frame1 [Label3]=Frame1
    [HScroll3]=Frame4 [Label12]=Frame4 [Label11]=Frame4
    [Option1]=Frame3 [Option2]=Frame3 [Option3]=Frame3
)
VK_TAB=9 VK_ESCAPE=27 VK_LEFT=37 VK_RIGHT=39 VK_DOWN=40

# The probe's report, and its exit status (not that of the pipe's end).
probe() {
    wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" "$@" | tr -d '\r'
    return "${PIPESTATUS[0]}"
}

# Starts the saver with ARGS and waits for its dialog; SCR_PID is its PID.
# A saver that Wine failed to start is started again. The limit includes
# Wine's start of the saver, long on a loaded machine; each probe waits up to
# ten seconds itself, so that few probes are started.
open_dialog() {
    wine_start_ready 180 dialog_shown "$POMU_SCR" "$@"
    local rc=$?
    SCR_PID=$WINE_PID
    return $rc
}
dialog_shown() { probe wait 10 >/dev/null; }
# The dialog's lines into dump.txt; a probe that Wine failed to run, or that
# came before the dialog could answer, is run again until they are there.
dump_once() { probe dump >"$E2E_OUT/dump.txt" && grep -q '^dialog ' "$E2E_OUT/dump.txt"; }
dump() { wait_for 60 dump_once; }
line_of() { grep "^control id=${ID[$1]} " "$E2E_OUT/dump.txt"; }
# field NAME KEY: one key=value of a control's line (text= is the rest of it).
field() {
    if [ "$2" = text ]; then line_of "$1" | sed 's/.* text=//'; else line_of "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; fi
}
dialog_field() { grep '^dialog ' "$E2E_OUT/dump.txt" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
is() { [ "$(field "$1" "$2")" = "$3" ]; }
dialog_is() { [ "$(dialog_field "$1")" = "$2" ]; }
click() { probe click "${ID[$1]}" >/dev/null; }
scroll() { probe scroll "${ID[$1]}" "$2" ${3:-} >/dev/null; }
# Scrolls NAME by ACTION (at POS) and waits until its position reads WANT.
# The probe is a program of its own, which a loaded machine may fail to get
# to the dialog: a scroll after which the position still reads what it read
# before, FROM, is sent again, up to three times. Any other position is the
# dialog's answer and settles it.
scroll_to() {  # scroll_to NAME ACTION FROM WANT [POS]
    local try
    for try in 1 2 3; do
        scroll "$1" "$2" ${5:-}
        if soon pos_is_not "$1" "$3"; then
            is "$1" pos "$4"
            return
        fi
    done
    return 1
}
pos_is_not() { [ "$(field "$1" pos)" != "$2" ]; }
key() { probe key "$1" "$2" >/dev/null; }
# A key is posted: the dialog handles it after the probe has gone. Reads the
# dialog again until CONDITION holds, for up to a minute: each reading is a
# probe of its own, which a loaded machine starts late.
dumped() { dump; "$@"; }
soon() { wait_for 60 dumped "$@"; }
# Tab from the focused control; the focus then lies on NAME.
tab_to() { key focus $VK_TAB && soon dialog_is focus "${ID[$1]}"; }
# The fields KEY of the controls NAME... read VALUES (space-separated).
fields_are() {  # fields_are KEY "VALUES" NAME...
    local key=$1 want=$2 name got=""
    shift 2
    for name in "$@"; do got="$got $(field "$name" "$key")"; done
    [ "${got# }" = "$want" ]
}
# The process has ended, and its dialog is gone with it; EXIT_CODE is its
# exit status. Wine destroys a dead process's windows a moment after the
# process itself has gone, and a start in that moment would still find the
# dialog and end at once.
ended() {
    wait_for 60 gone "$SCR_PID" || return 1
    wait "$SCR_PID" 2>/dev/null
    EXIT_CODE=$?
    probe gone 30 >/dev/null && return 0
    echo "     (its dialog is still there)"
    return 1
}
exit_code_is() { [ "$EXIT_CODE" -eq "$1" ]; }
store_is() {
    local now
    now=$(wine_option_dump | tr '\n' ' ')
    [ "$now" = "$1" ] && return 0
    echo "     (the store holds: ${now:-nothing})"
    return 1
}
store_empty() {
    local now
    now=$(wine_option_dump | tr '\n' ' ')
    [ -z "$now" ] && return 0
    echo "     (the store holds: $now)"
    return 1
}
set_store() {  # set_store COUNT MOUSE SPEED DJF KAGE KRO
    wine_option_clear
    wine_option_set "number of pomu" "$1"
    wine_option_set "mouse mode" "$2"
    wine_option_set "pomu speed" "$3"
    wine_option_set "pomu djf" "$4"
    wine_option_set "kage mode" "$5"
    wine_option_set "pomu kro" "$6"
}
# The store as dump prints it (sorted by key), for COUNT MOUSE SPEED DJF KAGE KRO.
store_text() { echo "kage mode=$5 mouse mode=$2 number of pomu=$1 pomu djf=$4 pomu kro=$6 pomu speed=$3 "; }

# --- /c on an empty store ---------------------------------------------------------
wine_option_clear
open_dialog /c
check "/c opens the dialog captioned \"Plimsay wobbet Saver\"" dialog_shown
dump
check "caption, no system menu" bash -c '[ "$0" = "1 0" ]' "$(dialog_field caption) $(dialog_field sysmenu)"
check "fixed border, no minimise or maximise button" \
    bash -c '[ "$0" = "0 0 0" ]' "$(dialog_field thickframe) $(dialog_field minimize) $(dialog_field maximize)"
check "a top-level window with no owner" bash -c '[ "$0" = "0 0" ]' "$(dialog_field owner) $(dialog_field child)"
check "client area 8070 x 3435 twips at 96 dpi: 538 x 229 pixels" dialog_is client 538x229
outer=$(dialog_field outer)
centred() {
    local xy=${outer%,*} size=${outer##*,}
    local x=${xy%,*} y=${xy#*,} w=${size%x*} h=${size#*x}
    [ $((x - (1024 - w) / 2)) -ge -1 ] && [ $((x - (1024 - w) / 2)) -le 1 ] &&
        [ $((y - (768 - h) / 2)) -ge -1 ] && [ $((y - (768 - h) / 2)) -le 1 ]
}
check "centred on the screen ($outer)" centred
check "Check1 has the focus" soon dialog_is focus "${ID[Check1]}"
for name in "${!CAPTION[@]}"; do
    check "$name reads \"${CAPTION[$name]}\"" is "$name" text "${CAPTION[$name]}"
done
for name in "${!CONTAINER[@]}"; do
    check "$name lies in ${CONTAINER[$name]}" is "$name" parent "${ID[${CONTAINER[$name]}]}"
done
check "Label1 reads ' 10'" is Label1 text " 10"
check "HScroll1 at 10" is HScroll1 pos 10
check "Check1 unchecked (mouse_mode 0)" is Check1 check 0
check "Check2 checked" is Check2 check 1
check "Option1 selected" is Option1 check 1
check "Option2 and Option3 not selected" bash -c '[ "$0" = "0 0" ]' "$(field Option2 check) $(field Option3 check)"
check "the option buttons enabled" bash -c '[ "$0" = "1 1 1" ]' \
    "$(field Option1 enabled) $(field Option2 enabled) $(field Option3 enabled)"
check "Check3 unchecked" is Check3 check 0
check "HScroll3 disabled" is HScroll3 enabled 0
check "HScroll3 at 50" is HScroll3 pos 50
check "HScroll2 at 20" is HScroll2 pos 20
check "a control at its twips: HScroll2 240,240 in Frame1 is 16,16, 3495 twips wide is 233" \
    bash -c '[ "$0" = "16 16 233" ]' "$(field HScroll2 x) $(field HScroll2 y) $(field HScroll2 w)"
# A check box on a frame's top edge: its height spans the frame's top (the
# line is drawn a little below it), give or take a pixel of rounding.
on_top_edge() {  # on_top_edge CHECK FRAME
    local cy ch fy
    cy=$(field "$1" y) ch=$(field "$1" h) fy=$(field "$2" y)
    [ $((cy - 2)) -le "$fy" ] && [ "$fy" -lt $((cy + ch)) ]
}
check "Check3 lies on Frame4's top edge" on_top_edge Check3 Frame4
check "Check2 lies on Frame3's top edge" on_top_edge Check2 Frame3

# The two pictures take turns every 500 ms: one probe reads them every 10 ms
# until they have changed six times, for up to 15 seconds, and both states
# must be among its readings. (A probe started anew for each reading would
# sample the turns at the pace Wine starts programs, on a loaded machine
# about as slow as the turns themselves, and might see one phase only. The
# probe reads the two one after the other, so a tick between the two reads
# may show both or neither; only the turns are checked here.)
probe sample 15 10 6 "${ID[Picture1]}" "${ID[Picture2]}" >"$E2E_OUT/pictures.txt"
seen=$(sed -n 's/^at=[0-9]* //p' "$E2E_OUT/pictures.txt" | tr '\n' ' ')
pictures_alternate() { [[ " $seen" == *" 10 "* ]] && [[ " $seen" == *" 01 "* ]]; }
check "Picture1 and Picture2 take turns" pictures_alternate
echo "     (Picture1 Picture2 seen, with the milliseconds: $(tr '\n' ' ' <"$E2E_OUT/pictures.txt"))"

# The screenshot, cropped to the dialog (for the documentation: only that
# it was made is checked). The pause lets the last tick's paint reach the
# screen; it guards no check.
sleep 0.3
screenshot "$E2E_OUT/screen.png"
convert "$E2E_OUT/screen.png" -crop "${outer##*,}+${outer%%,*}+$(echo "$outer" | cut -d, -f2)" +repage \
    "$E2E_OUT/settings.png"
check "a screenshot of the dialog" test -s "$E2E_OUT/settings.png"
if [ "${POMU_UPDATE_DOCS:-0}" = 1 ]; then cp "$E2E_OUT/settings.png" "$POMU_SOURCE_DIR/docs/settings.png"; fi

# Tab walks the tab order: Check1, CANCEL, OK, HScroll2, HScroll1...
check "Tab from Check1 goes to CANCEL" tab_to Command0
ok_then_hscroll2() { tab_to Command1 && tab_to HScroll2; }
check "then OK, then HScroll2" ok_then_hscroll2
check "then HScroll1" tab_to HScroll1

# Arrow keys on the focused HScroll1 move it by one; Label1 follows.
scroll_reads() { [ "$(field HScroll1 pos)|$(field Label1 text)" = "$1" ]; }
key "${ID[HScroll1]}" $VK_RIGHT
check "the right arrow key: HScroll1 at 11, Label1 ' 11'" soon scroll_reads "11| 11"
key "${ID[HScroll1]}" $VK_LEFT
check "the left arrow key: back to 10" soon scroll_reads "10| 10"

click Command1
check "OK ends the process" ended
check "with exit code 0" exit_code_is 0
check "OK without edits writes exactly the six keys: 10 0 20 0 1 50" store_is "$(store_text 10 0 20 0 1 50)"

# --- a full store ----------------------------------------------------------------------
set_store 15 1 200 1 0 70
open_dialog /c
dump
check "store 15 1 200 1 0 70: Label1 ' 15'" is Label1 text " 15"
check "Check1 checked" is Check1 check 1
check "HScroll2 at 200" is HScroll2 pos 200
check "Check2 unchecked" is Check2 check 0
check "the option buttons disabled" bash -c '[ "$0" = "0 0 0" ]' \
    "$(field Option1 enabled) $(field Option2 enabled) $(field Option3 enabled)"
check "Option2 selected" bash -c '[ "$0" = "0 1 0" ]' "$(field Option1 check) $(field Option2 check) $(field Option3 check)"
check "Check3 checked and HScroll3 enabled at 70" bash -c '[ "$0" = "1 1 70" ]' \
    "$(field Check3 check) $(field HScroll3 enabled) $(field HScroll3 pos)"
click Check2
dump
check "checking Check2 enables the option buttons with Option2 selected" bash -c '[ "$0" = "1 1 1 1" ]' \
    "$(field Option1 enabled) $(field Option2 enabled) $(field Option3 enabled) $(field Option2 check)"
click Command1
check "OK ends the process" ended
check "and stores kage_mode 2, the rest as loaded" store_is "$(store_text 15 1 200 1 2 70)"

# --- the scroll steps ---------------------------------------------------------------------
set_store 10 0 20 1 1 50
open_dialog /c
check "HScroll3: an arrow moves 5 (55)" scroll_to HScroll3 line_right 50 55
check "HScroll3: a click into the track moves 2 (53)" scroll_to HScroll3 page_left 55 53
hscroll2_steps() { scroll_to HScroll2 line_right 20 30 && scroll_to HScroll2 page_right 30 80; }
check "HScroll2: an arrow 10 and a track click 50 (80)" hscroll2_steps
scroll HScroll1 track 3
dump
check "dragging HScroll1's thumb changes nothing yet" is Label1 text " 10"
check "letting it go at 3 moves the thumb to 3" scroll_to HScroll1 position 10 3 3
scroll HScroll1 end
dump
check "letting it go at 3 does: Label1 ' 3'" is Label1 text " 3"
check "HScroll1's right end is 15" scroll_to HScroll1 right 3 15
dump
check "and Label1 shows it: ' 15'" is Label1 text " 15"
click Check3
dump
check "unchecking Check3 disables HScroll3 and keeps 53" bash -c '[ "$0" = "0 53" ]' \
    "$(field HScroll3 enabled) $(field HScroll3 pos)"
key "${ID[Option1]}" $VK_DOWN
check "the down arrow on Option1 selects Option2" soon fields_are check "0 1" Option1 Option2
click Option3
dump
check "selecting Option3 clears Option2" bash -c '[ "$0" = "0 0 1" ]' \
    "$(field Option1 check) $(field Option2 check) $(field Option3 check)"
click Check1
click Command1
check "OK ends the process" ended
check "and stores what the controls show" store_is "$(store_text 15 1 80 0 3 53)"

# --- every way out but OK stores nothing ------------------------------------------------------
for way in CANCEL Escape Alt+F4 WM_CLOSE SC_CLOSE; do
    set_store 15 1 200 1 0 70
    before=$(wine_reg query 'HKCU\Software\pomuSaver' /s | tr -d '\r')
    open_dialog /c
    click Check2
    click Check1
    scroll HScroll1 left
    scroll HScroll3 right
    case $way in
        CANCEL) click Command0 ;;
        Escape) key focus $VK_ESCAPE ;;
        Alt+F4) probe altf4 >/dev/null ;;
        WM_CLOSE) probe close >/dev/null ;;
        SC_CLOSE) probe syscommand >/dev/null ;;
    esac
    check "$way after edits ends the process" ended
    check "$way ends with exit code 0" exit_code_is 0
    after=$(wine_reg query 'HKCU\Software\pomuSaver' /s | tr -d '\r')
    check "$way leaves the store exactly as it was" [ "$before" = "$after" ]
done

# --- the switches that open it; a second start while it is open -------------------------------
wine_option_clear
for args in "/C" "/c:1234" ""; do
    open_dialog $args
    check "'$args' opens the dialog" dialog_shown
    click Command0
    check "'$args': CANCEL ends it" ended
done
open_dialog /c
for args in "/c" "/s" "/p 456" "/a 789" ""; do
    wine_run "$E2E_OUT/second-start.log" "$POMU_SCR" $args >/dev/null
    rc=$?
    [ "$rc" -eq 0 ] || echo "     ('$args' ended with $rc)"
    check "with the dialog open, '$args' ends at once with 0" [ "$rc" -eq 0 ]
done
check "the first dialog is still open" alive "$SCR_PID"
click Command0
check "and closes with CANCEL" ended
check "nothing was stored by any of them" store_empty

# --- the layout holds at 120 and 144 pixels per inch --------------------------------------------
for dpi_size in 120:673x286 144:807x344; do
    dpi=${dpi_size%%:*}
    wineserver -k
    wineserver -w
    check "the prefix is set to $dpi pixels per inch" wine_dpi "$dpi"
    open_dialog /c
    dump
    check "at $dpi dpi the client area is ${dpi_size#*:}" dialog_is client "${dpi_size#*:}"
    check "at $dpi dpi HScroll2 is $((3495 * dpi / 1440)) or $((3495 * dpi / 1440 + 1)) wide" \
        bash -c '[ "$0" -ge "$1" ] && [ "$0" -le "$(($1 + 1))" ]' "$(field HScroll2 w)" "$((3495 * dpi / 1440))"
    if [ "$dpi" = 144 ]; then
        screenshot "$E2E_OUT/screen-144.png"
        o=$(dialog_field outer)
        convert "$E2E_OUT/screen-144.png" -crop "${o##*,}+${o%%,*}+$(echo "$o" | cut -d, -f2)" +repage \
            "$E2E_OUT/settings-144.png"
    fi
    click Command0
    check "at $dpi dpi CANCEL ends it" ended
done
e2e_finish
