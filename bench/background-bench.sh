#!/usr/bin/env bash
# Time and peak memory of menu-disk making a disk over big background pictures, generated
# here by make-photo (nothing big is kept): a 24-megapixel JPEG (6000x4000), a 4000x3000 PNG
# and an 8000x6000 PNG of 16 bits per component. Each run makes the whole disk folder; the
# table gives the median of RUNS runs of wall-clock time and of CPU time (user + system), and
# the largest peak resident memory.
#
#   bench/background-bench.sh [BUILD [RUNS [OTHER_MENU_DISK]]]   # build, 5
#
# With OTHER_MENU_DISK (say, a menu-disk built from an older commit) each picture is made by
# both, side by side.
set -euo pipefail
build=$(readlink -f "${1:-build}")
runs=${2:-5}
other=${3:-}
work=$(mktemp -d /tmp/background-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/tools/make-photo" 6000 4000 "$work/photo-24mp.jpg"
"$build/tools/make-photo" 4000 3000 "$work/photo-4000x3000.png"
"$build/tools/make-photo" 8000 6000 "$work/photo-8000x6000-16bit.png" --16bit
items='[1]\nlabel = Files\nrun = dir\n[2]\nlabel = Games\nrun = g\n[3]\nlabel = Write\nrun = wp\n[4]\nlabel = Order\n'

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| picture | file bytes | menu-disk | wall s (median) | CPU s (median) | peak MB |"
echo "|---|---|---|---|---|---|"
for picture in photo-24mp.jpg photo-4000x3000.png photo-8000x6000-16bit.png; do
    printf "background = %s\n$items" "$picture" >"$work/menu.txt"
    for program in "$build/tools/menu-disk" ${other:+"$other"}; do
        : >"$work/times"
        status=0
        for _ in $(seq "$runs"); do
            rm -rf "$work/out"
            /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$program" "$work/menu.txt" \
                "$work/out" >/dev/null 2>"$work/error" || status=$?
            tail -1 "$work/time" >>"$work/times"
        done
        name=$([ "$program" = "$build/tools/menu-disk" ] && echo "this build" || echo "$program")
        if [ "$status" -ne 0 ]; then
            echo "| $picture | $(stat -c %s "$work/$picture") | $name | refused: $(tail -1 "$work/error" | cut -c1-60) | | |"
            continue
        fi
        wall=$(awk '{ print $1 }' "$work/times" | median)
        cpu=$(awk '{ print $2 + $3 }' "$work/times" | median)
        peak=$(awk '{ print $4 }' "$work/times" | sort -n | tail -1)
        echo "| $picture | $(stat -c %s "$work/$picture") | $name | $wall | $cpu | $((peak / 1024)) |"
    done
done
