#!/usr/bin/python3
"""Python's codecs as the oracle of UTF-16 to UTF-8 conversion.

Reads lines of UTF-16 units in hexadecimal, space separated, and prints for each a line of two
words: the UTF-8 bytes in hexadecimal with every unpaired surrogate replaced by U+FFFD, and the
strict UTF-8 bytes, or "refused" when the units hold an unpaired surrogate ("-" for no bytes).
"""
import struct
import sys

for line in sys.stdin:
    units = [int(word, 16) for word in line.split()]
    raw = struct.pack("<%dH" % len(units), *units)
    replaced = raw.decode("utf-16-le", "replace").encode("utf-8").hex() or "-"
    try:
        strict = raw.decode("utf-16-le").encode("utf-8").hex() or "-"
    except UnicodeDecodeError:
        strict = "refused"
    print(replaced, strict)
