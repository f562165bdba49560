#!/usr/bin/env bash
# Checks floppy images made by FloppyImage with other programs: mtools lists every file with
# its size and gives back its bytes, and dosfstools' checker finds nothing to repair.
# Usage: floppy-check.sh FLOPPY-IMAGE-TOOL MENU-DISK
set -euo pipefail
tool=${1:?usage: floppy-check.sh FLOPPY-IMAGE-TOOL MENU-DISK}
menu_disk=${2:?usage: floppy-check.sh FLOPPY-IMAGE-TOOL MENU-DISK}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

# check IMAGE FILE...: the image holds exactly these files, byte for byte.
check() {
    local image=$1
    shift
    fsck.fat -n "$image" >"$work/fsck.txt" 2>&1 || {
        cat "$work/fsck.txt"
        echo "fsck.fat -n finds faults in $image" >&2
        exit 1
    }
    mdir -i "$image" -b ::/ | sed 's|^::/||' | LC_ALL=C sort >"$work/listed.txt"
    for file in "$@"; do basename "$file" | tr a-z A-Z; done | LC_ALL=C sort >"$work/expected.txt"
    diff -u "$work/expected.txt" "$work/listed.txt" || {
        echo "mdir does not list the files given in $image" >&2
        exit 1
    }
    mdir -i "$image" ::/ | grep -q 'Volume in drive : is MENU' || {
        echo "$image has not the volume label MENU" >&2
        exit 1
    }
    for file in "$@"; do
        name=$(basename "$file" | tr a-z A-Z)
        mtype -i "$image" "::/$name" >"$work/back" || exit 1
        cmp "$file" "$work/back" || {
            echo "mtype gives other bytes for $name" >&2
            exit 1
        }
    done
}

# A menu disk's files, as menu-disk writes them.
"$menu_disk" --example >"$work/menu.txt"
"$menu_disk" "$work/menu.txt" "$work/disk" >/dev/null
"$tool" "$work/menu.img" "$work/disk"/*
check "$work/menu.img" "$work/disk"/*

# Sizes around the cluster size, an empty file, a file with no extension, and a file that
# fills the rest of the disk (2847 clusters in all). Each file's bytes differ from sector to
# sector and from the other files', the same on every run.
bytes() { seq "$1" 9999999 | head -c "$2" || [ $? = 141 ]; } # seq ends on the closed pipe
mkdir "$work/edge"
bytes 1 512 >"$work/edge/ONE.BIN"
bytes 2 513 >"$work/edge/TWO.BIN"
: >"$work/edge/EMPTY.TXT"
bytes 3 1 >"$work/edge/NOEXT"
bytes 4 $(((2847 - 1 - 2 - 1) * 512 - 7)) >"$work/edge/BIG.DAT"
"$tool" "$work/edge.img" "$work/edge"/*
check "$work/edge.img" "$work/edge"/*
mdir -i "$work/edge.img" ::/ | grep -Eq '(^| )0 bytes free' || { echo "$work/edge.img is not full" >&2; exit 1; }

# No files at all.
"$tool" "$work/empty.img"
check "$work/empty.img"
echo "floppy images pass mdir, mtype and fsck.fat"
