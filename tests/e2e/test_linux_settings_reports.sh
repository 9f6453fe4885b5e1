# The settings file of the real program, as a user meets it without a
# display: --write-settings writes the template, which reads back as the
# defaults (a recording with it is byte for byte one without any file), and
# never writes over a file that is there; a file with a key that is none of
# the six and a value outside the dialog's range is run with, and each is
# reported once, with the file and the line and what is used instead; /c
# says where the settings are and what the file ignores, with no display.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_settings_reports
x11_init
unset DISPLAY
INI="$XDG_CONFIG_HOME/pomuSaver/settings.ini"

record() {  # record FILE: a short recording with a fixed seed; stderr in FILE.err
    timeout -k 5 60 "$POMUSAVER" --record "$1" --frames 40 --size 320x180 --seed 11 >/dev/null 2>"$1.err"
}
rm -rf "$XDG_CONFIG_HOME/pomuSaver"
check "a recording without a settings file" record "$E2E_OUT/none.gif"

writes_template() {
    "$POMUSAVER" --write-settings >"$E2E_OUT/write.out" 2>"$E2E_OUT/write.err" &&
        grep -qxF "wrote $INI, every option at its default" "$E2E_OUT/write.out" && [ -s "$INI" ]
}
check "--write-settings writes the template and says where" writes_template
has_every_key() {
    local key
    for key in "number of pomu=10" "mouse mode=0" "pomu speed=20" "pomu djf=0" "kage mode=1" "pomu kro=50"; do
        grep -qxF "$key" "$INI" || { echo "     missing: $key"; return 1; }
    done
}
check "every key at its default" has_every_key
check "with comments" grep -q '^; ' "$INI"
check "a recording with the template" record "$E2E_OUT/template.gif"
check "the template reads back as the defaults" cmp -s "$E2E_OUT/none.gif" "$E2E_OUT/template.gif"
check "and nothing is reported" is_empty_file "$E2E_OUT/template.gif.err"

refuses_to_overwrite() {
    printf '; mine\n[Option]\nkage mode=0\n' >"$INI"
    cp "$INI" "$E2E_OUT/mine.ini"
    "$POMUSAVER" --write-settings >"$E2E_OUT/again.out" 2>"$E2E_OUT/again.err"
    local rc=$?
    sed 's/^/     /' "$E2E_OUT/again.err"
    [ "$rc" -eq 1 ] && grep -qF "pomusaver: $INI is there already; it is left as it is" "$E2E_OUT/again.err" &&
        cmp -s "$INI" "$E2E_OUT/mine.ini" && [ ! -s "$E2E_OUT/again.out" ]
}
check "never over a file that is there: said, status 1, the file as it was" refuses_to_overwrite

# A file a user wrote from the README: a key in quotes, a count the dialog
# does not offer.
printf '[Option]\n"number of pomu"=3\nnumber of pomu=99\nkage mode=0\n' >"$INI"
check "a recording with keys it ignores" record "$E2E_OUT/amiss.gif"
sed 's/^/     /' "$E2E_OUT/amiss.gif.err"
said_once() {  # said_once FILE TEXT: exactly one line of FILE holds TEXT
    [ "$(grep -cF -- "$2" "$1")" -eq 1 ]
}
check "the unknown key, once, with its line and the key meant" said_once "$E2E_OUT/amiss.gif.err" \
    "pomusaver: $INI:2: unknown key '\"number of pomu\"', ignored: did you mean \"number of pomu\""
check "the count out of range, once, with its line and what is used" said_once "$E2E_OUT/amiss.gif.err" \
    "pomusaver: $INI:3: \"number of pomu\" is 99, outside the dialog's range 1 to 15; 15 bears are used"
check "nothing else said" [ "$(wc -l <"$E2E_OUT/amiss.gif.err")" -eq 2 ]
amiss=$(cat "$INI")
printf '[Option]\nnumber of pomu=15\nkage mode=0\n' >"$INI"
check "a recording with 15 bears" record "$E2E_OUT/fifteen.gif"
check "99 bears are run as 15" cmp -s "$E2E_OUT/amiss.gif" "$E2E_OUT/fifteen.gif"
printf "%s\n" "$amiss" >"$INI"

settings_mode() {
    timeout -k 5 30 "$POMUSAVER" /c >"$E2E_OUT/c.out" 2>"$E2E_OUT/c.err"
}
check "/c without a display ends with 0" settings_mode
sed 's/^/     /' "$E2E_OUT/c.err"
check "/c says where the settings file is" grep -qF "the settings file $INI" "$E2E_OUT/c.err"
check "and what it ignores" said_once "$E2E_OUT/c.err" "$INI:3: \"number of pomu\" is 99"
check "and asks no display" sh -c "! grep -q 'display' '$E2E_OUT/c.err'"
e2e_finish
