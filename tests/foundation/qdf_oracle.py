#!/usr/bin/python3
"""Writes a ".qdf" archive from its format description alone, with struct and zlib, and the
files it should hold into a folder of expected contents.

usage: qdf_oracle.py ARCHIVE EXPECTED_FOLDER
"""
import os
import struct
import sys
import zlib

# (name, children) is a folder; (name, data, compressed) is a file.
TREE = [
    ("readme.txt", b"plain text at the root\n", False),
    ("images", [
        ("logo.pzi", bytes((i * 31) & 0xFF for i in range(2000)), True),
        ("empty.bin", b"", False),
        ("icons", [
            ("a.pzi", b"icon " * 300, True),
            ("zero.z", b"", True),
        ]),
    ]),
    ("Maps", [
        ("Pack", [
            ("\u00e9t\u00e9 \u65e5.lev", b"POT14" + bytes(range(256)), False),
        ]),
    ]),
    ("cut\0tail.dat", b"the name ends at its zero unit", False),
    ("void", []),
]


def name_bytes(name):
    units = name.encode("utf-16-le")
    return struct.pack("<H", len(units) // 2) + units


def main():
    archive, expected = sys.argv[1], sys.argv[2]
    directory = bytearray(b"QDF2")
    directory += name_bytes("Root") + struct.pack("<HII", 0, len(TREE), 0)
    data = bytearray()

    def records(items, disk):
        nonlocal directory, data
        for item in items:
            name = item[0]
            path = os.path.join(disk, name.split("\0")[0])
            if isinstance(item[1], list):
                directory += name_bytes(name) + struct.pack("<HII", 0, len(item[1]), 0)
                os.makedirs(path, exist_ok=True)
                records(item[1], path)
            else:
                payload, compressed = item[1], item[2]
                stored = zlib.compress(payload) if compressed else payload
                flags = 0x0001 | (0x0100 if compressed else 0)
                directory += name_bytes(name) + struct.pack("<HII", flags, len(data), len(payload))
                data += stored
                with open(path, "wb") as f:
                    f.write(payload)

    os.makedirs(expected, exist_ok=True)
    records(TREE, expected)
    with open(archive, "wb") as f:
        f.write(directory + data)


main()
