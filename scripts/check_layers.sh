#!/usr/bin/env bash
# Reads the #include lines of the portable folders and fails, naming the file
# and the line, where one runs against the layers. A folder may include its
# own headers and those of the folders below it, never one beside or above:
#
#   app                  the entry: command line, dispatch
#   saver  preview       what the system does in each mode
#   options  scene       the procedures on the process state
#   state                the process state (Module1) and small shared helpers
#   seam  assets         the platform interface; the built-in pictures
#   pixels               surfaces, rectangles and the raster operations
#
# No portable folder includes platform/ (the implementations sit on top).
#   scripts/check_layers.sh [SOURCE_DIR]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

declare -A rank=([pixels]=0 [seam]=1 [assets]=1 [state]=2 [options]=3 [scene]=3
                 [saver]=4 [preview]=4 [app]=5)
bad=0
for folder in "${!rank[@]}"; do
    [ -d "$folder" ] || { echo "check_layers: no folder $folder/"; bad=1; continue; }
    while IFS=: read -r file line text; do
        target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*".*/\1/p' <<<"$text")
        [ -n "$target" ] || continue
        [ "$target" = "$folder" ] && continue
        if [ -z "${rank[$target]+set}" ]; then
            echo "$file:$line: $folder/ includes $target/, which is not a portable folder: $text"
            bad=1
        elif [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
            echo "$file:$line: $folder/ may not include $target/ (same layer or above): $text"
            bad=1
        fi
    done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder")
done
[ "$bad" -eq 0 ] && echo "check_layers: every include runs downwards"
exit "$bad"
