# Wine prefix settings for tests that look at windows: a font replacement for
# the dialog's Japanese face, and a virtual desktop in which Wine draws the
# title bars itself (Xvfb runs no window manager). Source after wine.sh and
# call after wine_init.

# Imports registry lines (UTF-8 text, .reg syntax without the header) into
# the prefix; the file goes to regedit as UTF-16 so any name survives.
# regedit /s ends with 0 whatever it read, so each setting below reads its
# value back to say whether it holds.
wine_reg_import() {  # wine_reg_import NAME <<<LINES
    local file="$E2E_OUT/$1.reg"
    { printf '\xff\xfe'; { printf 'Windows Registry Editor Version 5.00\r\n\r\n'; sed 's/$/\r/'; } |
        iconv -f UTF-8 -t UTF-16LE; } >"$file"
    local rc
    wine_run "$E2E_OUT/regedit.log" regedit /s "$(winepath -w "$file" 2>/dev/null | tr -d '\r')" >/dev/null
    rc=$?
    wineserver -w
    [ "$rc" -eq 0 ] || echo "  regedit did not import $1 (exit status $rc)" >&2
    return $rc
}

# Is the value NAME of registry KEY set, its data matching the pattern DATA?
wine_reg_holds() {  # wine_reg_holds KEY NAME DATA
    wine_reg query "$1" | tr -d '\r' | grep -qi "^    $2    REG_[A-Z_]*    $3\$"
}

# Font replacement: programs asking for FACE get INSTALLED.
wine_font_replacement() {  # wine_font_replacement FACE INSTALLED
    wine_reg_import font-replacement <<REG || return 1
[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"$1"="$2"
REG
    # Only the replacement's name: reg's output may not carry the face's.
    wine_reg query 'HKCU\Software\Wine\Fonts\Replacements' | tr -d '\r' | grep -q "REG_SZ    $2\$"
}

# Every program of the prefix runs inside one virtual desktop of WxH pixels.
wine_virtual_desktop() {  # wine_virtual_desktop WxH
    wine_reg_import virtual-desktop <<REG || return 1
[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"Default"="$1"
REG
    wine_reg_holds 'HKCU\Software\Wine\Explorer' Desktop Default &&
        wine_reg_holds 'HKCU\Software\Wine\Explorer\Desktops' Default "$1"
}

# Pixels per inch of the prefix's display (96, 120, 144...).
wine_dpi() {  # wine_dpi N
    wine_reg_import dpi <<REG || return 1
[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$(printf '%08x' "$1")
REG
    wine_reg_holds 'HKCU\Control Panel\Desktop' LogPixels "0x$(printf '%x' "$1")"
}
