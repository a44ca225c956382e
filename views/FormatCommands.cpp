/*
 * Works out changed styles for a range and puts them on its rows, columns and cells. For fonts,
 * alignments and fills, a small change object derives the new style from the old one while
 * ApplyFormatChange walks the range; a false result means the style already fits. Borders take a
 * separate path, because the edges to draw depend on where a cell lies in the range: the range is
 * first narrowed to a target area, then walked cell by cell. Fonts, fills and borders are interned
 * in the book's tables, and styles refer to them by index.
 */
#include "views/FormatCommands.h"

#include "foundation/Assert.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/Style.h"
#include "workbook/Guards.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>
#include <utility>

namespace FormattingBar::Impl {

namespace {

namespace SE = SpreadsheetExtractors;

// Returns a reference, so callers can use the book without a null test of their own; a sheet
// without a book stops at the assertion.
Spreadsheet::Book& BookOfSheet(Spreadsheet::Datasheet& sheet)
{
    Spreadsheet::Book* book = sheet.GetBook();
    Utils::Assert(book != nullptr, u"Impl::SetFont: Workbook object is NULL");
    return *book;
}

// One font attribute: the font a row, column or cell shows, with the
// attribute set by the edit.
template <class Edit>
class CFontPartChange final : public SE::CFormatChange {
public:
    explicit CFontPartChange(Edit edit) : m_edit(std::move(edit)) {}

    // A row or column that has no format passes a null font on, and With then starts from a
    // default Font.
    bool ChangeLine(Spreadsheet::Book& book, const Spreadsheet::Style* format, Spreadsheet::Style& changed) const override
    {
        const Spreadsheet::Font* font = format ? SE::Font(&book, format->font) : nullptr;
        return With(book, format, font, changed);
    }
    bool ChangeCell(Spreadsheet::Book& book, const Spreadsheet::Cell& cell, Spreadsheet::Style& changed) const override
    {
        // The style to copy is the cell's own, while the font to edit is the one SE::Font gives
        // for the cell.
        return With(book, SE::Style(&book, cell.StyleIndex()), SE::Font(&cell), changed);
    }

private:
    bool With(Spreadsheet::Book& book, const Spreadsheet::Style* format, const Spreadsheet::Font* shown,
              Spreadsheet::Style& changed) const
    {
        // Both fonts are local copies, so the edit can't alter the entry in the book's font table,
        // which other styles may share.
        const Spreadsheet::Font before = shown ? *shown : Spreadsheet::Font();
        Spreadsheet::Font after = before;
        m_edit(after);
        // Example: setting bold on a font that is already bold leaves after equal to before, so no
        // font is interned and the caller learns there is nothing to change.
        if (after == before)
            return false;
        // Copying the whole old style keeps its fill, borders, alignment and number format; only
        // the font is replaced.
        changed = format ? *format : Spreadsheet::Style();
        changed.SetFont(book.Fonts().FindOrAdd(after));
        return true;
    }

    // Called from const methods, so the callable needs a const call operator; a lambda marked
    // mutable would not compile here.
    Edit m_edit;
};

// Shared path of the font attributes: the caller's lambda sets one field and CFontPartChange does
// the comparing and interning around it.
template <class Edit>
void ChangeFont(const _st_range& range, Spreadsheet::Datasheet* sheet, Edit edit)
{
    if (!sheet)
        return;
    // Called just for its assertion; the returned book isn't needed here.
    BookOfSheet(*sheet);
    SE::ApplyFormatChange(range, *sheet, CFontPartChange<Edit>(std::move(edit)));
}

// The bit of a style's mask that says its align word counts.
constexpr std::uint32_t AlignBit = Spreadsheet::Style::MaskAlign;

// An align word whose mask bit is clear is ignored, whatever it holds, and the fallback is given
// instead.
std::uint32_t ShownAlignment(const Spreadsheet::Style* format, std::uint32_t fallback)
{
    return format && (format->mask & AlignBit) ? format->align : fallback;
}

// Replaces some bits of the alignment word. Rows and columns without an alignment start from the
// Default word, cells from the word of the Normal style.
class CAlignmentChange final : public SE::CFormatChange {
public:
    // The Normal style's word is looked up once here, since ChangeCell needs it for each cell it
    // is asked about.
    CAlignmentChange(Spreadsheet::Book& book, const Alignment::Value& value)
        : m_value(value)
        , m_normal(ShownAlignment(SE::NormalStyle(&book), Spreadsheet::Alignment::Default))
    {
    }

    bool ChangeLine(Spreadsheet::Book&, const Spreadsheet::Style* format, Spreadsheet::Style& changed) const override
    {
        return With(format, ShownAlignment(format, Spreadsheet::Alignment::Default), changed);
    }
    bool ChangeCell(Spreadsheet::Book& book, const Spreadsheet::Cell& cell, Spreadsheet::Style& changed) const override
    {
        // The word is read from the style found at the cell's address, but the style copied in
        // With is the cell's own.
        const std::uint32_t shown = ShownAlignment(SE::CellStyleAt(&book, cell.Address()), m_normal);
        return With(SE::Style(&book, cell.StyleIndex()), shown, changed);
    }

private:
    bool With(const Spreadsheet::Style* format, std::uint32_t shown, Spreadsheet::Style& changed) const
    {
        // Example: a shown word of 0x42 with value 1 and mask 0xF0F gives 0x42 without the masked
        // bits, 0x40, and then 0x41. The vertical part 0x40 survives a horizontal change.
        const std::uint32_t word = (shown & ~m_value.mask) | m_value.value;
        if (word == shown)
            return false;
        changed = format ? *format : Spreadsheet::Style();
        changed.align = word;
        // Without this bit ShownAlignment would pass over the new word.
        changed.mask |= AlignBit;
        return true;
    }

    Alignment::Value m_value;
    std::uint32_t m_normal;
};

// Fills reach every row, column and cell, hidden ones too, each on its own
// format.
class CFillChange final : public SE::CFormatChange {
public:
    // Takes an index in the book's fill table, not a colour, so the fill must be interned before
    // this object is made.
    explicit CFillChange(std::uint16_t fill) : m_fill(fill) {}

    bool ChangeLine(Spreadsheet::Book&, const Spreadsheet::Style* format, Spreadsheet::Style& changed) const override
    {
        return With(format, changed);
    }
    bool ChangeCell(Spreadsheet::Book& book, const Spreadsheet::Cell& cell, Spreadsheet::Style& changed) const override
    {
        return With(SE::Style(&book, cell.StyleIndex()), changed);
    }
    bool ChangesEachLine() const override { return true; }
    bool ReachesHidden() const override { return true; }

private:
    bool With(const Spreadsheet::Style* format, Spreadsheet::Style& changed) const
    {
        // The same index counts as already filled only when the mask bit is set too; a style with
        // the bit clear is still changed.
        if (format && (format->mask & Spreadsheet::Style::MaskFill) && format->fill == m_fill)
            return false;
        changed = format ? *format : Spreadsheet::Style();
        changed.SetFill(m_fill);
        return true;
    }

    std::uint16_t m_fill;
};

// ---- Borders.

enum BorderKind : std::uint8_t {
    // The numbers are a contract: the caller passes them raw as Border::Value, and the row order
    // of kBorderKinds in views/FormattingBarSite.cpp follows them.
    KindAll = 0,
    KindBottom = 1,
    KindLeft = 2,
    KindNone = 3,
    KindOutside = 4,
    KindRight = 5,
    KindThickBox = 6,
    // The highest kind. SetFont<Border> rejects values above it, so a kind added after it must
    // move that bound as well.
    KindTop = 7,
};

// True draws a line on that side; false leaves the side as it is and doesn't erase it.
struct CBorderEdges {
    bool bottom = false;
    bool left = false;
    bool top = false;
    bool right = false;
};

// The edges a kind draws on the cell at (row, column) of the range.
CBorderEdges EdgesOf(std::uint8_t kind, const _st_range& range, std::int32_t row, std::int32_t column)
{
    CBorderEdges edges;
    const bool lastRow = row == range.last.row;
    const bool lastColumn = column == range.last.column;
    switch (kind) {
    case KindBottom:
        edges.bottom = true;
        break;
    case KindLeft:
        edges.left = true;
        break;
    case KindTop:
        edges.top = true;
        break;
    case KindRight:
        edges.right = true;
        break;
    case KindAll:
        // Each cell draws its left and top, and just the last column and row add right and bottom,
        // so an inner line is drawn once. In a 2 by 2 range the first cell gets two edges and the
        // last one four.
        edges.left = edges.top = true;
        edges.bottom = lastRow;
        edges.right = lastColumn;
        break;
    case KindOutside:
    case KindThickBox:
        // In a 3 by 3 range the first corner gets top and left, the middle cell of the first row
        // only top, and the centre nothing.
        edges.bottom = lastRow;
        edges.top = row == range.first.row;
        edges.left = column == range.first.column;
        edges.right = lastColumn;
        break;
    default:
        break;
    }
    return edges;
}

// Adds the chosen edges to a copy of the cell's border. Sides that aren't chosen keep the line
// they had.
void DrawEdges(Spreadsheet::Book& book, Spreadsheet::Cell& cell, const CBorderEdges& edges, std::int32_t lineStyle)
{
    const Spreadsheet::SharedPtr<Spreadsheet::Border> before = SE::Border(&cell);
    Spreadsheet::Border after = before ? *before : Spreadsheet::Border();
    const Spreadsheet::Color colour(Spreadsheet::Color::Indexed, Spreadsheet::Color::IndexWindowText);
    auto edge = [&]() { return Spreadsheet::MakeShared<Spreadsheet::BorderElement>(lineStyle, colour); };
    if (edges.bottom)
        after.SetBottom(edge());
    if (edges.left)
        after.SetLeft(edge());
    if (edges.top)
        after.SetTop(edge());
    if (edges.right)
        after.SetRight(edge());
    if (before && after == *before)
        return;
    const Spreadsheet::Style* format = SE::Style(&book, cell.StyleIndex());
    Spreadsheet::Style changed = format ? *format : Spreadsheet::Style();
    // The border goes in first because the style stores its index; the style is interned only once
    // it is complete.
    changed.SetBorder(book.Borders().FindOrAdd(after));
    cell.SetStyle(book.Styles().FindOrAdd(changed), true);
}

// The cells a kind changes: one edge row or column for the one-sided kinds,
// the outline for the box kinds (the inside keeps its borders), all for All.
template <class F>
void ForEachBorderCell(std::uint8_t kind, const _st_range& range, F&& visit)
{
    // The one-sided kinds shrink this copy to a single row or column. For rows 2 to 5, bottom
    // gives 5 to 5 and top gives 2 to 2.
    _st_range part = range;
    switch (kind) {
    case KindBottom:
        part.first.row = range.last.row;
        break;
    case KindTop:
        part.last.row = range.first.row;
        break;
    case KindLeft:
        part.last.column = range.first.column;
        break;
    case KindRight:
        part.first.column = range.last.column;
        break;
    default:
        break;
    }
    const bool outline = kind == KindOutside || kind == KindThickBox;
    for (std::int32_t r = part.first.row; r <= part.last.row; ++r) {
        const bool edgeRow = r == part.first.row || r == part.last.row;
        for (std::int32_t c = part.first.column; c <= part.last.column; ++c) {
            if (outline && !edgeRow && c != part.first.column && c != part.last.column) {
                // Jumps over the inside of the outline. With columns 1 to 5, c is 2 here and
                // becomes 4, and the loop's increment brings it to 5, the far edge.
                c = part.last.column - 1;
                continue;
            }
            visit(r, c);
        }
    }
}

} // namespace

template <>
void SetFont<Alignment>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Alignment::Value& value)
{
    if (!sheet)
        return;
    // The book is needed before the walk, because CAlignmentChange reads the Normal style from it.
    Spreadsheet::Book& book = BookOfSheet(*sheet);
    SE::ApplyFormatChange(range, *sheet, CAlignmentChange(book, value));
}

template <>
void SetFont<Fill>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Fill::Value& value)
{
    if (!sheet)
        return;
    Spreadsheet::Book& book = BookOfSheet(*sheet);
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    // Interned once before the walk, so CFillChange compares and stores one number instead of a
    // colour for each cell.
    const std::uint16_t fill = book.Fills().FindOrAdd(Spreadsheet::Fill(value));
    SE::ApplyFormatChange(range, *sheet, CFillChange(fill));
}

template <>
void SetFont<Border>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Border::Value& value)
{
    if (!sheet)
        return;
    Spreadsheet::Book& book = BookOfSheet(*sheet);
    if (!range.IsValid() || value > KindTop)
        return;
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    const bool rows = range.IsEntireRow();
    const bool columns = range.IsEntireColumn();
    // A selection of the whole sheet draws no borders.
    if (rows && columns)
        return;
    const _st_ref& used = sheet->UsedRange();
    _st_range target = range;
    if (rows || columns) {
        // Entire rows or columns draw within the used columns or rows.
        if (!used.IsArea() || !used.range.IsValid())
            return;
        if (rows) {
            // Only the open direction is replaced. Entire rows 3 to 4 with used columns 1 to 6
            // become rows 3 to 4, columns 1 to 6, so a right border lands on column 6.
            target.first.column = used.range.first.column;
            target.last.column = used.range.last.column;
        } else {
            target.first.row = used.range.first.row;
            target.last.row = used.range.last.row;
        }
    } else {
        // From here on the first and last row and column are those of target, so an outline runs
        // around the narrowed area, not the range passed in.
        target = SE::ClipToData(range, used);
    }
    if (!target.IsValid())
        return;
    const std::int32_t lineStyle =
        value == KindThickBox ? Spreadsheet::BorderElement::Thick : Spreadsheet::BorderElement::Thin;
    // A single cell is first and last in both directions, so all, outside and thick box come to
    // the same four edges.
    if (target.IsSingleCell()) {
        CBorderEdges edges;
        if (value != KindNone) {
            const bool all = value == KindAll || value == KindOutside || value == KindThickBox;
            edges.bottom = all || value == KindBottom;
            edges.left = all || value == KindLeft;
            edges.top = all || value == KindTop;
            edges.right = all || value == KindRight;
        }
        if (Spreadsheet::Cell* cell = sheet->GetCell(target.first.row, target.first.column, true))
            DrawEdges(book, *cell, edges, lineStyle);
        return;
    }
    // ForEachBorderCell has no narrowing for this kind and would visit the whole target to draw
    // nothing.
    if (value == KindNone)
        return;
    ForEachBorderCell(value, target, [&](std::int32_t r, std::int32_t c) {
        if (Spreadsheet::Cell* cell = sheet->GetCell(r, c, true))
            DrawEdges(book, *cell, EdgesOf(value, target, r, c), lineStyle);
    });
}

template <>
void SetFont<Color>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Color::Value& value)
{
    ChangeFont(range, sheet, [value](Spreadsheet::Font& font) { font.clr = value; });
}

template <>
void SetFont<Bold>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Bold::Value& value)
{
    ChangeFont(range, sheet, [value](Spreadsheet::Font& font) { font.b = value; });
}

template <>
void SetFont<Italic>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Italic::Value& value)
{
    ChangeFont(range, sheet, [value](Spreadsheet::Font& font) { font.i = value; });
}

template <>
void SetFont<Strikethrough>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Strikethrough::Value& value)
{
    ChangeFont(range, sheet, [value](Spreadsheet::Font& font) { font.s = value; });
}

template <>
void SetFont<Underline>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Underline::Value& value)
{
    // The flag and the underline kind are set together, so 0 clears both and 1 gives a true flag
    // with kind 1.
    ChangeFont(range, sheet, [value](Spreadsheet::Font& font) {
        font.u = value != 0;
        font.us = value;
    });
}

template <>
void SetFont<Name>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Name::Value& value)
{
    // The string is captured by reference, which holds because ChangeFont finishes with the lambda
    // before this call returns.
    ChangeFont(range, sheet, [&value](Spreadsheet::Font& font) { font.SetName(value); });
}

template <>
void SetFont<Size>(const _st_range& range, Spreadsheet::Datasheet* sheet, const Size::Value& value)
{
    // No range check is made here; the bar's ParseFontSize has already limited the size to 6 to
    // 409 in half steps.
    ChangeFont(range, sheet, [value](Spreadsheet::Font& font) { font.size = value; });
}

template <>
void SetFont<NumberFormat>(const _st_range& range, Spreadsheet::Datasheet* sheet, const NumberFormat::Value& value)
{
    if (!sheet)
        return;
    // Number formats don't go through a change object, but the check for a missing book is still
    // made first.
    BookOfSheet(*sheet);
    SE::ApplyNumberFormat(range, *sheet, value);
}

} // namespace FormattingBar::Impl
