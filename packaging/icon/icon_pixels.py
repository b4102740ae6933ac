#!/usr/bin/env python3
"""Turns a PNG that rsvg-convert rendered (8-bit RGBA, not interlaced) into a C++ header holding
its pixels as 32-bit ARGB words, so that the game carries its window icon without an image
library of its own.

    icon_pixels.py ICON.png OUT.h
"""

import struct
import sys
import zlib


def rgba_rows(png: bytes) -> tuple[int, int, list[bytes]]:
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, data, header = 8, b"", None
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError(f"expected 8-bit RGBA without interlacing, got depth {depth} colour {colour}")
    raw = zlib.decompress(data)
    stride = width * 4
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[x] = (line[x] + near[2]) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def main():
    source, target = sys.argv[1:3]
    width, height, rows = rgba_rows(open(source, "rb").read())
    words = []
    for row in rows:
        for x in range(0, len(row), 4):
            r, g, b, a = row[x:x + 4]
            words.append(f"0x{a:02x}{r:02x}{g:02x}{b:02x}u")
    lines = [", ".join(words[i:i + 8]) for i in range(0, len(words), 8)]
    with open(target, "w") as out:
        out.write("// Made at build time from packaging/hollenby.svg by icon_pixels.py: do not edit.\n"
                  "#pragma once\n\n#include <cstdint>\n\nnamespace platform::icon {\n\n"
                  f"inline constexpr int kWidth = {width};\ninline constexpr int kHeight = {height};\n"
                  "// Row by row from the top, each pixel 0xAARRGGBB.\n"
                  f"inline constexpr std::uint32_t kPixels[{len(words)}] = {{\n    "
                  + ",\n    ".join(lines) + "};\n\n}  // namespace platform::icon\n")


if __name__ == "__main__":
    main()
