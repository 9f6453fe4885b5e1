#!/usr/bin/env bash
# Builds everything and runs every test: installs what is missing from
# Debian's packages, builds the Windows program (mingw-w64) and its download
# zip, the Linux build, the sanitizer build and the fuzzers, then runs them
# all through CTest (unit tests, end-to-end tests under Xvfb and Wine,
# bounded fuzzing).
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
jobs=$(nproc)

# A build folder first made by another generator (older checkouts used Make)
# is configured afresh, since CMake keeps the generator a folder was made with.
build() {
    local fresh=()
    if [ -f "build/$1/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "build/$1/CMakeCache.txt"; then
        fresh=(--fresh)
    fi
    cmake --preset "$1" "${fresh[@]}" >/dev/null && cmake --build --preset "$1" -j"$jobs"
}
for preset in windows linux linux-asan fuzz; do
    echo "== build $preset"
    build "$preset" || { echo "build $preset failed"; exit 1; }
done
echo "== package windows (the download, build/windows/pomuSaver-<version>-win64.zip)"
cpack --preset windows || { echo "package windows failed"; exit 1; }

status=0
echo "== tests: linux-asan (unit tests under AddressSanitizer and UBSan)"
ctest --preset linux-asan -j"$jobs" || status=1
echo "== tests: fuzz (bounded libFuzzer runs)"
ctest --preset fuzz -j2 || status=1
echo "== tests: linux (unit tests, contact sheet, end-to-end under Xvfb and Wine)"
ctest --preset linux -j"$jobs" || status=1
exit $status
