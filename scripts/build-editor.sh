#!/usr/bin/env bash
# `make web`: builds the page's menu editor and writes it into OUT/editor/: menu-disk's own
# code compiled with em++ (tools/menu_disk/wasm), the editor's page files (web/editor), the
# DOS programs the disks hold, as built for menu-disk, and fflate for the ZIP (web/package.json).
# The page loads none of it until the editor is opened.
# Usage: build-editor.sh BUILD-FOLDER OUT-FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:?usage: build-editor.sh BUILD-FOLDER OUT-FOLDER}")
out=${2:?usage: build-editor.sh BUILD-FOLDER OUT-FOLDER}
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root/tools/menu_disk/wasm" -B "$build/wasm" -DCMAKE_BUILD_TYPE=Release \
    -DLIBIMAGEQUANT_DIR="$root/build/wasm-deps/libimagequant-2.17.0" >/dev/null
cmake --build "$build/wasm" -j 2
editor="$out/editor"
rm -rf "$editor"
mkdir -p "$editor"
cp "$root"/web/editor/*.css "$root"/web/editor/*.js "$editor"/
cp "$build/wasm/menu-editor.js" "$build/wasm/menu-editor.wasm" "$editor"/
cp "$build/dos/MENU.COM" "$build/dos/tools/ORDERRUN.COM" "$build/dos/demo/ORDER.EXE" \
    "$build/dos/tools/TAMROKH.COM" "$editor"/
cp "$root/web/node_modules/fflate/esm/browser.js" "$editor/fflate.js"
cp "$root/web/node_modules/fflate/LICENSE" "$editor/fflate-LICENSE.txt"
echo "Wrote the menu editor to $editor"
