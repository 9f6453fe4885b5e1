# The preview under Wine ends with its host however the host's process goes:
# twenty previews whose host process ends itself without destroying its
# window first, and twenty whose host process is killed. Each preview ends
# within a second of its host, and no saver process is left afterwards.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init saver_windows_preview_host
start_xvfb 1024x768x24
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"
HOST="$POMU_WINDOWS_BUILD_DIR/preview_host.exe"
SCR_WIN=$(winepath -w "$POMU_SCR" 2>/dev/null | tr -d '\r')
wine_option_clear

for how in exit kill; do
    shown=0
    ended=0
    slowest=0
    for i in $(seq 1 20); do
        # To a file, not a pipe: a saver left behind would hold a pipe open.
        # The driver waits up to two minutes for the preview to show (two
        # starts of Wine programs), then some 25 s more at most.
        WINE_RUN_TIMEOUT=300 wine_run "$E2E_OUT/host-stderr.log" "$HOST" run "$SCR_WIN" "$how" >"$E2E_OUT/run.txt"
        rc=$?
        out=$(tr -d '\r' <"$E2E_OUT/run.txt")
        end_ms=$(echo "$out" | probe_value end_ms)
        [ "$(echo "$out" | probe_value child)" = 1 ] && shown=$((shown + 1))
        if [ -n "$end_ms" ] && [ "$end_ms" -ge 0 ] && [ "$end_ms" -le 1000 ]; then
            ended=$((ended + 1))
            [ "$end_ms" -gt "$slowest" ] && slowest=$end_ms
        else
            echo "  host $how, run $i (exit status $rc): $(echo "$out" | tr '\n' ' ')"
        fi
    done
    check "host $how: the preview showed in the host, 20 of 20 ($shown)" [ "$shown" -eq 20 ]
    check "host $how: the preview ended within a second of its host, 20 of 20 ($ended, slowest $slowest ms)" \
        [ "$ended" -eq 20 ]
    check "host $how: no saver process is left" no_saver_process
done
e2e_finish
