#!/usr/bin/env bash
# Compiles each given source as 16-bit freestanding code for the DOS program.
set -euo pipefail
compiler=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for source in "$@"; do
    "$compiler" -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pie \
        -fno-stack-protector -nostdlib -Wall -Wextra -Werror -std=c++17 \
        -I. -Imachine/dos -c "$source" -o "$out/$(basename "$source").o"
    echo "ok (16-bit): $source"
done
