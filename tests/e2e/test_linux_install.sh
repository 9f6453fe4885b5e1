# Installing the Linux program: a build configured without a prefix installs
# under /usr, where XScreenSaver looks; the install puts the stripped program
# in libexec/xscreensaver, the settings description in
# share/xscreensaver/config and the manual page where man finds it; the
# uninstall target takes every one of them away again. Into a DESTDIR of the
# test's own, so nothing of the machine is touched.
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

uninstalled() { DESTDIR="$DEST" cmake --build "$POMU_BUILD_DIR" --target uninstall >"$E2E_OUT/uninstall.log" 2>&1; }
check "the uninstall target" uninstalled
nothing_left() {
    local left
    left=$(find "$DEST" -type f)
    [ -z "$left" ] || echo "$left"
    [ -z "$left" ]
}
check "leaves none of the files" nothing_left
e2e_finish
