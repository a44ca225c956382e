#!/usr/bin/python3
"""Packs a workbook for the program: a ZIP archive whose entry 0 is the XML
book, with any further entries given as NAME=PATH, followed by the 8-byte
trailer (the archive's length L and the word 1, both little-endian u32).
The build adds the result to the linked program as its ".rsrc" section.

    pack_book.py --out sample.rsrc Sample.xml images/contents.xml=contents.xml ...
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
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
    with open(args.out + ".tmp", "wb") as out:
        out.write(package)
    os.replace(args.out + ".tmp", args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
