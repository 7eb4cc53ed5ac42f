#!/usr/bin/env python3
"""Splits an animated GIF into one GIF file per frame, byte for byte.

Each output file is the input's header, logical screen descriptor and global
colour table, then the graphic control extension that preceded the frame (if
any), the frame's image descriptor, local colour table and image data exactly
as the encoder wrote them, and a trailer. Nothing is decoded or re-encoded, so
the files carry the encoder's own LZW streams.

Usage: gifsplit.py ANIMATION.gif OUTDIR PREFIX FIRST_NUMBER
Writes OUTDIR/PREFIX%04d.gif numbered from FIRST_NUMBER; prints the count.
"""

import os
import sys


def table_bytes(packed):
    return 3 * (2 << (packed & 7)) if packed & 0x80 else 0


def skip_sub_blocks(data, pos):
    while True:
        n = data[pos]
        pos += 1
        if n == 0:
            return pos
        pos += n


def split(data):
    if data[:3] != b"GIF":
        raise ValueError("not a GIF file")
    pos = 13 + table_bytes(data[10])
    header = data[:pos]
    control = b""
    frames = []
    while pos < len(data):
        kind = data[pos]
        if kind == 0x3B:
            break
        if kind == 0x21:
            end = skip_sub_blocks(data, pos + 2)
            if data[pos + 1] == 0xF9:
                control = data[pos:end]
            pos = end
        elif kind == 0x2C:
            start = pos
            pos += 10 + table_bytes(data[pos + 9])
            pos = skip_sub_blocks(data, pos + 1)  # minimum code size, then the data
            frames.append(header + control + data[start:pos] + b";")
            control = b""
        else:
            raise ValueError("unexpected byte 0x%02x at %d" % (kind, pos))
    return frames


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    src, outdir, prefix, first = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    with open(src, "rb") as f:
        frames = split(f.read())
    for i, frame in enumerate(frames):
        with open(os.path.join(outdir, "%s%04d.gif" % (prefix, first + i)), "wb") as f:
            f.write(frame)
    print(len(frames))


if __name__ == "__main__":
    main()
