#!/usr/bin/env python3
"""Writes the named seed inputs of the fuzz targets into fuzz/corpus and fuzz/replay.

    fuzz/make-seeds.py        # from the repository's top folder; rewrites the named seeds

Picture seeds: pictures whose pixel data fill three and more of the loader's 8,192-byte
blocks, run markers as the last byte of a block, and files that end in each block. The
selection seed that reaches the frame counter's wrap is too slow to mutate: run-fuzz.sh runs
it once from fuzz/replay before fuzzing.
"""
import os

BLOCK = 8192
PIXELS = 64000


def header():
    # A plausible header: PCX, version 5, run-length coded, 8 bits, 320x200, one plane.
    h = bytearray(128)
    h[0:4] = b"\x0a\x05\x01\x08"
    h[8:12] = (319).to_bytes(2, "little") + (199).to_bytes(2, "little")
    h[65] = 1
    h[66:68] = (320).to_bytes(2, "little")
    return bytes(h)


def palette():
    return b"\x0c" + bytes((i * 7 + (i >> 5)) & 0xFF for i in range(768))


def literal(i):
    return (i * 37 + (i >> 7)) % 0xC0  # below C0h: one pixel each


def literals(count, start=0):
    return bytes(literal(start + i) for i in range(count))


def markers_at_block_ends():
    # A whole picture in literals, except that the last byte of blocks 1 to 7 is a run marker
    # with its value byte at the start of the next block; block 4's is a run of 0 (C0h).
    data = bytearray()
    pixels = 0
    while pixels < PIXELS:
        if len(data) % BLOCK == BLOCK - 1:
            count = 0 if len(data) // BLOCK == 3 else 5 + len(data) // BLOCK
            data += bytes((0xC0 | count, 0xC7))
            pixels += count
        else:
            data.append(literal(len(data)))
            pixels += 1
    return header() + bytes(data) + palette()


def ends_in_block(n):
    # A file that ends 1,000 bytes into block n. Up to block 7 the pixel data run short:
    # run-time error 100 when the loader takes that block's last byte. In block 8 the bytes
    # left over from block 7 complete the picture, and the palette is the file's last bytes.
    return header() + literals((n - 1) * BLOCK + 1000)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    seeds = {
        "corpus/picture/markers-at-block-ends": markers_at_block_ends(),
        # The pixel data end exactly at the end of block 3: the fourth read asks for 0 bytes
        # and decoding goes on over block 3's bytes until the fifth read fails.
        "corpus/picture/ends-at-block-3": header() + literals(3 * BLOCK),
        # A picture in literals, complete in block 8, whose palette lies in block 9 after
        # 5,000 bytes the loader never looks at.
        "corpus/picture/palette-in-block-9": header() + literals(PIXELS) + literals(5000)
        + palette(),
    }
    for n in range(1, 9):
        seeds["corpus/picture/ends-in-block-%d" % n] = ends_in_block(n)
    # First byte 08h: item 1, two frames between keys. 33,000 keys that do nothing ("x")
    # carry the frame counter past 32,767 and back to 0 at 65,536, with Down and Up keys on
    # the way; Enter ends it.
    keys = bytearray(b"x" * 33000)
    for i in range(0, 33000, 1000):
        keys[i] = 0x50 if i % 2000 == 0 else 0x48
    seeds["replay/selection/counter-wrap"] = b"\x08" + bytes(keys) + b"\x0d"
    for name, data in seeds.items():
        path = os.path.join(top, "fuzz", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


main()
