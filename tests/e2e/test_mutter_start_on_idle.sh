#!/usr/bin/env bash
# Starting the saver on idle under GNOME's compositor: a headless mutter,
# which offers no Wayland idle protocol, only its IdleMonitor on the session
# bus; input comes through its remote desktop, as a device's would. The
# watcher of --after, with a stand-in saver: a session already idle longer
# than the time asked starts the saver at once; input and a second idle
# period while it runs start no second; after it ended, input and a new
# idle period start the next; the screen locker coming on (a stand-in that
# owns org.freedesktop.ScreenSaver and says ActiveChanged, as KDE's does)
# ends the saver and holds the next back until it goes off; a program's
# request to GNOME's session manager that the session not go idle (a
# stand-in answering IsInhibited) holds the saver back too; SIGTERM ends
# the saver and the watcher. Then `pomusaver --after 2`, where this build's
# full-screen saver runs on Wayland: the saver comes up after the idle time
# and a key ends it.
. "$(dirname "$0")/lib/common.sh"
e2e_init mutter_start_on_idle
. "$(dirname "$0")/lib/mutter.sh"
mutter_requires
e2e_cleanup_extra() { mutter_stop; }
export XDG_CONFIG_HOME="$E2E_OUT/config"
mkdir -p "$XDG_CONFIG_HOME/pomuSaver"

STARTER="$POMU_BUILD_DIR/idle_starter"
STAND_IN="$POMU_SOURCE_DIR/tests/e2e/wayland/saver_stand_in.sh"
LOCKER="$POMU_BUILD_DIR/locker_stand_in"
SESSION_MANAGER="$POMU_BUILD_DIR/session_manager_stand_in"
POMUSAVER="$POMU_BUILD_DIR/pomusaver"
LOG="$E2E_OUT/savers.log"
: >"$LOG"

mutter_start || exit 1

starts() { grep -c '^start ' "$LOG"; }
starts_are() { [ "$(starts)" -eq "$1" ]; }
logged() { grep -q "$1" "$LOG"; }
last_saver() { awk '/^start / { p = $2 } END { print p }' "$LOG"; }
# After input, mutter's idle time passes 2 s (the watcher's) and then 3 s:
# the watcher heard its idle period a second before that.
input_then_idle() { mutter_motion && wait_for 20 mutter_idle_for 3000; }

# The stand-ins on the bus take their words from a pipe the test holds open
# (descriptor FD) and answer a line each into a file.
start_stand_in() {  # start_stand_in NAME FD PROGRAM ARGS...
    local name=$1 fd=$2
    shift 2
    mkfifo "$E2E_OUT/$name.in"
    "$@" <"$E2E_OUT/$name.in" >"$E2E_OUT/$name.out" 2>&1 &
    e2e_track $!
    eval "exec $fd>\"\$E2E_OUT/$name.in\""
    wait_for 20 grep -q '^ready' "$E2E_OUT/$name.out"
}
lines_at_least() { [ "$(wc -l <"$1")" -ge "$2" ]; }
tell() {  # tell NAME FD WORD: waits for the answer
    local n
    n=$(wc -l <"$E2E_OUT/$1.out")
    echo "$3" >&"$2" && wait_for 20 lines_at_least "$E2E_OUT/$1.out" $((n + 1))
}

# GNOME's session manager, which keeps the requests not to go idle.
start_stand_in manager 8 "$SESSION_MANAGER" || { echo "the session manager's stand-in did not start"; exit 1; }
manager() { tell manager 8 "$1"; }

wait_for 30 mutter_idle_for 3000
"$STARTER" 2 "$STAND_IN" "$LOG" 2>"$E2E_OUT/starter.err" &
WATCHER=$!
e2e_track "$WATCHER"
check "the watcher names mutter's idle monitor" wait_for 20 grep -qs "org.gnome.Mutter.IdleMonitor" "$E2E_OUT/starter.err"
check "a session idle longer than the time asked starts the saver at once" wait_for 20 starts_are 1
first=$(last_saver)

check "input and a second idle period while the saver runs" input_then_idle
check "  start no second saver" starts_are 1
check "  the first runs on" alive "$first"

kill -USR1 "$first"
check "the saver ends by itself" wait_for 20 logged "ended $first"
check "  and new input and a new idle period start the next" eval 'mutter_key && wait_for 20 starts_are 2'
second=$(last_saver)

# The screen locker.
check "a screen locker's stand-in owns org.freedesktop.ScreenSaver" start_stand_in locker 7 \
    "$LOCKER" org.freedesktop.ScreenSaver org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver
tell locker 7 on
check "the locker coming on ends the saver" wait_for 20 logged "stopped $second"
check "  input and an idle period while locked" input_then_idle
check "  start none" starts_are 2
tell locker 7 off
check "once it goes off, input and an idle period start the next" eval 'mutter_motion && wait_for 20 starts_are 3'
third=$(last_saver)

kill -USR1 "$third"
wait_for 20 logged "ended $third"
check "a program asks the session not to go idle" manager inhibit
check "  input and an idle period" input_then_idle
check "  start none" starts_are 3
check "once it no longer asks, input and an idle period start the next" \
    eval 'manager allow && mutter_motion && wait_for 20 starts_are 4'
fourth=$(last_saver)

kill -TERM "$WATCHER"
check "SIGTERM ends the saver" wait_for 20 logged "stopped $fourth"
check "  and the watcher" wait_for 20 gone "$WATCHER"
exec 7>&- 8>&-

# The real program, where this build's full-screen saver runs on Wayland.
if ! "$POMUSAVER" --help | grep -q -- '--stop'; then
    echo "skip - the rows with the real saver wait for the Wayland full-screen saver (/s) of this build"
    e2e_finish
    exit $?
fi
# The savers of this test's session (others' tests may run savers of the
# same program meanwhile): those whose runtime folder is this session's.
saver_pids() {
    local pid
    for pid in $(pgrep -f -x "$POMUSAVER /s.*"); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$MUTTER_BASE/run" && echo "$pid"
    done
}
saver_count_is() { [ "$(saver_pids | wc -l)" -eq "$1" ]; }
# The key that ends the saver comes from a keyboard that stays plugged in:
# mutter_input's comes and goes with each key, and a key sent as its
# keyboard appears reaches no program yet. The first key of a new keyboard
# is dropped so, and keys are sent until the saver ends.
rm -f "$E2E_OUT/remote.in"
mkfifo "$E2E_OUT/remote.in"
"$POMU_BUILD_DIR/mutter_remote" <"$E2E_OUT/remote.in" >"$E2E_OUT/remote.out" 2>"$E2E_OUT/remote.err" &
e2e_track $!
exec 9>"$E2E_OUT/remote.in"
wait_for 30 grep -q '^ready' "$E2E_OUT/remote.out"
key_ends_saver() {
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        (echo "key 120" >&9) 2>/dev/null
        wait_for 1 saver_count_is 0 && return 0
    done
    return 1
}
mutter_key
"$POMUSAVER" --after 2 2>"$E2E_OUT/after.err" &
AFTER=$!
e2e_track "$AFTER"
check "pomusaver --after 2: the saver comes up after the idle time" wait_for 30 saver_count_is 1
check "  and runs on" eval 'wait_for 20 mutter_idle_for 1000 && saver_count_is 1'
check "  a key ends it" key_ends_saver
kill -TERM "$AFTER"
check "  the watcher ends on SIGTERM" wait_for 20 gone "$AFTER"
(echo quit >&9) 2>/dev/null
exec 9>&-

e2e_finish
