#!/usr/bin/python3
"""Independent reader of a localisation table, from its layout table.

  loc_dump.py FILE   prints the language name, then one line per record:
                     x y width height and the text's UTF-16 units in hex (no NUL),
                     and "end OFFSET" with the offset after the last record
"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
if data[:8] != "LOC.".encode("utf-16-le"):
    print("bad magic")
    sys.exit(1)
name = data[8:48].decode("utf-16-le").split("\0")[0]
(count,) = struct.unpack_from("<I", data, 48)
print("language " + name)
at = 52
for _ in range(count):
    x, y, w, h = struct.unpack_from("<4i", data, at)
    at += 16
    units = []
    while True:
        (u,) = struct.unpack_from("<H", data, at)
        at += 2
        if u == 0:
            break
        units.append("%04x" % u)
    print("%d %d %d %d %s" % (x, y, w, h, " ".join(units)))
print("end %d" % at)
