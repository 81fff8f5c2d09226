#!/usr/bin/env python3
"""Writes the demo's sample pictures: small grey-scale baseline JFIF files, each 8x8 block one shade."""
import struct
import sys
from pathlib import Path

DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
# Every block has only its DC term, so the AC table needs the end-of-block code alone.
AC_BITS = [1] + [0] * 15
AC_VALUES = [0x00]


def canonical_codes(bits, values):
    codes, code, index = {}, 0, 0
    for length, count in enumerate(bits, start=1):
        for _ in range(count):
            codes[values[index]] = (code, length)
            code += 1
            index += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def put(self, value, length):
        for shift in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0x00)
                self.acc, self.count = 0, 0

    def finish(self):
        while self.count:
            self.put(1, 1)
        return bytes(self.out)


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def encode(width, height, shade):
    dc_codes, ac_codes = canonical_codes(DC_BITS, DC_VALUES), canonical_codes(AC_BITS, AC_VALUES)
    bits, previous = BitWriter(), 0
    for by in range((height + 7) // 8):
        for bx in range((width + 7) // 8):
            dc = 8 * (shade(bx, by) - 128)
            diff, previous = dc - previous, dc
            category = abs(diff).bit_length()
            bits.put(*dc_codes[category])
            if category:
                bits.put(diff if diff > 0 else diff + (1 << category) - 1, category)
            bits.put(*ac_codes[0x00])
    return b"".join([
        b"\xFF\xD8",
        segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"),
        segment(0xDB, b"\x00" + b"\x01" * 64),
        segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00"),
        segment(0xC4, b"\x00" + bytes(DC_BITS) + bytes(DC_VALUES)),
        segment(0xC4, b"\x10" + bytes(AC_BITS) + bytes(AC_VALUES)),
        segment(0xDA, b"\x01\x01\x00\x00\x3F\x00"),
        bits.finish(),
        b"\xFF\xD9",
    ])


SAMPLES = {
    "dawn.jpg": (48, 32, lambda x, y: 40 + 30 * x),
    "harbour.jpg": (40, 40, lambda x, y: 60 + 35 * y),
    "market.jpg": (64, 24, lambda x, y: 200 if (x + y) % 2 else 50),
}

if __name__ == "__main__":
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    for name, (width, height, shade) in SAMPLES.items():
        (folder / name).write_bytes(encode(width, height, shade))
