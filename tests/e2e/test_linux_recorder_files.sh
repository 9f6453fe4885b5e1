# The recorder's files: nothing is lost. A regular file is replaced only by a
# complete recording (a full disk, a failed PNG frame or a signal, also one
# during the first writes, leaves the file of the run before as it was, and
# no temporary file); a symlink stays a symlink and the file's mode stays; a
# loop of symlinks is refused; a pipe, a device or standard output is
# written as a stream and never removed, but under a PNG frame's name it is
# refused without being opened. A desktop picture that is not a regular file
# is refused at once, without waiting on it.
. "$POMU_SOURCE_DIR/tests/e2e/lib/common.sh"
. "$POMU_SOURCE_DIR/tests/e2e/lib/x11.sh"
e2e_init linux_recorder_files
x11_init
unset DISPLAY
D=$E2E_OUT

small() {  # small FILE options...: a short recording
    local file=$1
    shift
    "$POMUSAVER" --record "$file" --frames 30 --size 160x120 --count 3 --seed 5 --background 0 "$@"
}
frames_of() { identify "$1" 2>/dev/null | wc -l; }
no_temp_files() {  # no_temp_files FOLDER: nothing but what was there
    ! ls -A "$1" | grep -q '^\.'
}
status_of() {  # status_of COMMAND...: runs it, keeps its status in STATUS, its stderr in $D/err.txt
    "$@" 2>"$D/err.txt"
    STATUS=$?
    return 0
}
failed_with_reason() { [ "$STATUS" -ne 0 ] && grep -q "$1" "$D/err.txt"; }

small "$D/reference.gif" >/dev/null 2>&1
check "a reference recording" [ -s "$D/reference.gif" ]

# Streams: rows of name | how the target is made | the target | where
# standard output goes. Each one fails with the system's reason and the
# target is still there, as it was.
mkdir -p "$D/streams"
while IFS='|' read -r name make target out; do
    [ -n "$name" ] || continue
    if ! (cd "$D/streams" && eval "$make") 2>/dev/null; then
        echo "skip - [$name] cannot be made here"
        continue
    fi
    before=$(stat -c %F "$D/streams/$target" 2>/dev/null || echo none)
    if [ "$target" = "-" ]; then status_of small - >"$out"; else status_of small "$D/streams/$target" >"$out"; fi
    check "[$name] the write fails" failed_with_reason 'No space left on device'
    if [ "$target" != "-" ]; then
        after=$(stat -c %F "$D/streams/$target" 2>/dev/null || echo none)
        check "[$name] the target is still a $before" [ "$after" = "$before" ]
    fi
done <<'ROWS'
a device that fails|mknod full c 1 7|full|/dev/null
a symlink to a device that fails|ln -s /dev/full link|link|/dev/null
standard output on a device that fails|true|-|/dev/full
ROWS

# A pipe: the GIF goes through it, whole, and the pipe stays.
mkfifo "$D/streams/pipe"
cat "$D/streams/pipe" >"$D/through-pipe.gif" &
e2e_track $!
quietly() { "$@" >/dev/null; }
check "[a pipe] records into it" quietly small "$D/streams/pipe"
wait $!
check "[a pipe] the reader gets the whole recording" cmp -s "$D/reference.gif" "$D/through-pipe.gif"
check "[a pipe] the pipe is still there" [ -p "$D/streams/pipe" ]
to_stdout() { small - 2>"$D/err-stdout.txt" | cat >"$D/stdout.gif"; }
check "[--record -] records to standard output" to_stdout
check "[--record -] the whole recording" cmp -s "$D/reference.gif" "$D/stdout.gif"
check "[--record -] its summary on stderr" grep -q 'frames of 160x120' "$D/err-stdout.txt"
to_dev_stdout() { small /dev/stdout 2>/dev/null | cat >"$D/dev-stdout.gif"; }
check "[/dev/stdout on a pipe] records into it" to_dev_stdout
check "[/dev/stdout on a pipe] the whole recording" cmp -s "$D/reference.gif" "$D/dev-stdout.gif"

# A symlink to a regular file: the file it names is replaced, the link and
# the file's mode stay.
mkdir -p "$D/linked"
echo old >"$D/linked/real.gif"
chmod 640 "$D/linked/real.gif"
ln -s real.gif "$D/linked/link.gif"
check "[symlink] records through it" quietly small "$D/linked/link.gif"
check "[symlink] it is still a symlink" [ -L "$D/linked/link.gif" ]
check "[symlink] the file it names holds the recording" cmp -s "$D/reference.gif" "$D/linked/real.gif"
check "[symlink] the file keeps its mode" [ "$(stat -c %a "$D/linked/real.gif")" = 640 ]
check "[symlink] no temporary file" no_temp_files "$D/linked"

# A full disk: a small file system of its own (root may mount one; the rows
# are skipped where mounting is refused).
FULL=$D/full
mkdir -p "$FULL"
e2e_cleanup_extra() { mountpoint -q "$FULL" && umount "$FULL"; }
if mount -t tmpfs -o size=64k tmpfs "$FULL" 2>/dev/null; then
    # Rows: name | the recorder's options (GIF in the small file system or the
    # PNG frames there) | the file of the run before that must stay.
    while IFS='|' read -r name options kept; do
        [ -n "$name" ] || continue
        rm -rf "${FULL:?}"/* "${FULL:?}"/.[!.]*
        cp "$D/reference.gif" "$FULL/old.gif"
        mkdir -p "$FULL/frames"
        echo 'the frame of the run before' >"$FULL/frames/frame_000001.png"
        cp "$D/reference.gif" "$D/old-outside.gif"
        cp "$kept" "$D/kept-before"
        # shellcheck disable=SC2086
        status_of "$POMUSAVER" --frames 200 --size 480x270 --count 6 --seed 9 --background 0 $options >/dev/null
        check "[$name] the recording fails" failed_with_reason 'No space left on device'
        check "[$name] the file of the run before is as it was" cmp -s "$D/kept-before" "$kept"
        check "[$name] no temporary file on the full disk" no_temp_files "$FULL"
        check "[$name] no temporary PNG" no_temp_files "$FULL/frames"
        check "[$name] no temporary GIF beside the target" no_temp_files "$D"
    done <<ROWS
a GIF overwritten on a full disk|--record $FULL/old.gif|$FULL/old.gif
PNG frames onto a full disk: the GIF|--record $D/old-outside.gif --png-frames $FULL/frames|$D/old-outside.gif
PNG frames onto a full disk: the frames|--record $D/old-outside.gif --png-frames $FULL/frames|$FULL/frames/frame_000001.png
ROWS
    umount "$FULL"
else
    echo "skip - [full disk] cannot mount a small file system here"
fi

# Signals in the middle of a long recording: the temporary file goes, the
# file of the run before stays, and the program ends by the signal. (A
# background job of a script starts with SIGINT ignored, so its handling is
# reset to the default for the run.)
mkdir -p "$D/signals"
temp_file_appears() { ls -A "$D/signals" | grep -q '^\.'; }
while IFS='|' read -r name signal number; do
    [ -n "$name" ] || continue
    cp "$D/reference.gif" "$D/signals/run.gif"
    env --default-signal=INT,TERM,HUP "$POMUSAVER" --record "$D/signals/run.gif" --frames 100000 --size 1024x768 \
        --seed 2 --background 0 >/dev/null 2>"$D/err-signal.txt" &
    pid=$!
    e2e_track "$pid"
    check "[$name] the recording is under way" wait_for 60 temp_file_appears
    kill -s "$signal" "$pid"
    { wait "$pid"; } 2>/dev/null
    status=$?
    check "[$name] it ends by the signal" [ "$status" -eq $((128 + number)) ]
    check "[$name] the file of the run before is as it was" cmp -s "$D/reference.gif" "$D/signals/run.gif"
    check "[$name] no temporary file" no_temp_files "$D/signals"
done <<'ROWS'
SIGTERM|TERM|15
SIGINT|INT|2
SIGHUP|HUP|1
ROWS

# A stop signal during the first writes of a recording (when the file is
# opened and its first blocks go out): strace delivers SIGTERM as the
# recorder makes its Nth write, for each of the first writes in turn, so
# the moment is the same on any machine. Rows: the file | how many of its
# first writes are tried.
if strace -f -o /dev/null -e trace=write -e inject=write:signal=TERM:when=1 true 2>/dev/null; then
    while IFS='|' read -r target writes; do
        [ -n "$target" ] || continue
        for n in $(seq 1 "$writes"); do
            cp "$D/reference.gif" "$D/signals/$target"
            strace -f -o /dev/null -e trace=write -e inject=write:signal=TERM:when="$n" \
                "$POMUSAVER" --record "$D/signals/$target" --frames 40 --size 320x240 --seed 9 --background 0 \
                >/dev/null 2>"$D/err-first.txt"
            status=$?
            check "[$target, SIGTERM at write $n] it ends by the signal" [ "$status" -eq 143 ]
            check "[$target, SIGTERM at write $n] the file of the run before is as it was" cmp -s "$D/reference.gif" "$D/signals/$target"
            check "[$target, SIGTERM at write $n] no temporary file" no_temp_files "$D/signals"
            check "[$target, SIGTERM at write $n] it says what it removed" grep -q 'stopped by SIGTERM.*is removed' "$D/err-first.txt"
            rm -f "$D/signals"/.??* 2>/dev/null
        done
    done <<'ROWS'
first.gif|6
first.png|6
first.webp|1
ROWS
else
    echo "skip - [first writes] strace cannot trace here"
fi

# A hangup ignored from the start (nohup) stays ignored: the recording goes on.
cp "$D/reference.gif" "$D/signals/run.gif"
env --ignore-signal=HUP "$POMUSAVER" --record "$D/signals/run.gif" --frames 100000 --size 1024x768 --seed 2 \
    --background 0 >/dev/null 2>&1 &
pid=$!
e2e_track "$pid"
check "[nohup] the recording is under way" wait_for 60 temp_file_appears
# A hangup, then a TERM: it ends by the TERM (143), not by the hangup (129).
kill -s HUP "$pid"
kill -s TERM "$pid"
{ wait "$pid"; } 2>/dev/null
check "[nohup] a hangup does not end it, a TERM does" [ "$?" -eq 143 ]

# A loop of symlinks as the target is refused with the system's reason, as
# a shell's redirection refuses it, and the links stay; so is a path through
# a file.
mkdir -p "$D/loop"
ln -s b "$D/loop/a.gif"
ln -s a.gif "$D/loop/b"
echo 'not a folder' >"$D/loop/plain"
links_stay() { [ "$(readlink "$D/loop/a.gif")" = b ] && [ "$(readlink "$D/loop/b")" = a.gif ]; }
while IFS='|' read -r name target reason; do
    [ -n "$name" ] || continue
    status_of small "$D/loop/$target" >/dev/null
    check "[$name] refused" failed_with_reason "$reason"
    check "[$name] the links stay" links_stay
    check "[$name] no temporary file" no_temp_files "$D/loop"
done <<'ROWS'
a loop of symlinks|a.gif|Too many levels of symbolic links
a path through a file|plain/x.gif|Not a directory
ROWS

# PNG frames whose names are taken by something that is not a regular file
# (planted there: a pipe nobody reads, a symlink to a device): refused at
# once with the frame's name and the reason, the thing left as it was, and
# nothing written. Rows: name | how it is made in the folder | the reason.
while IFS='|' read -r name make reason; do
    [ -n "$name" ] || continue
    rm -rf "$D/planted"
    mkdir -p "$D/planted"
    (cd "$D/planted" && eval "$make")
    cp "$D/reference.gif" "$D/planted.gif"
    # One that waited on the pipe would be stopped by the timeout (124).
    status_of timeout -k 5 60 "$POMUSAVER" --record "$D/planted.gif" --frames 5 --size 64x48 --seed 2 \
        --png-frames "$D/planted" >/dev/null
    check "[$name] refused at once" [ "$STATUS" -eq 1 ]
    check "[$name] naming the frame and why" grep -q "frame_000002.png: $reason" "$D/err.txt"
    check "[$name] it is still there" [ -L "$D/planted/frame_000002.png" -o -p "$D/planted/frame_000002.png" ]
    check "[$name] the GIF of the run before is as it was" cmp -s "$D/reference.gif" "$D/planted.gif"
    check "[$name] no frame written" [ ! -e "$D/planted/frame_000001.png" ]
    check "[$name] no temporary file" no_temp_files "$D/planted"
done <<'ROWS'
a pipe|mkfifo frame_000002.png|it is a pipe, not a regular file
a symlink to a device|ln -s /dev/null frame_000002.png|it is a device, not a regular file
ROWS

# Desktop pictures that are not regular files: refused at once with the
# reason, with or without a writer on a pipe.
mkfifo "$D/desk.fifo" "$D/desk-written.fifo"
sleep 30 >"$D/desk-written.fifo" &
e2e_track $!
while IFS='|' read -r name desktop; do
    [ -n "$name" ] || continue
    # One that waited on the pipe would be stopped by the timeout (124).
    status_of timeout -k 5 30 "$POMUSAVER" --record "$D/x.gif" --frames 2 --size 8x8 --background 1 --desktop "$desktop" >/dev/null
    check "[$name] refused at once" [ "$STATUS" -eq 1 ]
    check "[$name] with the reason" grep -q 'not a regular file' "$D/err.txt"
done <<ROWS
a pipe nobody writes|$D/desk.fifo
a pipe with a writer|$D/desk-written.fifo
a device|/dev/zero
ROWS
e2e_finish
