#!/usr/bin/env python3
"""Checks VBA projects written by our project storage writer with readers
that are not ours.

The sample writer puts each project into "_VBA_PROJECT_CUR" of a compound
file and lists its modules beside it. This script then
  * lists the file's entries with olefile and checks the expected streams,
  * decompresses every module stream with the decompression of the format's
    description (written here on its own, without our code) and compares it
    with the listed text in the project's code page,
  * runs gsf-vba-dump and compares the module names and sources it prints.

gsf-vba-dump has faults of its own with projects that follow the format:
it reads a few bytes past the end of a module's compressed stream (trailing
bytes after the source), it loses module text that spans more than one
4096-byte chunk, and it leaves out modules whose names are not ASCII. So it
must list exactly the modules with ASCII names, its output must start with
the module's text, and that text is compared only for modules that fit in
one chunk; the olefile check covers the rest.

Usage: check-vba-project.py <sample writer> <work folder>
Exits 77 (skipped) when gsf-vba-dump or olefile is missing.
"""

import os
import re
import shutil
import subprocess
import sys

import peer_tools

try:
    import olefile
except ImportError:
    peer_tools.missing("olefile", "python3-olefile")

GSF_VBA_DUMP = shutil.which("gsf-vba-dump")
if GSF_VBA_DUMP is None:
    peer_tools.missing("gsf-vba-dump", "libgsf-bin")

SAMPLES = {"western": "cp1252", "cyrillic": "cp1251"}
CHUNK = 4096


def decompress(data):
    """The container decompression of the format's description."""
    if not data or data[0] != 1:
        raise ValueError("no compressed container signature")
    out = bytearray()
    pos = 1
    while pos < len(data):
        header = data[pos] | data[pos + 1] << 8
        end = min(pos + (header & 0xFFF) + 3, len(data))
        pos += 2
        start = len(out)
        if not header & 0x8000:
            out += data[pos:pos + CHUNK]
            pos += CHUNK
            continue
        while pos < end:
            flags = data[pos]
            pos += 1
            for bit in range(8):
                if pos >= end:
                    break
                if not flags & (1 << bit):
                    out.append(data[pos])
                    pos += 1
                    continue
                token = data[pos] | data[pos + 1] << 8
                pos += 2
                difference = len(out) - start
                bits = max((difference - 1).bit_length(), 4)
                length = (token & (0xFFFF >> bits)) + 3
                offset = (token >> (16 - bits)) + 1
                for _ in range(length):
                    out.append(out[-offset])
    return bytes(out)


def read_listing(path):
    """Module name -> text, in the writer's order."""
    modules = []
    with open(path, "rb") as listing:
        data = listing.read()
    pos = 0
    while pos < len(data):
        line_end = data.index(b"\n", pos)
        name = data[pos:line_end].decode("utf-8")
        assert name.startswith("MODULE "), name
        size_end = data.index(b"\n", line_end + 1)
        size = int(data[line_end + 1:size_end])
        text = data[size_end + 1:size_end + 1 + size].decode("utf-8")
        modules.append((name[len("MODULE "):], text))
        pos = size_end + 1 + size + 1
    return modules


def gsf_modules(path):
    output = subprocess.run([GSF_VBA_DUMP, path], check=True, capture_output=True).stdout
    pattern = re.compile(rb'<module name="([^"]*)">\n<!\[CDATA\[(.*?)\]\]>\n</module>', re.S)
    return {m.group(1): m.group(2) for m in pattern.finditer(output)}


def check(folder, sample, codepage, failures):
    path = os.path.join(folder, sample + ".bin")
    modules = read_listing(os.path.join(folder, sample + ".modules"))
    ole = olefile.OleFileIO(path)
    entries = {"/".join(entry) for entry in ole.listdir()}
    expected = {"_VBA_PROJECT_CUR/PROJECT", "_VBA_PROJECT_CUR/PROJECTwm",
                "_VBA_PROJECT_CUR/VBA/_VBA_PROJECT", "_VBA_PROJECT_CUR/VBA/dir"}
    expected |= {"_VBA_PROJECT_CUR/VBA/" + name for name, _ in modules}
    if entries != expected:
        failures.append(f"{sample}: entries {sorted(entries)} instead of {sorted(expected)}")

    stream_sizes = {}
    for name, text in modules:
        stream = ole.openstream(["_VBA_PROJECT_CUR", "VBA", name]).read()
        stream_sizes[name] = len(stream)
        source = decompress(stream) if stream else b""
        if source != text.encode(codepage):
            failures.append(f"{sample}: module {name} decompresses to other text")

    dumped = gsf_modules(path)
    ascii_modules = [(name, text) for name, text in modules if name.isascii()]
    if set(dumped) != {name.encode("ascii") for name, _ in ascii_modules}:
        failures.append(f"{sample}: gsf-vba-dump lists {sorted(dumped)}")
        return
    for name, text in ascii_modules:
        source = text.encode(codepage)
        if len(source) > CHUNK:
            continue
        if not dumped[name.encode("ascii")].startswith(source):
            failures.append(f"{sample}: gsf-vba-dump prints other source for {name}")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    writer, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    subprocess.run([writer, folder], check=True)
    failures = []
    for sample, codepage in SAMPLES.items():
        check(folder, sample, codepage, failures)
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("all samples agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
