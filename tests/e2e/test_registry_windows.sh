# The registry store under Wine: an option stored as a value of another type
# than a text is reported in one line, like a bad text (the key and the
# type), and its default is used; the start still ends with 0. Rows: the
# type, the data reg takes for it.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/wine.sh"
e2e_init registry_windows
start_xvfb 1024x768x24
wine_init

reg_quiet() { wine_reg "$@" >/dev/null; }
while IFS='|' read -r type data; do
    [ -n "$type" ] || continue
    wine_option_clear
    check "[$type] stored" reg_quiet add "$OPTION_KEY" /v "pomu speed" /t "$type" /d "$data" /f
    : >"$E2E_OUT/err-$type.txt"
    wine_run "$E2E_OUT/err-$type.txt" "$POMU_SCR" /x >/dev/null
    rc=$?
    err=$(tr -d '\r' <"$E2E_OUT/err-$type.txt" | grep -v '^$')
    echo "     $err"
    check "[$type] ends with 0 ($rc)" [ "$rc" -eq 0 ]
    check "[$type] reported with the key and the type" grep -q "\"pomu speed\" is a $type value" <<<"$err"
    check "[$type] and the default" grep -q "using its default 20\.$" <<<"$err"
    check "[$type] in one line" [ "$(grep -c . <<<"$err")" -eq 1 ]
done <<'ROWS'
REG_DWORD|35
REG_QWORD|35
REG_BINARY|3335
REG_MULTI_SZ|35
ROWS

# A text stays quiet.
wine_option_clear
check "[REG_SZ] stored" wine_option_set "pomu speed" 35
: >"$E2E_OUT/err-text.txt"
wine_run "$E2E_OUT/err-text.txt" "$POMU_SCR" /x >/dev/null
rc=$?
check "[REG_SZ] ends with 0 ($rc)" [ "$rc" -eq 0 ]
check "[REG_SZ] a good text says nothing" [ -z "$(tr -d '\r\n' <"$E2E_OUT/err-text.txt")" ]
e2e_finish
