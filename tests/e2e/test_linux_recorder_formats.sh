# The recorder's animated pictures and their timing, run headless: a GIF, a
# WebP and an APNG are decoded back by tools of their own (ImageMagick for
# GIF and WebP, webpmux for WebP's frame lengths, apngdis for APNG) and every
# frame, held as long as the file says, is compared with the PNG frames of
# the same run: exactly where the file is lossless, within a stated
# tolerance where it is lossy. A warm-up opens on bears; --rate halves the
# frames and keeps the duration; the same seed gives the same bytes; the
# progress line shows on a terminal and not on a pipe.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_recorder_formats
x11_init
unset DISPLAY
D=$E2E_OUT
W=160
H=120

# The decoded frames of FILE as one raw RGB stream, and the length of each
# frame in milliseconds, one a line.
decode() {  # decode FILE OUT.rgb OUT.ms
    local file=$1 rgb=$2 ms=$3
    case "$file" in
        *.gif)
            convert "$file" -coalesce -depth 8 "rgb:$rgb" &&
            identify -format '%T\n' "$file" | awk '{ print $1 * 10 }' >"$ms" ;;
        *.webp)
            convert "$file" -coalesce -depth 8 "rgb:$rgb" &&
            webpmux -info "$file" | awk '$1 ~ /^[0-9]+:$/ { print $7 }' >"$ms" ;;
        *.png)
            local dir="$D/apngdis"
            rm -rf "$dir" && mkdir -p "$dir" && cp "$file" "$dir/anim.png" &&
            (cd "$dir" && apngdis anim.png >/dev/null) &&
            convert $(ls "$dir"/apngframe*.png | sort) -depth 8 "rgb:$rgb" &&
            for t in $(ls "$dir"/apngframe*.txt | sort); do
                sed -n 's/^delay=\([0-9]*\)\/\([0-9]*\)$/\1 \2/p' "$t" | awk '{ print $1 * 1000 / $2 }'
            done >"$ms" ;;
    esac
}

# Every decoded frame repeated for as many PNG frames as it lasts (a frame
# the same as the one before is merged into it by GIF and WebP), so that the
# stream has one picture a PNG frame; fails when the lengths do not add up
# to the PNG frames' time.
expand() {  # expand DECODED.rgb LENGTHS.ms PERIOD_MS FRAMES OUT.rgb
    local rgb=$1 ms=$2 period=$3 frames=$4 out=$5 bytes=$((W * H * 3)) i=0 at=0 from to
    : >"$out"
    while read -r length; do
        from=$(awk -v t="$at" -v p="$period" 'BEGIN { printf "%d", t / p + 0.5 }')
        at=$((at + length))
        to=$(awk -v t="$at" -v p="$period" 'BEGIN { printf "%d", t / p + 0.5 }')
        while [ "$from" -lt "$to" ]; do
            dd if="$rgb" bs="$bytes" skip="$i" count=1 status=none >>"$out"
            from=$((from + 1))
        done
        i=$((i + 1))
    done <"$ms"
    [ "$to" -eq "$frames" ] || { echo "     (the lengths add up to $to frames of $period ms, not $frames)"; return 1; }
}

# The PNG frames of FOLDER as one raw RGB stream.
png_stream() { convert $(ls "$1"/frame_*.png | sort) -depth 8 "rgb:$2"; }

differing_pixels() {  # differing_pixels A.rgb B.rgb FRAMES
    compare -metric AE -size "${W}x$((H * $3))" -depth 8 "rgb:$1" "rgb:$2" null: 2>&1
}
psnr() {  # psnr A.rgb B.rgb FRAMES
    compare -metric PSNR -size "${W}x$((H * $3))" -depth 8 "rgb:$1" "rgb:$2" null: 2>&1
}

record() {  # record FILE options...: a short recording over the settings store's defaults
    local file=$1
    shift
    "$POMUSAVER" --record "$file" --size "${W}x$H" --count 6 --seed 11 "$@" >/dev/null 2>>"$D/err.txt"
}

# A desktop of many colours (a GIF draws it in its palette's spread, which
# is not exact) and one of few colours (the APNG then has a palette).
convert -size "${W}x$H" gradient:'#102040-#F0C080' "$D/many.png"
convert -size "${W}x$H" xc:'#3366CC' -fill '#CC6633' -draw "rectangle 20,20 90,70" "$D/few.png"

# Rows: name | the file | options | period of a frame in ms | frames |
# how close: "exact" or the least PSNR in dB over the whole recording.
while IFS='|' read -r name file options period frames closeness; do
    [ -n "$name" ] || continue
    rm -rf "$D/frames"
    # shellcheck disable=SC2086
    check "[$name] records" record "$D/$file" --frames "$frames" --png-frames "$D/frames" $options
    check "[$name] decodes back" decode "$D/$file" "$D/decoded.rgb" "$D/lengths.ms"
    check "[$name] its frames last as long as the PNG frames" \
        expand "$D/decoded.rgb" "$D/lengths.ms" "$period" "$frames" "$D/expanded.rgb"
    png_stream "$D/frames" "$D/pngs.rgb"
    if [ "$closeness" = exact ]; then
        n=$(differing_pixels "$D/expanded.rgb" "$D/pngs.rgb" "$frames")
        echo "     ($n pixels differ)"
        check "[$name] every frame is the PNG frame, pixel for pixel" [ "$n" = 0 ]
    else
        db=$(psnr "$D/expanded.rgb" "$D/pngs.rgb" "$frames")
        echo "     (PSNR $db dB)"
        check "[$name] every frame is close to the PNG frame (PSNR at least $closeness dB)" \
            awk -v v="$db" -v least="$closeness" 'BEGIN { exit !(v + 0 >= least) }'
    fi
    # shellcheck disable=SC2086
    check "[$name] the same seed gives the same bytes" \
        bash -c '"$1" --record "$2" --size "$3" --count 6 --seed 11 --frames "$4" $5 >/dev/null 2>&1 && cmp -s "$2" "$6"' \
        _ "$POMUSAVER" "$D/again-$file" "${W}x$H" "$frames" "$options" "$D/$file"
done <<ROWS
GIF over black|black.gif|--background 0|20|40|exact
GIF over black at 25 a second|rate.gif|--background 0 --rate 25|40|20|exact
GIF over a desktop of few colours|few.gif|--background 2 --desktop $D/few.png|20|40|exact
WebP over black, lossless|black.webp|--background 0|20|40|exact
WebP at 30 a second|rate.webp|--background 0 --rate 30 --warm-up 2|33.3333|30|exact
WebP over many colours, lossless|many.webp|--background 1 --desktop $D/many.png|20|30|exact
WebP over black, lossy|lossy.webp|--background 0 --warm-up 2 --quality 75|20|30|30
WebP over many colours, lossy|lossy-many.webp|--background 1 --desktop $D/many.png --quality 75|20|30|30
APNG over black (a palette)|black.png|--background 0|20|40|exact
APNG over a desktop of few colours (a palette)|few.png|--background 2 --desktop $D/few.png|20|40|exact
APNG over many colours (RGBA)|many.png|--background 3 --desktop $D/many.png|20|40|exact
APNG at 25 a second|rate.png|--background 0 --rate 25 --warm-up 2|40|20|exact
ROWS

# A warm-up: the first frame shows bears in their lanes, where without one
# it is black (they walk in from the edges).
shows_no_bears() { [ "$(bear_pixels "$1")" -eq 0 ]; }
for kind in gif webp png; do
    rm -rf "$D/cold" "$D/warm"
    record "$D/cold.$kind" --frames 3 --background 0 --png-frames "$D/cold"
    record "$D/warm.$kind" --frames 3 --background 0 --warm-up 5 --png-frames "$D/warm"
    check "[$kind] without a warm-up the first frame is empty" shows_no_bears "$D/cold/frame_000001.png"
    check "[$kind] after a warm-up of 5 s the first frame shows bears" shows_bears "$D/warm/frame_000001.png" 1500
done
first_frame_of_file_shows_bears() {
    convert "$D/warm.gif[0]" "$D/warm-gif-0.png" && shows_bears "$D/warm-gif-0.png" 1500
}
check "[gif] so does the file's own first frame" first_frame_of_file_shows_bears

# --rate: half the frames for the same time, each the picture of the tick
# at its time (the frames of a run at 25 a second are every second frame of
# one at a frame a tick, 20 ms).
rm -rf "$D/tick" "$D/half"
record "$D/tick.gif" --frames 100 --background 0 --png-frames "$D/tick"
record "$D/half.gif" --frames 50 --background 0 --rate 25 --png-frames "$D/half"
gif_ms() { identify -format '%T\n' "$1" | awk '{ s += $1 * 10 } END { print s }'; }
half_the_frames() { [ "$(ls "$D/half" | wc -l)" -eq 50 ] && [ "$(ls "$D/tick" | wc -l)" -eq 100 ]; }
same_duration() { [ "$(gif_ms "$D/tick.gif")" -eq 2000 ] && [ "$(gif_ms "$D/half.gif")" -eq 2000 ]; }
check "--rate 25 writes half the PNG frames" half_the_frames
check "--rate 25 keeps the duration: 2 s either way" same_duration
every_second() {
    local k
    for k in 1 2 10 25 50; do
        cmp -s "$D/half/$(printf 'frame_%06d.png' "$k")" "$D/tick/$(printf 'frame_%06d.png' $((2 * k - 1)))" || return 1
    done
}
check "--rate 25 takes every second tick's picture" every_second
summary_says() { "$POMUSAVER" --record "$D/s.gif" --frames 50 --size 32x24 --rate 25 --seed 1 | grep -q '50 frames of 32x24, 2.00 seconds'; }
check "--rate 25: the summary says 50 frames and 2 seconds" summary_says

# The progress line: on a terminal (a pseudo-terminal of script(1)) it is
# redrawn in place and ends with a line feed; on a pipe there is none.
on_terminal() {
    script -q -e -c "'$POMUSAVER' --record '$D/tty.gif' --frames 400 --size 320x240 --seed 3 --warm-up 1" \
        /dev/null >"$D/tty.txt" 2>&1 </dev/null
}
check "[terminal] records" on_terminal
check "[terminal] the progress line is drawn over itself" grep -q $'\r''.*tty.gif: frame [0-9]* of 400' "$D/tty.txt"
# (The terminal turns each line feed into a carriage return and a line feed.)
check "[terminal] it ends with the last frame and a line feed" grep -qE 'frame 400 of 400 \(100%\), done, [0-9.]+ [KM]iB *'$'\r''$' "$D/tty.txt"
check "[terminal] the summary follows on a line of its own" grep -qE '^[^'$'\r'']*tty.gif: GIF, 400 frames' "$D/tty.txt"
on_pipe() {
    "$POMUSAVER" --record "$D/pipe.gif" --frames 400 --size 320x240 --seed 3 --warm-up 1 2>&1 >/dev/null | cat >"$D/pipe.txt"
}
check "[pipe] records" on_pipe
check "[pipe] no progress line at all" is_empty_file "$D/pipe.txt"
check "nothing said on stderr" is_empty_file "$D/err.txt"
e2e_finish
