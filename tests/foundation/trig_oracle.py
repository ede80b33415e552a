#!/usr/bin/python3
"""Prints the MD5 of the trig table file, computed from the table formulas with numpy float32."""
import hashlib
import math
import struct

import numpy as np

f32 = np.float32


def bits(pattern):
    return np.frombuffer(struct.pack("<I", pattern), dtype="<f4")[0]


pi = bits(0x40490FDB)
quarter_pi = bits(0x3F490FDA)
sine = np.empty(8193, dtype="<f4")
cosine = np.empty(8193, dtype="<f4")
acos = np.empty(8193, dtype="<u2")
atan = np.empty(10432, dtype="<u2")
for i in range(8193):
    s = f32(math.sin(float(f32(f32(i) * f32(2.0**-15)) * pi)))
    sine[i] = s
    cosine[i] = f32(math.sqrt(float(f32(1.0) - s * s)))
    acos[i] = int((32768.0 / float(pi)) * math.acos((4096.0 - i) * 2.0**-12))
scale = float(f32(8192.0) / quarter_pi)
for j in range(10432):
    atan[j] = int(scale * math.atan(float(f32(j) / f32(10431.0))))
print(hashlib.md5(sine.tobytes() + cosine.tobytes() + atan.tobytes() + acos.tobytes()).hexdigest())
