#!/usr/bin/env bash
# Instructions per picture decode, counted by callgrind: each decoder decodes each picture N
# and N+10 times, and a tenth of the difference is one decode, free of the start-up work.
# Prints them per decode and per file byte, side by side.
#
#   bench/callgrind.sh [BUILD_DIR]      (BUILD_DIR from make bench: build-bench)
#   N=20 bench/callgrind.sh             more decodes in the base run (default 2)
set -euo pipefail
build=$(readlink -f "${1:-build-bench}")
count=$build/bench/decode-count
n=${N:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions executed by: decode-count DECODER PICTURE TIMES
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$count" "$1" "$2" "$3" \
        >/dev/null 2>"$work/log" || {
        cat "$work/log" >&2
        exit 1
    }
    awk '/^summary:/ { print $2 }' "$work/out"
}

per_decode() {
    local base more
    base=$(instructions "$1" "$2" "$n")
    more=$(instructions "$1" "$2" $((n + 10)))
    echo $(((more - base) / 10))
}

printf '%-8s %10s %16s %14s %16s %14s %9s\n' picture "file bytes" "ours instr" "ours per byte" \
    "SDL2 instr" "SDL2 per byte" "SDL/ours"
for picture in noisy menu flat; do
    size=$("$count" size "$picture")
    ours=$(per_decode ours "$picture")
    sdl=$(per_decode sdl2_image "$picture")
    awk -v p="$picture" -v s="$size" -v o="$ours" -v d="$sdl" 'BEGIN {
        printf "%-8s %10d %16d %14.2f %16d %14.2f %8.1fx\n", p, s, o, o / s, d, d / s, d / o }'
done
