# A headless sway of the test's own for the idle and desktop-picture tests:
# run as user 65534 (sway will not run as root), with its own runtime
# folder, socket and IPC socket, the pixman renderer, no XWayland. Source
# after common.sh.
#   sway_requires TOOL...   skips the test (77) without sway, the tools or root
#   sway_start CONFIG_LINES wallpapers named in CONFIG_LINES under $SWAY_HOME
#   sway_stop               ends sway and every process of its session
SWAY_UID=65534

sway_requires() {
    local tool
    for tool in sway swaymsg setpriv "$@"; do
        command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
    done
    [ "$(id -u)" -eq 0 ] || { echo "skip: sway runs as user $SWAY_UID, which needs root to start"; exit 77; }
    unset DISPLAY WAYLAND_DISPLAY XSCREENSAVER_WINDOW
}

# The folders lie outside the build tree, which user 65534 may not reach.
# Call sway_folders, put the wallpapers into $SWAY_HOME, then sway_start.
sway_folders() {
    SWAY_BASE=$(mktemp -d -t pomu-sway.XXXXXX) || return 1
    chmod 755 "$SWAY_BASE"
    SWAY_RUN="$SWAY_BASE/run"
    SWAY_HOME="$SWAY_BASE/home"
    mkdir -p "$SWAY_RUN" "$SWAY_HOME"
    chmod 700 "$SWAY_RUN"
}

sway_start() {  # sway_start CONFIG_LINES
    printf 'xwayland disable\n%s\n' "$1" >"$SWAY_HOME/config"
    chown -R "$SWAY_UID:$SWAY_UID" "$SWAY_RUN" "$SWAY_HOME"
    setsid setpriv --reuid=$SWAY_UID --regid=$SWAY_UID --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$SWAY_HOME" XDG_RUNTIME_DIR="$SWAY_RUN" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman SWAYSOCK="$SWAY_RUN/sway.sock" \
        sway -c "$SWAY_HOME/config" >"$E2E_OUT/sway.log" 2>&1 &
    SWAY_PID=$!
    export XDG_RUNTIME_DIR="$SWAY_RUN" SWAYSOCK="$SWAY_RUN/sway.sock"
    if ! wait_for 30 sway_up; then
        echo "sway did not start (see $E2E_OUT/sway.log)" >&2
        return 1
    fi
    WAYLAND_DISPLAY=$(cd "$SWAY_RUN" && ls wayland-[0-9] | head -n 1)
    export WAYLAND_DISPLAY
}
sway_up() {
    alive "$SWAY_PID" && ls "$SWAY_RUN"/wayland-[0-9] >/dev/null 2>&1 && swaymsg -t get_version >/dev/null 2>&1
}

# sway's session (sway, swaybg) by its session id, then its folders.
sway_stop() {
    if [ -n "${SWAY_PID:-}" ]; then
        kill -TERM -- "-$SWAY_PID" 2>/dev/null
        wait_for 10 gone "$SWAY_PID"
        kill -KILL -- "-$SWAY_PID" 2>/dev/null
        SWAY_PID=
    fi
    [ -n "${SWAY_BASE:-}" ] && rm -rf "$SWAY_BASE"
    SWAY_BASE=
}
