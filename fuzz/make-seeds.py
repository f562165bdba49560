#!/usr/bin/env python3
"""Writes the named seed inputs of the fuzz targets into fuzz/corpus and fuzz/replay.

    fuzz/make-seeds.py [BUILD]  # from the repository's top folder; rewrites the named seeds

The JPEG background seeds are written by BUILD/tools/make-photo and the check seeds hold
BUILD/screen_1.zv0 and its layout (BUILD: build, made by `make build`).

Background seeds: small PNGs of every colour type, bit depth and interlacing, with
transparency and a gamma, JPEGs, and a PNG and a JPEG big enough to be shrunk while they are
read. Check seeds: a layout file, a zero byte and a picture; the picture alone.

Picture seeds: pictures whose pixel data fill three and more of the loader's 8,192-byte
blocks, run markers as the last byte of a block, and files that end in each block. The
selection seed that reaches the frame counter's wrap is too slow to mutate: run-fuzz.sh runs
it once from fuzz/replay before fuzzing.
"""
import os
import struct
import subprocess
import sys
import zlib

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


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


# Adam7: first column, first row, column step, row step of each pass.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
          (0, 1, 1, 2)]


def png(width, height, colour_type, depth, interlaced=False, chunks=b""):
    """A PNG whose samples follow a pattern; chunks go before the image data."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    top = (1 << depth) - 1

    def sample(x, y, c):
        return (x * 7 + y * 3 + c * 5) % (16 if colour_type == 3 else top + 1)

    def row(xs, y):
        bits = []
        for x in xs:
            bits += [sample(x, y, c) for c in range(channels)]
        if depth == 16:
            return b"\0" + b"".join(struct.pack(">H", v) for v in bits)
        if depth == 8:
            return b"\0" + bytes(bits)
        per = 8 // depth
        packed = bytearray((len(bits) + per - 1) // per)
        for i, v in enumerate(bits):
            packed[i // per] |= v << (8 - depth * (i % per + 1))
        return b"\0" + bytes(packed)

    raw = b""
    for (x0, y0, dx, dy) in (PASSES if interlaced else [(0, 0, 1, 1)]):
        xs = range(x0, width, dx)
        if len(xs) == 0:
            continue
        for y in range(y0, height, dy):
            raw += row(xs, y)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlaced))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + chunks +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def background_seeds(build):
    palette = png_chunk(b"PLTE", bytes((i * 40) % 256 for i in range(48)))
    seeds = {
        "rgba-8": png(19, 11, 6, 8),
        "rgb-16-interlaced": png(13, 9, 2, 16, True),
        "gray-1": png(17, 5, 0, 1),
        "gray-4-gamma": png(9, 9, 0, 4, chunks=png_chunk(b"gAMA", struct.pack(">I", 100000))),
        "gray-alpha-16": png(6, 7, 4, 16),
        "palette-4-transparent-interlaced":
        png(11, 10, 3, 4, True, palette + png_chunk(b"tRNS", bytes(range(0, 256, 20)))),
        "gray-transparent-8": png(8, 8, 0, 8, chunks=png_chunk(b"tRNS", b"\0\x07")),
        # 1,300x820: read whole; 2,601x1,651 in 1 bit: shrunk by 2 while it is read, with a
        # column and a row of blocks cut short at the edges.
        "rgb-8-big": png(1300, 820, 2, 8),
        "gray-1-big": png(2601, 1651, 0, 1),
    }
    photo = os.path.join(build, "tools", "make-photo")
    for name, size, extra in [("photo.jpg", (40, 25), []), ("photo-big.jpg", (1300, 820),
                                                            ["--smooth"])]:
        path = os.path.join("/tmp", "make-seeds-" + name)
        subprocess.run([photo, str(size[0]), str(size[1]), path] + extra, check=True)
        with open(path, "rb") as f:
            seeds[name] = f.read()
        os.remove(path)
    # The small JPEG with an Exif block: orientation 6, turned a quarter clockwise.
    tiff = b"MM\0\x2a\0\0\0\x08\0\x01" + b"\x01\x12\0\x03\0\0\0\x01\0\x06\0\0" + b"\0" * 4
    app1 = b"Exif\0\0" + tiff
    seeds["photo-exif.jpg"] = (seeds["photo.jpg"][:2] + b"\xff\xe1" +
                               struct.pack(">H", len(app1) + 2) + app1 + seeds["photo.jpg"][2:])
    return {"corpus/background/" + name: data for name, data in seeds.items()}


def check_seeds(build):
    with open(os.path.join(build, "screen_1.zv0"), "rb") as f:
        picture = f.read()
    with open(os.path.join(build, "screen_1.layout"), "rb") as f:
        layout = f.read()
    # Rectangles at the picture's edges as well as masks.
    masks = (b"item1-mask mask.png\nitem2 0,0,320,10\nmarker1 1,1,2,2\nitem4 0,190,320,10\n"
             b"marker4 319,199,1,1\n")
    return {
        "corpus/check/default-layout": layout + b"\0" + picture,
        "corpus/check/masks": masks + b"\0" + picture,
        "corpus/check/damaged-mask": b"item3-mask damaged.png\n\0" + picture[:9000],
        # The layout alone, over the default picture: mutations land in the layout.
        "corpus/check/edges-layout-only": b"L" + masks,
        "corpus/check/default-layout-only": b"L" + layout,
        "corpus/check/picture-only": picture,
    }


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
    build = os.path.join(top, sys.argv[1] if len(sys.argv) > 1 else "build")
    seeds.update(background_seeds(build))
    seeds.update(check_seeds(build))
    for name, data in seeds.items():
        path = os.path.join(top, "fuzz", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


main()
