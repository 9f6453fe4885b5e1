# The Linux program under the real XScreenSaver daemon (Debian's package),
# on an Xvfb display of its own. The daemon refuses to run as root, so the
# test makes a throwaway user, runs the daemon as that user with our program
# in its programs list, and removes the user at the end. Activating shows
# bears on the screen, over the daemon's picture of the desktop; deactivating
# ends our program. The user's settings file asks for one bear, but run by the
# daemon the program takes its settings from the command line alone: the
# programs line leaves --count out, so the default ten walk.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_xscreensaver
x11_init

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP - making a throwaway user needs root"
    exit 0
fi
for tool in xscreensaver xscreensaver-command useradd userdel setpriv; do
    command -v "$tool" >/dev/null || { echo "FAIL - $tool is not installed"; exit 1; }
done

XSS_USER="pomu_e2e_$$"
XSS_DIR=""
e2e_cleanup_extra() {
    local pid
    if id "$XSS_USER" >/dev/null 2>&1; then
        # Whatever the user still runs, by its PID.
        for pid in $(pgrep -u "$XSS_USER"); do kill "$pid" 2>/dev/null; done
        sleep 0.3
        for pid in $(pgrep -u "$XSS_USER"); do kill -9 "$pid" 2>/dev/null; done
        # Another test's useradd or userdel may hold the user database's lock.
        wait_for 30 userdel -r "$XSS_USER" >/dev/null 2>&1
    fi
    [ -n "$XSS_DIR" ] && rm -rf "$XSS_DIR"
}

start_xvfb 1024x768x24
# Another test's useradd or userdel may hold the user database's lock for a
# moment: tried again until it is free.
make_user() { useradd -m -s /bin/sh "$XSS_USER" 2>>"$E2E_OUT/useradd.log"; }
wait_for 30 make_user || { echo "FAIL - cannot make the user"; cat "$E2E_OUT/useradd.log"; exit 1; }
XSS_HOME=$(getent passwd "$XSS_USER" | cut -d: -f6)
XSS_UID=$(id -u "$XSS_USER")
XSS_GID=$(id -g "$XSS_USER")
# The program where the user may run it.
XSS_DIR=$(mktemp -d)
chmod 755 "$XSS_DIR"
cp "$POMUSAVER" "$XSS_DIR/pomusaver"
chmod 755 "$XSS_DIR/pomusaver"

# The daemon's settings; GRAB is grabDesktopImages.
write_config() {  # write_config GRAB
    cat >"$XSS_HOME/.xscreensaver" <<CONF
timeout: 0:30:00
cycle: 0:00:00
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
grabDesktopImages: $1
chooseRandomImages: False
mode: one
selected: 0
programs: "pomuSaver" $XSS_DIR/pomusaver --root \n
CONF
    chown "$XSS_USER:" "$XSS_HOME/.xscreensaver"
}
mkdir -p "$XSS_HOME/.config/pomuSaver"
printf '[Option]\nnumber of pomu=1\n' >"$XSS_HOME/.config/pomuSaver/settings.ini"
chown -R "$XSS_USER:" "$XSS_HOME/.config"

as_user() {  # as_user COMMAND...
    (cd "$XSS_HOME" && setpriv --reuid="$XSS_UID" --regid="$XSS_GID" --init-groups \
        env -i HOME="$XSS_HOME" USER="$XSS_USER" LOGNAME="$XSS_USER" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" "$@")
}

# A desktop of two colours, for the daemon to take a picture of: its left
# half 996633, its right half 3366cc.
check "a coloured desktop" start_host 1024x768 --fill 3366cc --left 996633

daemon_ready() { as_user xscreensaver-command -time >/dev/null 2>&1; }
# Our program's running processes (a zombie waiting for its parent is over).
our_pid() {
    local pid state
    for pid in $(pgrep -u "$XSS_USER" -x pomusaver); do
        state=$(ps -o stat= -p "$pid" 2>/dev/null)
        [ -n "$state" ] && [ "${state:0:1}" != Z ] && echo "$pid"
    done | head -1
}
hack_running() { [ -n "$(our_pid)" ]; }
command_ok() { as_user xscreensaver-command "$@" >>"$E2E_OUT/command.log" 2>&1; }
ended() {  # gone, or a zombie waiting for its parent
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null)
    [ -z "$state" ] || [ "${state:0:1}" = Z ]
}
no_hack() { [ -z "$(our_pid)" ]; }
# No picture helper of the user's still running (a zombie waiting for init
# has ended).
no_getimage() {
    local pid
    for pid in $(pgrep -u "$XSS_USER" -f xscreensaver-getimage); do
        ended "$pid" || return 1
    done
}
no_daemon() { [ -z "$(pgrep -u "$XSS_USER" xscreensaver)" ]; }
ten_bears() { bear_pixels_reach 30 12000; }
# The number of pixels of colour RRGGBB in the half of PICTURE (left or right).
half_pixels() {  # half_pixels PICTURE left|right RRGGBB
    local crop=512x768+0+0
    [ "$2" = right ] && crop=512x768+512+0
    convert "$1" -crop "$crop" +repage "$E2E_OUT/half.png" && colour_pixels "$E2E_OUT/half.png" "$3"
}
desktop_pixels() {  # desktop_pixels PICTURE: of either colour of the desktop
    echo $(($(colour_pixels "$1" 996633) + $(colour_pixels "$1" 3366CC)))
}
# Most of each half of the screen the desktop's colour there: the picture in
# its place, not moved or mirrored.
over_desktop() {
    local f="$E2E_OUT/$ROW.png"
    screenshot "$f"
    [ "$(half_pixels "$f" left 996633)" -ge 150000 ] && [ "$(half_pixels "$f" left 3366CC)" -eq 0 ] &&
        [ "$(half_pixels "$f" right 3366CC)" -ge 150000 ] && [ "$(half_pixels "$f" right 996633)" -eq 0 ]
}
# The helper's colour bars (anything but black, the bears and the desktop
# over much of the screen), and not one pixel of the desktop.
colour_bars_only() {
    screenshot "$E2E_OUT/$ROW.png"
    local desktop black bears
    desktop=$(desktop_pixels "$E2E_OUT/$ROW.png")
    black=$(colour_pixels "$E2E_OUT/$ROW.png" 000000)
    bears=$(bear_pixels "$E2E_OUT/$ROW.png")
    [ "$desktop" -eq 0 ] && [ $((1024 * 768 - black - bears)) -ge 300000 ]
}
no_desktop_pixel() { [ "$(desktop_pixels "$E2E_OUT/active-$ROW.png")" -eq 0 ]; }

# Rows: name, grabDesktopImages, what the background shows. With desktop
# grabs refused the daemon still keeps its screenshot on the window it gives;
# the program asks the daemon's helper instead, which draws colour bars.
while IFS='|' read -r ROW grab background; do
    [ -n "$ROW" ] || continue
    write_config "$grab"
    as_user xscreensaver --no-splash --verbose >"$E2E_OUT/xscreensaver-$ROW.log" 2>&1 &
    XSS_PID=$!
    e2e_track "$XSS_PID"
    check "[$ROW] the daemon runs as $XSS_USER" wait_for 60 daemon_ready
    check "[$ROW] xscreensaver-command -activate" command_ok -activate
    check "[$ROW] the daemon starts our program" wait_for 60 hack_running
    HACK_PID=$(our_pid)
    [ -n "$HACK_PID" ] && e2e_track "$HACK_PID"
    check "[$ROW] the screen shows bears" wait_for_bears 60 "$E2E_OUT/active-$ROW.png"
    check "[$ROW] $background" wait_for 30 "${background// /_}"
    [ "$background" = "colour bars only" ] && check "[$ROW] no desktop pixel from the start" no_desktop_pixel
    check "[$ROW] the default ten bears, not the settings file's one" ten_bears
    check "[$ROW] our program is still running" alive "${HACK_PID:-0}"
    check "[$ROW] xscreensaver-command -deactivate" command_ok -deactivate
    check "[$ROW] our program ends" wait_for 20 ended "${HACK_PID:-0}"
    # The point: a second after the end, and the daemon has started none again.
    sleep 1
    check "[$ROW] and is not started again" no_hack
    check "[$ROW] and leaves no child" wait_for 5 no_getimage
    errors() { ! grep -q 'pomusaver: ' "$E2E_OUT/xscreensaver-$ROW.log"; }
    check "[$ROW] nothing said by our program" errors
    command_ok -exit
    check "[$ROW] the daemon ends" wait_for 30 no_daemon
done <<'ROWS'
grab|True|over desktop
no grab|False|colour bars only
ROWS
stop_host
e2e_finish
