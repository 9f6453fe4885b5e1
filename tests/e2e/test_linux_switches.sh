# The system's own switches on X11, under Xvfb. /s: full screen over every
# window, bears over the desktop as it was, the pointer kept in its square;
# it ends on mouse movement, a click or a key (mouse mode 0), only on a
# click or a key in mouse mode 1, and a second start is refused while it
# runs. /p ID: the still picture in the given window, until that window
# goes. /a and /c end at once.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_switches
x11_init
start_xvfb 1024x768x24

start_saver() {  # start_saver options...
    "$POMUSAVER" /s "$@" >/dev/null 2>"$E2E_OUT/err.txt" &
    PID=$!
    e2e_track "$PID"
    wait_for 30 saver_window_shown || return 1
    xwininfo -name "SAVER Screen" | awk '/Window id:/ { print $4 }' >>"$E2E_OUT/saver-windows.txt"
}
# Shown where a user sees it: viewable with its top-left corner on the
# screen. (While it is prepared the window is shown once parked off the
# screen's bottom-right corner; viewable alone would catch that moment.)
saver_window_shown() {
    xwininfo -name "SAVER Screen" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF } /IsViewable/ { v = 1 }
        END { exit !(v && x < 1024 && y < 768) }'
}
status_is() {  # status_is PID STATUS
    wait "$1"
    [ "$?" -eq "$2" ]
}
covers_screen() { xwininfo -name "SAVER Screen" | grep -q -- '-geometry 1024x768+0+0'; }
pointer_in_square() {
    local X Y
    eval "$(xdotool getmouselocation --shell)"
    [ "$X" -ge 250 ] && [ "$X" -le 300 ] && [ "$Y" -ge 250 ] && [ "$Y" -le 300 ]
}

# Every window's maps and moves, to show that the saver's window is never
# mapped on the screen before it covers it (a user would see a flash). The
# host's window, made next, shows that the listener is listening: one made
# before the listener had selected its events is made again.
stdbuf -oL xev -root -event substructure >"$E2E_OUT/xev.txt" 2>&1 &
e2e_track $!
desktop_heard() {
    start_host 1024x768 --fill 3366cc || return 1
    wait_for 5 grep -q '^CreateNotify' "$E2E_OUT/xev.txt" && return 0
    stop_host
    return 1
}
check "a coloured desktop, seen by the listener" wait_for 60 desktop_heard

# Rows: name, options, the input, whether it wakes the saver.
while IFS='|' read -r name options input wakes; do
    [ -n "$name" ] || continue
    check "[$name] /s starts" start_saver $options
    check "[$name] it covers the screen" covers_screen
    check "[$name] it shows bears" wait_for_bears 30 "$E2E_OUT/saver-$name.png"
    # The saver has put the pointer in its square: it takes input from now.
    check "[$name] the pointer in its square" wait_for 10 pointer_in_square
    xdotool $input
    if [ "$wakes" = yes ]; then
        check "[$name] '$input' ends it" ends_within 2 "$PID"
        check "[$name] with status 0" status_is "$PID" 0
    else
        # The point: two frames drawn since the move, so that the saver has
        # seen it however late a loaded machine runs it, then a second more
        # in which a woken saver would end; and it runs on.
        check "[$name] it draws on after '$input'" frames_from_now 2
        sleep 1
        check "[$name] '$input' does not end it" alive "$PID"
        xdotool key space
        check "[$name] a key then does" ends_within 2 "$PID"
    fi
    check "[$name] nothing said" is_empty_file "$E2E_OUT/err.txt"
done <<'ROWS'
mouse moves|--background 0|mousemove 20 20|yes
click|--background 0 --mouse-mode 1|click 1|yes
key|--background 0 --mouse-mode 1|key a|yes
mouse mode 1 ignores moves|--background 0 --mouse-mode 1|mousemove 900 700|no
ROWS

# Each map of a saver's window: where it stood then. Off the screen or over
# all of it, never a part.
mapped_only_off_screen_or_covering() {
    awk '
        FNR == NR { saver[$1] = 1; next }
        /^(ConfigureNotify|CreateNotify) event/ { c = 1; next }
        /^MapNotify event/ { m = 1; next }
        c && /window 0x[0-9a-f]+, \(/ {
            match($0, /window 0x[0-9a-f]+/); w = substr($0, RSTART + 7, RLENGTH - 7)
            match($0, /\(-?[0-9]+,-?[0-9]+\)/); split(substr($0, RSTART + 1, RLENGTH - 2), xy, ",")
            match($0, /width [0-9]+, height [0-9]+/); split(substr($0, RSTART, RLENGTH), wh, /[ ,]+/)
            geo[w] = xy[1] " " xy[2] " " wh[2] " " wh[4]; c = 0; next }
        m && /window 0x/ {
            match($0, /window 0x[0-9a-f]+, override/); w = substr($0, RSTART + 7, RLENGTH - 17)
            m = 0
            if (!(w in saver)) next  # the pointer trap, the host
            split(geo[w], g, " "); maps++
            if (!(g[1] >= 1024 || g[2] >= 768 || (g[1] == 0 && g[2] == 0 && g[3] == 1024 && g[4] == 768))) {
                print "     mapped at " geo[w]; bad++ }
        }
        END { print "     (" maps + 0 " maps of saver windows)"; exit !(maps > 0 && !bad) }' "$E2E_OUT/saver-windows.txt" "$E2E_OUT/xev.txt"
}
check "the saver's window is mapped only off the screen or covering it" mapped_only_off_screen_or_covering

check "[desktop] /s starts over the desktop" start_saver --background 1 --mouse-mode 1
check "[desktop] it shows bears" wait_for_bears 30 "$E2E_OUT/saver-desktop.png"
over_desktop() { [ "$(colour_pixels "$E2E_OUT/saver-desktop.png" 3366CC)" -ge 500000 ]; }
check "[desktop] over the desktop as it was" over_desktop
refused() {  # a second one that ran on would be stopped by the timeout (124)
    timeout -k 5 30 "$POMUSAVER" /s >/dev/null 2>&1
    [ "$?" -eq 0 ]
}
check "[desktop] a second /s ends at once while it runs" refused
xdotool mousemove 900 700
# Kept in the square: it is there once the server has taken the move (and
# stays at 900,700 when nothing holds it).
check "[desktop] the pointer stays in its square" wait_for 5 pointer_in_square
xdotool key Return
check "[desktop] a key ends it" ends_within 2 "$PID"
stop_host

# /p: a host window of 152 x 112 (a settings dialog's little screen).
check "[preview] a host window" start_host 152x112
"$POMUSAVER" /p "$HOST_WID" --background 0 >/dev/null 2>"$E2E_OUT/err-p.txt" &
PID=$!
e2e_track "$PID"
preview_shows_bear() {
    xwd -id "$HOST_WID" -silent | convert xwd:- "$E2E_OUT/preview.png"
    [ "$(bear_pixels "$E2E_OUT/preview.png")" -ge 1000 ]
}
check "[preview] the host's window shows the bear" wait_for 30 preview_shows_bear
check "[preview] it runs" alive "$PID"
xdotool mousemove 50 50 click 1 key a
# The point: half a second with the input in it, and it runs on.
sleep 0.5
check "[preview] input changes nothing" alive "$PID"
# A saver's window over the whole screen (the preview's is the host's size).
saver_covers_screen() { xwininfo -root -tree | grep -q '"SAVER Screen": .* 1024x768+0+0 '; }
# Refused, a saver ends at once; started, it covers the screen.
shown_or_ended() { saver_covers_screen || gone "$1"; }
# The preview's window is a child of its host, not a top-level window: it
# does not refuse a start, also with no window manager running.
saver_starts_beside_preview() {
    "$POMUSAVER" /s --mouse-mode 1 >/dev/null 2>>"$E2E_OUT/err-s2.txt" &
    local pid=$!
    e2e_track "$pid"
    wait_for 30 shown_or_ended "$pid"
    local running=1
    alive "$pid" && saver_covers_screen || running=0
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ "$running" -eq 1 ]
}
check "[preview] a running preview does not refuse /s" saver_starts_beside_preview
check "[preview] the host destroys its window" host_cmd destroy
check "[preview] the preview ends with it" ends_within 1 "$PID"
check "[preview] nothing said" is_empty_file "$E2E_OUT/err-p.txt"
stop_host

# A host that destroys its window just as the preview must paint it again
# (shown anew, then destroyed, in one go, as a loaded machine may bring the
# two together): the paint reaches a window that is gone, and the preview
# ends as quietly as ever.
check "[preview, painting as it goes] a host window" start_host 152x112
"$POMUSAVER" /p "$HOST_WID" --background 0 >/dev/null 2>"$E2E_OUT/err-p2.txt" &
PID=$!
e2e_track "$PID"
check "[preview, painting as it goes] the host's window shows the bear" wait_for 30 preview_shows_bear
check "[preview, painting as it goes] the host shows its window anew and destroys it" host_cmd remap-destroy
check "[preview, painting as it goes] the preview ends with it" ends_within 1 "$PID"
check "[preview, painting as it goes] nothing said" is_empty_file "$E2E_OUT/err-p2.txt"
stop_host

ends_at_once() {  # ends_at_once ARGS...: one that ran on would be stopped by the timeout (124)
    timeout -k 5 30 "$POMUSAVER" "$@" >/dev/null 2>"$E2E_OUT/err-once.txt"
    [ "$?" -eq 0 ]
}
check "/a ends at once" ends_at_once /a 1234
check "/p with a window that is not there ends at once" ends_at_once /p 0x7ffffff
check "/c ends at once" ends_at_once /c
says_where() { grep -q -- '--help' "$E2E_OUT/err-once.txt"; }
check "/c says where the options are set" says_where
e2e_finish
