# The running Windows saver under Wine: start it with stored options, wait
# for its window, look at screenshots. Source after common.sh and wine.sh
# (wine_init done).

PROBE="$POMU_WINDOWS_BUILD_DIR/saver_probe.exe"
TRAP_RECT="250 250 300 300"

# Prints the probe's value for KEY from "key=value" lines on stdin.
probe_value() { tr -d '\r' | sed -n "s/^$1=//p" | head -n 1; }

# VALUE is a number of milliseconds from 0 to LIMIT (a probe's -1 or nothing
# is not). One command, so that check sees every part of the condition.
ms_within() { [ -n "$2" ] && [ "$2" -ge 0 ] && [ "$2" -le "$1" ]; }  # ms_within LIMIT VALUE

# Is a top-level window captioned "SAVER Screen" shown?
saver_window_shown() {
    [ "$(wine "$PROBE" find "SAVER Screen" 2>/dev/null | probe_value visible)" = 1 ]
}

# The option store holds exactly these pairs of key and text.
saver_options() {  # saver_options [KEY TEXT]...
    wine_option_clear
    while [ $# -ge 2 ]; do
        wine_option_set "$1" "$2"
        shift 2
    done
}

# Stores the options (pairs of key and text), starts the saver with /s and
# waits until its window is shown; its PID is in SAVER_PID.
saver_start() {  # saver_start [KEY TEXT]...
    saver_options "$@"
    # The pointer stays wherever the test left it: the saver parks it.
    wine_start "$POMU_SCR" /s
    SAVER_PID=$WINE_PID
    wait_for 30 saver_shown_or_gone
    saver_window_shown && return 0
    echo "  the saver's window did not show (process $(alive "$SAVER_PID" && echo running || echo ended))"
    return 1
}
saver_shown_or_gone() { gone "$SAVER_PID" || saver_window_shown; }

# As saver_start, with the saver run under the probe as its debugger, which
# reads the clip rectangle at the moment the saver ends (Wine frees a dead
# process's clip itself, so a reading afterwards cannot show a trap left
# behind); SAVER_PID is the probe's, which ends with the saver.
saver_start_held() {  # saver_start_held [KEY TEXT]...
    saver_options "$@"
    xdotool mousemove 275 275
    HELD_OUT="$E2E_OUT/held-$((++HELD_RUNS)).txt"
    wine "$PROBE" held "$(winepath -w "$POMU_SCR" 2>/dev/null | tr -d '\r')" /s >"$HELD_OUT" 2>>"$E2E_OUT/wine-stderr.log" &
    SAVER_PID=$!
    e2e_track "$SAVER_PID"
    wait_for 30 saver_shown_or_gone
    saver_window_shown && return 0
    echo "  the saver's window did not show (process $(alive "$SAVER_PID" && echo running || echo ended))"
    return 1
}
HELD_RUNS=0

# The saver run by saver_start_held ended with the cursor free: the clip it
# left as it ended is not the trap's square (and it did end).
freed_at_exit() {
    local clip
    clip=$(probe_value clip_at_exit <"$HELD_OUT")
    echo "     (clip as it ended: ${clip:-none})"
    [ -n "$clip" ] && [ "$clip" != "$TRAP_RECT" ]
}

saver_running() { alive "$SAVER_PID"; }
saver_ended() { gone "$SAVER_PID"; }

# Ends the saver by its PID if it is still running.
saver_stop() {
    if alive "$SAVER_PID"; then
        kill "$SAVER_PID" 2>/dev/null
        wait_for 5 gone "$SAVER_PID" || kill -9 "$SAVER_PID" 2>/dev/null
    fi
    wait "$SAVER_PID" 2>/dev/null
    return 0
}

# The clip rectangle the system reports, as "left top right bottom".
clip_rect() { wine "$PROBE" clip 2>/dev/null | probe_value clip; }

# The cursor is not trapped: the system's clip rectangle is no longer the
# trap's square, and the X pointer can be moved far outside it.
cursor_free() {
    [ "$(clip_rect)" != "$TRAP_RECT" ] || return 1
    xdotool mousemove 700 600
    sleep 0.2
    [ "$(xdotool getmouselocation | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p')" = "700 600" ]
}

# Number of pixels of FILE with exactly the colour #RRGGBB (upper case).
count_colour() {  # count_colour FILE COLOUR
    local n
    n=$(convert "$1" -alpha off -format %c histogram:info:- | sed -n "s/^ *\([0-9]*\):.* $2 .*/\1/p" | head -n 1)
    echo "${n:-0}"
}

# Number of distinct colours of FILE.
colour_count() { convert "$1" -alpha off -format '%k' info:; }

# Number of pixels that differ between two pictures.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 | sed 's/[^0-9].*//'; }

# Colours of the bear pictures: outline brown, fur tan, light tan.
BEAR_BROWN="#A5845A"
BEAR_TAN="#BDA573"
BEAR_LIGHT="#D6B584"

# Number of pomusaver.scr processes running in this test's Wine prefix (the
# tests of other prefixes may run their own at the same time).
saver_processes() {
    local dir n=0
    for dir in /proc/[0-9]*; do
        { tr '\0' '\n' <"$dir/cmdline" | grep -qi 'pomusaver\.scr'; } 2>/dev/null || continue
        { tr '\0' '\n' <"$dir/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null || continue
        n=$((n + 1))
    done
    echo "$n"
}
no_saver_process() { [ "$(saver_processes)" -eq 0 ]; }
