#!/usr/bin/env bash
# Reads the #include lines of the portable folders and of the platform folders
# and fails, naming the file and the line, where one runs against the layers.
#
# A portable folder may include its own headers and those of the folders
# below it, never one beside or above:
#
#   app                  the entry: command line, dispatch
#   saver  preview       what the system does in each mode
#   options  scene       the procedures on the process state
#   state                the process state (Module1) and small shared helpers
#   seam  assets         the host and toolkit interfaces; the built-in pictures
#   pixels               surfaces, rectangles and the raster operations
#
# No portable folder includes platform/ (the implementations sit on top).
# A platform folder may include every portable folder and its own headers,
# never another platform's; platform/posix holds what the Linux hosts share
# and platform/linux is the Linux program's entry, which picks the host:
#
#   platform/linux       may include posix, headless, x11 and wayland
#   platform/x11  platform/headless  platform/wayland   may include posix
#   platform/posix  platform/win32                      their own only
#
#   scripts/check_layers.sh [SOURCE_DIR]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

declare -A rank=([pixels]=0 [seam]=1 [assets]=1 [state]=2 [options]=3 [scene]=3
                 [saver]=4 [preview]=4 [app]=5)
# The platform folders each may include besides the portable ones and itself.
declare -A allowed=([posix]="" [win32]="" [x11]="posix" [headless]="posix" [wayland]="posix"
                    [linux]="posix headless x11 wayland")
bad=0

includes() {  # includes FOLDER: file:line:text of every quoted include
    grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1"
}
target_of() {  # the first path part of the included header, platform/x11 as "platform/x11"
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(platform\/[^/"]*\|[^/"]*\)\/.*".*/\1/p' <<<"$1"
}

for folder in "${!rank[@]}"; do
    [ -d "$folder" ] || { echo "check_layers: no folder $folder/"; bad=1; continue; }
    while IFS=: read -r file line text; do
        target=$(target_of "$text")
        [ -n "$target" ] || continue
        [ "$target" = "$folder" ] && continue
        if [ -z "${rank[$target]+set}" ]; then
            echo "$file:$line: $folder/ includes $target/, which is not a portable folder: $text"
            bad=1
        elif [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
            echo "$file:$line: $folder/ may not include $target/ (same layer or above): $text"
            bad=1
        fi
    done < <(includes "$folder")
done

for dir in platform/*/; do
    name=$(basename "$dir")
    if [ -z "${allowed[$name]+set}" ]; then
        echo "check_layers: platform/$name/ is not a known platform folder (add it to this script)"
        bad=1
        continue
    fi
    while IFS=: read -r file line text; do
        target=$(target_of "$text")
        [ -n "$target" ] || continue
        case "$target" in
            platform/*)
                other=${target#platform/}
                [ "$other" = "$name" ] && continue
                if [[ " ${allowed[$name]} " != *" $other "* ]]; then
                    echo "$file:$line: platform/$name/ may not include platform/$other/: $text"
                    bad=1
                fi
                ;;
            *)
                if [ -z "${rank[$target]+set}" ]; then
                    echo "$file:$line: platform/$name/ includes $target/, which is neither portable nor a platform folder: $text"
                    bad=1
                fi
                ;;
        esac
    done < <(includes "$dir")
done
[ "$bad" -eq 0 ] && echo "check_layers: every include runs downwards"
exit "$bad"
