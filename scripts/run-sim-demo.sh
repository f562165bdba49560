#!/usr/bin/env bash
# Runs a short scripted menu session on the simulated PC with the default picture and writes
# screenshots of the menu with each item lit.
set -euo pipefail
build=$(readlink -f "${1:-build}")
out="$build/demo-sim"
rm -rf "$out"
mkdir -p "$out"
cp "$build/screen_1.zv0" "$out/"
cd "$out"
# Fade-in ends after upload 32; each key then moves the highlight, and a screenshot is taken
# 8 uploads after each key, at the pulse's dimmest point or near it.
"$build/menu-sim" \
    --keys 40:down,60:down,80:down,100:up,120:up,140:enter \
    --screenshot 20:fade-in.png --screenshot 39:item1.png --screenshot 59:item2.png \
    --screenshot 79:item3.png --screenshot 99:item4.png \
    --trace session.jsonl -- tamrok
echo "menu session on the simulated PC, exit code $?"
echo "launch script $out/zvfile05.bat:"
sed 's/^/    /' zvfile05.bat
echo "screenshots:"
ls -1 "$out"/*.png | sed 's/^/    /'
