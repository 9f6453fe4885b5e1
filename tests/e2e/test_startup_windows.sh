# The Windows program's start-up under Wine: switches that select no mode and
# the password change end quietly with 0; a window captioned "SAVER Screen" or
# "Plimsay wobbet Saver" makes every start end at once, before the option
# store is read (a bad stored text would otherwise be reported on stderr).
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init startup_windows
start_xvfb 1024x768x24
wine_init
PROBE="$POMU_WINDOWS_BUILD_DIR/pomu_probe.exe"
FINDER="$POMU_WINDOWS_BUILD_DIR/saver_probe.exe"

# Runs the saver with ARGS to its end (ended after two minutes, a limit that
# counts Wine's start of it and so is far from the moment); sets RC and ERR.
run_scr() {
    : >"$E2E_OUT/err.txt"
    wine_run "$E2E_OUT/err.txt" "$POMU_SCR" "$@" >/dev/null
    RC=$?
    ERR=$(grep -v '^$' "$E2E_OUT/err.txt" || true)
}
rc_is() { [ "$RC" -eq "$1" ] && return 0; echo "     (it ended with $RC)"; return 1; }
err_empty() { [ -z "$ERR" ]; }
# The window captioned CAPTION is shown: waited for up to ten seconds inside
# one probe, so that few probes are started.
window_shown() { wine_run /dev/null "$FINDER" await "$1" 10 visible=1 >/dev/null; }
caption_shown() { window_shown "$caption"; }
err_names() { printf '%s' "$ERR" | grep -q "$1"; }

for args in "/x" "/a" "/a 789" "/a 0" "-s" "s"; do
    run_scr $args
    check "'$args' ends with 0" rc_is 0
    check "'$args' says nothing" err_empty
done

check "a text that is no number is stored" wine_option_set "pomu speed" "abc"
run_scr /x
check "a stored text that is no number is reported" err_names '"pomu speed" holds "abc"'
check "and the start still ends with 0" rc_is 0
run_scr /x 99999999999
check "a handle outside 32 bits is reported" err_names 'outside the 32-bit range'

for caption in "SAVER Screen" "Plimsay wobbet Saver"; do
    wine_start_ready 180 caption_shown "$PROBE" window "$caption" 600
    check "a window captioned '$caption' is open" [ "$?" -eq 0 ]
    probe=$WINE_PID
    for args in "/x" "/s" "/c" "/p 456" "/a 789" ""; do
        run_scr $args
        check "with '$caption' open, '$args' ends at once with 0" rc_is 0
        check "with '$caption' open, '$args' reads no option" err_empty
    done
    kill "$probe" 2>/dev/null
    wait "$probe" 2>/dev/null
done
e2e_finish
