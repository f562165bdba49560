#!/usr/bin/env bash
# Installs what the build and the tests need, on a Debian machine, when it is missing.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v clang-format >/dev/null || need+=(clang-format)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -d /usr/src/googletest ] || need+=(googletest)
# menu-picture: the colour quantiser and the PNG reader.
[ -f /usr/include/libimagequant.h ] || need+=(libimagequant-dev)
[ -f /usr/include/png.h ] || need+=(libpng-dev)
[ -f /usr/bin/pkg-config ] || need+=(pkg-config)
# menu-disk: the floppy image.
command -v mformat >/dev/null && command -v mcopy >/dev/null || need+=(mtools)
for extra in "$@"; do
    case "$extra" in
    dosbox) command -v dosbox >/dev/null || need+=(dosbox) ;;
    node) command -v node >/dev/null && command -v npm >/dev/null || need+=(nodejs npm) ;;
    # The web page: Node for the emulator's npm package, zip for the disk; its tests: Chromium
    # and Firefox ESR.
    web | web-test)
        command -v node >/dev/null && command -v npm >/dev/null || need+=(nodejs npm)
        if [ "$extra" = web ]; then
            command -v zip >/dev/null || need+=(zip)
        else
            [ -x /usr/bin/chromium ] || need+=(chromium)
            [ -x /usr/bin/firefox-esr ] || need+=(firefox-esr)
        fi
        ;;
    binutils) command -v ld >/dev/null && command -v objdump >/dev/null || need+=(binutils) ;;
    valgrind) command -v valgrind >/dev/null || need+=(valgrind) ;;
    # clang with libFuzzer and the sanitizers' run-time libraries.
    fuzzer)
        command -v clang++ >/dev/null || need+=(clang)
        compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" \
            >/dev/null || need+=(libclang-rt-dev)
        ;;
    *) dpkg -s "$extra" >/dev/null 2>&1 || need+=("$extra") ;;
    esac
done
if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "not root: install these packages by hand: ${need[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# The npm packages of a folder's package-lock.json, when they are missing or older than the
# lock file: the emulator tests' (node), the web page's (web) and its tests' (web-test).
npm_ci() {
    local dir
    dir="$(dirname "$0")/../$1"
    if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
        [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
        echo "installing the npm packages of $1"
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}
for extra in "$@"; do
    case "$extra" in
    node) npm_ci tests/dos ;;
    web) npm_ci web ;;
    web-test) npm_ci tests/web ;;
    esac
done
