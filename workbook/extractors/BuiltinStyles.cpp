/*
 * Gives a book the built-in cell styles it lacks. BuildBuiltinStyles settles Normal first, then
 * goes through a fixed table and builds each style whose id the book does not have. Building one
 * enters its border, fill and font in the book's shared tables, puts their indexes into a style
 * format, and names that format in a cell style. Styles already present are left as they are.
 */
#include "workbook/extractors/Styles.h"

#include "model/Book.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/Color.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Style.h"

#include <optional>

namespace SpreadsheetExtractors {

namespace builtin_styles_detail {

using Spreadsheet::Color;
using Spreadsheet::MakeColorRef;

// One line style and colour for the whole border; the default, with no edges, means no border.
struct BorderSpec {
    enum Edges { NoEdges, AllEdges, BottomEdge };
    Edges edges = NoEdges;
    std::int32_t style = 0;
    Color color;
};

struct BuiltinStyleSpec {
    std::int32_t id;
    const char16_t* name;
    Color fontColor;
    bool bold;
    bool italic;
    Color fill; // automatic for none
    BorderSpec border;
};

constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color::FromRgb(MakeColorRef(r, g, b)); }
constexpr Color ThemeColor(std::uint32_t index) { return Color(Color::ThemeColor, index); }

// An automatic colour or an empty border spec means the style leaves that part out: Linked Cell
// (24) has a font colour and a bottom line but no fill.
const BuiltinStyleSpec BuiltinStyleTable[] = {
    {26, u"Good", Rgb(0, 97, 0), false, false, Rgb(198, 239, 206), {}},
    {27, u"Bad", Rgb(156, 0, 6), false, false, Rgb(255, 199, 206), {}},
    {28, u"Neutral", Rgb(156, 101, 0), false, false, Rgb(255, 235, 156), {}},
    {20, u"Input", Rgb(63, 63, 118), false, false, Rgb(255, 204, 153), {BorderSpec::AllEdges, 1, Rgb(127, 127, 127)}},
    {21, u"Output", Rgb(63, 63, 63), false, false, Rgb(242, 242, 242), {BorderSpec::AllEdges, 1, Rgb(63, 63, 63)}},
    {22, u"Calculation", Rgb(250, 125, 0), false, false, Rgb(242, 242, 242),
     {BorderSpec::AllEdges, 1, Rgb(127, 127, 127)}},
    {24, u"Linked Cell", Rgb(250, 125, 0), false, false, Color(), {BorderSpec::BottomEdge, 4, Rgb(255, 128, 1)}},
    {23, u"Check Cell", ThemeColor(0), true, false, Rgb(165, 165, 165), {BorderSpec::AllEdges, 4, Rgb(63, 63, 63)}},
    {11, u"Warning Text", Rgb(255, 0, 0), false, false, Color(), {}},
    {10, u"Note", ThemeColor(1), false, false, Rgb(255, 255, 204), {BorderSpec::AllEdges, 1, Rgb(178, 178, 178)}},
    {53, u"Explanatory Text", Rgb(127, 127, 127), false, true, Color(), {}},
};

// Compares ids, not names, so a renamed built-in style still counts as present. Empty entries are
// skipped.
bool HasBuiltin(Spreadsheet::Book& book, std::int32_t id)
{
    for (const auto& style : book.CellStyles())
        if (style && style->bid == id)
            return true;
    return false;
}

// Name and size are the same for Normal and the table's styles; only colour, bold and italic vary.
Spreadsheet::Font BuiltinFont(const Color& color, bool bold, bool italic)
{
    Spreadsheet::Font font;
    font.name = u"Calibri";
    font.size = 10;
    font.fam = 2;
    font.sch = 2;
    font.clr = color;
    font.b = bold;
    font.i = italic;
    return font;
}

std::uint16_t AddCellStyle(Spreadsheet::Book& book, std::int32_t id, const char16_t* name, std::uint16_t format,
                           bool defined)
{
    Spreadsheet::CellStyle style;
    style.bid = id;
    style.name = name;
    style.xf = format;
    style.defined = defined;
    return book.CellStyles().FindOrAdd(style);
}

// Makes Normal from nothing, for a book with neither that style nor any style formats.
void BuildNormal(Spreadsheet::Book& book)
{
    Spreadsheet::Style format;
    format.SetFont(book.Fonts().FindOrAdd(BuiltinFont(ThemeColor(1), false, false)));
    const std::uint16_t noFill = book.Fills().FindOrAdd(Spreadsheet::Fill(Spreadsheet::Fill::PatternNone, Color(), Color()));
    // Only entered in the fill table, after the empty fill; the Normal format does not use it, so
    // its index is dropped.
    book.Fills().FindOrAdd(Spreadsheet::Fill(Rgb(192, 192, 192)));
    format.SetFill(noFill);
    format.SetBorder(book.Borders().FindOrAdd(Spreadsheet::Border()));
    format.SetNumberFormat(0);
    // Normal marks all four parts as its own, unlike the table's styles, which start from an empty
    // mask.
    format.mask = Spreadsheet::Style::MaskBorder | Spreadsheet::Style::MaskFill | Spreadsheet::Style::MaskFont |
                  Spreadsheet::Style::MaskNumFmt;
    AddCellStyle(book, 0, u"Normal", book.CellStyleFormats().FindOrAdd(format), true);
}

Spreadsheet::Border MakeBorder(const BorderSpec& line)
{
    Spreadsheet::Border border;
    if (line.edges == BorderSpec::NoEdges)
        return border;
    // One element is handed to each side that has a line. The bottom is set for both kinds of
    // edges, the other three sides only for AllEdges.
    auto edge = Spreadsheet::MakeShared<Spreadsheet::BorderElement>(line.style, line.color);
    border.SetBottom(edge);
    if (line.edges == BorderSpec::AllEdges) {
        border.SetLeft(edge);
        border.SetTop(edge);
        border.SetRight(edge);
    }
    return border;
}

void BuildOne(Spreadsheet::Book& book, const BuiltinStyleSpec& entry)
{
    Spreadsheet::Style format;
    format.mask = 0;
    const Spreadsheet::Border border = MakeBorder(entry.border);
    // A spec without edges yields a border equal to the default one, so nothing is entered in the
    // border table and the format's border is not set.
    if (!(border == Spreadsheet::Border()))
        format.SetBorder(book.Borders().FindOrAdd(border));
    if (entry.fill.Type != Color::Automatic)
        format.SetFill(book.Fills().FindOrAdd(Spreadsheet::Fill(entry.fill)));
    // Bold and italic reach the format only along with a font colour, which every table entry has.
    if (entry.fontColor.Type != Color::Automatic)
        format.SetFont(book.Fonts().FindOrAdd(BuiltinFont(entry.fontColor, entry.bold, entry.italic)));
    AddCellStyle(book, entry.id, entry.name, book.CellStyleFormats().FindOrAdd(format), false);
}

} // namespace builtin_styles_detail

// Normal must be settled before the loop: BuildOne adds style formats, and a count that is no
// longer zero would make Normal point at format 0 instead of being built.
void BuildBuiltinStyles(Spreadsheet::Book& book)
{
    using namespace builtin_styles_detail;
    // A file that lists style formats but no Normal style still means its
    // first format as Normal: its cells take their defaults from it.
    if (!HasBuiltin(book, 0) && book.CellStyleFormats().Count() != 0)
        AddCellStyle(book, 0, u"Normal", 0, true);
    else if (!HasBuiltin(book, 0))
        BuildNormal(book);
    for (const BuiltinStyleSpec& wanted : BuiltinStyleTable)
        if (!HasBuiltin(book, wanted.id))
            BuildOne(book, wanted);
}

} // namespace SpreadsheetExtractors
