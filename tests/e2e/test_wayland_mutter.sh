#!/usr/bin/env bash
# The full-screen saver on a compositor without a layer shell: on a headless
# mutter of the test's own (lib/mutter.sh), /s shows a full-screen window
# with bears, which a key and a click each end (pointer motion is the sway
# tests' part: mutter's remote pointer comes and goes between sessions of
# the saver). The screen is read through mutter's screen cast (PipeWire, one
# frame through gst-launch), the input sent through its RemoteDesktop
# interface, both by one client (tests/e2e/wayland/mutter_remote).
#
# mutter gives a new window the keyboard only when no input came meanwhile
# (its focus-stealing prevention), so the key is tried on the first saver,
# before any other input of the test. The first event of a kind also makes
# mutter's virtual device for it, and is dropped, so an event is sent until
# the saver ends (a few times at most).
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/mutter.sh"
. "$(dirname "$0")/lib/wayland.sh"
e2e_init wayland_mutter
mutter_requires pipewire wireplumber gst-launch-1.0
wayland_init
e2e_cleanup_extra() { mutter_stop; }
MUTTER_REMOTE="$POMU_BUILD_DIR/mutter_remote"
WIDTH=1920
HEIGHT=1080

mutter_start ${WIDTH}x$HEIGHT || exit 1
# PipeWire on mutter's bus and in its runtime folder, for the screen cast.
pipewire >"$E2E_OUT/pipewire.log" 2>&1 &
e2e_track $!
wait_for 30 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { echo "pipewire did not start"; exit 1; }
wireplumber >"$E2E_OUT/wireplumber.log" 2>&1 &
e2e_track $!

rm -f "$E2E_OUT/remote.in"
mkfifo "$E2E_OUT/remote.in"
"$MUTTER_REMOTE" --record-monitor Meta-0 <"$E2E_OUT/remote.in" >"$E2E_OUT/remote.out" 2>"$E2E_OUT/remote.err" &
e2e_track $!
exec 7>"$E2E_OUT/remote.in"
wait_for 60 grep -q '^ready' "$E2E_OUT/remote.out" || { echo "no remote-desktop session"; cat "$E2E_OUT/remote.err"; exit 1; }
NODE=$(sed -n 's/^node //p' "$E2E_OUT/remote.out")

remote() { (echo "$*" >&7) 2>/dev/null; }

# One frame of the screen cast as a PPM.
cast_shot() {  # cast_shot FILE
    timeout 20 gst-launch-1.0 -q pipewiresrc path="$NODE" num-buffers=1 ! videoconvert ! \
        video/x-raw,format=RGB,width=$WIDTH,height=$HEIGHT ! filesink location="$1.rgb" >/dev/null 2>&1 || return 1
    [ "$(stat -c %s "$1.rgb")" -eq $((WIDTH * HEIGHT * 3)) ] || return 1
    { printf 'P6\n%d %d\n255\n' "$WIDTH" "$HEIGHT"; cat "$1.rgb"; } >"$1"
    rm -f "$1.rgb"
}
shows_bears() {  # shows_bears NAME
    local end=$((SECONDS + 60)) file="$E2E_OUT/$1.ppm"
    while :; do
        cast_shot "$file" && "$WAYLAND_PICTURE" no-wallpaper "$file" 1500 >"$file.txt" && { cat "$file.txt"; return 0; }
        [ "$SECONDS" -ge "$end" ] && { cat "$file.txt" 2>/dev/null; return 1; }
        sleep 0.3
    done
}
start_saver() {  # start_saver NAME
    "$POMUSAVER" /s 2>>"$E2E_OUT/$1.err" &
    SAVER_PID=$!
    e2e_track "$SAVER_PID"
    shows_bears "$1" && alive "$SAVER_PID"
}
# Sends COMMAND until the saver ends, a few times at most.
ends_on() {  # ends_on COMMAND...
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        remote "$@"
        ends_within 1 "$SAVER_PID" && { wait "$SAVER_PID"; return; }
    done
    return 1
}

write_settings "kage mode=0" "pomu speed=20" "number of pomu=15" "mouse mode=0"
check "on mutter /s shows a full-screen window with bears" start_saver key
check "a key ends it" ends_on key 120
check "saver for the click" start_saver click
check "a click ends it" ends_on click
for f in key click; do
    check "no report from the $f run" is_empty_file "$E2E_OUT/$f.err"
done
remote quit
exec 7>&-

e2e_finish
