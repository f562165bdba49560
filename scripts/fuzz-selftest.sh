#!/usr/bin/env bash
# Shows that each fuzz target still finds what it is there for. For each planted fault it
# copies the sources, plants the fault, builds the fuzz targets as `make fuzz-build` does, and
# fuzzes the target from the seed corpus (as scripts/run-fuzz.sh does) for at most SECONDS; the
# target must stop with the fault's report. With START "empty" it starts from no input at all
# instead, to show that the fuzzing itself gets there. Not part of `make test`.
#
#   scripts/fuzz-selftest.sh [WORK_DIR [SECONDS [START]]]   # build-fuzz-selftest, 60, seeds
#
# The faults:
#   refill-late-take     the loader refills its read buffer one byte late when taking a byte
#   refill-late-stretch  a stretch of literals takes the buffer's last byte without the refill
#   past-item-4          the selection loop's Down moves past item 4
#   shrunk-rows-short    a background shrunk while it is read loses its last, partial row of
#                        blocks (the rows of pixels read into it land past the picture)
#   rect-past-bottom     menu-picture check takes a layout rectangle one row past the picture
#
#   ONLY="shrunk-rows-short rect-past-bottom" scripts/fuzz-selftest.sh   # some faults only
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$top/build-fuzz-selftest}" && cd "${1:-$top/build-fuzz-selftest}" && pwd)
seconds=${2:-60}
start=${3:-seeds}
failed=0

# plant NAME TARGET FILE FROM TO EXPECTED [optional]
plant() {
    local name=$1 target=$2 file=$3 from=$4 to=$5 expected=$6 optional=${7:-}
    local src="$work/$name/src" build="$work/$name/build" log="$work/$name/fuzz.log"
    if [ -n "${ONLY:-}" ] && [[ " $ONLY " != *" $name "* ]]; then
        return
    fi
    rm -rf "${work:?}/$name"
    mkdir -p "$src"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 tar -c --ignore-failed-read 2>/dev/null) | tar -x -C "$src"
    if ! grep -qF -- "$from" "$src/$file"; then
        if [ -n "$optional" ]; then
            echo "$name: skipped, $file has no '$from'"
            return
        fi
        echo "$name: FAILED: cannot plant the fault, $file has no '$from'" >&2
        failed=1
        return
    fi
    FROM=$from TO=$to perl -0pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/g' "$src/$file"
    if [ "$start" = empty ]; then
        rm -f "$src/fuzz/corpus/$target"/*
    fi
    make -s -C "$src" fuzz-build FUZZ_BUILD="$build" JOBS=2 >"$work/$name/build.log" 2>&1 || {
        tail -20 "$work/$name/build.log" >&2
        echo "$name: FAILED: the build with the fault failed" >&2
        failed=1
        return
    }
    local started end status=0
    started=$(date +%s.%N)
    FUZZ_TARGETS=$target FUZZ_REPLAY=0 nice -n 19 "$src/scripts/run-fuzz.sh" "$build" \
        "$seconds" >/dev/null 2>&1 || status=$?
    end=$(date +%s.%N)
    cp "$build/fuzz-$target.log" "$log" 2>/dev/null || true
    local inputs
    inputs=$(grep -oE "number_of_executed_units: [0-9]+" "$log" | grep -oE "[0-9]+$" || true)
    if [ "$status" -ne 0 ] && grep -qF -- "$expected" "$log"; then
        printf '%s: found by %s-fuzz from %s after %.1f s, input %s: %s\n' "$name" "$target" \
            "$start" "$(echo "$end - $started" | bc)" "${inputs:-?}" \
            "$(grep -m1 -F -- "$expected" "$log" | cut -c1-90)"
    else
        echo "$name: FAILED: $target-fuzz did not find the fault in $seconds s (see $log)" >&2
        failed=1
    fi
}

plant refill-late-take picture display/picture.cpp \
    'if (++next == ReadBufferSize) {' 'if (++next == ReadBufferSize + 1) {' \
    'heap-buffer-overflow'
plant refill-late-stretch picture display/picture.cpp \
    'static_cast<uint16_t>(ReadBufferSize - 1 - next)' 'static_cast<uint16_t>(ReadBufferSize - next)' \
    'heap-buffer-overflow'
plant past-item-4 selection menu/selection_loop.cpp \
    'if (selection < ItemCount) {' 'if (selection <= ItemCount) {' \
    'selection outside 1 to 4'
plant shrunk-rows-short background tools/menu_picture/rgb_shrinker.cpp \
    'out_.height = (height + factor_ - 1) / factor_;' 'out_.height = height / factor_;' \
    'heap-buffer-overflow'
plant rect-past-bottom check tools/menu_picture/layout.cpp \
    'rect.top + rect.height > MenuPictureHeight' 'rect.top + rect.height > MenuPictureHeight + 1' \
    'heap-buffer-overflow'
exit $failed
