#!/usr/bin/python3
"""Reference loader of the two record files, written plainly from their rules: reads a whole
file record by record and writes what saving the loaded table gives.

  record_reload.py records FIXTURE OUT SELECTIONS
      every record goes through the insertion rule (a scan of the table for the level's
      entries, an exchange sort by time, at most ten per level, a tie with the tenth refused,
      the last entry moving into a removed one's place); OUT gets the saved table, SELECTIONS
      one line per level in the order its first entry is stored: the positions of its entries
      as selected (fastest first)
  record_reload.py users FIXTURE OUT
      a profile whose name (up to its first NUL) is in the list already is dropped; OUT gets the
      saved list (the fixture holds no passwords)
"""
import math
import struct
import sys

MAX_PER_LEVEL = 10


def text_of(units):
    """A stored text as it compares: up to its first NUL."""
    return units[:units.index(0)] if 0 in units else units


def read_records(data):
    at, out = 0, []
    while at < len(data):
        reserved = data[at + 4:at + 20]
        time_bytes = data[at + 20:at + 24]
        n, k = struct.unpack_from("<II", data, at + 24)
        at += 32
        name = data[at:at + 2 * n]
        at += 2 * n
        key = list(struct.unpack_from("<%dH" % k, data, at))
        key_bytes = data[at:at + 2 * k]
        at += 2 * k
        out.append({"reserved": reserved, "time_bytes": time_bytes, "time": struct.unpack("<f", time_bytes)[0],
                    "name": name, "n": n, "key": tuple(text_of(key)), "key_bytes": key_bytes, "k": k})
    assert at == len(data), "trailing bytes"
    return out


def select(table, key):
    chosen = [i for i, e in enumerate(table) if e["key"] == key]
    for i in range(len(chosen) - 1):
        for j in range(i + 1, len(chosen)):
            if table[chosen[i]]["time"] > table[chosen[j]]["time"]:
                chosen[i], chosen[j] = chosen[j], chosen[i]
    return chosen


def remove(table, at):
    last = table.pop()
    if at < len(table):
        table[at] = last


def insert(table, entry):
    if not math.isfinite(entry["time"]):
        return
    chosen = select(table, entry["key"])
    if len(chosen) >= MAX_PER_LEVEL:
        tenth = chosen[MAX_PER_LEVEL - 1]
        if not table[tenth]["time"] > entry["time"]:
            return
        remove(table, tenth)
    table.append(entry)


def records(fixture, out, selections):
    table = []
    for entry in read_records(fixture):
        insert(table, entry)
    saved = b"".join(struct.pack("<I", i) + e["reserved"] + e["time_bytes"] + struct.pack("<II", e["n"], e["k"])
                     + e["name"] + e["key_bytes"] for i, e in enumerate(table))
    open(out, "wb").write(saved)
    seen, lines = set(), []
    for e in table:
        if e["key"] not in seen:
            seen.add(e["key"])
            lines.append(" ".join(str(i) for i in select(table, e["key"])))
    open(selections, "w").write("\n".join(lines) + "\n")


def users(fixture, out):
    at, kept, names = 0, [], set()
    while at < len(fixture):
        start = at
        n, p, l, w = struct.unpack_from("<4I", fixture, at + 14)
        assert w == 0, "a password"
        name = list(struct.unpack_from("<%dH" % n, fixture, at + 54))
        at += 54 + 2 * (n + p + l)
        (count,) = struct.unpack_from("<I", fixture, at)
        at += 4
        for _ in range(count):
            (m,) = struct.unpack_from("<I", fixture, at)
            at += 4 + 2 * m + 8
            (s,) = struct.unpack_from("<I", fixture, at)
            at += 4 + 4 * s
        if n:
            if tuple(text_of(name)) in names:
                continue
            names.add(tuple(text_of(name)))
        kept.append(fixture[start + 4:at])
    assert at == len(fixture), "trailing bytes"
    open(out, "wb").write(b"".join(struct.pack("<I", i) + rest for i, rest in enumerate(kept)))


def main(argv):
    if argv[1] == "records":
        records(open(argv[2], "rb").read(), argv[3], argv[4])
    elif argv[1] == "users":
        users(open(argv[2], "rb").read(), argv[3])
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
