#!/usr/bin/env bash
# `make web`: writes the static web page around a disk folder into OUT: the page, the
# emulator's files from the npm package `emulators` (web/package-lock.json), the disk as
# disk.zip, which the page runs and offers for download, and poster.png, the menu as its
# picture shows it, drawn by `menu-picture poster` (MENU_PICTURE, default build/tools/).
# Usage: build-web.sh DISK-FOLDER OUT-FOLDER
#
# Everything in disk.zip is published: links are followed only while they stay inside the
# folder, hidden files (names starting with a dot) are left out, and anything else that is not
# a file or a folder stops the build.
set -euo pipefail
shopt -s nullglob dotglob
root=$(cd "$(dirname "$0")/.." && pwd)
disk=${1:?usage: build-web.sh DISK-FOLDER OUT-FOLDER}
out=${2:?usage: build-web.sh DISK-FOLDER OUT-FOLDER}
menu_picture=${MENU_PICTURE:-$root/build/tools/menu-picture}
floppy_bytes=1474560
if [ ! -d "$disk" ]; then
    echo "build-web.sh: $disk is not a folder" >&2
    exit 1
fi
[ "$disk" = / ] || disk=${disk%/}
disk_real=$(realpath -- "$disk")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

hidden=()
refused=()
total=0
# Copies folder FROM (its real path) into TO; SHOWN is the path as the disk folder names it,
# ANCESTORS the real paths of the folders it lies in, to catch a link to one of them.
add_folder() {
    local from=$1 to=$2 shown=$3 ancestors=$4 entry name real relative
    mkdir -p "$to"
    for entry in "$from"/*; do
        name=${entry##*/}
        if [[ $name == .* ]]; then
            hidden+=("$shown$name")
            continue
        fi
        if ! real=$(realpath -e -- "$entry" 2>/dev/null); then
            refused+=("$shown$name: a link to nothing ($(readlink -- "$entry"))")
            continue
        fi
        if [ "$real" != "$disk_real" ] && [[ $real != "$disk_real"/* ]]; then
            refused+=("$shown$name: a link out of the folder, to $real")
            continue
        fi
        # A link to a hidden file inside the folder stays as hidden as the file.
        relative=${real#"$disk_real"}
        if [[ $relative == */.* ]]; then
            hidden+=("$shown$name")
            continue
        fi
        if [ -d "$real" ]; then
            if [[ $ancestors == *"|$real|"* ]]; then
                refused+=("$shown$name: a link to a folder that holds it")
                continue
            fi
            add_folder "$real" "$to/$name" "$shown$name/" "$ancestors|$real|"
        elif [ -f "$real" ]; then
            cp -- "$real" "$to/$name"
            total=$((total + $(stat -c %s -- "$real")))
        else
            refused+=("$shown$name: not a file or a folder")
        fi
    done
}
add_folder "$disk_real" "$stage" "$disk/" "|$disk_real|"

if [ ${#refused[@]} -gt 0 ]; then
    echo "build-web.sh: $disk: these would not be published as they are; nothing was written:" >&2
    printf '  %s\n' "${refused[@]}" >&2
    exit 1
fi
if [ ${#hidden[@]} -gt 0 ]; then
    echo "build-web.sh: hidden files left out of the disk:" >&2
    printf '  %s\n' "${hidden[@]}" >&2
fi
# The page types TAMROK at the DOS prompt: the disk must answer it.
if [ -z "$(find "$stage" -maxdepth 1 -type f -iregex '.*/tamrok\.\(bat\|com\|exe\)' -print -quit)" ]; then
    echo "build-web.sh: $disk has no TAMROK.BAT, TAMROK.COM or TAMROK.EXE for the page to start" >&2
    exit 1
fi

engine="$root/web/node_modules/emulators/dist"
rm -rf "$out"
mkdir -p "$out"
cp "$root"/web/index.html "$root"/web/page.css "$root"/web/page.js "$root"/web/speaker.js "$out"/
# DOSBox alone: the page runs no other backend, and DOSBox unpacks the disk's ZIP itself.
cp "$engine"/emulators.js "$engine"/wdosbox.js "$engine"/wdosbox.wasm "$out"/
cp "$root/web/node_modules/emulators/LICENSE" "$out/emulators-LICENSE.txt"

# The same disk gives the same ZIP: the same date (in UTC, as ZIP dates are local) and mode
# for every entry, names in order, no extra attributes.
find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d 2000-01-01T00:00:00Z {} +
zip_path=$(realpath -- "$out")/disk.zip
(cd "$stage" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$zip_path")
if [ "$total" -gt "$floppy_bytes" ]; then
    echo "build-web.sh: warning: the disk holds $total bytes, more than a 1.44 MB floppy" \
        "($floppy_bytes); the page downloads all of disk.zip ($(stat -c %s "$zip_path") bytes)" \
        "before the visitor can start it" >&2
fi

# The poster shown before the start: the menu picture as the menu shows it.
picture=$(find "$stage" -maxdepth 1 -type f -iname screen_1.zv0 -print -quit)
if [ -z "$picture" ]; then
    echo "build-web.sh: warning: $disk has no SCREEN_1.ZV0: the page shows no poster" >&2
elif [ ! -x "$menu_picture" ]; then
    echo "build-web.sh: warning: no $menu_picture (make build): the page shows no poster" >&2
elif ! "$menu_picture" poster "$picture" "$out/poster.png" >/dev/null; then
    echo "build-web.sh: warning: the page shows no poster" >&2
fi
echo "Wrote the page around $disk to $out"
