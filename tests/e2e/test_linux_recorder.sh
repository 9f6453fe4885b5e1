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
