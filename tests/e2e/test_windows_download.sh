# The Windows download, pomuSaver-<version>-win64.zip (made by
# `cpack --preset windows` after the windows build): it holds the saver
# without debug sections, how to install it and the saver's SHA-256 sum; its
# saver is the build's own, stripped; the program file carries the version
# of the project (in its version resource and its manifest), the copyright
# line and the four-size icon of assets/pomusaver.ico. Skipped (77) while
# there is no zip.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
e2e_init windows_download

version=$(sed -n 's/^project(pomuSaver VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$POMU_SOURCE_DIR/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL - no project version in CMakeLists.txt"; exit 1; }
year=$(sed -n 's/^set(POMU_COPYRIGHT_YEAR \([0-9]\{4\}\))$/\1/p' "$POMU_SOURCE_DIR/platform/win32/CMakeLists.txt")
[ -n "$year" ] || { echo "FAIL - no copyright year in platform/win32/CMakeLists.txt"; exit 1; }
name="pomuSaver-$version-win64"
zip="$POMU_WINDOWS_BUILD_DIR/$name.zip"
built="$POMU_WINDOWS_BUILD_DIR/pomusaver.scr"
if [ ! -f "$zip" ]; then
    echo "skipped: no $name.zip (cpack --preset windows makes it)"
    exit 77
fi
(cd "$E2E_OUT" && cmake -E tar xf "$zip")
dir="$E2E_OUT/$name"
scr="$dir/pomusaver.scr"

holds_exactly_three_files() {
    [ "$(cd "$E2E_OUT" && find "$name" -type f | sort | tr '\n' ' ')" = \
        "$name/INSTALL.txt $name/pomusaver.scr $name/pomusaver.scr.sha256 " ]
}
sum_matches() { (cd "$dir" && sha256sum --check --status pomusaver.scr.sha256); }
sections() { x86_64-w64-mingw32-objdump -h "$scr"; }
has_code_sections() { sections | grep -q ' \.text '; }
no_debug_sections() { ! sections | grep -q ' \.debug_'; }
# The build's own saver, stripped: the same bytes but for the time stamp and
# the checksum of the PE header, which strip writes anew.
is_the_build_stripped() {
    [ -f "$built" ] || return 1
    x86_64-w64-mingw32-strip -o "$E2E_OUT/built-stripped.scr" "$built" || return 1
    [ "$(stat -c %s "$scr")" = "$(stat -c %s "$E2E_OUT/built-stripped.scr")" ] || return 1
    local pe=$(( $(od -An -tu4 -j 60 -N 4 "$scr") ))
    cmp -l "$scr" "$E2E_OUT/built-stripped.scr" |
        awk -v stamp=$((pe + 9)) -v sum=$((pe + 89)) \
            '!($1 >= stamp && $1 < stamp + 4) && !($1 >= sum && $1 < sum + 4) { bad = 1 } END { exit bad }'
}
smaller_than_the_build() { [ "$(stat -c %s "$scr")" -lt "$(stat -c %s "$built")" ]; }
text_says_how() {
    grep -q 'right-click pomusaver.scr and choose "Install"' "$dir/INSTALL.txt" &&
        grep -qF 'C:\Windows\System32' "$dir/INSTALL.txt" && grep -q "pomuSaver $version for Windows" "$dir/INSTALL.txt"
}
# What a newcomer needs besides: a folder to keep the file in, getting past
# the block on downloaded files, the settings' key and how to remove it all.
text_says_the_rest() {
    local f="$dir/INSTALL.txt"
    grep -q 'a folder it can stay in' "$f" && grep -q '"Unblock"' "$f" && grep -q '"Run anyway"' "$f" &&
        grep -qF 'HKEY_CURRENT_USER\Software\pomuSaver\Option' "$f" &&
        grep -qF 'reg delete HKCU\Software\pomuSaver /f' "$f" && grep -q "pomuSaver-$version-win64.zip SHA256" "$f"
}
# UTF-8 with a byte-order mark, so that Notepad of every Windows version
# shows the dialog's Japanese labels as they are.
text_is_marked_utf8() {
    [ "$(head -c 3 "$dir/INSTALL.txt" | od -An -tx1 | xargs)" = "ef bb bf" ] &&
        grep -q 'ﾏｳｽ移動でｽｸﾘｰﾝｾｲﾊﾞｰを解除しない' "$dir/INSTALL.txt"
}
text_has_crlf() { [ -s "$dir/INSTALL.txt" ] && [ "$(grep -c $'\r$' "$dir/INSTALL.txt")" = "$(wc -l <"$dir/INSTALL.txt")" ]; }

# The version resource: its fixed numbers (file and product) and its texts.
wrestool -x --raw --type=16 -o "$E2E_OUT/version.bin" "$scr" 2>"$E2E_OUT/wrestool.log"
IFS=. read -r major minor patch <<<"$version"
fixed_numbers_are_the_version() {
    local at
    at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$E2E_OUT/version.bin" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] || return 1
    # Each 32-bit number is two 16-bit halves, the low one first.
    [ "$(od -An -tu2 -j $((at + 8)) -N 16 "$E2E_OUT/version.bin" | xargs)" = \
        "$minor $major 0 $patch $minor $major 0 $patch" ]
}
texts_are_the_version() {
    local texts
    texts=$(strings -el "$E2E_OUT/version.bin" | tr '\n' ' ')
    [[ "$texts" == *"FileVersion $version.0 "* && "$texts" == *"ProductVersion $version.0 "* ]]
}
copyright_line() {
    [[ "$(strings -el "$E2E_OUT/version.bin" | tr '\n' ' ')" == *"LegalCopyright Copyright (C) $year pomuSaver developers "* ]]
}
# The manifest (resource type 24): the program's own assembly identity
# carries the project's version.
manifest_version() {
    wrestool -x --raw --type=24 -o "$E2E_OUT/manifest.xml" "$scr" 2>>"$E2E_OUT/wrestool.log" || return 1
    tr -s ' \n' ' ' <"$E2E_OUT/manifest.xml" |
        grep -qF "<assemblyIdentity type=\"win32\" name=\"pomuSaver\" version=\"$version.0\" processorArchitecture=\"amd64\"/>"
}
icon_has_four_sizes() {
    wrestool -x --type=14 --name=1 -o "$E2E_OUT/group.ico" "$scr" 2>>"$E2E_OUT/wrestool.log" || return 1
    [ "$(icotool -l "$E2E_OUT/group.ico" | sed 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/' | tr '\n' ' ')" = \
        "16x16 32x32 48x48 256x256 " ]
}
largest_icon_is_32_bit() { icotool -l "$E2E_OUT/group.ico" | grep -q -- '--width=256 --height=256 --bit-depth=32 '; }
# The icon as wrestool puts it together again is the committed file, its
# directory and images byte for byte (the resource section pads its end).
icon_is_the_committed_file() {
    local ico="$POMU_SOURCE_DIR/assets/pomusaver.ico"
    cmp -s -n "$(stat -c %s "$ico")" "$E2E_OUT/group.ico" "$ico"
}

check "the zip holds the saver, INSTALL.txt and the saver's sum" holds_exactly_three_files
check "the sum file holds the saver's SHA-256" sum_matches
check "objdump reads the saver's sections" has_code_sections
check "the saver has no debug sections" no_debug_sections
check "the saver is the build's, stripped" is_the_build_stripped
check "and smaller than the build's" smaller_than_the_build
check "INSTALL.txt says how to install it" text_says_how
check "INSTALL.txt says where to keep it, how to unblock and check it, where the settings are and how to remove it" \
    text_says_the_rest
check "INSTALL.txt is UTF-8 with a byte-order mark, the Japanese intact" text_is_marked_utf8
check "INSTALL.txt has Windows line ends" text_has_crlf
check "the version resource's numbers are $version.0" fixed_numbers_are_the_version
check "its FileVersion and ProductVersion texts are $version.0" texts_are_the_version
check "its LegalCopyright text is \"Copyright (C) $year pomuSaver developers\"" copyright_line
check "the manifest's assembly version is $version.0" manifest_version
check "the program file's icon has 16, 32, 48 and 256 pixels" icon_has_four_sizes
check "its 256-pixel image is 32-bit colour with alpha" largest_icon_is_32_bit
check "the icon is assets/pomusaver.ico" icon_is_the_committed_file
e2e_finish
