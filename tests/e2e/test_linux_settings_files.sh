# The settings file of the real program, in the places an unusual file can
# take: a pipe, an endless device, a folder, a file too large. Each is
# refused at once, without waiting or growing, in one line that names the
# file and the reason, and the run goes on with the defaults. Rows: name, how
# the settings file is made, the reason named.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_settings_files
x11_init
unset DISPLAY
INI="$XDG_CONFIG_HOME/pomuSaver/settings.ini"
too_large() { { echo '[Option]'; head -c 70000 /dev/zero | tr '\0' ';'; } >"$INI"; }

while IFS='|' read -r name make reason; do
    [ -n "$name" ] || continue
    rm -rf "$XDG_CONFIG_HOME/pomuSaver"
    mkdir -p "$XDG_CONFIG_HOME/pomuSaver"
    eval "$make"
    ( ulimit -v 1000000
      timeout -k 5 30 "$POMUSAVER" --record "$E2E_OUT/x.gif" --frames 2 --size 16x16 >/dev/null 2>"$E2E_OUT/err.txt" )
    rc=$?
    sed 's/^/     /' "$E2E_OUT/err.txt"
    check "[$name] the run ends with 0, at once" [ "$rc" -eq 0 ]
    check "[$name] one line" [ "$(wc -l <"$E2E_OUT/err.txt")" -eq 1 ]
    check "[$name] naming the file and the reason" grep -qF "cannot read $INI: $reason" "$E2E_OUT/err.txt"
done <<'ROWS'
a pipe nobody writes|mkfifo "$INI"|it is not a regular file
a symlink to /dev/zero|ln -s /dev/zero "$INI"|it is not a regular file
a folder|mkdir "$INI"|it is a folder
larger than 64 KiB|too_large|it is larger than 64 KiB
ROWS
e2e_finish
