#!/usr/bin/env python3
"""The gallery's --screenshot, page by page: each PNG decodes, is not blank, looks like its
committed reference, and together the pages paint every one of the 68 control classes.

Usage: test_gallery_screenshot.py GALLERY OUTPUT_DIR [--update] [--emulator RUNNER]

--emulator runs a Windows build of the gallery through RUNNER (scripts/wine.sh), hands it the
screenshot's path on Wine's drive for the host's root, and allows for its text: GDI draws it
with Wine's fonts instead of FreeType with the Linux ones (MATCH_FOREIGN_TEXT).

Each page is rendered at half scale (640 x 400) and reduced to a 80 x 50 thumbnail of
luminance (8 x 8 pixel blocks). The comparison with tests/window/data/gallery_<page>.png is
loose on purpose: glyph rasterisation and the GL driver may differ a little between machines,
a page with missing or misplaced controls may not. --update rewrites the references (look at
them and at the screenshots before committing).
"""
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gpu", "data"))
from decode_png import decode as decode_png  # noqa: E402
DATA = os.path.join(HERE, "data")

PAGES = ["basic", "input", "value", "choice", "data", "layout", "navigation", "menus",
         "feedback", "material", "immediate"]
WIDTH, HEIGHT, BLOCK = 640, 400, 8
THUMB_W, THUMB_H = WIDTH // BLOCK, HEIGHT // BLOCK

# Luminance 0..255. A page matches its reference when the mean absolute difference of the
# thumbnails stays below MATCH; a rendering with its controls gone differs by far more (the
# check below proves that on every run with the page's own blurred-out version).
MATCH = 1.5
# Under Wine the pages differed from the Linux references by 0.5 to 1.5, with their controls
# removed by 3.4 and more.
MATCH_FOREIGN_TEXT = 2.0
# A page shows controls: its content area (right of the sidebar) holds this many blocks whose
# luminance differs from the next block by more than EDGE.
EDGE = 6.0
MIN_EDGE_BLOCKS = 60

CONTROLS = (
    "Button Label CheckBox RadioButton Switch TextField TextArea PasswordField SearchField "
    "Slider ProgressBar ScrollBar ComboSelect ComboBox ListBox Spinner Tabs MenuBar "
    "DropDownMenu RightClickMenu ToolBar StatusBar Callout Tooltip Notification Dialog Modal "
    "MessageBox Panel GroupBox Accordion SplitPane ScrollPane TreeView Table GridView "
    "PropertyGrid Paginator Sidebar NavBar Breadcrumb ColorPicker DatePicker TimePicker "
    "FilePicker DirectoryPicker IconButton ToggleButton RadioGroup ButtonGroup ListItem "
    "TreeNode TableCell TabPage Card Avatar Badge Separator SpinnerIndicator RingProgress "
    "DragBar RangeSlider NumberField KeyBindingField AutoComplete PopupMenu ContextMenu "
    "CommandPalette").split()


def decode(path):
    with open(path, "rb") as f:
        return decode_png(f.read())


def encode(path, width, height, rgba):
    """An 8-bit RGBA PNG, filter type 0 on every row."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def thumbnail(width, rgba):
    sums = [0.0] * (THUMB_W * THUMB_H)
    for y in range(HEIGHT):
        row = y * width * 4
        t_row = (y // BLOCK) * THUMB_W
        for x in range(WIDTH):
            i = row + x * 4
            sums[t_row + x // BLOCK] += 0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2]
    return [s / (BLOCK * BLOCK) for s in sums]


def thumb_rgba(thumb):
    return b"".join(bytes((round(v),) * 3 + (255,)) for v in thumb)


def read_reference(page):
    width, height, rgba = decode(os.path.join(DATA, "gallery_%s.png" % page))
    assert (width, height) == (THUMB_W, THUMB_H), "reference size %dx%d" % (width, height)
    return [float(rgba[i]) for i in range(0, len(rgba), 4)]


def mad(a, b):
    """Mean absolute difference over the page's content area (right of the sidebar)."""
    first = 240 // BLOCK
    total = 0.0
    for y in range(THUMB_H):
        for x in range(first, THUMB_W):
            total += abs(a[y * THUMB_W + x] - b[y * THUMB_W + x])
    return total / (THUMB_H * (THUMB_W - first))


def edge_blocks(thumb):
    first = 240 // BLOCK  # right of the sidebar: the page's own controls
    count = 0
    for y in range(THUMB_H):
        for x in range(first, THUMB_W - 1):
            if abs(thumb[y * THUMB_W + x] - thumb[y * THUMB_W + x + 1]) > EDGE:
                count += 1
    return count


def flattened(thumb):
    """The page with its controls blurred away: each row's content area at its mean."""
    out = list(thumb)
    first = 240 // BLOCK
    for y in range(THUMB_H):
        row = out[y * THUMB_W + first:(y + 1) * THUMB_W]
        mean = sum(row) / len(row)
        for x in range(first, THUMB_W):
            out[y * THUMB_W + x] = mean
    return out


def main():
    gallery, output = sys.argv[1], sys.argv[2]
    options = sys.argv[3:]
    update = "--update" in options
    runner = []
    match = MATCH
    if "--emulator" in options:
        runner = [options[options.index("--emulator") + 1]]
        match = MATCH_FOREIGN_TEXT
    os.makedirs(output, exist_ok=True)
    failures, painted = [], set()
    for page in PAGES:
        png = os.path.join(output, "gallery_%s.png" % page)
        if os.path.exists(png):
            os.remove(png)
        target = "Z:" + os.path.abspath(png) if runner else png
        run = subprocess.run(runner + [gallery, "--screenshot", target, "--page", page,
                                       "--scale", "0.5"],
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            failures.append("%s: gallery failed: %s" % (page, run.stderr.strip()))
            continue
        for line in run.stdout.splitlines():
            if line.startswith("painted:"):
                painted.update(line[len("painted:"):].split())
        width, height, rgba = decode(png)
        if (width, height) != (WIDTH, HEIGHT):
            failures.append("%s: %d x %d, expected %d x %d" % (page, width, height, WIDTH, HEIGHT))
            continue
        thumb = thumbnail(width, rgba)
        edges = edge_blocks(thumb)
        if edges < MIN_EDGE_BLOCKS:
            failures.append("%s: looks blank (%d edge blocks, at least %d expected)" %
                            (page, edges, MIN_EDGE_BLOCKS))
        if update:
            encode(os.path.join(DATA, "gallery_%s.png" % page), THUMB_W, THUMB_H,
                   thumb_rgba(thumb))
            continue
        reference = read_reference(page)
        own = mad(thumb, reference)
        blurred = mad(flattened(thumb), reference)
        print("%-10s edge blocks %4d  difference from reference %.2f (controls removed: %.2f)" %
              (page, edges, own, blurred))
        if own >= match:
            failures.append("%s: differs from its reference by %.2f (limit %.1f); see %s" %
                            (page, own, match, png))
        if blurred < 2 * MATCH:
            failures.append("%s: the reference cannot tell the page from an empty one (%.2f)" %
                            (page, blurred))
    missing = [name for name in CONTROLS if name not in painted]
    if missing:
        failures.append("controls never painted: " + " ".join(missing))
    print("%d of %d control classes painted" % (len(CONTROLS) - len(missing), len(CONTROLS)))
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
