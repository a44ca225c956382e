#!/usr/bin/python3
"""Makes the program's icon set: platform/icons/<resource>-<size>.png.

Takes what fits from the Tango icon theme (public domain) and draws the rest
with Cairo. Run it once when the set changes and commit the PNGs; builds and
CI use the committed files and need neither the theme nor this script's
packages, which it installs for itself (tango-icon-theme, python3-cairo).
"""

import math
import os
import subprocess
import sys


# "--only N" remakes one resource; the program's own icon needs no theme.
ONLY = int(sys.argv[2]) if len(sys.argv) == 3 and sys.argv[1] == "--only" else None


def ensure_packages():
    try:
        import cairo  # noqa: F401
        if ONLY == 128 or os.path.isdir("/usr/share/icons/Tango"):
            return
    except ImportError:
        pass
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.check_call(sudo + ["apt-get", "install", "-y", "--no-install-recommends",
                                  "tango-icon-theme", "python3-cairo"])


ensure_packages()
import cairo  # noqa: E402

TANGO = "/usr/share/icons/Tango"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "icons")

GREEN, YELLOW, RED, GREY = (0.2, 0.6, 0.2), (0.93, 0.75, 0.1), (0.8, 0.15, 0.15), (0.55, 0.55, 0.55)
INK, BLUE = (0.2, 0.2, 0.2), (0.2, 0.4, 0.75)


def new(size):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    cr = cairo.Context(surface)
    cr.scale(size / 16.0, size / 16.0)
    return surface, cr


def tango(name):
    def make(size):
        for folder in ("actions", "apps", "categories", "devices", "mimetypes", "places", "status"):
            path = os.path.join(TANGO, "%dx%d" % (size, size), folder, name + ".png")
            if os.path.exists(path):
                return cairo.ImageSurface.create_from_png(path)
        raise SystemExit("Tango has no %s at %d px" % (name, size))
    return make


def drawn(paint):
    def make(size):
        surface, cr = new(size)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        paint(cr)
        return surface
    return make


def disabled(make):
    """The grey, faded look of a command that cannot run now."""
    def grey(size):
        source = make(size)
        surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
        cr = cairo.Context(surface)
        cr.set_source_surface(source, 0, 0)
        cr.paint()
        surface.flush()
        data = surface.get_data()
        stride = surface.get_stride()
        for y in range(size):
            for x in range(size):
                i = y * stride + 4 * x
                b, g, r, a = data[i], data[i + 1], data[i + 2], data[i + 3]
                # Premultiplied: the grey of the colour, then the fade.
                grey_value = (299 * r + 587 * g + 114 * b) // 1000
                data[i] = data[i + 1] = data[i + 2] = grey_value * 45 // 100
                data[i + 3] = a * 45 // 100
        surface.mark_dirty()
        return surface
    return grey


def text(label, colour=INK, bold=True, size=11.0, y=12.5, face="Liberation Sans"):
    def paint(cr):
        cr.select_font_face(face, cairo.FONT_SLANT_NORMAL,
                            cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
        cr.set_font_size(size)
        extents = cr.text_extents(label)
        cr.move_to(8 - extents.width / 2 - extents.x_bearing, y)
        cr.set_source_rgb(*colour)
        cr.show_text(label)
    return paint


def combine(*paints):
    def paint(cr):
        for p in paints:
            cr.save()
            p(cr)
            cr.restore()
    return paint


def colour_bar(colour):
    def paint(cr):
        cr.set_source_rgb(*colour)
        cr.rectangle(1, 13, 14, 3)
        cr.fill()
    return paint


def cells(edges, thick=False):
    """A 2 x 2 block of cells with dotted inner lines and the given edges solid."""
    def paint(cr):
        cr.set_source_rgb(0.6, 0.6, 0.6)
        cr.set_line_width(1)
        cr.set_dash([1, 1])
        for v in (1.5, 8.5, 14.5):
            cr.move_to(v, 1.5); cr.line_to(v, 14.5)
            cr.move_to(1.5, v); cr.line_to(14.5, v)
        cr.stroke()
        cr.set_dash([])
        cr.set_source_rgb(*INK)
        cr.set_line_width(2 if thick else 1)
        lines = {"top": (1.5, 1.5, 14.5, 1.5), "bottom": (1.5, 14.5, 14.5, 14.5),
                 "left": (1.5, 1.5, 1.5, 14.5), "right": (14.5, 1.5, 14.5, 14.5),
                 "inner": None}
        for edge in edges:
            if edge == "inner":
                cr.move_to(8.5, 1.5); cr.line_to(8.5, 14.5)
                cr.move_to(1.5, 8.5); cr.line_to(14.5, 8.5)
            else:
                x0, y0, x1, y1 = lines[edge]
                cr.move_to(x0, y0); cr.line_to(x1, y1)
        cr.stroke()
    return paint


def triangle(direction, colour=INK):
    points = {"down": [(4, 6), (12, 6), (8, 11)], "up": [(4, 10), (12, 10), (8, 5)],
              "left": [(10, 4), (10, 12), (5, 8)], "right": [(6, 4), (6, 12), (11, 8)]}[direction]
    def paint(cr):
        cr.set_source_rgb(*colour)
        cr.move_to(*points[0])
        for p in points[1:]:
            cr.line_to(*p)
        cr.close_path()
        cr.fill()
    return paint


def arrow(angle, colour):
    """A thick arrow pointing at the angle (degrees, 0 right, 90 up)."""
    def paint(cr):
        cr.translate(8, 8)
        cr.rotate(-math.radians(angle))
        cr.set_source_rgb(*colour)
        cr.move_to(-6, -2); cr.line_to(1, -2); cr.line_to(1, -5.5); cr.line_to(7, 0)
        cr.line_to(1, 5.5); cr.line_to(1, 2); cr.line_to(-6, 2)
        cr.close_path()
        cr.fill_preserve()
        cr.set_source_rgba(0, 0, 0, 0.35)
        cr.set_line_width(0.7)
        cr.stroke()
    return paint


def disc(colour, fraction=1.0):
    def paint(cr):
        cr.set_line_width(1)
        cr.arc(8, 8, 6.3, 0, 2 * math.pi)
        if fraction >= 1.0:
            cr.set_source_rgb(*colour)
            cr.fill_preserve()
        else:
            cr.set_source_rgb(1, 1, 1)
            cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.stroke()
        if 0 < fraction < 1.0:
            cr.move_to(8, 8)
            cr.arc(8, 8, 6.3, -math.pi / 2, -math.pi / 2 + 2 * math.pi * fraction)
            cr.close_path()
            cr.set_source_rgb(*colour)
            cr.fill()
    return paint


def flag(colour):
    def paint(cr):
        cr.set_source_rgb(*INK)
        cr.rectangle(3, 2, 1.2, 13)
        cr.fill()
        cr.set_source_rgb(*colour)
        cr.move_to(4.2, 2.5); cr.line_to(13, 5.5); cr.line_to(4.2, 8.5)
        cr.close_path()
        cr.fill()
    return paint


def check(cr):
    cr.set_source_rgb(*INK)
    cr.set_line_width(2)
    cr.move_to(3.5, 8.5); cr.line_to(6.5, 11.5); cr.line_to(12.5, 4.5)
    cr.stroke()


def page(landscape=False, lines=True):
    def paint(cr):
        x, y, w, h = (1.5, 3.5, 13, 9) if landscape else (3.5, 1.5, 9, 13)
        cr.rectangle(x, y, w, h)
        cr.set_source_rgb(1, 1, 1)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(1)
        cr.stroke()
        if lines:
            cr.set_source_rgb(0.6, 0.6, 0.6)
            for i in range(int(h // 2) - 1):
                cr.move_to(x + 2, y + 2.5 + 2 * i); cr.line_to(x + w - 2, y + 2.5 + 2 * i)
            cr.stroke()
    return paint


def sheet_grid(cr):
    cr.rectangle(1.5, 2.5, 13, 11)
    cr.set_source_rgb(1, 1, 1)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(1)
    cr.stroke()
    cr.set_source_rgb(0.2, 0.55, 0.3)
    for v in (6.5, 10.5):
        cr.move_to(1.5, v); cr.line_to(14.5, v)
    for v in (5.5, 9.5):
        cr.move_to(v, 2.5); cr.line_to(v, 13.5)
    cr.stroke()


def program_icon(cr):
    """The program's own icon (resource 128): a sheet on a green tile."""
    cr.rectangle(0.5, 0.5, 15, 15)
    cr.set_source_rgb(0.18, 0.55, 0.34)
    cr.fill()
    sheet_grid(cr)


def align(horizontal=None, vertical=None):
    def paint(cr):
        cr.set_source_rgb(*INK)
        cr.set_line_width(1)
        if horizontal:
            for i, width in enumerate((12, 8, 12, 8)):
                x = {"left": 2, "center": 8 - width / 2, "right": 14 - width}[horizontal]
                cr.move_to(x, 3.5 + 3 * i); cr.line_to(x + width, 3.5 + 3 * i)
        else:
            cr.set_source_rgb(0.6, 0.6, 0.6)
            cr.move_to(1.5, 1.5); cr.line_to(14.5, 1.5)
            cr.move_to(1.5, 14.5); cr.line_to(14.5, 14.5)
            cr.stroke()
            cr.set_source_rgb(*INK)
            y = {"top": 4.5, "middle": 7.5, "bottom": 10.5}[vertical]
            for i in range(2):
                cr.move_to(4, y + 2 * i); cr.line_to(12, y + 2 * i)
        cr.stroke()
    return paint


def generic(mark):
    """A neutral tile for commands without a picture of their own."""
    def paint(cr):
        cr.rectangle(1.5, 1.5, 13, 13)
        cr.set_source_rgb(0.93, 0.95, 0.98)
        cr.fill_preserve()
        cr.set_source_rgb(*BLUE)
        cr.set_line_width(1)
        cr.stroke()
        text(mark, BLUE, True, 8.0, 11, "DejaVu Sans")(cr)
    return paint


def bucket(cr):
    cr.set_source_rgb(*INK)
    cr.set_line_width(1)
    cr.move_to(3, 7); cr.line_to(8, 2); cr.line_to(13, 7); cr.line_to(8, 12); cr.close_path()
    cr.stroke()
    cr.move_to(13, 7); cr.line_to(14, 10)
    cr.stroke()


def pencil(cr):
    cr.translate(8, 8)
    cr.rotate(math.radians(-45))
    cr.rectangle(-6, -1.8, 10, 3.6)
    cr.set_source_rgb(0.95, 0.75, 0.2)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(0.8)
    cr.stroke()
    cr.move_to(4, -1.8); cr.line_to(7, 0); cr.line_to(4, 1.8)
    cr.stroke()


def funnel(cr):
    cr.set_source_rgb(*INK)
    cr.move_to(3, 4); cr.line_to(13, 4); cr.line_to(9, 9); cr.line_to(9, 13); cr.line_to(7, 12)
    cr.line_to(7, 9); cr.close_path()
    cr.fill()


def magnifier(sign):
    def paint(cr):
        cr.set_source_rgb(*INK)
        cr.set_line_width(1.2)
        cr.arc(6.5, 6.5, 4.5, 0, 2 * math.pi)
        cr.stroke()
        cr.set_line_width(2.2)
        cr.move_to(10, 10); cr.line_to(14, 14)
        cr.stroke()
        cr.set_line_width(1)
        cr.move_to(4.5, 6.5); cr.line_to(8.5, 6.5)
        if sign == "+":
            cr.move_to(6.5, 4.5); cr.line_to(6.5, 8.5)
        cr.stroke()
    return paint


def fit(kind):
    def paint(cr):
        page(lines=False)(cr)
        cr.set_source_rgb(*BLUE)
        cr.set_line_width(1)
        if kind in ("all", "columns"):
            cr.move_to(5, 8); cr.line_to(11, 8)
        if kind in ("all", "rows"):
            cr.move_to(8, 4); cr.line_to(8, 12)
        cr.stroke()
    return paint


# Enabled images; the disabled ones below grey one of these.
RECIPES = {
    15000: drawn(triangle("down")), 15001: drawn(funnel),
    15002: tango("edit-paste"), 15004: tango("edit-copy"), 15006: tango("edit-cut"),
    15008: drawn(combine(pencil, colour_bar(YELLOW))),
    15009: tango("internet-web-browser"), 15010: tango("document-print-preview"),
    15011: tango("accessories-calculator"), 15012: drawn(generic("W")), 15013: drawn(generic("F")),
    15014: drawn(generic("N")), 15015: drawn(page(landscape=True)), 15016: drawn(page()),
    15017: tango("format-text-bold"), 15018: tango("format-text-italic"),
    15019: tango("format-text-strikethrough"), 15020: tango("format-text-underline"),
    15021: drawn(cells(["bottom"])), 15022: drawn(combine(text("A", size=10, y=11), colour_bar(RED))),
    15023: drawn(combine(bucket, colour_bar(YELLOW))),
    15024: drawn(align("center")), 15025: drawn(align("left")), 15026: drawn(align("right")),
    15027: drawn(align(vertical="bottom")), 15028: drawn(align(vertical="middle")),
    15029: drawn(align(vertical="top")), 15030: drawn(generic("ab")),
    15031: drawn(text("$", GREEN)), 15032: drawn(text("%")), 15033: drawn(text(",", size=14, y=10)),
    15034: drawn(text(".0", size=9)), 15035: drawn(text(".00", size=8)),
    15036: drawn(generic("\u2194")), 15037: drawn(generic("\u21b5")),
    15038: drawn(sheet_grid), 15039: drawn(generic("1")), 15040: drawn(generic("2")),
    15041: drawn(generic("3")), 15042: drawn(generic("4")), 15043: drawn(generic("5")),
    15044: tango("x-office-spreadsheet"), 15045: drawn(generic("\u03a3")),
    15046: drawn(combine(sheet_grid, text("+", GREEN, size=10, y=11))),
    15047: tango("edit-delete"), 15048: tango("edit-clear"), 15049: drawn(generic("\u2191")),
    15050: drawn(generic("\u2193")), 15051: drawn(check),
    15070: drawn(cells(["top", "bottom", "left", "right", "inner"])),
    15072: drawn(cells(["bottom"])), 15074: drawn(cells(["left"])), 15076: drawn(cells([])),
    15078: drawn(cells(["top", "bottom", "left", "right"])), 15080: drawn(cells(["right"])),
    15082: drawn(cells(["top", "bottom", "left", "right"], thick=True)), 15084: drawn(cells(["top"])),
    15086: drawn(triangle("down")),
    15090: tango("document-open"), 15091: tango("document-save"), 15092: drawn(generic("R")),
    15093: drawn(generic("C")), 15094: drawn(combine(sheet_grid, colour_bar(BLUE))),
    15095: drawn(generic("T")), 15096: drawn(generic("S")), 15097: drawn(combine(bucket, colour_bar(YELLOW))),
    15098: drawn(combine(text("A", size=10, y=11), colour_bar(RED))), 15099: drawn(text("A", BLUE, size=13)),
    15100: drawn(cells(["top", "bottom", "left", "right"])), 15101: drawn(generic("P")),
    15102: drawn(text("123", size=7)), 15103: drawn(text("=1", GREEN, size=9)),
    15104: drawn(text("fx", BLUE, False, 11)), 15105: drawn(generic("\u2714")),
    15106: drawn(generic("#")), 15107: drawn(text("fx?", BLUE, False, 8)),
    15108: drawn(text("1 2", size=8)), 15109: drawn(generic("V")),
    15111: tango("document-save-as"), 15113: drawn(generic("K")), 15114: drawn(generic("PK")),
    15116: drawn(generic("M")), 15118: drawn(generic("a")), 15119: drawn(generic("b")),
    15120: drawn(generic("c")), 15121: drawn(triangle("down", BLUE)),
    15123: drawn(triangle("left", BLUE)), 15124: drawn(triangle("right", BLUE)),
    15125: drawn(magnifier("+")), 15126: drawn(magnifier("-")),
    15127: drawn(generic("<")), 15128: drawn(generic(">")),
    15129: drawn(text("A", GREEN, size=12)), 15130: drawn(text("M", RED, size=12)),
    15131: drawn(text("S", YELLOW, size=12)), 15132: drawn(combine(bucket, text("x", RED, size=8, y=15))),
    15135: tango("document-print"), 15136: drawn(page()), 15137: drawn(generic("\u2715")),
    15138: drawn(page(landscape=True, lines=False)), 15139: drawn(combine(sheet_grid, colour_bar(RED))),
    # The icon sets, low to high within each set.
    15140: drawn(arrow(-90, RED)), 15141: drawn(arrow(0, YELLOW)), 15142: drawn(arrow(90, GREEN)),
    15143: drawn(disc(RED)), 15144: drawn(disc(YELLOW)), 15145: drawn(disc(GREEN)),
    15146: drawn(arrow(-45, YELLOW)), 15147: drawn(arrow(45, YELLOW)), 15148: drawn(arrow(90, GREEN)),
    15149: drawn(arrow(-90, GREY)), 15150: drawn(arrow(0, GREY)), 15151: drawn(arrow(90, GREY)),
    15152: drawn(arrow(-45, GREY)), 15153: drawn(arrow(45, GREY)),
    15154: drawn(flag(RED)), 15155: drawn(flag(YELLOW)), 15156: drawn(flag(GREEN)),
    15157: drawn(disc(INK, 0.25)), 15158: drawn(disc(INK, 0.75)),
    15159: drawn(disc(INK, 0.0)), 15160: drawn(disc(INK, 0.5)), 15161: drawn(disc(INK)),
    15162: drawn(fit("all")), 15163: drawn(fit("columns")), 15164: drawn(fit("rows")),
    15165: drawn(combine(sheet_grid, colour_bar(GREEN))), 15166: drawn(page()),
    15167: drawn(triangle("down")), 15168: drawn(triangle("left")), 15169: drawn(triangle("right")),
    15170: drawn(triangle("up")), 15171: drawn(text("$")), 15172: drawn(text("\u20ac")),
    15173: tango("preferences-system"), 15174: drawn(pencil), 15175: drawn(generic("L")),
    15176: drawn(generic("G")),
}

# Disabled images: the resource they grey.
DISABLED_OF = {
    15003: 15002, 15005: 15004, 15007: 15006, 15052: 15017, 15053: 15018, 15054: 15020, 15055: 15019,
    15056: 15024, 15057: 15025, 15058: 15026, 15059: 15027, 15060: 15028, 15061: 15029, 15062: 15030, 15063: 15036,
    15064: 15037, 15065: 15031, 15066: 15033, 15067: 15032, 15068: 15035, 15069: 15034, 15071: 15070,
    15073: 15072, 15075: 15074, 15077: 15076, 15079: 15078, 15081: 15080, 15083: 15082, 15085: 15084,
    15087: 15086, 15088: 15022, 15089: 15023, 15110: 15091, 15112: 15111, 15115: 15011, 15117: 15107,
    15122: 15121, 15133: 15132, 15134: 15047,
}

# The sizes each resource is used at.
SIZES = {
    128: (16, 32, 48),
    15002: (16, 32), 15030: (16, 32), 15036: (16, 32), 15038: (16, 32), 15044: (16, 32), 15045: (16, 32),
    15049: (16, 32), 15050: (16, 32), 15091: (16, 32), 15105: (16, 32), 15106: (16, 32), 15107: (16, 32),
    15111: (16, 32), 15135: (16, 32), 15166: (16, 32), 15171: (16, 32), 15172: (16, 32), 15173: (16, 32),
    15174: (16, 32),
}
LARGE_ONLY = {
    15003, 15009, 15010, 15011, 15012, 15013, 15014, 15015, 15016, 15037, 15039, 15040, 15041, 15042,
    15043, 15062, 15063, 15064, 15090, 15092, 15093, 15094, 15095, 15096, 15097, 15098, 15099, 15100,
    15101, 15102, 15103, 15104, 15108, 15109, 15110, 15112, 15115, 15116, 15117, 15129, 15130, 15131,
    15136, 15137, 15138, 15139, 15162, 15163, 15164, 15165, 15175, 15176,
}


def sizes_of(resource):
    if resource in SIZES:
        return SIZES[resource]
    return (32,) if resource in LARGE_ONLY else (16,)


def main():
    os.makedirs(OUT, exist_ok=True)
    RECIPES[128] = drawn(program_icon)
    for resource in [128] + list(range(15000, 15177)):
        if ONLY is not None and resource != ONLY:
            continue
        if resource in DISABLED_OF:
            make = disabled(RECIPES[DISABLED_OF[resource]])
        else:
            make = RECIPES[resource]
        for size in sizes_of(resource):
            surface = make(size)
            if surface.get_width() != size or surface.get_height() != size:
                raise SystemExit("%d: %d px instead of %d" % (resource, surface.get_width(), size))
            surface.write_to_png(os.path.join(OUT, "%d-%d.png" % (resource, size)))
    print("icons written to", os.path.normpath(OUT))


if __name__ == "__main__":
    sys.exit(main())
