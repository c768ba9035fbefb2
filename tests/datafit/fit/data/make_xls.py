#!/usr/bin/env python3
"""Writes the .xls fixtures of the import tests: a minimal BIFF8 workbook
(globals with one sheet and a shared string table, then the sheet) inside a
compound file. Run from this folder: python3 make_xls.py"""
import struct


def record(rtype, data=b""):
    return struct.pack("<HH", rtype, len(data)) + data


def unicode_string(text, short=False):
    raw = text.encode("utf-16-le")
    head = struct.pack("<B", len(text)) if short else struct.pack("<H", len(text))
    return head + b"\x01" + raw


def workbook(rows, extra_globals=b""):
    """rows: list of rows, each a list of float, str or None (empty)."""
    strings = []
    for row in rows:
        for v in row:
            if isinstance(v, str) and v not in strings:
                strings.append(v)
    bof_globals = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 6))
    codepage = record(0x0042, struct.pack("<H", 1200))
    sst = record(0x00FC, struct.pack("<II", len(strings), len(strings)) + b"".join(unicode_string(s) for s in strings))
    eof = record(0x000A)

    def globals_with(offset):
        sheet = record(0x0085, struct.pack("<IBB", offset, 0, 0) + unicode_string("Data", short=True))
        return bof_globals + extra_globals + codepage + sheet + sst + eof

    offset = len(globals_with(0))
    last_col = max((len(r) for r in rows), default=0)
    body = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 6))
    body += record(0x0200, struct.pack("<IIHHH", 0, len(rows), 0, last_col, 0))
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, str):
                body += record(0x00FD, struct.pack("<HHHI", r, c, 15, strings.index(v)))
            else:
                body += record(0x0203, struct.pack("<HHHd", r, c, 15, float(v)))
    body += eof
    return globals_with(offset) + body


def compound_file(stream):
    sector = 512
    stream = stream + b"\x00" * max(0, 4096 - len(stream))  # keep it out of the mini stream
    stream += b"\x00" * (-len(stream) % sector)
    n = len(stream) // sector
    assert n + 2 <= 128
    end, free, fat_sect = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\x00" * 16
    header += struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + b"\x00" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 0x1000, end, 0, end, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", free) * 108
    assert len(header) == 512
    fat = [fat_sect, end] + [i + 1 for i in range(2, n + 1)] + [end]
    fat += [free] * (128 - len(fat))
    fat_bytes = struct.pack("<128I", *fat)

    def entry(name, etype, child, start, size):
        raw = name.encode("utf-16-le") + b"\x00\x00"
        e = raw + b"\x00" * (64 - len(raw))
        e += struct.pack("<HBB", len(raw), etype, 1)
        e += struct.pack("<III", free, free, child)
        e += b"\x00" * 16 + struct.pack("<I", 0) + b"\x00" * 16
        e += struct.pack("<IQ", start, size)
        assert len(e) == 128
        return e

    empty = b"\x00" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", free, free, free) + b"\x00" * 48
    directory = entry("Root Entry", 5, 1, end, 0) + entry("Workbook", 2, free, 2, len(stream)) + empty + empty
    return header + fat_bytes + directory + stream


def write(name, rows, extra_globals=b""):
    with open(name, "wb") as f:
        f.write(compound_file(workbook(rows, extra_globals)))


if __name__ == "__main__":
    write("table.xls", [[1, 2, 3], [2, 4, 6], [3.5, 7, 10.5]])
    write("header.xls", [["X", "Y"], [1, 2]])
    write("gap.xls", [[1, 2], [2, None], [3, 6]])
    # A workbook protected by a password (the FILEPASS record).
    write("protected.xls", [[1, 2]], extra_globals=record(0x002F, struct.pack("<H", 0) + b"\x00" * 4))
