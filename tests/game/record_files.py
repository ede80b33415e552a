#!/usr/bin/python3
"""Independent writer and checker of the two record files, built from their layout tables.

  record_files.py users OUT [--no-passwords]   writes a profile file with known contents
  record_files.py records OUT                  writes a best-time file with known contents
  record_files.py users-compare FIXTURE WRITTEN
      true when WRITTEN equals FIXTURE in every byte outside the password fields, and every
      password of FIXTURE is stored sealed in WRITTEN (marker, length, no clear text)
"""
import struct
import sys

SEAL_MARK = [0xFDD0, 0xFDD1]
SEAL_OVERHEAD_UNITS = 2 + 20 + 1  # marker, nonce and authenticator (40 bytes), NUL


def text(s):
    """UTF-16LE units with the NUL; None for no text."""
    if s is None:
        return b""
    return s.encode("utf-16-le") + b"\0\0"


def units(s):
    return 0 if s is None else len(s.encode("utf-16-le")) // 2 + 1


def profile(index, volume, game, menu, sky, pictures, practice, thirty, name, pack, login, password, keys,
            progress):
    out = struct.pack("<If6B", index, volume, game, menu, sky, pictures, practice, thirty)
    out += struct.pack("<4I", units(name), units(pack), units(login), units(password))
    out += struct.pack("<6i", *keys)
    out += text(name) + text(pack) + text(login) + text(password)
    out += struct.pack("<I", len(progress))
    for pack_name, done, current, skipped in progress:
        out += struct.pack("<I", units(pack_name)) + text(pack_name)
        out += struct.pack("<3I", done, current, len(skipped)) + struct.pack("<%di" % len(skipped), *skipped)
    return out


def users(with_passwords):
    pw = (lambda s: s) if with_passwords else (lambda s: None)
    return b"".join([
        profile(0, 0.75, 1, 0, 1, 0, 1, 1, "Ann", "default", "ann77", pw("s3cret"), [37, 39, 38, 40, 13, 193],
                [("Pack1", 4, 2, [3, 1]), ("Maps\\Extra", 0, 0, [])]),
        profile(1, 0.0, 0, 0, 0, 0, 0, 0, "Bj\u00f6rn \u2713", None, None, None, [65, 68, 87, 83, 32, 0xBE], []),
        profile(2, 1.0, 1, 1, 1, 1, 0, 0, None, "night", "x", pw("pw \u00e9"), [1, 2, 3, 4, 5, 6],
                [(None, 7, 7, [2, 4, 5, 6, 1])]),
        profile(3, 0.5, 2, 1, 0, 1, 0, 0, "ann", "default", "", None, [-1, 0, 0x7FFFFFFF, 40, 13, 196],
                [("Pack1", 0, 0, [])]),
    ])


def record(index, reserved, time, name, key):
    return struct.pack("<I16sfII", index, reserved, time, units(name), units(key)) + text(name) + text(key)


def records():
    return b"".join([
        record(0, bytes(range(1, 17)), 12345.5, "Ann", "Pack1\\level01.lev"),
        record(1, bytes(16), 9000.0, "Bob", "Pack1\\level01.lev"),
        record(2, b"\xff" * 16, 9000.0, "Cy", "Pack1\\level01.lev"),
        record(3, bytes(16), 500.25, "Ann", "pack1\\LEVEL01.lev"),
        record(4, b"reserved-bytes!!", 0.0, "Dee \u2713", "Maps\\x.lev"),
        record(5, bytes(16), 60000.0, "", "K"),
    ])


def split_users(data):
    """Per record: the bytes outside the password field, the password units."""
    at, out = 0, []
    while at < len(data):
        start = at
        n, p, l, w = struct.unpack_from("<4I", data, at + 14)
        at += 54 + 2 * (n + p + l)
        password = list(struct.unpack_from("<%dH" % w, data, at))
        outside = data[start:start + 26] + data[start + 30:at]
        at += 2 * w
        (count,) = struct.unpack_from("<I", data, at)
        progress_start = at
        at += 4
        for _ in range(count):
            (m,) = struct.unpack_from("<I", data, at)
            at += 4 + 2 * m + 8
            (s,) = struct.unpack_from("<I", data, at)
            at += 4 + 4 * s
        out.append((outside + data[progress_start:at], password))
    assert at == len(data), "trailing bytes"
    return out


def users_compare(fixture, written):
    a, b = split_users(fixture), split_users(written)
    if len(a) != len(b):
        return "record counts differ: %d, %d" % (len(a), len(b))
    for i, ((outside_a, clear), (outside_b, stored)) in enumerate(zip(a, b)):
        if outside_a != outside_b:
            return "record %d differs outside its password" % i
        if not clear:
            if stored:
                return "record %d gained a password" % i
            continue
        if stored[:2] != SEAL_MARK or stored[-1] != 0 or len(stored) != len(clear) - 1 + SEAL_OVERHEAD_UNITS:
            return "record %d: password not stored sealed" % i
        clear_bytes = struct.pack("<%dH" % (len(clear) - 1), *clear[:-1])
        if clear_bytes in written:
            return "record %d: password in the clear" % i
    return None


def main(argv):
    mode = argv[1]
    if mode == "users":
        open(argv[2], "wb").write(users("--no-passwords" not in argv))
    elif mode == "records":
        open(argv[2], "wb").write(records())
    elif mode == "users-compare":
        problem = users_compare(open(argv[2], "rb").read(), open(argv[3], "rb").read())
        if problem:
            print(problem, file=sys.stderr)
            return 1
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
