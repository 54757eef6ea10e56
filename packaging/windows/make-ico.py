#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Packs PNG pictures into one Windows icon file (.ico), each kept as PNG.

Usage: make-ico.py OUTPUT.ico PICTURE.png...
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
HEADER_SIZE = 6
ENTRY_SIZE = 16


def png_size(data, name):
    if not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        raise SystemExit("%s is not a PNG picture" % name)
    return struct.unpack(">II", data[16:24])


def main(output, pictures):
    images = []
    for name in pictures:
        with open(name, "rb") as picture:
            data = picture.read()
        width, height = png_size(data, name)
        if width > 256 or height > 256:
            raise SystemExit("%s is larger than an icon's 256 x 256" % name)
        images.append((width, height, data))
    offset = HEADER_SIZE + ENTRY_SIZE * len(images)
    entries = b""
    for width, height, data in images:
        # 0 stands for 256; no palette; one plane; 32 bits a pixel.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, "wb") as icon:
        icon.write(struct.pack("<HHH", 0, 1, len(images)) + entries)
        for _, _, data in images:
            icon.write(data)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])
