#!/usr/bin/env python3
"""Draws the interface's two bitmaps into uikit/assets/ (Python standard library only):

- icon_ring_with_glow.svg: a drawing that carries, as a base64 PNG image, a 467 x 467 bitmap of a
  thin ring with a soft glow, violet shading into pink and brightest on one side, so that its slow
  turn under the chord circle shows (the bitmap exists only inside the drawing); and
- image_step_glow.png(315 x 300): a soft round glow spot laid over the playing sequencer step.

Run it again after changing a parameter; the output is deterministic.
"""

import base64
import math
import struct
import zlib
from pathlib import Path

ASSETS = Path(__file__).resolve().parent.parent / "uikit" / "assets"

VIOLET = (0x92, 0x5C, 0xFC)
PINK = (0xFF, 0x45, 0x76)
LAVENDER = (0xD8, 0xCC, 0xFF)


def encode_png(width, height, pixels):
    """pixels: bytes of width * height straight-alpha RGBA, rows top to bottom."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 4
    raw = b"".join(b"\x00" + pixels[y * stride:(y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3.0 - 2.0 * t)


def to_byte(v):
    return max(0, min(255, int(round(v))))


def ring_pixels(size = 467):
    # The chord circle covers the ring's inside up to about 198 px of this bitmap's radius; the
    # ring sits in the band that stays visible, its glow fading out before the bitmap's edge.
    centre = (size - 1) / 2.0
    radius = 213.0
    core_half_width = 2.2
    glow_width = 10.0
    out = bytearray()

    for y in range(size):
        for x in range(size):
            dx, dy = x - centre, y - centre
            d = abs(math.hypot(dx, dy) - radius)

            # Brightest at the top(angle 0), dimmest opposite; violet there, pink at the bright side.
            angle = math.atan2(dx, -dy)
            lit = (1.0 + math.cos(angle)) / 2.0
            intensity = 0.25 + 0.75 * lit ** 1.6

            core = 1.0 - smoothstep(core_half_width - 0.8, core_half_width + 0.8, d)
            glow = math.exp(-(d / glow_width) ** 2) * 0.6 + math.exp(-(d / (2.2 * glow_width)) ** 2) * 0.2
            edge = 1.0 - smoothstep(centre - 8.0, centre, math.hypot(dx, dy))

            colour = mix(VIOLET, PINK, lit ** 2)
            core_colour = mix(colour, LAVENDER, 0.55)
            a_core = core * (0.55 + 0.45 * intensity)
            a_glow = min(1.0, glow * intensity) * edge
            alpha = a_core + a_glow * (1.0 - a_core)

            if alpha <= 0.0:
                out += b"\x00\x00\x00\x00"
                continue

            w = a_core / alpha
            rgb = mix(colour, core_colour, w)
            out += bytes((to_byte(rgb[0]), to_byte(rgb[1]), to_byte(rgb[2]), to_byte(alpha * 255)))

    return bytes(out)


def step_glow_pixels(width = 315, height = 300):
    # The user draws the dot at 1/2.4 of the bitmap's height; the glow tints the dot, spreads well
    # beyond it and is gone at the bitmap's border.
    cx, cy = (width - 1) / 2.0, (height - 1) / 2.0
    reach = height / 2.0
    out = bytearray()

    for y in range(height):
        for x in range(width):
            r = math.hypot(x - cx, y - cy)
            window = 1.0 - smoothstep(0.72 * reach, reach, r)
            alpha = 0.62 * math.exp(-(r / 82.0) ** 2) * window
            rgb = mix(VIOLET, LAVENDER, math.exp(-(r / 60.0) ** 2))

            if alpha <= 0.0:
                out += b"\x00\x00\x00\x00"
            else:
                out += bytes((to_byte(rgb[0]), to_byte(rgb[1]), to_byte(rgb[2]), to_byte(alpha * 255)))

    return bytes(out)


def main():
    ring = encode_png(467, 467, ring_pixels())
    (ASSETS / "image_step_glow.png").write_bytes(encode_png(315, 300, step_glow_pixels()))

    encoded = base64.b64encode(ring).decode("ascii")
    lines = "\n".join(encoded[i:i + 100] for i in range(0, len(encoded), 100))
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           'width="467" height="467" viewBox="0 0 467 467">\n'
           '<image x="0" y="0" width="467" height="467" xlink:href="data:image/png;base64,\n'
           + lines + '"/>\n</svg>\n')
    (ASSETS / "icon_ring_with_glow.svg").write_text(svg)


if __name__ == "__main__":
    main()
