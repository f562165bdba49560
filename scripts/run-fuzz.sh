#!/usr/bin/env bash
# Runs each fuzz target for a while from the seed corpus in fuzz/corpus, keeping what it finds
# in the build directory. A crash stops it with the failing input saved there. The inputs in
# fuzz/replay, too slow to mutate, are run once before.
#
#   scripts/run-fuzz.sh BUILD_DIR SECONDS_PER_TARGET [libFuzzer options...]
#   FUZZ_TARGETS=selection scripts/run-fuzz.sh ...   # one target only
#   FUZZ_REPLAY=0 scripts/run-fuzz.sh ...            # without running fuzz/replay first
set -euo pipefail
build=$(readlink -f "$1")
seconds=$2
shift 2
cd "$(dirname "$0")/.."
for target in ${FUZZ_TARGETS:-picture selection menu-file background check}; do
    found="$build/fuzz-found/$target"
    mkdir -p "$found" "$build/fuzz-crashes"
    # Pictures up to ten 8,192-byte blocks. Key streams of up to 63 keys reach every state of
    # the selection loop (item, extended-key prefix, fade-in or not) many times over: of keys
    # typed ahead the BIOS buffer keeps 15 anyway, and keys one or two frames apart still
    # arrive well after the 32-frame fade-in. Longer streams only cost frames. Menu files of
    # up to 4 KB hold every key and rule many times over and fill the order runner's room.
    # Backgrounds: small PNG and JPEG files, big enough for a picture shrunk while it is read.
    # The check: a layout file and a picture of up to ten blocks, with the layout's words.
    dict=()
    case $target in
    picture) max_len=81920 ;;
    menu-file) max_len=4096 ;;
    background) max_len=65536 ;;
    check) max_len=90000 dict=(-dict=fuzz/check.dict) ;;
    *) max_len=64 ;;
    esac
    log="$build/fuzz-$target.log"
    fail() {
        tail -40 "$log" >&2
        echo "the $target fuzz target failed: see $log" >&2
        exit 1
    }
    if [ "${FUZZ_REPLAY:-1}" != 0 ] && [ -d "fuzz/replay/$target" ]; then
        "$build/fuzz/$target-fuzz" -artifact_prefix="$build/fuzz-crashes/$target-" \
            fuzz/replay/"$target"/* 2>"$log" || fail
    fi
    echo "fuzzing the $target target for $seconds s"
    "$build/fuzz/$target-fuzz" -max_total_time="$seconds" -max_len=$max_len -timeout=10 \
        "${dict[@]}" -artifact_prefix="$build/fuzz-crashes/$target-" -print_final_stats=1 "$@" \
        "$found" "fuzz/corpus/$target" 2>"$log" || fail
    grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz-$target.log" || true
done
