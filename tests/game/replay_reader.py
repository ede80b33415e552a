#!/usr/bin/python3
"""An independent reader of ".rep" files, for the session tests.

Usage: replay_reader.py REPLAY [LEVEL]

Parses the header, every chunk and the trailer with struct, checks the double digest (and, given
the level file, its digest) with hashlib, checks that the frames fall at the recording times
(0, 25, 150, 275 and every 125 ms after, one more at every event, and a closing one) and prints:

  names LEVEL PACK PLAYER
  frame KIND B1 .. B9      KIND: periodic, event or closing; B: the nine floats as hex bits
  turn | take INDEX | sound ID
  end X Y Z                the crash point as hex bits
  trailer TIME CRASHED FLAG

Exits 1 with a message on the first fault.
"""
import hashlib
import struct
import sys

MAGIC = b"PZR\x11"
TRAILER = 38
FRAME = 36


def fail(message):
    print("fault: " + message)
    sys.exit(1)


def read_name(data, at):
    units = []
    while True:
        if at + 2 > len(data):
            fail("name runs past the data")
        (unit,) = struct.unpack_from("<H", data, at)
        at += 2
        if unit == 0:
            return bytes(struct.pack("<%dH" % len(units), *units)).decode("utf-16-le"), at
        units.append(unit)


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) < 4 + 6 + TRAILER or data[:4] != MAGIC:
        fail("not a replay")
    body, sealed, level_md5 = data[:-32], data[-32:-16], data[-16:]
    if hashlib.md5(hashlib.md5(body).digest()).digest() != sealed:
        fail("double digest")
    if len(sys.argv) > 2 and sys.argv[2] and hashlib.md5(open(sys.argv[2], "rb").read()).digest() != level_md5:
        fail("level digest")
    final_time, crashed, flag = struct.unpack_from("<fBB", data, len(data) - TRAILER)
    end_of_chunks = len(data) - TRAILER

    at = 4
    level, at = read_name(data, at)
    pack, at = read_name(data, at)
    player, at = read_name(data, at)
    print("names %s %s %s" % (level, pack, player))

    # (time, kind, bits) for every frame; events after the frame they follow.
    out = []
    frames = []
    chunks = []
    while at < end_of_chunks:
        if at + 12 > end_of_chunks:
            fail("chunk header past the chunks")
        kind, raw, stored = struct.unpack_from("<III", data, at)
        at += 12
        if stored != 0:
            fail("compressed chunk")
        payload = data[at:at + raw]
        if len(payload) != raw or at + raw > end_of_chunks:
            fail("chunk data past the chunks")
        at += raw
        chunks.append((kind, payload))
    if at != end_of_chunks:
        fail("chunks do not end at the trailer")
    if not chunks or chunks[0][0] != 0:
        fail("first chunk is not a frames chunk")
    if chunks[-1][0] != 3 or len(chunks) < 2 or chunks[-2][0] != 0:
        fail("the end chunk does not follow a frames chunk")

    for i, (kind, payload) in enumerate(chunks):
        if kind == 0:
            if len(payload) == 0 or len(payload) % FRAME:
                fail("frames chunk of %d bytes" % len(payload))
            count = len(payload) // FRAME
            for k in range(count):
                raw_frame = payload[k * FRAME:(k + 1) * FRAME]
                bits = struct.unpack("<9I", raw_frame)
                (time,) = struct.unpack("<f", raw_frame[32:])
                last = k == count - 1
                if last and chunks[i + 1][0] == 3:
                    role = "closing"
                elif last:
                    role = "event"
                else:
                    role = "periodic"
                frames.append((time, role))
                out.append("frame %s %s" % (role, " ".join("%08x" % b for b in bits)))
        elif kind == 1:
            if payload:
                fail("turn chunk with data")
            out.append("turn")
        elif kind == 2:
            (index,) = struct.unpack("<I", payload)
            out.append("take %d" % index)
        elif kind == 3:
            if i != len(chunks) - 1 or len(payload) != 12:
                fail("end chunk")
            out.append("end %08x %08x %08x" % struct.unpack("<3I", payload))
        elif kind == 4:
            (sound,) = struct.unpack("<B", payload)
            out.append("sound %d" % sound)
        else:
            fail("chunk type %d" % kind)

    # The periodic frames: 0, 25, then every 125 ms up to the last one.
    periodic = [t for t, role in frames if role == "periodic"]
    # An event at a periodic time may close a chunk with its periodic frame as the last one of
    # its chunk only when the event frame follows it; here every periodic frame stands alone.
    expected = [0.0, 25.0]
    while len(expected) < len(periodic):
        expected.append(expected[-1] + 125.0)
    if periodic != expected:
        fail("periodic frames at %s" % periodic)
    times = [t for t, _ in frames]
    if times != sorted(times):
        fail("frames out of time order")
    closing = [t for t, role in frames if role == "closing"]
    if closing != [final_time]:
        fail("closing frame at %s, final time %s" % (closing, final_time))
    if periodic and periodic[-1] + 125.0 <= final_time - 25.0:
        fail("periodic frames stop early")

    for line in out:
        print(line)
    print("trailer %08x %d %d" % (struct.unpack("<I", struct.pack("<f", final_time))[0], crashed, flag))


main()
