# A headless mutter of the test's own, on a session bus of its own
# (dbus-run-session), with its own runtime folder and Wayland socket; input
# through its remote desktop. Source after common.sh.
#   mutter_requires TOOL...   skips the test (77) without mutter or the tools
#   mutter_start [WxH]        mutter with one virtual monitor; exports
#                             XDG_RUNTIME_DIR, WAYLAND_DISPLAY and
#                             DBUS_SESSION_BUS_ADDRESS for the test's clients
#   mutter_idle_ms            mutter's idle time now, in milliseconds
#   mutter_stop               ends mutter and its bus
MUTTER_INPUT="$POMU_BUILD_DIR/mutter_input"

mutter_requires() {
    local tool
    for tool in mutter dbus-run-session gdbus "$@"; do
        command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
    done
    unset DISPLAY WAYLAND_DISPLAY XSCREENSAVER_WINDOW DBUS_SESSION_BUS_ADDRESS
}

mutter_start() {  # mutter_start [WxH]
    MUTTER_BASE=$(mktemp -d -t pomu-mutter.XXXXXX) || return 1
    mkdir -m 700 "$MUTTER_BASE/run"
    # The bus's address, written by a shell on that bus before it becomes
    # mutter.
    setsid env XDG_RUNTIME_DIR="$MUTTER_BASE/run" HOME="$MUTTER_BASE" XDG_CONFIG_HOME="$MUTTER_BASE/config" \
        dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1.part" && mv "$1.part" "$1" &&
            exec mutter --headless --wayland --no-x11 --virtual-monitor "$2" --wayland-display wayland-pomu' \
        sh "$MUTTER_BASE/bus" "${1:-1280x720}" >"$E2E_OUT/mutter.log" 2>&1 &
    MUTTER_PID=$!
    export XDG_RUNTIME_DIR="$MUTTER_BASE/run" WAYLAND_DISPLAY=wayland-pomu
    if ! wait_for 30 mutter_up; then
        echo "mutter did not start (see $E2E_OUT/mutter.log)" >&2
        return 1
    fi
}
mutter_up() {
    alive "$MUTTER_PID" && [ -s "$MUTTER_BASE/bus" ] && [ -S "$MUTTER_BASE/run/wayland-pomu" ] &&
        DBUS_SESSION_BUS_ADDRESS=$(cat "$MUTTER_BASE/bus") && export DBUS_SESSION_BUS_ADDRESS &&
        mutter_idle_ms >/dev/null
}

mutter_idle_ms() {
    gdbus call --session -d org.gnome.Mutter.IdleMonitor -o /org/gnome/Mutter/IdleMonitor/Core \
        -m org.gnome.Mutter.IdleMonitor.GetIdletime 2>/dev/null | sed -n 's/^(uint64 \([0-9]*\),)$/\1/p' | grep .
}
# Whether mutter has been idle at least MS milliseconds.
mutter_idle_for() { local ms; ms=$(mutter_idle_ms) && [ "$ms" -ge "$1" ]; }

# Input as a device sends it: a key (Linux code, 45: x) or a small motion.
mutter_key() { "$MUTTER_INPUT" key "${1:-45}"; }
mutter_motion() { "$MUTTER_INPUT" motion 5 5; }

# The session (dbus-run-session, its bus, mutter) by its session id.
mutter_stop() {
    if [ -n "${MUTTER_PID:-}" ]; then
        kill -TERM -- "-$MUTTER_PID" 2>/dev/null
        wait_for 10 gone "$MUTTER_PID"
        kill -KILL -- "-$MUTTER_PID" 2>/dev/null
        MUTTER_PID=
    fi
    [ -n "${MUTTER_BASE:-}" ] && rm -rf "$MUTTER_BASE"
    MUTTER_BASE=
}
