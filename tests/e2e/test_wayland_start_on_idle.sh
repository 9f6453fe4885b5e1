#!/usr/bin/env bash
# Starting the saver on idle, on a headless sway (whose idle protocol is
# KDE's org_kde_kwin_idle). The watcher of --after, with a stand-in saver
# whose starts and ends it logs: it starts the saver once the session has
# been idle the time asked and not before; input and a second idle period
# while that saver runs start no second one; once it has ended, input and
# a new idle period start the next; a stop signal ends the watcher and the
# saver it started, and a watcher killed outright takes its saver with it.
# Then the real program, where the full-screen saver of this build runs on
# Wayland: `pomusaver --after 2` and `swayidle timeout 2 'pomusaver /s &'`
# each bring up the saver after the idle time, a key ends it, and a second
# start while it runs leaves one saver.
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/x11.sh"
e2e_init wayland_start_on_idle
. "$(dirname "$0")/lib/headless_sway.sh"
sway_requires swayidle swaybg wtype grim
e2e_cleanup_extra() { sway_stop; }
export XDG_CONFIG_HOME="$E2E_OUT/config"
mkdir -p "$XDG_CONFIG_HOME/pomuSaver"

STARTER="$POMU_BUILD_DIR/idle_starter"
STAND_IN="$POMU_SOURCE_DIR/tests/e2e/wayland/saver_stand_in.sh"
POINTER="$POMU_BUILD_DIR/virtual_pointer"
LOG="$E2E_OUT/savers.log"
WITNESS="$E2E_OUT/witness.log"
: >"$LOG"
: >"$WITNESS"

sway_folders
sway_start "output HEADLESS-1 resolution 1280x720 position 0 0 bg #305070 solid_color" || exit 1

starts() { grep -c '^start ' "$LOG"; }
starts_are() { [ "$(starts)" -eq "$1" ]; }
logged() { grep -q "$1" "$LOG"; }
witness_idles_are() { [ "$(grep -c '^idle' "$WITNESS")" -eq "$1" ]; }
last_saver() { awk '/^start / { p = $2 } END { print p }' "$LOG"; }
# Input the compositor counts: a small pointer motion.
input() { "$POINTER" wait 300 move 5 5; }

# A witness of sway's idle time, a second longer than the watcher's: when
# it says idle, the watcher heard its own idle period a second before.
swayidle timeout 3 "echo idle >>$WITNESS" resume "echo resume >>$WITNESS" >/dev/null 2>&1 &
e2e_track $!

began=$(date +%s.%N)
"$STARTER" 2 "$STAND_IN" "$LOG" saver-one 2>"$E2E_OUT/starter.err" &
WATCHER=$!
e2e_track "$WATCHER"
check "the watcher names the session's idle time" wait_for 20 grep -qs "org_kde_kwin_idle" "$E2E_OUT/starter.err"
check "after 2 s without input it starts the saver" wait_for 20 starts_are 1
started_after() {  # started_after SECONDS: the first saver, counted from the watcher's start
    awk -v b="$began" -v s="$1" '/^start / { exit !($3 - b >= s) }' "$LOG"
}
check "  and not before" started_after 2
check "  with the arguments given" logged "saver-one"
first=$(last_saver)
wait_for 20 witness_idles_are 1

check "input while the saver runs" input
check "  and a second idle period (the witness's)" wait_for 20 witness_idles_are 2
check "  start no second saver" starts_are 1
check "  the first runs on" alive "$first"

kill -USR1 "$first"
check "the saver ends by itself" wait_for 20 logged "ended $first"
check "  and new input and a new idle period start the next" eval 'input && wait_for 20 starts_are 2'
second=$(last_saver)

kill -TERM "$WATCHER"
check "SIGTERM ends the saver the watcher started" wait_for 20 logged "stopped $second"
check "  and then the watcher" ends_within 20 "$WATCHER"
check "  by that signal" eval "wait $WATCHER; [ \$? -eq $((128 + 15)) ]"
check "  leaving nothing of the saver's process group" eval "! pgrep -g $second >/dev/null"

"$STARTER" 2 "$STAND_IN" "$LOG" 2>>"$E2E_OUT/starter.err" &
WATCHER=$!
e2e_track "$WATCHER"
check "a new watcher starts a saver after new input and idle" eval 'input && wait_for 20 starts_are 3'
third=$(last_saver)
kill -KILL "$WATCHER"
{ wait "$WATCHER"; } 2>/dev/null
check "a watcher killed outright takes its saver with it" ends_within 20 "$third"

# The real program, where this build's full-screen saver runs on Wayland.
# Only a click or a key ends the saver then: pointer motion is input the
# compositor counts that leaves the saver running.
# The savers of this test's session (others' tests may run savers of the
# same program meanwhile): those whose runtime folder is this session's.
saver_pids() {
    local pid
    for pid in $(pgrep -f -x "$POMUSAVER /s.*"); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$SWAY_RUN" && echo "$pid"
    done
}
saver_count_is() { [ "$(saver_pids | wc -l)" -eq "$1" ]; }
bears_shown() { grim -t ppm "$E2E_OUT/shot.ppm" 2>/dev/null && [ "$(bear_pixels "$E2E_OUT/shot.ppm")" -ge 1500 ]; }
real_saver_rows() {
    printf '[Option]\nmouse mode=1\nnumber of pomu=6\n' >"$XDG_CONFIG_HOME/pomuSaver/settings.ini"

    "$POMUSAVER" --after 2 2>"$E2E_OUT/after.err" &
    AFTER=$!
    e2e_track "$AFTER"
    check "pomusaver --after 2: the saver shows after the idle time" wait_for 30 bears_shown
    check "  one saver" saver_count_is 1
    : >"$WITNESS"
    check "  input that leaves it running, and a second idle period" eval 'input && wait_for 20 witness_idles_are 1'
    check "  still one saver" saver_count_is 1
    check "  a key ends it" eval 'wtype -s 300 x && wait_for 20 saver_count_is 0'
    kill -TERM "$AFTER"
    check "  the watcher ends on SIGTERM" ends_within 20 "$AFTER"

    swayidle timeout 2 "$POMUSAVER /s &" >/dev/null 2>"$E2E_OUT/swayidle.err" &
    SWAYIDLE=$!
    e2e_track "$SWAYIDLE"
    check "swayidle timeout 2 'pomusaver /s &': the saver shows after the idle time" wait_for 30 bears_shown
    : >"$WITNESS"
    check "  input that leaves it running, and a second idle period (swayidle starts /s again)" \
        eval 'input && wait_for 20 witness_idles_are 1'
    check "  still one saver" eval 'wait_for 10 saver_count_is 1'
    check "  a key ends it" eval 'wtype -s 300 x && wait_for 20 saver_count_is 0'
    kill -TERM "$SWAYIDLE"
    wait_for 10 gone "$SWAYIDLE"
    local pid
    for pid in $(saver_pids); do kill "$pid"; done
}
if "$POMUSAVER" --help | grep -q -- '--stop'; then
    real_saver_rows
else
    echo "skip - the rows with the real saver wait for the Wayland full-screen saver (/s) of this build"
fi

# Last, as it ends the session.
"$STARTER" 2 "$STAND_IN" "$LOG" 2>>"$E2E_OUT/starter.err" &
WATCHER=$!
e2e_track "$WATCHER"
before=$(starts)
check "the session ending: a watcher with its saver running" eval "input && wait_for 20 starts_are $((before + 1))"
last=$(last_saver)
sway_stop
check "  ends when sway goes away" wait_for 20 gone "$WATCHER"
check "  and its saver with it" wait_for 20 logged "stopped $last"

e2e_finish
