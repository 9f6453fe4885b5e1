#!/usr/bin/env bash
# Builds the saver and starts it: in a window of its own on the current
# Wayland or X display (q, Escape, a click or closing the window ends it),
# or, with no display, records ten seconds of it to a GIF and says where it
# is.
# Extra arguments are handed to the program (see build/run/pomusaver --help).
# It installs only what the program needs (scripts/test.sh installs the rest).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps-run.txt
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPOMU_BENCH=OFF -DPOMU_E2E=OFF >/dev/null
cmake --build build/run -j"$(nproc)" --target pomusaver
wayland_socket=${WAYLAND_DISPLAY:-}
[ -n "$wayland_socket" ] && [ "${wayland_socket#/}" = "$wayland_socket" ] && wayland_socket=${XDG_RUNTIME_DIR:-}/$wayland_socket
if { [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "$wayland_socket" ]; } || { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
    exec build/run/pomusaver --window "$@"
fi
out=build/pomusaver-10s.gif
build/run/pomusaver --record "$out" --frames 500 --delay 20000 --size 800x600 --warm-up 5 "$@"
echo "No display: recorded ten seconds of the saver to $out"
