# The headless recorder: no display at all; the same seed gives the same GIF
# byte for byte, another seed another one; the frames show bears, over the
# desktop picture it is given; bad input is refused with the usage. And every
# arg of the settings description is accepted by the program itself.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_recorder
x11_init
unset DISPLAY

record() {  # record FILE options...
    local file=$1
    shift
    "$POMUSAVER" --record "$file" --frames 120 --size 480x270 --count 6 "$@" >/dev/null 2>>"$E2E_OUT/err.txt"
}
same() { cmp -s "$1" "$2"; }
differ() { ! cmp -s "$1" "$2"; }
frames_of() { identify "$1" 2>/dev/null | wc -l; }
has_frames() { [ "$(frames_of "$1")" -ge "$2" ]; }

check "seed 7 records" record "$E2E_OUT/a.gif" --seed 7 --background 0
check "seed 7 again" record "$E2E_OUT/b.gif" --seed 7 --background 0
check "seed 8" record "$E2E_OUT/c.gif" --seed 8 --background 0
check "the same seed gives the same file" same "$E2E_OUT/a.gif" "$E2E_OUT/b.gif"
check "another seed another file" differ "$E2E_OUT/a.gif" "$E2E_OUT/c.gif"
check "without a seed" record "$E2E_OUT/e.gif" --background 0
check "without a seed again" record "$E2E_OUT/f.gif" --background 0
check "without a seed each recording is another" differ "$E2E_OUT/e.gif" "$E2E_OUT/f.gif"
told_seed() {
    local seed
    seed=$("$POMUSAVER" --record "$E2E_OUT/g.gif" --frames 120 --size 480x270 --count 6 --background 0 | grep -oE 'seed [0-9]+$' | cut -d' ' -f2)
    [ -n "$seed" ] && record "$E2E_OUT/h.gif" --seed "$seed" --background 0 && cmp -s "$E2E_OUT/g.gif" "$E2E_OUT/h.gif"
}
check "the seed it tells makes the same recording again" told_seed
check "it is an animation of many frames" has_frames "$E2E_OUT/a.gif" 60
convert "$E2E_OUT/a.gif" -coalesce miff:- 2>/dev/null | convert 'miff:-[100]' "$E2E_OUT/a-100.png"
check "a late frame shows bears" shows_bears "$E2E_OUT/a-100.png" 1500

# PNG frames beside it, one a tick, the last one as the GIF ends.
check "with PNG frames" record "$E2E_OUT/d.gif" --seed 7 --background 0 --png-frames "$E2E_OUT/frames"
png_count() { [ "$(ls "$E2E_OUT/frames" | grep -c '^frame_.*\.png$')" -eq 120 ]; }
check "120 PNG frames" png_count
check "the PNG frames show bears" shows_bears "$E2E_OUT/frames/frame_000100.png" 1500
check "the GIF is the same with or without them" same "$E2E_OUT/a.gif" "$E2E_OUT/d.gif"

# The bears at scale 2: the scene is the size / 2 and each of its pixels a
# 2 x 2 square, so over black a 480x270 recording at --scale 2 is the 240x135
# recording at scale 1 with every pixel doubled.
scaled_pair() {
    "$POMUSAVER" --record "$E2E_OUT/s1.gif" --frames 60 --size 240x135 --count 6 --seed 5 --background 0 \
        --png-frames "$E2E_OUT/s1" >/dev/null 2>>"$E2E_OUT/err.txt" &&
    "$POMUSAVER" --record "$E2E_OUT/s2.gif" --frames 60 --size 480x270 --count 6 --seed 5 --background 0 \
        --scale 2 --png-frames "$E2E_OUT/s2" >/dev/null 2>>"$E2E_OUT/err.txt"
}
check "a recording at scale 1 and one at scale 2" scaled_pair
doubled() {  # doubled FRAME
    convert "$E2E_OUT/s1/$1" -scale 200% "$E2E_OUT/s1-doubled.png" &&
    [ "$(compare -metric AE "$E2E_OUT/s1-doubled.png" "$E2E_OUT/s2/$1" null: 2>&1)" = 0 ]
}
check "a frame at scale 2 shows bears" shows_bears "$E2E_OUT/s2/frame_000050.png" 4000
check "a frame at scale 2 is the frame at scale 1 doubled" doubled frame_000050.png
check "and so is the last one" doubled frame_000059.png

# A desktop picture as the background (background 1), in PNG and in PPM.
convert -size 480x270 xc:'#3366CC' "$E2E_OUT/desk.png"
convert -size 480x270 xc:"#3366CC" -depth 16 "$E2E_OUT/desk.ppm"
for kind in png ppm; do
    check "[$kind] over a desktop picture" record "$E2E_OUT/desk-$kind.gif" --seed 3 --background 1 --desktop "$E2E_OUT/desk.$kind" --png-frames "$E2E_OUT/desk-$kind"
    over() { [ "$(colour_pixels "$E2E_OUT/desk-$kind/frame_000060.png" 3366CC)" -ge 90000 ]; }
    check "[$kind] the frames show the picture" over
    check "[$kind] and bears on it" shows_bears "$E2E_OUT/desk-$kind/frame_000060.png" 1000
done
check "a PNG and a PPM of the same picture record the same" same "$E2E_OUT/desk-png.gif" "$E2E_OUT/desk-ppm.gif"
check "nothing said on stderr" is_empty_file "$E2E_OUT/err.txt"

# Refusals: the status is not 0 and the reason comes with the usage.
refused() {  # refused options...
    "$POMUSAVER" "$@" >/dev/null 2>"$E2E_OUT/refused.txt"
    local rc=$?
    [ "$rc" -ne 0 ] && grep -q '^usage:' "$E2E_OUT/refused.txt"
}
check "an unknown option" refused --record "$E2E_OUT/x.gif" --frames 2 --size 8x8 --sparkle
check "a size too large" refused --record "$E2E_OUT/x.gif" --frames 2 --size 9000x8
check "no frames" refused --record "$E2E_OUT/x.gif" --size 8x8
check "a count of 16" refused --record "$E2E_OUT/x.gif" --frames 2 --size 8x8 --count 16
# Rows: name | the options | what the message says | "usage" when the usage
# follows it (the command line cannot be read), else empty. The flags that
# change nothing in a recording used to be taken silently.
while IFS='|' read -r name options says usage; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    "$POMUSAVER" $options >/dev/null 2>"$E2E_OUT/refused.txt"
    rc=$?
    check "[$name] refused with status 2" [ "$rc" -eq 2 ]
    check "[$name] saying what is wrong" grep -qF -- "$says" "$E2E_OUT/refused.txt"
    if [ -n "$usage" ]; then
        check "[$name] with the usage" grep -q '^usage:' "$E2E_OUT/refused.txt"
    else
        check "[$name] without the usage" bash -c '! grep -q "^usage:" "$1"' _ "$E2E_OUT/refused.txt"
    fi
    check "[$name] nothing written" bash -c '[ ! -e "$1" ] && [ ! -e "$2" ]' _ "$E2E_OUT/refused.gif" "$E2E_OUT/refused.bmp"
done <<ROWS
--size missing|--record $E2E_OUT/refused.gif --frames 10|a recording needs --size WxH|usage
--frames missing|--record $E2E_OUT/refused.gif --size 8x8|a recording needs --frames N|usage
both missing|--record $E2E_OUT/refused.gif|a recording needs --frames N and --size WxH|usage
a recorder flag without --record|--frames 10 --size 8x8|--frames belongs to a recording, which needs --record FILE|usage
--seed without --record|--seed 4|--seed belongs to a recording|usage
--root with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --root|--root changes nothing in a recording|usage
--fps with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --fps|--fps changes nothing in a recording|usage
--window-id with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --window-id 0x400007|--window-id changes nothing in a recording|usage
--window with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --window|--window changes nothing in a recording|usage
--geometry with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --geometry 64x48|--geometry changes nothing in a recording|usage
--display with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --display :9|--display changes nothing in a recording|usage
--no-shm with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --no-shm|--no-shm changes nothing in a recording|usage
--mouse-mode with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --mouse-mode 1|--mouse-mode changes nothing in a recording|usage
--mono with --record|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --mono|--mono changes nothing in a recording|usage
an ending no format has|--record $E2E_OUT/refused.bmp --frames 2 --size 8x8|whose name ends in .gif, .webp or .png|
--quality for a GIF|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --quality 50|--quality is for a WebP|
a rate above the ticks|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --rate 60|--rate 60 asks for more frames a second than the scene ticks (50, one every 20 ms)|
a GIF above 50 a second|--record $E2E_OUT/refused.gif --frames 2 --size 8x8 --delay 10000 --rate 60|--rate 60 is more than a GIF shows|
ROWS
check "a scale of 17" refused --record "$E2E_OUT/x.gif" --frames 2 --size 8x8 --scale 17
missing_desktop() {
    "$POMUSAVER" --record "$E2E_OUT/x.gif" --frames 2 --size 8x8 --desktop "$E2E_OUT/none.png" 2>"$E2E_OUT/refused.txt" >/dev/null
    [ "$?" -ne 0 ] && grep -q 'none.png' "$E2E_OUT/refused.txt"
}
check "a desktop picture that is not there" missing_desktop
# A header alone must not make the recorder ask for gigabytes: a PPM and a
# PNG that claim 65535 x 65535 pixels are refused at once, with a reason.
printf 'P6\n65535 65535\n255\n' >"$E2E_OUT/huge.ppm"
# The PNG: its signature, an IHDR chunk of 65535 x 65535 (8-bit RGB), an
# empty IDAT and IEND, each with its CRC; the reader must refuse it from the
# header alone.
printf '\211PNG\r\n\032\n\000\000\000\015IHDR\000\000\377\377\000\000\377\377\010\002\000\000\000\071\147\116\007\000\000\000\000IDAT\065\257\006\036\000\000\000\000IEND\256\102\140\202' >"$E2E_OUT/huge.png"
oversized_desktop() {  # oversized_desktop FILE
    ( ulimit -v 2000000
      "$POMUSAVER" --record "$E2E_OUT/x.gif" --frames 2 --size 8x8 --background 1 --desktop "$1" \
          >/dev/null 2>"$E2E_OUT/refused.txt" )
    local rc=$?
    [ "$rc" -eq 1 ] || [ "$rc" -eq 2 ] || return 1
    grep -q 'larger than' "$E2E_OUT/refused.txt"
}
for kind in ppm png; do
    check "[$kind] a desktop picture whose header claims 65535 x 65535 is refused" oversized_desktop "$E2E_OUT/huge.$kind"
done
# A small PNG that unpacks to 8191 x 8191 (201 MB of pixels) as the desktop
# of a 64 x 48 recording: read a row at a time into the recording's size, it
# records within 200 MB of address space, where holding it whole does not.
# The PNG is made without holding its pixels either: the zlib stream is
# gzip's deflate of the zero bytes with a zlib head and the Adler-32 of
# zeros (1, and their count mod 65521); a chunk's CRC is the one gzip ends
# its stream of the chunk's bytes with.
big_black_png() {  # big_black_png SIDE FILE
    local side=$1 out=$2 tmp=$2.parts
    local raw=$((side * (1 + 3 * side)))
    mkdir -p "$tmp"
    crc32() { gzip -c -n "$1" | tail -c 8 | head -c 4 | od -An -tx1 | awk '{ printf "%s%s%s%s", $4, $3, $2, $1 }'; }
    be32() { printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)))"; }
    hex() { printf "$(echo "$1" | sed 's/../\\x&/g')"; }
    { printf 'IHDR'; be32 "$side"; be32 "$side"; printf '\010\002\000\000\000'; } >"$tmp/ihdr"
    { printf 'IDAT\170\001'
      head -c "$raw" /dev/zero | gzip -c -n -1 | tail -c +11 | head -c -8
      be32 $((raw % 65521 * 65536 + 1)); } >"$tmp/idat"
    { printf '\211PNG\r\n\032\n'
      be32 13; cat "$tmp/ihdr"; hex "$(crc32 "$tmp/ihdr")"
      be32 $(($(stat -c %s "$tmp/idat") - 4)); cat "$tmp/idat"; hex "$(crc32 "$tmp/idat")"
      be32 0; printf 'IEND\256\102\140\202'; } >"$out"
    rm -rf "$tmp"
}
big_black_png 8191 "$E2E_OUT/big.png"
check "the 8191 x 8191 PNG is a picture ImageMagick reads" [ "$(identify -format '%wx%h' "$E2E_OUT/big.png" 2>/dev/null)" = 8191x8191 ]
small_from_big() {
    ( ulimit -v 200000
      "$POMUSAVER" --record "$E2E_OUT/from-big.gif" --frames 5 --size 64x48 --seed 1 --background 1 \
          --desktop "$E2E_OUT/big.png" --png-frames "$E2E_OUT/from-big" >/dev/null 2>"$E2E_OUT/big.txt" )
}
check "a 64 x 48 recording over an 8191 x 8191 desktop stays within 200 MB" small_from_big
check "and the desktop is in it (black)" [ "$(colour_pixels "$E2E_OUT/from-big/frame_000001.png" 000000)" -gt 2000 ]

# A desktop of another size is scaled to cover the recording, its shape
# kept. Rows: name | the picture (ImageMagick's words) | colour that fills
# the frame but for the bears | a colour that must not show | what is said
# on stderr (empty: nothing).
while IFS='|' read -r name picture fills absent says; do
    [ -n "$name" ] || continue
    rm -f "$E2E_OUT/fit.png"
    eval "convert $picture '$E2E_OUT/fit.png'"
    rm -rf "$E2E_OUT/fit"
    "$POMUSAVER" --record "$E2E_OUT/fit.gif" --frames 2 --size 480x270 --seed 3 --count 1 --background 1 \
        --desktop "$E2E_OUT/fit.png" --png-frames "$E2E_OUT/fit" >/dev/null 2>"$E2E_OUT/fit.txt"
    check "[$name] records" [ -s "$E2E_OUT/fit/frame_000001.png" ]
    check "[$name] the picture fills the frame" [ "$(colour_pixels "$E2E_OUT/fit/frame_000001.png" "$fills")" -ge 120000 ]
    check "[$name] and nothing beyond it shows" [ "$(colour_pixels "$E2E_OUT/fit/frame_000001.png" "$absent")" -eq 0 ]
    if [ -n "$says" ]; then
        check "[$name] it says so" grep -q "$says" "$E2E_OUT/fit.txt"
    else
        check "[$name] nothing said" is_empty_file "$E2E_OUT/fit.txt"
    fi
done <<'ROWS'
twice the size, shrunk|-size 960x540 xc:'#3366CC'|3366CC|000000|
half the size, grown|-size 240x135 xc:'#3366CC'|3366CC|000000|
of another shape: its middle kept|-size 480x960 xc:#3366CC -fill '#FF0000' -draw 'rectangle 0,0 479,319' -fill '#00FF00' -draw 'rectangle 0,640 479,959'|3366CC|FF0000|scaled to cover 480 x 270, with its middle kept and what lies beyond its top and bottom left out
ROWS
not_drawn() {  # a desktop picture given for a black background is said to go unused
    "$POMUSAVER" --record "$E2E_OUT/unused.gif" --frames 1 --size 32x24 --seed 1 --background 0 \
        --desktop "$E2E_OUT/desk.png" >/dev/null 2>"$E2E_OUT/unused.txt"
    grep -q 'desk.png is not drawn: the background is black' "$E2E_OUT/unused.txt"
}
check "a desktop over a black background is said not to be drawn" not_drawn
shrunk_exactly() {  # a 2 x 2 red block of a 960 x 540 picture is one red pixel of the recording
    convert -size 960x540 xc:#3366CC -fill '#FF0000' -draw 'rectangle 100,100 101,101' "$E2E_OUT/dot.png" &&
    "$POMUSAVER" --record "$E2E_OUT/dot.gif" --frames 1 --size 480x270 --seed 3 --count 1 --background 1 \
        --desktop "$E2E_OUT/dot.png" --png-frames "$E2E_OUT/dot" >/dev/null 2>&1 &&
    [ "$(convert "$E2E_OUT/dot/frame_000001.png" -format '%[pixel:p{50,50}]' info:)" = "srgb(255,0,0)" ] &&
    [ "$(colour_pixels "$E2E_OUT/dot/frame_000001.png" FF0000)" -eq 1 ]
}
check "shrunk by the area's average: a 2 x 2 block becomes one pixel of its colour" shrunk_exactly

unwritable() {
    "$POMUSAVER" --record "$E2E_OUT/no/such/folder/x.gif" --frames 2 --size 8x8 >/dev/null 2>"$E2E_OUT/refused.txt"
    [ "$?" -ne 0 ] && [ -s "$E2E_OUT/refused.txt" ]
}
check "a file that cannot be written" unwritable

# Every arg of platform/linux/pomusaver.xml, with a slider's low, high and
# default value for its %, is accepted by the program: it records with it,
# or, where it only matters on a display (--root, --fps), the recording
# refuses it for that reason alone and the program takes it otherwise (the
# whole line is read before --help answers).
xml="$POMU_SOURCE_DIR/platform/linux/pomusaver.xml"
accepted() {  # accepted ARG...
    "$POMUSAVER" "$@" --record /dev/null --frames 1 --size 16x16 >/dev/null 2>"$E2E_OUT/arg.txt" && return 0
    grep -q 'changes nothing in a recording' "$E2E_OUT/arg.txt" && "$POMUSAVER" "$@" --help >/dev/null 2>&1
}
args_seen=0
while IFS= read -r element; do
    arg=$(printf '%s' "$element" | grep -oE '\barg(-set|-unset)?="[^"]*"' | head -1 | sed -E 's/^[^"]*"//; s/"$//')
    [ -n "$arg" ] || continue
    if [[ "$arg" == *%* ]]; then
        for attr in low high default; do
            v=$(printf '%s' "$element" | grep -oE "\b$attr=\"[^\"]*\"" | sed -E 's/^[^"]*"//; s/"$//')
            check "the settings description's '${arg/\%/$v}'" accepted ${arg/\%/$v}
            args_seen=$((args_seen + 1))
        done
    else
        check "the settings description's '$arg'" accepted $arg
        args_seen=$((args_seen + 1))
    fi
done < <(tr '\n' ' ' <"$xml" | grep -oE '<[a-z][^>]*>')
some_args() { [ "$args_seen" -ge 8 ]; }
check "the description has its args" some_args
e2e_finish
