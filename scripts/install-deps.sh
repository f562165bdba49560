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
# menu-disk: JPEG backgrounds and the floppy image.
[ -f /usr/include/jpeglib.h ] || need+=(libjpeg-dev)
command -v mformat >/dev/null && command -v mcopy >/dev/null || need+=(mtools)
# Its tests: the floppy images checked by dosfstools' checker as well as by mtools.
[ -x /usr/sbin/fsck.fat ] || need+=(dosfstools)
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
    # The page's menu editor: em++ (its optimiser needs Debian's acorn module), and apt-get
    # source and patch for libimagequant's sources.
    wasm)
        command -v em++ >/dev/null || need+=(emscripten)
        [ -d /usr/share/nodejs/acorn ] || need+=(node-acorn)
        command -v patch >/dev/null || need+=(patch)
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
# libimagequant's sources from Debian's source package, the version the command line links
# against, unpacked into build/wasm-deps and patched for a 32-bit memory; the page's build
# compiles them with emcc. apt needs a deb-src line for the same archive: one is added beside
# the system's own list.
libimagequant_sources() {
    local version=2.17.0 revision=2.17.0-1
    local sha256=9f6cc50182be4d2ece75118aa0b0fd3e9bbad06e94fd6b9eb3a4c08129c2dd26
    local root dest download list
    root=$(cd "$(dirname "$0")/.." && pwd)
    dest="$root/build/wasm-deps"
    [ -f "$dest/libimagequant-$version/.ready" ] && return
    list=/etc/apt/sources.list.d/start-menu-deb-src
    if ! apt-cache showsrc "libimagequant=$revision" 2>/dev/null | grep -q "^Version: $revision"; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "not root: add a deb-src line to apt's sources by hand" >&2
            exit 1
        fi
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list.sources"
        else
            grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$list.list"
        fi
        apt-get update -qq
    fi
    download=$(mktemp -d)
    (cd "$download" && apt-get source --download-only -qq "libimagequant=$revision" 2>&1 |
        grep -v 'unsandboxed as root' || true)
    echo "$sha256  $download/libimagequant_$version.orig.tar.gz" | sha256sum -c --quiet
    rm -rf "$dest/libimagequant-$version"
    mkdir -p "$dest"
    tar xzf "$download/libimagequant_$version.orig.tar.gz" -C "$dest"
    rm -rf "$download"
    patch -s -p1 -d "$dest/libimagequant-$version" \
        <"$root/tools/menu_disk/wasm/libimagequant-first-pool.patch"
    touch "$dest/libimagequant-$version/.ready"
}

for extra in "$@"; do
    case "$extra" in
    wasm) libimagequant_sources ;;
    node) npm_ci tests/dos ;;
    web) npm_ci web ;;
    web-test) npm_ci tests/web ;;
    esac
done
