# A headless KWin of the test's own (the virtual backend), on a session bus
# of its own, with its own runtime, data, cache and settings folders, so that
# the desktop entries it reads are the test's. Source after common.sh.
#   kwin_requires           skips the test (77) without KWin
#   kwin_folders            makes $KWIN_BASE; entries go into $KWIN_APPLICATIONS
#   kwin_start [W H]        KWin with one output; exports XDG_RUNTIME_DIR,
#                           WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS
#   kwin_stop               ends KWin and its bus
kwin_requires() {
    local tool
    for tool in kwin_wayland dbus-run-session gdbus; do
        command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
    done
    unset DISPLAY WAYLAND_DISPLAY XSCREENSAVER_WINDOW DBUS_SESSION_BUS_ADDRESS
}

kwin_folders() {
    KWIN_BASE=$(mktemp -d -t pomu-kwin.XXXXXX) || return 1
    mkdir -m 700 "$KWIN_BASE/run"
    KWIN_APPLICATIONS="$KWIN_BASE/data/applications"
    mkdir -p "$KWIN_APPLICATIONS" "$KWIN_BASE/cache" "$KWIN_BASE/config"
}

# The packaged binary carries a file capability that cannot be granted
# here; a plain copy, still named kwin_wayland, runs.
kwin_start() {  # kwin_start [W H]
    cp "$(command -v kwin_wayland)" "$KWIN_BASE/kwin_wayland" || return 1
    setsid env XDG_RUNTIME_DIR="$KWIN_BASE/run" HOME="$KWIN_BASE" XDG_DATA_DIRS="$KWIN_BASE/data:/usr/share" \
        XDG_DATA_HOME="$KWIN_BASE/data-home" XDG_CACHE_HOME="$KWIN_BASE/cache" XDG_CONFIG_HOME="$KWIN_BASE/config" \
        QT_QPA_PLATFORM=offscreen \
        dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/bus.part" && mv "$1/bus.part" "$1/bus" &&
            exec "$1/kwin_wayland" --virtual --width "$2" --height "$3" --socket wayland-pomu' \
        sh "$KWIN_BASE" "${1:-1280}" "${2:-720}" >"$E2E_OUT/kwin.log" 2>&1 &
    KWIN_PID=$!
    export XDG_RUNTIME_DIR="$KWIN_BASE/run" WAYLAND_DISPLAY=wayland-pomu
    if ! wait_for 60 kwin_up; then
        echo "KWin did not start (see $E2E_OUT/kwin.log)" >&2
        return 1
    fi
}
kwin_up() {
    alive "$KWIN_PID" && [ -s "$KWIN_BASE/bus" ] && [ -S "$KWIN_BASE/run/wayland-pomu" ] &&
        DBUS_SESSION_BUS_ADDRESS=$(cat "$KWIN_BASE/bus") && export DBUS_SESSION_BUS_ADDRESS &&
        gdbus introspect --session -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 2>/dev/null | grep -q CaptureScreen
}

kwin_stop() {
    if [ -n "${KWIN_PID:-}" ]; then
        kill -TERM -- "-$KWIN_PID" 2>/dev/null
        wait_for 10 gone "$KWIN_PID"
        kill -KILL -- "-$KWIN_PID" 2>/dev/null
        KWIN_PID=
    fi
    [ -n "${KWIN_BASE:-}" ] && rm -rf "$KWIN_BASE"
    KWIN_BASE=
}
