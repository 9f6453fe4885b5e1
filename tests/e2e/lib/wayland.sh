# Helpers of the Wayland saver's end-to-end tests: a headless sway of the
# test's own (lib/headless_sway.sh: user 65534, its own runtime folder and
# socket, the pixman renderer) with a wallpaper whose every pixel the tests
# know, screenshots with grim, keys with wtype, the virtual pointer, and the
# program's and tools' places. Source after common.sh and headless_sway.sh;
# the test's cleanup ends sway.
#
#   start_sway [WxH]          sway with one output HEADLESS-1 of WxH (1920x1080)
#   add_output WxH [--no-wait]  one more output, right of the others; its name in NEW_OUTPUT
#   shot FILE [OUTPUT]        a screenshot (PPM) of OUTPUT, or of every output
#   send_key [KEY]            a key (x) through a virtual keyboard
#   pointer STEP...           the virtual pointer (tests/e2e/wayland/virtual_pointer.cpp's
#                             steps: move DX DY, click, scroll N, wait MS), plugged in a moment first

POMUSAVER="$POMU_BUILD_DIR/pomusaver"
VIRTUAL_POINTER="$POMU_BUILD_DIR/virtual_pointer"
WAYLAND_PICTURE="$POMU_BUILD_DIR/wayland_picture"

# The tools the tests need; a machine without them skips the test (77).
wayland_requires() { sway_requires grim wtype "$@"; }

# Each test its own settings store, so the user's options play no part.
wayland_init() {
    export XDG_CONFIG_HOME="$E2E_OUT/config"
    mkdir -p "$XDG_CONFIG_HOME/pomuSaver"
    # Nothing falls back to an X display by accident.
    unset DISPLAY XSCREENSAVER_WINDOW
    e2e_cleanup_extra() { sway_stop; }
}

# Writes the settings file with the given "key=value" lines.
write_settings() {  # write_settings LINE...
    { echo "[Option]"; printf '%s\n' "$@"; } >"$XDG_CONFIG_HOME/pomuSaver/settings.ini"
}

start_sway() {  # start_sway [WxH]
    local size=${1:-1920x1080}
    sway_folders || return 1
    SWAY_WALLPAPER="$SWAY_HOME/wallpaper.png"
    "$WAYLAND_PICTURE" wallpaper "$SWAY_WALLPAPER" "${size%x*}" "${size#*x}" || return 1
    sway_start "output * bg $SWAY_WALLPAPER fill
output HEADLESS-1 resolution $size position 0 0
default_border none" || return 1
    SWAY_OUTPUTS=(HEADLESS-1)
    SWAY_NEXT_X=${size%x*}
    # The wallpaper is drawn once swaybg has connected and sway shows it.
    wait_for 30 output_shows_wallpaper HEADLESS-1
}
output_shows_wallpaper() {  # output_shows_wallpaper OUTPUT
    shot "$E2E_OUT/wallpaper-$1.ppm" "$1" && "$WAYLAND_PICTURE" is-wallpaper "$E2E_OUT/wallpaper-$1.ppm" >/dev/null
}

# One more headless output of WxH, placed right of the others, with the
# wallpaper (waited for unless told not to: a saver may cover it at once);
# its name in NEW_OUTPUT. Not in a subshell: it keeps count of the layout.
add_output() {  # add_output WxH [--no-wait]
    local before name
    before=$(output_names)
    swaymsg create_output >/dev/null || return 1
    wait_for 10 new_output_listed "$before" || return 1
    name=$(comm -13 <(echo "$before") <(output_names) | head -n 1)
    swaymsg output "$name" resolution "$1" position "$SWAY_NEXT_X" 0 >/dev/null || return 1
    SWAY_NEXT_X=$((SWAY_NEXT_X + ${1%x*}))
    SWAY_OUTPUTS+=("$name")
    NEW_OUTPUT=$name
    [ "${2:-}" = --no-wait ] || wait_for 30 output_shows_wallpaper "$name" || return 1
}
output_names() { swaymsg -t get_outputs -r | grep -o '"name": "[^"]*"' | sed 's/.*: "\(.*\)"/\1/' | sort; }
new_output_listed() { [ "$(output_names)" != "$1" ]; }

shot() {  # shot FILE [OUTPUT]
    if [ -n "${2:-}" ]; then grim -t ppm -o "$2" "$1" 2>/dev/null; else grim -t ppm "$1" 2>/dev/null; fi
}

# A virtual keyboard plugged in, a key pressed after it had time to reach
# the seat, unplugged.
send_key() {  # send_key [KEY]: a character, or a key's name (Escape)
    local key=${1:-x}
    if [ "${#key}" -eq 1 ]; then wtype -s 300 "$key"; else wtype -s 300 -k "$key"; fi
}

# A new device reaches the seat a moment after it is plugged in.
pointer() {  # pointer STEP...
    "$VIRTUAL_POINTER" wait 300 "$@"
}

# Waits up to SECONDS for a screenshot (of OUTPUT, or of all) for which
# `wayland_picture CHECK SHOT ARGS...` holds; keeps the last in FILE.
wait_for_shot() {  # wait_for_shot SECONDS FILE OUTPUT|- CHECK ARGS...
    local end=$((SECONDS + $1)) file=$2 output=$3 check=$4
    shift 4
    local out=""
    [ "$output" = "-" ] || out=$output
    while :; do
        if shot "$file" "$out" && "$WAYLAND_PICTURE" "$check" "$file" "$@" >"$file.txt"; then
            cat "$file.txt"
            return 0
        fi
        if [ "$SECONDS" -ge "$end" ]; then
            cat "$file.txt" 2>/dev/null
            return 1
        fi
        sleep 0.2
    done
}

is_empty_file() { [ ! -s "$1" ]; }

# Waits up to SECONDS for process PID to end.
ends_within() {  # ends_within SECONDS PID
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        gone "$2" && return 0
        sleep 0.1
    done
    gone "$2"
}
