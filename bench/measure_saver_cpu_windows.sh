# Measures the CPU time of the running Windows saver under Wine over ten
# seconds at 1920 x 1080 with the default options, and that of the X server
# and the Wine server meanwhile. Not a test: run it by hand with the same
# environment as the end-to-end tests, e.g.
#   POMU_SOURCE_DIR=. POMU_WINDOWS_BUILD_DIR=build/windows bash bench/measure_saver_cpu_windows.sh
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init measure_saver_cpu_windows
SCREEN=${POMU_CPU_SCREEN:-1920x1080x24}
SECONDS_MEASURED=${POMU_CPU_SECONDS:-10}
start_xvfb "$SCREEN"
wine_init
. "$POMU_SOURCE_DIR/tests/e2e/lib/saver_windows.sh"

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
HZ=$(getconf CLK_TCK)

saver_start || { echo "the saver did not start" >&2; exit 1; }
sleep 2  # past the start and the first full picture
# The Wine server of this prefix: it works in a folder named after the
# prefix's device and inode.
server_dir=$(stat -c '%d %i' "$WINEPREFIX" | awk '{ printf "server-%x-%x", $1, $2 }')
server_pid=
for pid in $(pgrep -f wineserver); do
    case "$(readlink "/proc/$pid/cwd")" in */"$server_dir") server_pid=$pid ;; esac
done
s0=$(cpu_ticks "$SAVER_PID")
x0=$(cpu_ticks "$E2E_XVFB_PID")
w0=$( [ -n "$server_pid" ] && cpu_ticks "$server_pid" || echo 0)
t0=$(date +%s.%N)
sleep "$SECONDS_MEASURED"
s1=$(cpu_ticks "$SAVER_PID")
x1=$(cpu_ticks "$E2E_XVFB_PID")
w1=$( [ -n "$server_pid" ] && cpu_ticks "$server_pid" || echo 0)
t1=$(date +%s.%N)
saver_running || { echo "the saver ended while it was measured" >&2; exit 1; }
saver_stop

report_cpu() {  # report_cpu NAME TICKS
    awk -v n="$1" -v t="$2" -v hz="$HZ" -v t0="$t0" -v t1="$t1" \
        'BEGIN { w = t1 - t0; printf "%-12s %6.2f s CPU in %.2f s wall (%.1f%% of one core)\n", n, t / hz, w, 100 * t / hz / w }'
}
echo "screen $SCREEN, default options"
report_cpu saver $((s1 - s0))
report_cpu Xvfb $((x1 - x0))
[ -n "$server_pid" ] && report_cpu wineserver $((w1 - w0))
