# Installing the Linux program: a build configured without a prefix installs
# under /usr, where XScreenSaver looks; the install puts the stripped program
# in libexec/xscreensaver, a relative link to it in bin (so it is on PATH),
# the settings description in share/xscreensaver/config, the manual page
# where man finds it, a desktop entry as the packaged hacks have one, the
# autostart entry for starting on idle among the applications, and the bash
# completion of the flags; the uninstall target takes every one of them
# away again. Into a DESTDIR of the test's own, so nothing of the machine
# is touched.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
e2e_init linux_install

DEST="$E2E_OUT/dest"
FRESH="$E2E_OUT/fresh-build"

# Only configured: the cache says where an install would go.
configure_fresh() {
    cmake -S "$POMU_SOURCE_DIR" -B "$FRESH" -G Ninja -DBUILD_TESTING=OFF -DPOMU_BENCH=OFF >"$E2E_OUT/configure.log" 2>&1
}
check "a build configured without a prefix" configure_fresh
prefix_is_usr() { grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$FRESH/CMakeCache.txt"; }
check "installs under /usr" prefix_is_usr
rm -rf "$FRESH"

installed() { DESTDIR="$DEST" cmake --install "$POMU_BUILD_DIR" --prefix /usr >"$E2E_OUT/install.log" 2>&1; }
check "cmake --install into a DESTDIR" installed
PROGRAM="$DEST/usr/libexec/xscreensaver/pomusaver"
check "the program in libexec/xscreensaver" test -x "$PROGRAM"
stripped() { ! readelf -S "$PROGRAM" | grep -q '\.symtab'; }
check "stripped" stripped
runs() { "$PROGRAM" --version | grep -q '^pomuSaver '; }
check "and it runs" runs
check "the settings description in share/xscreensaver/config" test -f "$DEST/usr/share/xscreensaver/config/pomusaver.xml"
AUTOSTART="$DEST/usr/share/applications/pomusaver-autostart.desktop"
check "the autostart entry in share/applications" test -f "$AUTOSTART"
check "  a valid desktop entry" desktop-file-validate "$AUTOSTART"
check "  that starts the installed program on idle" grep -qx 'Exec=/usr/libexec/xscreensaver/pomusaver --after 300' "$AUTOSTART"
check "  and lets it take KWin's screenshots" grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$AUTOSTART"
PAGE="$DEST/usr/share/man/man6/pomusaver.6x"
check "the manual page in share/man/man6" test -f "$PAGE"
man_finds_it() { [ "$(MANPATH="$DEST/usr/share/man" man -w pomusaver 2>/dev/null)" = "$PAGE" ]; }
check "man finds it there" man_finds_it
versioned() { grep -q "^\.TH pomusaver 6x \"$("$PROGRAM" --version | cut -d' ' -f2)\"" "$PAGE"; }
check "the page carries the program's version" versioned
renders_cleanly() {
    local warnings
    warnings=$(groff -man -Tutf8 -ww -z "$PAGE" 2>&1)
    [ -z "$warnings" ] || echo "$warnings"
    [ -z "$warnings" ]
}
check "the page renders without a warning" renders_cleanly

LINK="$DEST/usr/bin/pomusaver"
relative_link() { [ -L "$LINK" ] && [ "$(readlink "$LINK")" = ../libexec/xscreensaver/pomusaver ]; }
check "bin/pomusaver, a relative link to the program" relative_link
on_path() { [ "$(PATH="$DEST/usr/bin:$PATH" pomusaver --version)" = "$("$PROGRAM" --version)" ]; }
check "on PATH it is the program" on_path

ENTRY="$DEST/usr/share/applications/screensavers/pomusaver.desktop"
check "the desktop entry in share/applications/screensavers" test -f "$ENTRY"
check "a valid desktop entry" desktop-file-validate "$ENTRY"
runs_the_hack() {
    grep -qx 'Exec=/usr/libexec/xscreensaver/pomusaver --root' "$ENTRY" &&
        grep -qx 'TryExec=/usr/libexec/xscreensaver/pomusaver' "$ENTRY" && grep -qx 'Categories=Screensaver;' "$ENTRY"
}
check "it runs the program as a hack, under Screensaver" runs_the_hack
# The keys the packaged hacks' entries have, in their order.
keys_of() { grep -o '^[A-Za-z]*=' "$1" | tr -d '='; }
as_debians() {
    local theirs
    theirs=$(ls /usr/share/applications/screensavers/*.desktop 2>/dev/null | head -1)
    [ -n "$theirs" ] || { echo "     no packaged hack's entry to compare with"; return 1; }
    [ "$(keys_of "$ENTRY")" = "$(keys_of "$theirs")" ] || { diff <(keys_of "$theirs") <(keys_of "$ENTRY"); return 1; }
}
check "with the keys of a packaged hack's entry" as_debians
COMPLETION="$DEST/usr/share/bash-completion/completions/pomusaver"
check "the bash completion in share/bash-completion/completions" test -f "$COMPLETION"
completes() {  # completes WORDS... : what bash offers for the last word
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _pomusaver; echo "${COMPREPLY[*]}"' _ "$COMPLETION" "$@"
}
completes_flags() { [ "$(completes pomusaver --back)" = --background ] && [ "$(completes pomusaver --background '')" = "0 1 2 3" ]; }
check "bash completes the flags and their values" completes_flags
# Taken by bash-completion's loader from where it looks for pomusaver's.
loaded_by_name() {
    [ "$(bash -c 'complete -p pomusaver 2>/dev/null; . "$1"; complete -p pomusaver' _ "$COMPLETION")" = "complete -F _pomusaver pomusaver" ]
}
check "the completion is for the command pomusaver" loaded_by_name

uninstalled() { DESTDIR="$DEST" cmake --build "$POMU_BUILD_DIR" --target uninstall >"$E2E_OUT/uninstall.log" 2>&1; }
check "the uninstall target" uninstalled
nothing_left() {  # nothing_left [FOLDER]
    local left
    left=$(find "${1:-$DEST}" -type f -o -type l)
    [ -z "$left" ] || echo "$left"
    [ -z "$left" ]
}
check "leaves none of the files, nor the link" nothing_left

# With another prefix given at install time, the entry and the link follow
# it, and the uninstall (which reads the manifest of the last install) takes
# those away as well.
OPT="$E2E_OUT/dest-opt"
other_prefix() {
    DESTDIR="$OPT" cmake --install "$POMU_BUILD_DIR" --prefix /opt/pomu >"$E2E_OUT/install-opt.log" 2>&1 &&
        grep -qx 'Exec=/opt/pomu/libexec/xscreensaver/pomusaver --root' \
            "$OPT/opt/pomu/share/applications/screensavers/pomusaver.desktop" &&
        [ "$("$OPT/opt/pomu/bin/pomusaver" --version)" = "$("$POMU_BUILD_DIR/pomusaver" --version)" ]
}
check "installed under another prefix, the entry and the link follow it" other_prefix
check "  and the autostart entry names the program there" grep -qx \
    'Exec=/opt/pomu/libexec/xscreensaver/pomusaver --after 300' "$OPT/opt/pomu/share/applications/pomusaver-autostart.desktop"
uninstalled_opt() { DESTDIR="$OPT" cmake --build "$POMU_BUILD_DIR" --target uninstall >"$E2E_OUT/uninstall-opt.log" 2>&1; }
check "the uninstall target there" uninstalled_opt
check "leaves nothing there either" nothing_left "$OPT"
e2e_finish
