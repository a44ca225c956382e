#!/usr/bin/env python3
"""Checks the cell formats our .xls load builds against python3-xlrd.

For each fixture the dump tool loads the file through our storage and prints
every cell format (XF index order): font, number format, fill, borders and
alignment. xlrd reads the same XF records with formatting_info and must give
the same, translated into the book's terms: sizes in whole points, solid fills
with their palette index, line styles in the model's five kinds (the broken
ones dashed), alignment words.

With --saved <save tool> <directory>, each fixture is first saved by the save
tool (loaded and saved unchanged through our storage) and the copy is
checked: xlrd must read the same cell formats from it as from the original,
our load of it must agree with xlrd, and gnumeric's ssconvert (when
installed) must read the same styles and values from both files.

Usage: check-xls-formats.py <dump tool> [--saved <save tool> <directory>] <fixture.xls>...
Exits 77 (skipped) when xlrd is missing.
"""

import gzip
import json
import os
import re
import shutil
import subprocess
import sys

import peer_tools

try:
    import xlrd
except ImportError:
    peer_tools.missing("xlrd", "python3-xlrd")

LINES = {0: 0, 1: 1, 2: 2, 5: 3, 6: 4}
HORIZONTAL = {1: 0x1, 2: 0x2, 3: 0x4, 5: 0x100}
VERTICAL = {0: 0x10, 1: 0x20}


def line(style):
    return LINES.get(style, 5 if 3 <= style <= 13 else 0)


def peer(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    formats = []
    for xf in book.xf_list:
        entry = {}
        # Font index 4 is never written: ifnt 5 is the fifth font.
        if xf.font_index < len(book.font_list):
            font = book.font_list[xf.font_index]
            entry["font"] = [font.name, font.height / 20, int(font.weight > 400), int(font.italic),
                             int(font.underline_type != 0), font.colour_index]
        custom = xf.format_key >= 164
        entry["numFmt"] = [xf.format_key, book.format_map[xf.format_key].format_str if custom else None]
        bg = xf.background
        entry["fill"] = [1, bg.pattern_colour_index] if bg.fill_pattern == 1 else [0, -1]
        b = xf.border
        sides = [(b.left_line_style, b.left_colour_index), (b.right_line_style, b.right_colour_index),
                 (b.top_line_style, b.top_colour_index), (b.bottom_line_style, b.bottom_colour_index)]
        if all(colour == 0 for _, colour in sides):
            sides = [(0, 0)] * 4
        entry["borders"] = [[line(s), c] if line(s) else [0, -1] for s, c in sides]
        a = xf.alignment
        entry["align"] = [HORIZONTAL.get(a.hor_align, 0x200), VERTICAL.get(a.vert_align, 0x40), int(a.text_wrapped)]
        formats.append(entry)
    return formats


def ours(tool, paths):
    """Our cell formats of each file, from one run of the dump tool (one line each)."""
    out = subprocess.run([tool, *paths], check=True, capture_output=True, text=True).stdout
    books = [json.loads(line) for line in out.splitlines()]
    if len(books) != len(paths):
        sys.exit("the dump tool printed %d books for %d files" % (len(books), len(paths)))
    for formats in books:
        for entry in formats:
            if entry["numFmt"][0] < 164:
                entry["numFmt"][1] = None
    return books


def gnumeric_view(path, directory):
    """The styles and values ssconvert reads, or None without ssconvert."""
    if not shutil.which("ssconvert"):
        return None
    base = os.path.join(directory, os.path.basename(path))
    subprocess.run(["ssconvert", path, base + ".gnumeric"], check=True, capture_output=True)
    subprocess.run(["ssconvert", path, base + ".csv"], check=True, capture_output=True)
    with gzip.open(base + ".gnumeric", "rt", encoding="utf-8") as f:
        text = f.read()
    # A solid fill's pattern colour does not show; the save writes the
    # automatic one.
    styles = re.findall(r"<gnm:StyleRegion.*?</gnm:StyleRegion>", text, re.S)
    styles = [re.sub(r'PatternColor="[^"]*"', "", style) for style in styles]
    with open(base + ".csv", encoding="utf-8") as f:
        return styles, f.read()


def save_all(save_tool, directory, fixtures):
    """The saved copy of each fixture, all saved by one run of the save tool."""
    saved = [os.path.join(directory, os.path.basename(fixture)) for fixture in fixtures]
    subprocess.run([save_tool, *[path for pair in zip(fixtures, saved) for path in pair]], check=True)
    return saved


def check_saved(loaded, directory, fixture, saved):
    problems = []
    if peer(saved) != peer(fixture):
        problems.append("xlrd reads other cell formats from the saved copy")
    if loaded != peer(saved):
        problems.append("our load of the saved copy differs from xlrd's")
    original_dir = os.path.join(directory, "original")
    os.makedirs(original_dir, exist_ok=True)
    before, after = gnumeric_view(fixture, original_dir), gnumeric_view(saved, directory)
    if before != after:
        problems.append("ssconvert reads other styles or values from the saved copy")
    return problems


def main():
    tool, fixtures = sys.argv[1], sys.argv[2:]
    directory = None
    if fixtures[:1] == ["--saved"]:
        save_tool, directory, fixtures = fixtures[1], fixtures[2], fixtures[3:]
        os.makedirs(directory, exist_ok=True)
    failures = 0
    if directory:
        saved = save_all(save_tool, directory, fixtures)
        for fixture, copy, loaded in zip(fixtures, saved, ours(tool, saved)):
            problems = check_saved(loaded, directory, fixture, copy)
            failures += bool(problems)
            print("%s: %s" % (fixture, "; ".join(problems) if problems else "saved copy reads alike"))
        return 1 if failures else 0
    for fixture, loaded in zip(fixtures, ours(tool, fixtures)):
        expected = peer(fixture)
        if expected == loaded:
            print("%s: %d cell formats alike" % (fixture, len(expected)))
            continue
        failures += 1
        print("%s: our cell formats differ from xlrd's (%d, %d)" % (fixture, len(expected), len(loaded)))
        for i, (a, b) in enumerate(zip(expected, loaded)):
            if a != b:
                print("  XF %d: xlrd %r\n        ours %r" % (i, a, b))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
