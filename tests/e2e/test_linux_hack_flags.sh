# The Linux program's command line and its hack manners, under Xvfb. Which
# settings a run reads: with a settings file of one bear, a window of its own
# shows one bear, and a run as a hack (--root, or with $XSCREENSAVER_WINDOW
# set) the default ten. --fps writes the rate and the load in the bottom-left
# corner, where the hacks write theirs.
# SIGTERM and SIGINT end a run by the signal itself (the shell sees 128 + N).
# --scale and Xft.dpi draw the bears larger. --version prints the project's
# version; a flag or a geometry that cannot be read is an error with the usage.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_hack_flags
x11_init
start_xvfb 1024x768x24

mkdir -p "$XDG_CONFIG_HOME/pomuSaver"
printf '[Option]\nnumber of pomu=1\nkage mode=0\n' >"$XDG_CONFIG_HOME/pomuSaver/settings.ini"

start() {  # start ERRFILE options...; sets PID
    local err=$1
    shift
    "$POMUSAVER" "$@" >/dev/null 2>"$err" &
    PID=$!
    e2e_track "$PID"
}
status_is() {  # status_is PID STATUS
    wait "$1"
    local got=$?
    echo "     (exit status $got)"
    [ "$got" -eq "$2" ]
}
many_bears() { bear_pixels_reach 30 12000; }
few_bears() {
    local n
    n=$(most_bear_pixels)
    echo "     ($n bear pixels)"
    [ "$n" -le 4000 ]
}
stop() {  # stop PID: ends it and waits
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# Rows: name, options, environment, what shows. The settings file asks for
# one bear over black; the hack's runs take the defaults (ten bears; over
# black as the command line says, since the background is not the point).
while IFS='|' read -r name options environment expect; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    env $environment "$POMUSAVER" $options >/dev/null 2>"$E2E_OUT/err.txt" &
    PID=$!
    e2e_track "$PID"
    check "[$name] it shows bears" wait_for_bears 30 "$E2E_OUT/$name.png"
    check "[$name] $expect" ${expect// /_}
    check "[$name] nothing said" is_empty_file "$E2E_OUT/err.txt"
    stop "$PID"
done <<ROWS
own window reads the file|--geometry 1024x768+0+0|XDG_CONFIG_HOME=$XDG_CONFIG_HOME|few bears
root takes the defaults|--root --background 0|XDG_CONFIG_HOME=$XDG_CONFIG_HOME|many bears
daemon's variable takes the defaults|--geometry 1024x768+0+0 --background 0|XSCREENSAVER_WINDOW=0x7ffffff|many bears
the hacks' usual flags accepted|--root --visual default --install --mono --background 0|XDG_CONFIG_HOME=$XDG_CONFIG_HOME|many bears
the command line over the file|--geometry 1024x768+0+0 --count 10|XDG_CONFIG_HOME=$XDG_CONFIG_HOME|many bears
ROWS

# --fps: the rate and the load, two lines of large bold white text, where a
# packaged hack run with -fps on the same display puts its own: the box of
# the white pixels in the bottom-left corner, held against the hack's.
white_box() {  # white_box PICTURE: "left top width height" of the white in the corner
    convert "$1" -crop 320x110+0+658 +repage -fill black +opaque '#FFFFFF' -format '%@' info: 2>/dev/null |
        sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\3 \4 \1 \2/'
}
two_lines_written() {  # two_lines_written NAME: a screenshot whose corner holds two lines of text
    screenshot "$E2E_OUT/$1.png"
    local box
    box=$(white_box "$E2E_OUT/$1.png")
    set -- $box
    [ "$#" -eq 4 ] && [ "$4" -ge 40 ] && [ "$4" -le 60 ] && [ "$3" -ge 100 ]
}
start "$E2E_OUT/err-fps.txt" --root --background 0 --count 1 --fps
check "[fps] it shows bears" wait_for_bears 30 "$E2E_OUT/fps-bears.png"
check "[fps] the rate and the load are written in the bottom-left corner" wait_for 15 two_lines_written fps
ours=$(white_box "$E2E_OUT/fps.png")
echo "     (our text: $ours, as left top width height)"
check "[fps] nothing said" is_empty_file "$E2E_OUT/err-fps.txt"

# The signals: the run gives back what it holds and ends by the signal. The
# full-screen saver holds the pointer in its square; after it the pointer
# moves freely again.
check "[SIGTERM] a hack's run" alive "$PID"
kill -TERM "$PID"
check "[SIGTERM] ends within a second" ends_within 1 "$PID"
check "[SIGTERM] ends by the signal" status_is "$PID" 143

# The packaged hack's -fps on the same display, now that ours has ended.
HACK=/usr/libexec/xscreensaver/deco
"$HACK" -root -fps -delay 1 >/dev/null 2>&1 &
HACK_PID=$!
e2e_track "$HACK_PID"
# The root window keeps our last picture until the hack has drawn: its own
# text is a corner that is no longer ours.
corner() { convert "$1" -crop 320x110+0+658 +repage "$2"; }
corner "$E2E_OUT/fps.png" "$E2E_OUT/fps-corner.png"
hack_written() {
    two_lines_written hack-fps || return 1
    corner "$E2E_OUT/hack-fps.png" "$E2E_OUT/hack-fps-corner.png"
    [ "$(compare -metric AE "$E2E_OUT/fps-corner.png" "$E2E_OUT/hack-fps-corner.png" null: 2>&1)" != 0 ]
}
check "[fps] a packaged hack's -fps, for the place" wait_for 30 hack_written
theirs=$(white_box "$E2E_OUT/hack-fps.png")
echo "     (the hack's text: $theirs)"
stop "$HACK_PID"
same_place() {  # the left edge, the top and the bottom within 3 pixels
    set -- $ours $theirs
    local d
    for d in $(($1 - $5)) $(($2 - $6)) $(($2 + $4 - $6 - $8)); do
        [ "${d#-}" -le 3 ] || return 1
    done
}
check "[fps] where the hacks write theirs" same_place

saver_window_shown() { xwininfo -name "SAVER Screen" 2>/dev/null | grep -q 'IsViewable'; }
start "$E2E_OUT/err-int.txt" /s --background 0 --mouse-mode 1
check "[SIGINT] the full-screen saver" wait_for 30 saver_window_shown
check "[SIGINT] shows bears" wait_for_bears 30 "$E2E_OUT/int.png"
kill -INT "$PID"
check "[SIGINT] ends within a second" ends_within 1 "$PID"
check "[SIGINT] ends by the signal" status_is "$PID" 130
pointer_free() {
    local X Y
    xdotool mousemove 900 700
    eval "$(xdotool getmouselocation --shell)"
    [ "$X" -eq 900 ] && [ "$Y" -eq 700 ]
}
# Once the server has taken the move; a pointer still held stays in its square.
check "[SIGINT] the pointer is free again" wait_for 5 pointer_free
check "[SIGINT] nothing said" is_empty_file "$E2E_OUT/err-int.txt"

# The display scale: one bear drawn with each pixel as a 2 x 2 block has
# four times the pixels. 0 (no --scale) takes it from Xft.dpi.
# A one-bear run at scale 1 never reaches 5000 bear pixels; waits for a
# screenshot that does.
shows_a_big_bear() {
    screenshot "$E2E_OUT/scale.png"
    [ "$(bear_pixels "$E2E_OUT/scale.png")" -ge 5000 ]
}
big_bear() { wait_for 30 shows_a_big_bear; }
while IFS='|' read -r name dpi options expect; do
    [ -n "$name" ] || continue
    if [ -n "$dpi" ]; then
        xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
    else
        xprop -root -remove RESOURCE_MANAGER
    fi
    # shellcheck disable=SC2086
    start "$E2E_OUT/err.txt" --root --background 0 --count 1 $options
    check "[$name] it shows bears" wait_for_bears 30 "$E2E_OUT/scale.png"
    check "[$name] $expect" ${expect// /_}
    check "[$name] nothing said" is_empty_file "$E2E_OUT/err.txt"
    stop "$PID"
done <<'ROWS'
--scale 2||--scale 2|big bear
Xft.dpi 192|192||big bear
Xft.dpi 192, --scale 1|192|--scale 1|few bears
Xft.dpi 96|96||few bears
ROWS
xprop -root -remove RESOURCE_MANAGER

# The version and the refusals.
version=$(sed -n 's/^project(pomuSaver VERSION \([0-9.]*\).*/\1/p' "$POMU_SOURCE_DIR/CMakeLists.txt")
says_version() { [ "$("$POMUSAVER" --version)" = "pomuSaver $version" ]; }
check "--version prints pomuSaver $version" says_version
refused() {  # refused ARGS...: status 2, the reason and the usage on stderr
    timeout -k 5 30 "$POMUSAVER" "$@" >"$E2E_OUT/refused.out" 2>"$E2E_OUT/refused.err"
    local status=$?
    [ "$status" -eq 2 ] && grep -q '^pomusaver: ' "$E2E_OUT/refused.err" && grep -q '^usage: ' "$E2E_OUT/refused.err" &&
        is_empty_file "$E2E_OUT/refused.out"
}
check "--geometry junk is refused with the usage" refused --geometry junk
check "an unknown flag is refused with the usage" refused --frobnicate
help_names_the_file() { "$POMUSAVER" --help | grep -q "$XDG_CONFIG_HOME/pomuSaver/settings.ini"; }
check "--help names the settings file" help_names_the_file
e2e_finish
