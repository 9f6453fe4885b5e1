# Wine for the end-to-end tests: a prefix of the test's own, programs started
# and ended by PID, and the registry store read and written from outside.
# Source after common.sh and start_xvfb.

wine_init() {
    export WINEPREFIX="$E2E_OUT/wineprefix"
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEDEBUG=-all
    export WINEARCH=win64
    # A prefix whose making failed (Wine, like any program, can fail to start
    # on a loaded machine) is made once more, from nothing.
    local try rc
    for try in 1 2; do
        rm -rf "$WINEPREFIX"
        wineboot -i >>"$E2E_OUT/wineboot.log" 2>&1
        rc=$?
        wineserver -w
        [ "$rc" -eq 0 ] && break
        echo "  (wineboot failed with $rc)" >&2
    done
    POMU_SCR="${POMU_WINDOWS_BUILD_DIR}/pomusaver.scr"
    [ -f "$POMU_SCR" ] || { echo "missing $POMU_SCR (build the windows preset first)" >&2; return 1; }
}

# The prefix goes with the test (its logs stay): some 700 MB each, and a
# full run makes a dozen at once, which on a shared machine fills the disk
# and fails the tests that write next. POMU_E2E_KEEP_PREFIX=1 keeps it.
e2e_cleanup_extra() {
    # Only the prefix wine_init made: not one the caller's environment named.
    [ "${WINEPREFIX:-}" = "$E2E_OUT/wineprefix" ] || return 0
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    [ "${POMU_E2E_KEEP_PREFIX:-0}" = 1 ] || rm -rf "$WINEPREFIX"
    return 0
}

# Starts a Windows program in the background; its PID is in WINE_PID, the
# file its stderr goes to in WINE_ERR (one of its own, so that a failed start
# can be told from the others'). Its stdout goes to WINE_START_OUT when that
# is set (the file is made anew), else to the shared wine-stdout.log.
wine_start() {  # wine_start PROGRAM ARGS...
    WINE_ERR="$E2E_OUT/wine-start-$((++WINE_STARTS)).err"
    if [ -n "${WINE_START_OUT:-}" ]; then
        wine "$@" >"$WINE_START_OUT" 2>"$WINE_ERR" &
    else
        wine "$@" >>"$E2E_OUT/wine-stdout.log" 2>"$WINE_ERR" &
    fi
    WINE_PID=$!
    e2e_track "$WINE_PID"
}
WINE_STARTS=0

# Did Wine itself fail to start the program whose stderr is FILE (rather
# than the program failing or crashing)? Wine says so on stderr, naming
# itself; a crash of the program says "Unhandled", and is never retried.
wine_failed_to_start() {  # wine_failed_to_start FILE
    grep -q '^wine\(server\)\?: ' "$1" 2>/dev/null && ! grep -q 'Unhandled' "$1"
}

# Starts a Windows program in the background, as wine_start, and waits up to
# SECONDS until the command READY succeeds; should the program end before
# that because Wine itself failed to start it, starts it once more (at most
# three times). Fails when READY never held; the program may still run.
wine_start_ready() {  # wine_start_ready SECONDS READY PROGRAM ARGS...
    local seconds=$1 ready=$2 try
    shift 2
    for try in 1 2 3; do
        WINE_READY=0
        wine_start "$@"
        wait_for "$seconds" wine_ready_or_gone "$ready"
        [ "$WINE_READY" = 1 ] && return 0
        alive "$WINE_PID" && return 1
        wait "$WINE_PID" 2>/dev/null
        wine_failed_to_start "$WINE_ERR" || return 1
        echo "  (Wine did not start ${1##*/}: $(head -n 1 "$WINE_ERR"))" >&2
    done
    return 1
}
wine_ready_or_gone() {
    if "$1"; then WINE_READY=1; else gone "$WINE_PID"; fi
}

OPTION_KEY='HKCU\Software\pomuSaver\Option'

# Runs a Windows program and waits for it; once more should Wine itself have
# failed to start it (a program that starts just as the prefix's server ends,
# or on a machine under heavy load, may not reach the server), which Wine
# says on stderr. The program's own stderr goes to LOG. It is ended after
# WINE_RUN_TIMEOUT seconds (120 unless set), with status 124.
wine_run() {  # wine_run LOG PROGRAM ARGS...
    local log=$1 try rc err="$E2E_OUT/wine-run.err.$BASHPID"
    shift
    for try in 1 2 3; do
        timeout "${WINE_RUN_TIMEOUT:-120}" wine "$@" 2>"$err"
        rc=$?
        # A crash of the program is its own fault, never a reason to retry.
        if [ "$rc" -ne 0 ] && [ "$try" -lt 3 ] && wine_failed_to_start "$err"; then
            echo "  (Wine did not start ${1##*/}: $(head -n 1 "$err"))" >&2
            continue
        fi
        break
    done
    cat "$err" >>"$log"
    rm -f "$err"
    return $rc
}

wine_reg() {  # wine_reg ARGS...
    wine_run "$E2E_OUT/wine-reg.log" reg "$@"
}

wine_option_set() {  # wine_option_set KEY TEXT
    wine_reg add "$OPTION_KEY" /v "$1" /t REG_SZ /d "$2" /f >/dev/null
}

# Prints the option store as "key=text" lines, sorted.
wine_option_dump() {
    wine_reg query "$OPTION_KEY" | tr -d '\r' |
        sed -n 's/^    \(.*\)    REG_SZ    \(.*\)$/\1=\2/p; s/^    \(.*\)    REG_SZ$/\1=/p' | sort
}

wine_option_clear() {
    wine_reg delete 'HKCU\Software\pomuSaver' /f >/dev/null
    return 0
}
