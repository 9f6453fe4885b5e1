# Wine prefix settings for tests that look at windows: a font replacement for
# the dialog's Japanese face, and a virtual desktop in which Wine draws the
# title bars itself (Xvfb runs no window manager). Source after wine.sh and
# call after wine_init.

# Imports registry lines (UTF-8 text, .reg syntax without the header) into
# the prefix; the file goes to regedit as UTF-16 so any name survives.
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

# Font replacement: programs asking for FACE get INSTALLED.
wine_font_replacement() {  # wine_font_replacement FACE INSTALLED
    wine_reg_import font-replacement <<REG
[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"$1"="$2"
REG
}

# Every program of the prefix runs inside one virtual desktop of WxH pixels.
wine_virtual_desktop() {  # wine_virtual_desktop WxH
    wine_reg_import virtual-desktop <<REG
[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"Default"="$1"
REG
}

# Pixels per inch of the prefix's display (96, 120, 144...).
wine_dpi() {  # wine_dpi N
    wine_reg_import dpi <<REG
[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$(printf '%08x' "$1")
REG
}
