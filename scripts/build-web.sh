#!/usr/bin/env bash
# `make web`: writes the static web page around a disk folder into OUT: the page, the
# emulator's files from the npm package `emulators` (web/package-lock.json) and the disk as
# disk.zip, which the page runs and offers for download.
# Usage: build-web.sh DISK-FOLDER OUT-FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
disk=${1:?usage: build-web.sh DISK-FOLDER OUT-FOLDER}
out=${2:?usage: build-web.sh DISK-FOLDER OUT-FOLDER}
if [ ! -d "$disk" ]; then
    echo "build-web.sh: $disk is not a folder" >&2
    exit 1
fi
# The page types TAMROK at the DOS prompt: the disk must answer it.
if [ -z "$(find "$disk" -maxdepth 1 -type f -iregex '.*/tamrok\.\(bat\|com\|exe\)' -print -quit)" ]; then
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
# The same disk gives the same ZIP: fixed dates, names in order, no extra attributes.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r "$disk"/. "$stage"/
find "$stage" -exec touch -h -d 2000-01-01T00:00:00Z {} +
zip_path=$(readlink -f "$out")/disk.zip
(cd "$stage" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | zip -q -X -D -@ "$zip_path")
echo "Wrote the page around $disk to $out"
