# Shared parts of the end-to-end tests: checks, an Xvfb display of the
# test's own, and ending every process the test started, by its PID.
# Source it, then call e2e_init NAME.

set -u
E2E_PIDS=()
E2E_FAILS=0
E2E_CHECKS=0

e2e_init() {
    E2E_NAME=$1
    E2E_OUT="${POMU_E2E_OUT:-${POMU_BUILD_DIR:-.}/e2e-out}/$E2E_NAME"
    rm -rf "$E2E_OUT"
    mkdir -p "$E2E_OUT"
    E2E_OUT=$(cd "$E2E_OUT" && pwd)  # Wine wants an absolute prefix
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM
}

# Remembers a PID that the cleanup ends.
e2e_track() { E2E_PIDS+=("$1"); }

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    sleep 0.2
    for pid in "${E2E_PIDS[@]}"; do
        kill -9 "$pid" 2>/dev/null
    done
    if declare -F e2e_cleanup_extra >/dev/null; then e2e_cleanup_extra; fi
}

check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    E2E_CHECKS=$((E2E_CHECKS + 1))
    if "$@"; then
        echo "ok   - $what"
    else
        echo "FAIL - $what"
        E2E_FAILS=$((E2E_FAILS + 1))
    fi
}

e2e_finish() {
    echo "$((E2E_CHECKS - E2E_FAILS)) passed, $E2E_FAILS failed"
    [ "$E2E_FAILS" -eq 0 ]
}

# Waits up to SECONDS for COMMAND to succeed.
wait_for() {  # wait_for SECONDS COMMAND...
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    while ! "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}

# Is the process still running?
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# Starts Xvfb on a free display of its own (screen WxHxD), exports DISPLAY.
# The server picks the display number itself (-displayfd), so tests that
# start at the same moment never end up sharing one.
start_xvfb() {  # start_xvfb [WxHxD]
    local screen=${1:-1024x768x24}
    local numfile="$E2E_OUT/xvfb.display"
    local try
    for try in 1 2 3; do
        : >"$numfile"
        Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$numfile" >"$E2E_OUT/xvfb.log" 2>&1 &
        local pid=$!
        e2e_track "$pid"
        if wait_for 20 grep -q '^[0-9][0-9]*$' "$numfile"; then
            export DISPLAY=":$(head -n 1 "$numfile")"
            if alive "$pid" && wait_for 10 xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
                E2E_XVFB_PID=$pid
                return 0
            fi
        fi
        kill "$pid" 2>/dev/null
    done
    echo "could not start Xvfb" >&2
    return 1
}

# Writes the root window of the display to a PNG.
screenshot() {  # screenshot FILE
    xwd -root -silent | convert xwd:- "$1"
}

# Number of pixels that differ between two pictures.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 | sed 's/[^0-9].*//'; }

# Waits until the screen has shown N new pictures from now: a saver has run
# that many ticks since, each with its wake check, however late a loaded
# machine runs them. Fails after 20 s without a new one.
frames_from_now() {  # frames_from_now N
    local i
    screenshot "$E2E_OUT/frame.png"
    for i in $(seq "$1"); do
        wait_for 20 new_frame || return 1
    done
}
new_frame() {
    screenshot "$E2E_OUT/frame-next.png"
    [ "$(pixels_differing "$E2E_OUT/frame.png" "$E2E_OUT/frame-next.png")" -gt 0 ] || return 1
    mv "$E2E_OUT/frame-next.png" "$E2E_OUT/frame.png"
}
