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

# The probe's report on the top-level window captioned CAPTION, as
# key=value lines; a probe Wine failed to start is run again.
probe_find() {  # probe_find CAPTION
    wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" find "$1" | tr -d '\r'
}

# Waits up to SECONDS, inside one probe, until its report on the top-level
# window captioned CAPTION holds every KEY=VALUE line given (found=0: there is
# no such window); prints the last report. Looking from one process, rather
# than from a probe started anew for each look, costs no Wine start a look.
probe_await() {  # probe_await CAPTION SECONDS KEY=VALUE...
    wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" await "$@" | tr -d '\r'
    return "${PIPESTATUS[0]}"
}

# Is the saver's window up: shown where it belongs, not parked off-screen as
# it is for a moment while the saver sets up, and in the foreground (the
# last step of its start, after it was made top-most and the trap set again),
# so that input sent now reaches it? Waits up to ten seconds for it.
saver_window_shown() { probe_await "SAVER Screen" 10 visible=1 foreground=1 "origin=0 0" >/dev/null; }

# The option store holds exactly these pairs of key and text.
saver_options() {  # saver_options [KEY TEXT]...
    wine_option_clear
    while [ $# -ge 2 ]; do
        wine_option_set "$1" "$2"
        shift 2
    done
}

# Stores the options (pairs of key and text), starts the saver with /s and
# waits until its window is up; its PID is in SAVER_PID. A saver that Wine
# failed to start is started again; one that ended by itself is not.
saver_start() {  # saver_start [KEY TEXT]...
    saver_options "$@"
    # The pointer stays wherever the test left it: the saver parks it. The
    # limit includes Wine's start of the saver, long on a loaded machine.
    wine_start_ready 180 saver_window_shown "$POMU_SCR" /s
    local rc=$?
    SAVER_PID=$WINE_PID
    [ "$rc" -eq 0 ] && return 0
    echo "  the saver's window did not show (process $(alive "$SAVER_PID" && echo running || echo ended))"
    return 1
}

# As saver_start, with the saver run under the probe as its debugger, which
# reads the clip rectangle at the moment the saver ends (Wine frees a dead
# process's clip itself, so a reading afterwards cannot show a trap left
# behind); SAVER_PID is the probe's, which ends with the saver.
saver_start_held() {  # saver_start_held [KEY TEXT]...
    saver_options "$@"
    xdotool mousemove 275 275
    HELD_OUT="$E2E_OUT/held-$((++HELD_RUNS)).txt"
    WINE_START_OUT=$HELD_OUT wine_start_ready 180 saver_window_shown \
        "$PROBE" held "$(winepath -w "$POMU_SCR" 2>/dev/null | tr -d '\r')" /s
    local rc=$?
    SAVER_PID=$WINE_PID
    [ "$rc" -eq 0 ] && return 0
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

# Ends the saver by its PID if it is still running, and waits until its
# window is gone too: Wine destroys a dead process's windows a moment after
# the process itself has gone, and a start in that moment would still find
# "SAVER Screen" and end at once.
saver_stop() {
    if alive "$SAVER_PID"; then
        kill "$SAVER_PID" 2>/dev/null
        wait_for 5 gone "$SAVER_PID" || kill -9 "$SAVER_PID" 2>/dev/null
    fi
    wait "$SAVER_PID" 2>/dev/null
    probe_await "SAVER Screen" 60 found=0 >/dev/null || echo "  the saver's window outlived its process"
    return 0
}
# There is no saver window now.
saver_window_gone() { probe_await "SAVER Screen" 0 found=0 >/dev/null; }

# The clip rectangle the system reports, as "left top right bottom".
clip_rect() { wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" clip | probe_value clip; }

# The cursor is not trapped: the system's clip rectangle is no longer the
# trap's square, and the X pointer can be moved far outside it.
cursor_free() {
    [ "$(clip_rect)" != "$TRAP_RECT" ] || return 1
    xdotool mousemove 700 600
    # A moment for a trap still in force to pull the pointer back; callers
    # repeat this through wait_for, so it is no wait for the release itself.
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
