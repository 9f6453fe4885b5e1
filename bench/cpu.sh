# CPU time of a program and of its X server, for the measuring scripts
# (bench/measure_*.sh); sourced after common.sh, in a script that has
# set SECONDS_MEASURED.

# CPU time of a process so far, in nanoseconds: the time its threads spent
# running, as the scheduler counts it (finer than the clock ticks of
# /proc/PID/stat). Written as a float with no decimals: Debian's awk (mawk)
# caps %d at 2^31 - 1, about 2.1 s of CPU.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'
}

# The resident memory of a process now, and the most it has held, in kB.
rss_kb() { awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status 2>/dev/null; }
hwm_kb() { awk '/^VmHWM:/ { print $2 }' /proc/"$1"/status 2>/dev/null; }

# measure_cpu NAME COMMAND...: starts it on a fresh Xvfb of MEASURE_SCREEN
# (1920x1080x24 unless set), lets it settle for 2 s, then takes the client's
# and the server's CPU time over SECONDS_MEASURED seconds into CPU_CLIENT_NS
# and CPU_SERVER_NS, the client's resident memory at the end into
# CPU_CLIENT_RSS_KB, and a screenshot into $E2E_OUT/NAME.png. A program that
# does not keep running ends the script.
measure_cpu() {
    local name=$1
    shift
    start_xvfb "${MEASURE_SCREEN:-1920x1080x24}" || exit 1
    "$@" >"$E2E_OUT/$name.log" 2>&1 &
    local pid=$!
    e2e_track "$pid"
    sleep 2
    if ! alive "$pid"; then
        echo "$name did not keep running:" >&2
        cat "$E2E_OUT/$name.log" >&2
        exit 1
    fi
    local c0 s0 c1 s1
    c0=$(cpu_ns "$pid")
    s0=$(cpu_ns "$E2E_XVFB_PID")
    sleep "$SECONDS_MEASURED"
    c1=$(cpu_ns "$pid")
    s1=$(cpu_ns "$E2E_XVFB_PID")
    CPU_CLIENT_RSS_KB=$(rss_kb "$pid")
    screenshot "$E2E_OUT/$name.png"
    kill "$pid" "$E2E_XVFB_PID" 2>/dev/null
    wait "$pid" "$E2E_XVFB_PID" 2>/dev/null
    CPU_CLIENT_NS=$((c1 - c0))
    CPU_SERVER_NS=$((s1 - s0))
}

# Nanoseconds as seconds, three decimals.
secs() { awk -v t="$1" 'BEGIN { printf "%.3f", t / 1e9 }'; }
