#!/usr/bin/env bash
# Builds the saver and starts it: in a window of its own on the current X
# display (q, Escape, a click or closing the window ends it), or, with no
# display, records ten seconds of it to a GIF and says where it is.
# Extra arguments are handed to the program (see build/linux/pomusaver --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)" --target pomusaver
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec build/linux/pomusaver --window "$@"
fi
out=build/pomusaver-10s.gif
build/linux/pomusaver --record "$out" --frames 500 --delay 20000 --size 800x600 "$@"
echo "No X display: recorded ten seconds of the saver to $out"
