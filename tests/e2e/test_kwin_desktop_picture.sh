#!/usr/bin/env bash
# The desktop picture on KDE: a headless KWin, which has no screen copy for
# clients but its ScreenShot2 service on the session bus, given only to a
# program that an application entry names with
# X-KDE-DBUS-Restricted-Interfaces. With an entry of the installed
# autostart entry's form naming the program, the picture is the wallpaper
# the test put up, exactly; the same program from a path no entry names
# gets no picture (its bears walk over black).
. "$(dirname "$0")/lib/common.sh"
e2e_init kwin_desktop_picture
. "$(dirname "$0")/lib/kwin.sh"
kwin_requires
command -v convert >/dev/null || { echo "skip: convert is not installed"; exit 77; }
e2e_cleanup_extra() { kwin_stop; }

kwin_folders
# The picture taker twice: from a path the entry names, and from one it
# does not.
cp "$POMU_BUILD_DIR/desktop_picture_check" "$KWIN_BASE/named"
cp "$POMU_BUILD_DIR/desktop_picture_check" "$KWIN_BASE/unnamed"
sed "s|@POMU_PROGRAM@|$KWIN_BASE/named|" "$POMU_SOURCE_DIR/platform/linux/pomusaver-autostart.desktop.in" \
    >"$KWIN_APPLICATIONS/pomusaver-autostart.desktop"
convert -seed 5 -size 1280x720 xc:'srgb(128,128,128)' -channel RGB +noise Random -depth 8 "PNG24:$KWIN_BASE/wallpaper.png"

kwin_start 1280 720 || exit 1
"$POMU_BUILD_DIR/wallpaper_client" "$KWIN_BASE/wallpaper.png" >"$E2E_OUT/wallpaper.out" 2>&1 &
e2e_track $!
wait_for 30 grep -q '^shown' "$E2E_OUT/wallpaper.out" || { echo "the wallpaper did not show"; cat "$E2E_OUT/wallpaper.out"; exit 1; }

picture_is() {  # picture_is PROGRAM NAME
    mkdir -p "$E2E_OUT/$2"
    "$1" --out "$E2E_OUT/$2" 0,0,1280,720="$KWIN_BASE/wallpaper.png" | tee "$E2E_OUT/$2/check.txt" | sed 's/^/     /'
    [ "${PIPESTATUS[0]}" -eq 0 ]
}
refused() {
    "$KWIN_BASE/unnamed" 0,0,1280,720="$KWIN_BASE/wallpaper.png" >"$E2E_OUT/unnamed.txt" 2>&1
    local status=$?
    sed 's/^/     /' "$E2E_OUT/unnamed.txt"
    [ "$status" -ne 0 ] && grep -q 'NoAuthorized' "$E2E_OUT/unnamed.txt"
}
check "named by the autostart entry's form: the wallpaper exactly" picture_is "$KWIN_BASE/named" named
check "from a path no entry names: KWin refuses, no picture" refused
e2e_finish
