#!/usr/bin/python3
"""PNG files written and read with struct and zlib alone, from the PNG format itself.

usage: png_oracle.py write FOLDER   writes FOLDER/<case>.png, FOLDER/<case>.rgba (the pixels as
                                    8-bit straight RGBA) and FOLDER/cases.txt ("name width height")
       png_oracle.py decode FILE OUT
                                    writes the pixels of an 8-bit RGB or RGBA file to OUT as RGBA
                                    and prints "width height"
"""
import random
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def filter_row(kind, row, previous, bpp):
    out = bytearray(row)
    for i in range(len(row)):
        left = row[i - bpp] if i >= bpp else 0
        if kind == 1:
            out[i] = (row[i] - left) & 255
        elif kind == 2:
            out[i] = (row[i] - previous[i]) & 255
        elif kind == 3:
            out[i] = (row[i] - (left + previous[i]) // 2) & 255
    return bytes([kind]) + bytes(out)


def pack_samples(samples, depth):
    """One row of samples as bytes at a bit depth of 1, 2, 4, 8 or 16."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def encode_rows(rows, channels, depth):
    """Filtered scanlines, the filter type cycling 0, 1, 2, 3 from row to row."""
    bpp = max(1, channels * depth // 8)
    out, previous = b"", None
    for y, samples in enumerate(rows):
        raw = pack_samples(samples, depth)
        previous = previous if previous is not None else bytes(len(raw))
        out += filter_row(y % 4, raw, previous, bpp)
        previous = raw
    return out


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(width, height, color_type, depth, rows, extra=b"", interlace=False):
    """rows: height lists of width * channels samples."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    if interlace:
        data = b""
        for x0, y0, dx, dy in ADAM7:
            sub = [[s for x in range(x0, width, dx) for s in rows[y][x * channels:(x + 1) * channels]]
                   for y in range(y0, height, dy)]
            if sub and sub[0]:
                data += encode_rows(sub, channels, depth)
    else:
        data = encode_rows(rows, channels, depth)
    header = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(data, 9))
            + chunk(b"IEND", b""))


def cases():
    rng = random.Random(5)
    w, h = 13, 7

    def grid(fn):
        return [[v for x in range(w) for v in fn(x, y)] for y in range(h)]

    rgba = [[(rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.choice([0, 255, rng.randrange(256)]))
             for x in range(w)] for y in range(h)]
    yield "rgb8", w, h, png(w, h, 2, 8, grid(lambda x, y: rgba[y][x][:3])), \
        [p[:3] + (255,) for r in rgba for p in r]
    yield "rgba8", w, h, png(w, h, 6, 8, grid(lambda x, y: rgba[y][x])), [p for r in rgba for p in r]
    yield "rgba8-opaque", w, h, png(w, h, 6, 8, grid(lambda x, y: rgba[y][x][:3] + (255,))), \
        [p[:3] + (255,) for r in rgba for p in r]
    yield "rgba8-interlaced", w, h, png(w, h, 6, 8, grid(lambda x, y: rgba[y][x]), interlace=True), \
        [p for r in rgba for p in r]
    # A gamma chunk must not change the samples.
    gamma = chunk(b"gAMA", struct.pack(">I", 100000))
    yield "rgb8-gamma", w, h, png(w, h, 2, 8, grid(lambda x, y: rgba[y][x][:3]), extra=gamma), \
        [p[:3] + (255,) for r in rgba for p in r]
    wide = [[(rng.randrange(65536), rng.randrange(65536), rng.randrange(65536), rng.randrange(65536))
             for x in range(w)] for y in range(h)]
    yield "rgba16", w, h, png(w, h, 6, 16, grid(lambda x, y: wide[y][x])), \
        [tuple(v >> 8 for v in p) for r in wide for p in r]
    grey = [[rng.randrange(256) for x in range(w)] for y in range(h)]
    yield "grey8", w, h, png(w, h, 0, 8, grid(lambda x, y: (grey[y][x],))), \
        [(g, g, g, 255) for r in grey for g in r]
    yield "greyalpha8", w, h, png(w, h, 4, 8, grid(lambda x, y: (grey[y][x], 255 - grey[y][x]))), \
        [(g, g, g, 255 - g) for r in grey for g in r]
    yield "grey2", w, h, png(w, h, 0, 2, grid(lambda x, y: (grey[y][x] & 3,))), \
        [((g & 3) * 85,) * 3 + (255,) for r in grey for g in r]
    palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for i in range(16)]
    alphas = [rng.randrange(256) for i in range(10)]  # entries past these are opaque
    extra = chunk(b"PLTE", bytes(c for p in palette for c in p)) + chunk(b"tRNS", bytes(alphas))
    index = [[rng.randrange(16) for x in range(w)] for y in range(h)]
    yield "palette4-trns", w, h, png(w, h, 3, 4, grid(lambda x, y: (index[y][x],)), extra=extra), \
        [palette[i] + (alphas[i] if i < len(alphas) else 255,) for r in index for i in r]


def write(folder):
    with open(folder + "/cases.txt", "w") as listing:
        for name, w, h, data, pixels in cases():
            with open("%s/%s.png" % (folder, name), "wb") as f:
                f.write(data)
            with open("%s/%s.rgba" % (folder, name), "wb") as f:
                f.write(bytes(c for p in pixels for c in p))
            listing.write("%s %d %d\n" % (name, w, h))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def decode(path, target):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])[0]
        if kind == b"IHDR":
            width, height, depth, color_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and color_type in (2, 6) and interlace == 0
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    channels = 3 if color_type == 2 else 4
    raw, stride = zlib.decompress(idat), width * channels
    previous, out, i = bytearray(stride), bytearray(), 0
    for y in range(height):
        kind, row = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = row[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            row[x] = (row[x] + [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]) & 255
        for x in range(width):
            out += row[x * channels:x * channels + 3] + (row[x * channels + 3:x * channels + 4] or b"\xff")
        previous = row
    with open(target, "wb") as f:
        f.write(bytes(out))
    print(width, height)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        decode(sys.argv[2], sys.argv[3])
