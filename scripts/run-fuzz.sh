#!/usr/bin/env bash
# Runs each fuzz target for a while from the seed corpus in fuzz/corpus, keeping what it finds
# in the build directory. A crash stops it with the failing input saved there.
#
#   scripts/run-fuzz.sh BUILD_DIR SECONDS_PER_TARGET [libFuzzer options...]
set -euo pipefail
build=$(readlink -f "$1")
seconds=$2
shift 2
cd "$(dirname "$0")/.."
for target in picture selection; do
    found="$build/fuzz-found/$target"
    mkdir -p "$found" "$build/fuzz-crashes"
    echo "fuzzing the $target target for $seconds s"
    "$build/fuzz/$target-fuzz" -max_total_time="$seconds" -max_len=24576 -timeout=10 \
        -artifact_prefix="$build/fuzz-crashes/$target-" -print_final_stats=1 "$@" \
        "$found" "fuzz/corpus/$target" 2>"$build/fuzz-$target.log" || {
        tail -40 "$build/fuzz-$target.log" >&2
        echo "the $target fuzz target failed: see $build/fuzz-$target.log" >&2
        exit 1
    }
    grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz-$target.log" || true
done
