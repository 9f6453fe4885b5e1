# Helpers of the Linux program's end-to-end tests: where the program and the
# host stand-in are, the sheets' colours, and counting bear pixels in a
# picture. Source after common.sh.

POMUSAVER="$POMU_BUILD_DIR/pomusaver"
X11_HOST="$POMU_BUILD_DIR/x11_host"

# Each test its own settings store, so the user's options play no part.
x11_init() {
    export XDG_CONFIG_HOME="$E2E_OUT/config"
    mkdir -p "$XDG_CONFIG_HOME"
}

# The colours of the colour sheet other than black and white, as #RRGGBB:
# tan, dark brown and light tan.
sheet_colours() {
    printf '%s\n' '#A5845A' '#BDA573' '#D6B584'
}

# The number of pixels of PICTURE in the sheets' colours.
bear_pixels() {  # bear_pixels PICTURE
    local colours
    colours=$(sheet_colours | paste -sd'|')
    convert "$1" -format %c histogram:info:- 2>/dev/null |
        awk -v re="^($colours)\$" '{ n = $1; sub(":", "", n); for (i = 2; i <= NF; i++) if (length($i) == 7 && substr($i, 1, 1) == "#") { if (toupper($i) ~ re) s += n; break } } END { print s + 0 }'
}

# The most bear pixels in five screenshots a fifth of a second apart, so
# that a bear half off an edge in one of them does not count short: one bear
# has up to about 2500, ten about 20000.
most_bear_pixels() {
    local most=0 n i
    for i in 1 2 3 4 5; do
        screenshot "$E2E_OUT/count.png"
        n=$(bear_pixels "$E2E_OUT/count.png")
        [ "$n" -gt "$most" ] && most=$n
        sleep 0.2
    done
    echo "$most"
}

# Many bears are on the screen: most_bear_pixels reaches MIN. The bears
# start beyond the edges and walk in, at a pace a loaded machine slows down,
# so the screenshots are taken again until it does, for up to SECONDS; prints
# the last count.
bear_pixels_reach() {  # bear_pixels_reach SECONDS MIN
    BEARS_SEEN=0
    wait_for "$1" most_bear_pixels_reach "$2"
    local rc=$?
    echo "     ($BEARS_SEEN bear pixels)"
    return $rc
}
most_bear_pixels_reach() { BEARS_SEEN=$(most_bear_pixels); [ "$BEARS_SEEN" -ge "$1" ]; }

# The number of pixels of PICTURE of the colour #RRGGBB.
colour_pixels() {  # colour_pixels PICTURE RRGGBB
    convert "$1" -format %c histogram:info:- 2>/dev/null |
        awk -v c="#$(echo "$2" | tr 'a-f' 'A-F')" '{ n = $1; sub(":", "", n); for (i = 2; i <= NF; i++) if (toupper($i) == c) s += n } END { print s + 0 }'
}

# At least MIN pixels of PICTURE in the sheets' colours.
shows_bears() {  # shows_bears PICTURE [MIN]
    local n
    n=$(bear_pixels "$1")
    echo "     ($(basename "$1"): $n bear pixels)"
    [ "$n" -ge "${2:-1500}" ]
}

# Waits up to SECONDS for a screenshot that shows bears; keeps it in FILE.
wait_for_bears() {  # wait_for_bears SECONDS FILE [window id]
    local end=$((SECONDS + $1)) file=$2 id=${3:-}
    while :; do
        if [ -n "$id" ]; then xwd -id "$id" -silent 2>/dev/null | convert xwd:- "$file" 2>/dev/null; else screenshot "$file"; fi
        [ "$(bear_pixels "$file")" -ge 1500 ] && return 0
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.3
    done
}

# Waits up to SECONDS (fractions allowed) for process PID to end.
ends_within() {  # ends_within SECONDS PID
    local tenths
    tenths=$(awk -v s="$1" 'BEGIN { printf "%d", s * 100 }')
    local i
    for ((i = 0; i < tenths; i++)); do
        gone "$2" && return 0
        sleep 0.01
    done
    gone "$2"
}

# Shared-memory segments that process PID made and that still exist.
shm_segments_of() {  # shm_segments_of PID
    ipcs -m -p 2>/dev/null | awk -v p="$1" '$3 == p' | wc -l
}

is_empty_file() { [ ! -s "$1" ]; }

# A stand-in for XScreenSaver's picture helper in folder DIR (put DIR first
# on $PATH): a shell script of BODY, run as
#   xscreensaver-getimage --display DISPLAY WINDOW PIXMAP
# With no BODY it paints the pixmap #3366CC, the tests' desktop colour.
stand_in_getimage() {  # stand_in_getimage DIR [BODY]
    local body=${2:-}
    [ -n "$body" ] || body="exec '$X11_HOST' --paint \"\$4\" 3366cc"
    mkdir -p "$1"
    printf '#!/bin/sh\n%s\n' "$body" >"$1/xscreensaver-getimage"
    chmod 755 "$1/xscreensaver-getimage"
}

# Starts the host stand-in (x11_host) with its commands on fd 7; sets
# HOST_PID and HOST_WID.
start_host() {  # start_host WxH [--fill RRGGBB] [--screenshot RRGGBB]
    rm -f "$E2E_OUT/host.in" "$E2E_OUT/host.out"
    mkfifo "$E2E_OUT/host.in"
    "$X11_HOST" "$@" <"$E2E_OUT/host.in" >"$E2E_OUT/host.out" 2>>"$E2E_OUT/host.err" &
    HOST_PID=$!
    e2e_track "$HOST_PID"
    exec 7>"$E2E_OUT/host.in"
    wait_for 30 grep -q '^0x' "$E2E_OUT/host.out" || return 1
    HOST_WID=$(head -1 "$E2E_OUT/host.out")
}

# Sends one command to the host stand-in and waits (up to 30 seconds, for a
# loaded server) for its answer.
host_cmd() {  # host_cmd COMMAND...
    local before
    before=$(grep -c '^ok' "$E2E_OUT/host.out")
    # In a subshell: a host that has ended already fails the command, where
    # its closed pipe would end the whole test by SIGPIPE.
    (echo "$*" >&7) 2>/dev/null || return 1
    wait_for 30 host_answered_more_than "$before"
}
host_answered_more_than() { [ "$(grep -c '^ok' "$E2E_OUT/host.out")" -gt "$1" ]; }

stop_host() {
    (echo quit >&7) 2>/dev/null
    exec 7>&-
    wait "$HOST_PID" 2>/dev/null
}
