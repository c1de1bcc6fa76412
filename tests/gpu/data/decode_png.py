#!/usr/bin/env python3
"""An independent PNG decoder for the tests: only the standard library (zlib).

Usage: decode_png.py FILE
Prints "WIDTH HEIGHT" and then the image as 8-bit RGBA bytes in hex, rows top to bottom, on a
second line. Checks the signature, every chunk's CRC, that the image is 8-bit RGBA without
interlacing, and unfilters all five filter types. Exits with status 1 and a message on stderr
for anything it refuses.

Other test scripts import decode(data) -> (width, height, rgba bytes), which raises
ValueError for what it refuses.
"""
import struct
import sys
import zlib


def fail(message):
    raise ValueError(message)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG signature")
    pos, header, idat, ended = 8, None, b"", False
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            fail("bad CRC in " + kind.decode("latin-1"))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    if header is None or not ended:
        fail("missing IHDR or IEND")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        fail("not 8-bit RGBA without interlacing")
    raw = zlib.decompress(idat)
    stride = width * 4
    if len(raw) != height * (stride + 1):
        fail("wrong amount of image data")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 255
            elif kind != 0:
                fail("unknown filter type")
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


def main():
    try:
        width, height, rgba = decode(open(sys.argv[1], "rb").read())
    except ValueError as e:
        sys.stderr.write("%s\n" % e)
        sys.exit(1)
    print(width, height)
    print(rgba.hex())


if __name__ == "__main__":
    main()
