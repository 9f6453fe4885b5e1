# The Linux program as a hack, started the way some launchers and daemons
# start programs: with standard descriptors closed, or with SIGCHLD ignored
# (both carry over exec). Closed descriptors are opened on /dev/null before
# anything else is opened, so that neither the signal pipe nor the X
# connection takes their numbers (a report line then went into the X
# protocol stream, or woke the run as if a stop signal had come); with
# SIGCHLD ignored the picture helper's status is still read.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_inherited_state
x11_init
start_xvfb 1024x768x24

# start_closed FDS [ENV=VALUE ...] -- ARGS...: the program with descriptors
# FDS (e.g. "0 1 2") closed, the environment given, and ARGS; sets PID.
start_closed() {
    local fds=$1
    shift
    local envs=()
    while [ "$1" != -- ]; do
        envs+=("$1")
        shift
    done
    shift
    (
        for fd in $fds; do eval "exec $fd>&-"; done
        exec env "${envs[@]}" "$POMUSAVER" "$@"
    ) &
    PID=$!
    e2e_track "$PID"
}
# Each of descriptors 0-2 of process PID is /dev/null or what the test gave.
standard_fds_safe() {  # standard_fds_safe PID CLOSED
    local fd target
    for fd in 0 1 2; do
        target=$(readlink "/proc/$1/fd/$fd") || return 1
        case " $2 " in
            *" $fd "*) [ "$target" = /dev/null ] || { echo "     (fd $fd is $target)"; return 1; } ;;
        esac
    done
}
status_is() {  # status_is PID STATUS: ended, with STATUS
    gone "$1" || { echo "     (still running)"; return 1; }
    wait "$1"
    local got=$?
    [ "$got" -eq "$2" ] || { echo "     (status $got)"; return 1; }
}
# Ends within LIMIT seconds of SIGTERM, by the signal.
ends_by_term() {  # ends_by_term PID LIMIT
    kill -TERM "$1"
    ends_within "$2" "$1" && status_is "$1" 143
}

check "a host window" start_host 640x480 --fill ff00ff

# closed | environment | where | what must show
rows=(
    "0 1 2|-|window|draws"
    "0|-|window|draws"
    "1 2|XSCREENSAVER_WINDOW=junk|root|draws"
    "0 1 2|XSCREENSAVER_WINDOW=junk|root|draws"
    "0 1 2|-|none|ends 1"
)
for row in "${rows[@]}"; do
    IFS='|' read -r fds env where expect <<<"$row"
    name="[closed $fds, $where]"
    envs=()
    [ "$env" != - ] && envs=("$env") && name="[closed $fds, $where, $env]"
    case $where in
        window) start_closed "$fds" "${envs[@]}" -- --window-id "$HOST_WID" --background 0 ;;
        root) start_closed "$fds" "${envs[@]}" -- --root --background 0 ;;
        none) start_closed "$fds" "${envs[@]}" -- --window-id 0x7fffff --background 0 ;;
    esac
    if [ "$expect" = draws ]; then
        if [ "$where" = window ]; then
            check "$name it draws" wait_for_bears 30 "$E2E_OUT/closed-${fds// /}.png" "$HOST_WID"
        else
            check "$name it draws" wait_for_bears 30 "$E2E_OUT/closed-root-${fds// /}.png"
        fi
        check "$name and runs on" alive "$PID"
        check "$name its descriptors 0-2 are safe" standard_fds_safe "$PID" "$fds"
        check "$name SIGTERM ends it, by the signal" ends_by_term "$PID" 5
    else
        # No window to draw in: the line saying so goes to /dev/null, and
        # the program ends rather than wait on a broken connection.
        check "$name it ends by itself" wait_for 15 gone "$PID"
        check "$name with status 1" status_is "$PID" 1
    fi
done

# Started with SIGCHLD ignored: the helper's picture arrives all the same.
BIN="$E2E_OUT/bin"
stand_in_getimage "$BIN"
PATH="$BIN:$PATH" env --ignore-signal=CHLD "$POMUSAVER" --window-id "$HOST_WID" --background 1 \
    >/dev/null 2>"$E2E_OUT/err-sigchld.txt" &
PID=$!
e2e_track "$PID"
over_picture() {
    xwd -id "$HOST_WID" -silent | convert xwd:- "$E2E_OUT/sigchld.png"
    [ "$(colour_pixels "$E2E_OUT/sigchld.png" 3366CC)" -ge 150000 ]
}
# SIGCHLD is signal 17: bit 16 of the mask of ignored signals.
sigchld_not_ignored() {
    local mask
    mask=$(awk '/^SigIgn:/ { print $2 }' "/proc/$1/status") || return 1
    [ $(((16#$mask >> 16) & 1)) -eq 0 ]
}
check "[SIGCHLD ignored] the helper's picture arrives" wait_for 30 over_picture
# Looked at once the program runs for sure (a forked shell, before it runs
# the program, has SIGCHLD at its default already).
check "[SIGCHLD ignored] it is back at its default" sigchld_not_ignored "$PID"
check "[SIGCHLD ignored] nothing said" is_empty_file "$E2E_OUT/err-sigchld.txt"
kill "$PID"
wait "$PID" 2>/dev/null
stop_host
e2e_finish
