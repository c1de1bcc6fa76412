#!/usr/bin/env python3
"""Decodes the PNG files the Windows encoder wrote and compares them with their inputs.

    check_png.py <directory>

Every <name>.png under the directory must be an 8-bit RGBA (colour type 6) image whose
pixels equal, byte for byte, the <name>.rgba file beside it ("<width> <height>\\n" and the
raw rows). The decoder is written here from the PNG file format on purpose: it shares
nothing with the encoder under test.
"""
import pathlib
import struct
import sys
import zlib


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG signature")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in %s" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError("expected 8-bit RGBA, not interlaced: %r" % (header,))
    raw, stride, out, prev = zlib.decompress(idat), width * 4, bytearray(), bytearray(width * 4)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
            elif filt != 0:
                raise ValueError("unknown filter %d" % filt)
        out += line
        prev = line
    return width, height, bytes(out)


def main():
    root = pathlib.Path(sys.argv[1])
    pngs = sorted(p for p in root.rglob("*.png") if p.with_suffix(".rgba").exists())
    if not pngs:
        print("no PNG files with inputs under", root)
        return 1
    failed = 0
    for png in pngs:
        head, _, pixels = png.with_suffix(".rgba").read_bytes().partition(b"\n")
        expected = tuple(int(v) for v in head.split()) + (pixels,)
        try:
            got = decode(png.read_bytes())
        except ValueError as e:
            got = e
        ok = got == expected
        failed += not ok
        print("%s %s" % ("ok  " if ok else "FAIL", png.relative_to(root)))
        if not ok:
            print("   expected", expected, "\n   got     ", got)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
