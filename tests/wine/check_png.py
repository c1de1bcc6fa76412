#!/usr/bin/env python3
"""Decodes the PNG files the Windows encoder wrote and compares them with their inputs.

    check_png.py <directory>

Every <name>.png under the directory must be an 8-bit RGBA (colour type 6) image whose
pixels equal, byte for byte, the <name>.rgba file beside it ("<width> <height>\\n" and the
raw rows). The decoder (tests/gpu/data/decode_png.py) is written from the PNG file format
on purpose: it shares nothing with the encoder under test.
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "gpu" / "data"))
from decode_png import decode  # noqa: E402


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
