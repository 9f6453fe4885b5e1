#!/usr/bin/env bash
# The Wayland presenter against a real compositor (a headless sway of the
# test's own): a square that moved many times over black shows alone, with
# nothing left of where it was, however the buffers went back and forth;
# while the window is hidden the compositor asks for no frames and nothing
# is drawn, and once it shows again the picture is whole and up to date.
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/headless_sway.sh"
. "$(dirname "$0")/lib/wayland.sh"
e2e_init wayland_presenter
wayland_requires
wayland_init
start_sway || exit 1

rm -f "$E2E_OUT/check.in"
mkfifo "$E2E_OUT/check.in"
# The answers' file is there before the check runs: the first question may
# come before the check's shell has opened it.
: >"$E2E_OUT/check.out"
"$POMU_BUILD_DIR/wayland_presenter_check" <"$E2E_OUT/check.in" >"$E2E_OUT/check.out" 2>"$E2E_OUT/check.err" &
CHECK_PID=$!
e2e_track "$CHECK_PID"
exec 7>"$E2E_OUT/check.in"

# Sends COMMAND and waits for the answer that begins with WORD; the answer
# in ANSWER.
ask() {  # ask WORD COMMAND...
    local word=$1 before
    shift
    before=$(grep -c "^$word " "$E2E_OUT/check.out")
    (echo "$*" >&7) 2>/dev/null || return 1
    wait_for 60 answered_more "$word" "$before" || return 1
    ANSWER=$(grep "^$word " "$E2E_OUT/check.out" | tail -n 1)
}
answered_more() { [ "$(grep -c "^$1 " "$E2E_OUT/check.out")" -gt "$2" ]; }
shows_square() {  # shows_square NAME: the screenshot shows the square of the last "shown"
    ask shown shown || return 1
    set -- "$1" $ANSWER
    shot "$E2E_OUT/$1.ppm" HEADLESS-1 && "$WAYLAND_PICTURE" square "$E2E_OUT/$1.ppm" "$3" "$4" "$5"
}

check "the first picture shows the square alone" shows_square first
ask moved move 60
check "after sixty moves the square shows alone, nothing left where it was" shows_square moved

# Another workspace hides the window: sway then asks it for no frames.
swaymsg workspace 2 >/dev/null
ask moved move 40
set -- $ANSWER
echo "     ($2 commits while the window was hidden)"
check "while the window is hidden at most the frame under way is drawn" [ "$2" -le 1 ]
swaymsg workspace 1 >/dev/null
check "shown again, the picture is whole and up to date" shows_square after-hidden

(echo quit >&7) 2>/dev/null
exec 7>&-
check "the check ends" ends_within 20 "$CHECK_PID"
check "no report from the check" is_empty_file "$E2E_OUT/check.err"
e2e_finish
