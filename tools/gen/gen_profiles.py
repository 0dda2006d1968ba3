#!/usr/bin/env python3
"""Writes the colour profiles the sample package ships, one per paper family.

    gen_profiles.py PACKAGE_DIR [--check]

Each profile is an ICC version 2 output profile (class "prtr", RGB data, Lab connection
space) with lut16 tables: AToB0-2 from the printer's RGB to Lab, BToA0-2 back, the gamut
tag, the media white point, a description and a copyright. The header names this
driver's colour module ("TVCM") as the preferred CMM and the maker ("TAVK") as device
manufacturer, which the driver's profile check asks for.

The tables come from a printing model of each paper: the drawing's RGB taken as sRGB,
its lightness laid between the paper's black and its white, its chroma scaled by what
the inks reach on that paper and cut at the paper's largest chroma. The paper white
itself (its lightness and tint) is the media white point; the tables are
media-relative, as version 2 asks. With --check nothing is written: the command fails
when a file differs from what the script writes (the test GenProfiles.FilesAreCurrent).
"""
import math
import struct
import sys
from pathlib import Path

D50 = (0.9642, 1.0, 0.8249)
# sRGB primaries adapted to D50 (Bradford), and the inverse.
RGB_TO_XYZ = ((0.4360747, 0.3850649, 0.1430804),
              (0.2225045, 0.7168786, 0.0606169),
              (0.0139322, 0.0971045, 0.7141733))
XYZ_TO_RGB = ((3.1338561, -1.6168667, -0.4906146),
              (-0.9787684, 1.9161415, 0.0334540),
              (0.0719453, -0.2289914, 1.4052427))


class Paper:
    """A paper family: file, names, white (L, a, b), black lightness, ink chroma scale,
    largest chroma, matte or glossy."""

    def __init__(self, file, us, gm, white, black, scale, chroma, matte):
        self.file, self.us, self.gm = file, us, gm
        self.white, self.black, self.scale, self.chroma, self.matte = white, black, scale, chroma, matte

    @property
    def black_relative(self):
        return self.black * 100.0 / self.white[0]


PAPERS = [
    Paper('zuntplain.zcm', 'Plain paper', 'Normalpapier', (94.5, 0.8, -4.0), 24.0, 0.70, 58.0, True),
    Paper('zuntcoat.zcm', 'Coated paper', 'Gestrichenes Papier', (95.0, 0.3, -2.5), 15.0, 0.84, 72.0, True),
    Paper('zuntphoto.zcm', 'Glossy photo paper', 'Glänzendes Fotopapier', (96.0, 0.5, -3.5), 7.0, 0.95, 86.0,
          False),
    Paper('zunttrac.zcm', 'Tracing paper', 'Transparentpapier', (90.0, -0.5, 4.5), 30.0, 0.58, 46.0, True),
]


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def linear_to_srgb(c):
    c = min(max(c, 0.0), 1.0)
    return c * 12.92 if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def xyz_to_lab(x, y, z):
    def f(t):
        return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116
    fx, fy, fz = f(x / D50[0]), f(y / D50[1]), f(z / D50[2])
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def lab_to_xyz(l, a, b):
    fy = (l + 16) / 116
    fx, fz = fy + a / 500, fy - b / 200

    def g(t):
        return t ** 3 if t ** 3 > 216 / 24389 else (116 * t - 16) / (24389 / 27)
    return g(fx) * D50[0], g(fy) * D50[1], g(fz) * D50[2]


def mul(m, v):
    return tuple(sum(m[i][k] * v[k] for k in range(3)) for i in range(3))


def device_to_lab(paper, rgb):
    """The media-relative Lab the printer lays down for a device RGB."""
    l, a, b = xyz_to_lab(*mul(RGB_TO_XYZ, tuple(srgb_to_linear(c) for c in rgb)))
    k = paper.black_relative
    l = k + (100.0 - k) * l / 100.0
    a, b = a * paper.scale, b * paper.scale
    c = math.hypot(a, b)
    # the inks reach less chroma near the paper's white and its black
    limit = paper.chroma * math.sin(math.pi * min(max((l - k) / (100.0 - k), 0.0), 1.0)) ** 0.5
    if c > limit > 0:
        a, b = a * limit / c, b * limit / c
    return l, a, b


def lab_to_device(paper, lab):
    """The device RGB that prints a media-relative Lab (clipped into the gamut)."""
    l, a, b = lab
    k = paper.black_relative
    l = min(max((l - k) * 100.0 / (100.0 - k), 0.0), 100.0)
    a, b = a / paper.scale, b / paper.scale
    return tuple(linear_to_srgb(c) for c in mul(XYZ_TO_RGB, lab_to_xyz(l, a, b)))


def in_gamut(paper, lab):
    l, a, b = lab
    k = paper.black_relative
    if l < k - 0.5:
        return False
    limit = paper.chroma * math.sin(math.pi * min(max((l - k) / (100.0 - k), 0.0), 1.0)) ** 0.5
    return math.hypot(a, b) <= limit + 0.5


def u16(v):
    return min(max(int(round(v)), 0), 0xFFFF)


def lab_encode(lab):
    l, a, b = lab
    return (u16(l * 0xFF00 / 100.0), u16((a + 128.0) * 256.0), u16((b + 128.0) * 256.0))


def lab_decode(i, j, k, grid):
    step = 0xFFFF / (grid - 1)
    return (i * step * 100.0 / 0xFF00, j * step / 256.0 - 128.0, k * step / 256.0 - 128.0)


def s15(v):
    return struct.pack('>i', int(round(v * 65536)))


def lut16(inputs, outputs, grid, clut):
    """A lut16Type tag: identity matrix, two-entry identity curves, the table."""
    data = b'mft2' + b'\0' * 4 + bytes([inputs, outputs, grid, 0])
    for i in range(3):
        for j in range(3):
            data += s15(1.0 if i == j else 0.0)
    data += struct.pack('>HH', 2, 2)
    data += struct.pack('>HH', 0, 0xFFFF) * inputs
    data += b''.join(struct.pack('>H', v) for v in clut)
    data += struct.pack('>HH', 0, 0xFFFF) * outputs
    return data


def a2b(paper, grid=17):
    clut = []
    for r in range(grid):
        for g in range(grid):
            for b in range(grid):
                clut += lab_encode(device_to_lab(paper, (r / (grid - 1), g / (grid - 1), b / (grid - 1))))
    return lut16(3, 3, grid, clut)


def b2a(paper, grid=17):
    clut = []
    for i in range(grid):
        for j in range(grid):
            for k in range(grid):
                rgb = lab_to_device(paper, lab_decode(i, j, k, grid))
                clut += [u16(c * 0xFFFF) for c in rgb]
    return lut16(3, 3, grid, clut)


def gamut(paper, grid=9):
    clut = []
    for i in range(grid):
        for j in range(grid):
            for k in range(grid):
                clut.append(0 if in_gamut(paper, lab_decode(i, j, k, grid)) else 0xFFFF)
    return lut16(3, 1, grid, clut)


def text_description(text):
    ascii_text = text.encode('ascii') + b'\0'
    return (b'desc' + b'\0' * 4 + struct.pack('>I', len(ascii_text)) + ascii_text + struct.pack('>II', 0, 0)
            + struct.pack('>HB', 0, 0) + b'\0' * 67)


def xyz_tag(xyz):
    return b'XYZ ' + b'\0' * 4 + b''.join(s15(v) for v in xyz)


def profile(paper):
    white = lab_to_xyz(*paper.white)
    shared_a2b, shared_b2a = a2b(paper), b2a(paper)
    tags = [
        (b'desc', text_description('TX 510 ' + paper.us)),
        (b'cprt', b'text' + b'\0' * 4 + b'Colour profile of the sample driver package\0'),
        (b'wtpt', xyz_tag(white)),
        (b'A2B0', shared_a2b), (b'A2B1', shared_a2b), (b'A2B2', shared_a2b),
        (b'B2A0', shared_b2a), (b'B2A1', shared_b2a), (b'B2A2', shared_b2a),
        (b'gamt', gamut(paper)),
    ]
    table_size = 4 + 12 * len(tags)
    offset = 128 + table_size
    placed, blobs, entries = {}, b'', []
    for signature, data in tags:
        key = id(data)
        if key not in placed:
            placed[key] = offset + len(blobs)
            blobs += data + b'\0' * ((4 - len(data) % 4) % 4)
        entries.append(struct.pack('>4sII', signature, placed[key], len(data)))
    body = struct.pack('>I', len(tags)) + b''.join(entries) + blobs
    size = 128 + len(body)
    header = struct.pack('>I4sI4s4s4s', size, b'TVCM', 0x02100000, b'prtr', b'RGB ', b'Lab ')
    header += struct.pack('>6H', 2024, 4, 1, 0, 0, 0)
    header += b'acsp' + b'MSFT' + struct.pack('>I', 0) + b'TAVK' + struct.pack('>I', 0x0510)
    header += struct.pack('>Q', 0x2 if paper.matte else 0x0) + struct.pack('>I', 0)
    header += b''.join(s15(v) for v in D50) + b'TAVK'
    header += b'\0' * (128 - len(header))
    return header + body


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    folder = Path(argv[1])
    check = '--check' in argv[2:]
    stale = []
    for paper in PAPERS:
        data = profile(paper)
        path = folder / paper.file
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(paper.file)
        else:
            path.write_bytes(data)
    if stale:
        sys.stderr.write('gen_profiles.py: not what the script writes (run it on package/): ' + ', '.join(stale) + '\n')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
