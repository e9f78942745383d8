#!/usr/bin/env python3
"""Packs the rendered PNG sizes into veltrix-zvr100.ico (PNG-compressed entries, Windows Vista
and later) for the Windows program and installer icon.

Run after render-icons: python3 data/icons/make_ico.py"""
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent
sizes = [16, 24, 32, 48, 64, 256]
images = [(here / f"hicolor/{s}x{s}/veltrix-zvr100.png").read_bytes() for s in sizes]

header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b""
for size, data in zip(sizes, images):
    dim = 0 if size == 256 else size  # 0 means 256 in an icon directory
    entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
(here / "veltrix-zvr100.ico").write_bytes(header + entries + b"".join(images))
