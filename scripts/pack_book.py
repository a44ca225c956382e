#!/usr/bin/python3
"""Packs a workbook for the program: a ZIP archive whose entry 0 is the XML
book, with any further entries given as NAME=PATH, followed by the 8-byte
trailer (the archive's length L and the word 1, both little-endian u32).
The build adds the result to the linked program as its ".rsrc" section.

    pack_book.py --out sample.rsrc Sample.xml images/contents.xml=contents.xml ...

With --elf the package is wrapped in the smallest ELF file that carries it as
its ".rsrc" section: the fuzz target's seeds are made this way.
"""

import argparse
import os
import struct
import sys
import zipfile
import io


def pack(book, extras):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        # Entry 0 is the book whatever its name; keep the file's own name.
        archive.write(book, os.path.basename(book))
        for name, path in extras:
            archive.write(path, name)
    data = buffer.getvalue()
    return data + struct.pack("<II", len(data), 1)


def minimal_elf(section):
    """A 64-bit little-endian ELF file: header, the section's bytes, the
    section-name table and three section headers (null, names, .rsrc)."""
    names = b"\0.shstrtab\0.rsrc\0"
    data_at = 64
    names_at = data_at + len(section)
    table_at = (names_at + len(names) + 7) // 8 * 8
    header = bytearray(64)
    header[0:7] = b"\x7fELF\x02\x01\x01"
    struct.pack_into("<HHI", header, 16, 2, 62, 1)
    struct.pack_into("<Q", header, 40, table_at)
    struct.pack_into("<HHHHHH", header, 52, 64, 0, 0, 64, 3, 1)

    def section_header(name, kind, offset, size):
        entry = bytearray(64)
        struct.pack_into("<II", entry, 0, name, kind)
        struct.pack_into("<QQ", entry, 24, offset, size)
        return bytes(entry)

    body = bytes(header) + section + names
    body += b"\0" * (table_at - len(body))
    body += bytes(64) + section_header(1, 3, names_at, len(names)) + section_header(11, 1, data_at, len(section))
    return body


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--elf", action="store_true", help="wrap the package in a minimal ELF file")
    parser.add_argument("book")
    parser.add_argument("entries", nargs="*", help="NAME=PATH")
    args = parser.parse_args()
    extras = []
    for entry in args.entries:
        name, sep, path = entry.partition("=")
        if not sep or not name or not path:
            parser.error("entries are NAME=PATH: %r" % entry)
        extras.append((name, path))
    package = pack(args.book, extras)
    if args.elf:
        package = minimal_elf(package)
    with open(args.out + ".tmp", "wb") as out:
        out.write(package)
    os.replace(args.out + ".tmp", args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
