# The preview under Wine: started with /p and a 152 x 112 host window, the
# saver's window becomes a child of the host and covers it exactly, does not
# count as a running saver for the start-up guard, and the process ends
# within a second of the host's destruction; a handle of no window ends the
# program at once.
# What the preview draws is not checked here: Wine (8.0) shows no pixel of a
# child window whose host belongs to another process. The child gets no X
# window of its own and its drawing reaches no surface, so a screenshot of
# the host, or the screen read back through GDI, shows the host's own grey
# with and without the picture. The still picture is proven in the portable
# code instead, on the fake (tests/preview_test.cpp: the whole picture is
# presented, with the bear in it), which fails when compose_preview draws
# nothing.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init saver_windows_preview
start_xvfb 1024x768x24
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"
SCR_WIN=$(winepath -w "$POMU_SCR" 2>/dev/null | tr -d '\r')

for kage in 0 3; do
    wine_option_clear
    wine_option_set "kage mode" "$kage"
    # The probe waits up to two minutes for the preview to show (Wine's start
    # of it), then some 12 s more at most: the limit is well beyond that.
    WINE_RUN_TIMEOUT=300 wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" preview "$SCR_WIN" 1500 >"$E2E_OUT/preview$kage.txt"
    out=$(tr -d '\r' <"$E2E_OUT/preview$kage.txt")
    echo "$out" | sed 's/^/  /'
    v() { echo "$out" | probe_value "$1"; }
    host_rect=$(v host_rect)
    check "kage $kage: the saver's window appears in the host" [ "$(v child)" = 1 ]
    check "kage $kage: it is a child window of the host" [ "$(v child_is_child)$(v child_parent_is_host)" = 11 ]
    check "kage $kage: it belongs to the saver's process" [ "$(v child_of_saver)" = 1 ]
    check "kage $kage: it is captioned SAVER Screen" [ "$(v child_caption)" = "SAVER Screen" ]
    covers_host() { [ -n "$host_rect" ] && [ "$(v child_rect)" = "$host_rect" ]; }
    check "kage $kage: it covers the host exactly" covers_host
    check "kage $kage: the host is 152 x 112" [ "$host_rect" = "100 100 252 212" ]
    check "kage $kage: the preview is no top-level saver window" [ "$(v preview_top_level)" = 0 ]
    check "kage $kage: the preview keeps running while its host lives" [ "$(v saver_alive_before)" = 1 ]
    end_ms=$(v end_ms)
    check "kage $kage: destroying the host ends the saver within a second ($end_ms ms)" ms_within 1000 "$end_ms"
done

# A handle that names no window.
# Timed from the program's own start, so that Wine's start of it, slow on a
# loaded machine, does not count.
wine_run "$E2E_OUT/probe-stderr.log" "$PROBE" nowindow "$SCR_WIN" >"$E2E_OUT/nowindow.txt"
run_ms=$(tr -d '\r' <"$E2E_OUT/nowindow.txt" | probe_value run_ms)
check "a handle of no window ends the program at once ($run_ms ms)" ms_within 5000 "$run_ms"
# A preview that ran would wait for its host until the time limit stopped
# it; no wall-clock limit, which would count Wine's start-up.
for args in "/p 0" "/p"; do
    wine_run "$E2E_OUT/scr-stderr.log" "$POMU_SCR" $args >/dev/null
    rc=$?
    check "'$args' ends by itself, with 0 ($rc)" [ "$rc" -eq 0 ]
done

# The password change: no window of the saver's own, and an end, with 0.
for args in "/a 789" "/a"; do
    wine_run "$E2E_OUT/scr-stderr.log" "$POMU_SCR" $args >/dev/null
    rc=$?
    check "'$args' ends by itself, with 0 ($rc)" [ "$rc" -eq 0 ]
    check "'$args' left no saver window" saver_window_gone
done
e2e_finish
