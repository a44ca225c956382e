/*
 * Finds the format a cell shows and changes formats over ranges. Cells, rows and columns hold
 * 16-bit indexes into the book's style table, and a style holds indexes into the font, fill and
 * border tables, so a read follows one index after another. A change copies a style, alters the
 * copy, and stores the index FindOrAdd returns, because other cells may share the old entry.
 * ApplyFormatChange chooses between row, column and cell steps and asks a CFormatChange for each
 * new style; ApplyCellStyle works cell by cell.
 */
#include "workbook/extractors/Styles.h"

#include "workbook/extractors/Editing.h"

#include "workbook/Guards.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "foundation/Invalid.h"
#include "model/Sheets.h"
#include "model/Book.h"
#include "model/Border.h"
#include "model/Cell.h"
#include "model/CellStyle.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/Style.h"

#include <algorithm>

namespace SpreadsheetExtractors {

namespace styles_detail {

// Stands for "no entry" in the index fields. Index 0 is a real entry, so the two are tested
// separately.
constexpr std::uint16_t NoIndex = Utils::Invalid<std::uint16_t>;

// A null cell gives a null book, so callers that test the book may then dereference the cell. The
// const_cast is there to call GetBook through a const cell.
Spreadsheet::Book* BookOf(const Spreadsheet::Cell* cell)
{
    return cell ? const_cast<Spreadsheet::Cell*>(cell)->GetBook() : nullptr;
}

const Spreadsheet::IncrementalStyle* PartialFormat(Spreadsheet::Book* book, const Spreadsheet::Cell& cell)
{
    return book ? cell.Overlay() : nullptr;
}

// The format found or appended in the table, as a 16-bit index.
std::uint16_t FindOrAdd(Spreadsheet::DynamicArray<Spreadsheet::Style>& table, const Spreadsheet::Style& format)
{
    return table.FindOrAdd(format);
}

} // namespace styles_detail

using styles_detail::NoIndex;

// The assertion fails for a null book, so readers that put up with a cell without a book test for
// it before they call this.
Spreadsheet::Style* Style(Spreadsheet::Book* book, std::uint16_t index)
{
    Utils::Assert(book != nullptr, u"Book: Invalid book pointer");
    return book->Styles().Item(index);
}

Spreadsheet::Fill* Fill(Spreadsheet::Book* book, std::uint16_t index)
{
    Utils::Assert(book != nullptr, u"Book: Invalid book pointer");
    return book->Fills().Item(index);
}

Spreadsheet::Font* Font(Spreadsheet::Book* book, std::uint16_t index)
{
    Utils::Assert(book != nullptr, u"Font: Invalid book pointer");
    return book->Fonts().Item(index);
}

Spreadsheet::Border* Border(Spreadsheet::Book* book, std::uint16_t index)
{
    Utils::Assert(book != nullptr, u"Border: Invalid book pointer");
    return book->Borders().Item(index);
}

// The first style that meets either test wins. Its xf is an index into the cell style formats, a
// different table from the one Style reads.
Spreadsheet::Style* NormalStyle(Spreadsheet::Book* book)
{
    Utils::Assert(book != nullptr, u"Book: Invalid book pointer");
    for (const auto& style : book->CellStyles())
        if (style && (style->bid == 0 || Utils::EqualsNoCase(style->name, u"normal")))
            return book->CellStyleFormats().Item(style->xf);
    return nullptr;
}

// Letter case is ignored, so "good" finds "Good", and the first match in the table's order wins.
// An unknown name gives null, with no fallback to Normal.
Spreadsheet::Style* CellStyleFormat(Spreadsheet::Book* book, std::u16string_view name)
{
    Utils::Assert(book != nullptr, u"Book: Invalid book pointer");
    for (const auto& style : book->CellStyles())
        if (style && Utils::EqualsNoCase(style->name, name))
            return book->CellStyleFormats().Item(style->xf);
    return nullptr;
}

// Goes the opposite way to CellStyleFormat: the cell's format names its parent by xfId, and the
// cell style with the same xf supplies the name. A missing cell, link or match ends in "Normal".
std::u16string CellStyleName(const Spreadsheet::Cell* cell)
{
    Spreadsheet::Book* book = styles_detail::BookOf(cell);
    const Spreadsheet::Style* format = book ? Style(book, cell->StyleIndex()) : nullptr;
    if (format && format->xfId != NoIndex)
        for (const auto& style : book->CellStyles())
            if (style && style->xf == format->xfId)
                return style->name;
    return u"Normal";
}

Spreadsheet::Fill* Fill(const Spreadsheet::Cell* cell)
{
    Spreadsheet::Book* book = styles_detail::BookOf(cell);
    if (!book)
        return nullptr;
    // The overlay's fill replaces the style's as a whole. Unlike Font, this function looks at no
    // mask bit and does not turn to the Normal style.
    if (const Spreadsheet::IncrementalStyle* partial = styles_detail::PartialFormat(book, *cell))
        if (partial->fill)
            return partial->fill.Get();
    const Spreadsheet::Style* format = Style(book, cell->StyleIndex());
    return format ? Fill(book, format->fill) : nullptr;
}

Spreadsheet::Font* Font(const Spreadsheet::Cell* cell)
{
    Spreadsheet::Book* book = styles_detail::BookOf(cell);
    if (!book)
        return nullptr;
    // An overlay font is returned alone, even if it sets just one attribute; BuildFont is the
    // function that merges the layers.
    if (const Spreadsheet::IncrementalStyle* partial = styles_detail::PartialFormat(book, *cell))
        if (partial->font)
            return partial->font.Get();
    // A style without the font bit does not set a font of its own, so its font index is ignored
    // and the Normal style is asked next.
    if (const Spreadsheet::Style* format = Style(book, cell->StyleIndex()); format && (format->mask & Spreadsheet::Style::MaskFont))
        return Font(book, format->font);
    if (const Spreadsheet::Style* normal = NormalStyle(book); normal && (normal->mask & Spreadsheet::Style::MaskFont))
        return Font(book, normal->font);
    return nullptr;
}

Spreadsheet::Font* Font(Spreadsheet::Book* book, const _st_address& address)
{
    Utils::Assert(book != nullptr, u"Font: Invalid book pointer");
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(address.sheet));
    // A missing sheet or cell falls through to the Normal style's font; row and column formats are
    // not asked.
    if (const Spreadsheet::Cell* cell = sheet ? sheet->FindCell(address.point.row, address.point.column) : nullptr)
        return Font(cell);
    const Spreadsheet::Style* normal = NormalStyle(book);
    return normal && (normal->mask & Spreadsheet::Style::MaskFont) ? Font(book, normal->font) : nullptr;
}

// Merges from the weakest layer to the strongest, because MergeFont lets the later source win:
// Normal at size 11, a style at 14 and an overlay that only sets italic give 14 italic. What the
// caller's font already holds is the starting point and stays unless a layer replaces it.
void BuildFont(const Spreadsheet::Cell* cell, Spreadsheet::Font& font)
{
    Spreadsheet::Book* book = styles_detail::BookOf(cell);
    Utils::Assert(book != nullptr, u"BuildFont: Invalid book pointer");
    if (const Spreadsheet::Style* normal = NormalStyle(book))
        MergeFont(font, Font(book, normal->font));
    if (const Spreadsheet::Style* format = Style(book, cell->StyleIndex()))
        MergeFont(font, Font(book, format->font));
    if (const Spreadsheet::IncrementalStyle* partial = styles_detail::PartialFormat(book, *cell))
        MergeFont(font, partial->font.Get());
}

Spreadsheet::SharedPtr<Spreadsheet::Border> Border(const Spreadsheet::Cell* cell)
{
    if (!cell)
        return nullptr;
    Spreadsheet::Book* book = styles_detail::BookOf(cell);
    Utils::Assert(book != nullptr, u"Border: Invalid book pointer");
    auto result = Spreadsheet::MakeShared<Spreadsheet::Border>();
    // The strongest layer goes first, the reverse of BuildFont, because MergeBorder only fills
    // sides that are still missing.
    if (const Spreadsheet::IncrementalStyle* partial = styles_detail::PartialFormat(book, *cell))
        MergeBorder(*result, partial->border.Get());
    const Spreadsheet::Style* format = Style(book, cell->StyleIndex());
    // The Normal style stands in only when the cell has no style at all, not for single sides that
    // its style leaves out.
    if (!format)
        format = NormalStyle(book);
    if (format)
        MergeBorder(*result, Border(book, format->border));
    return result;
}

// Returns the whole alignment word, not just the horizontal part, so callers must mask out the
// bits they want.
std::uint32_t HorizontalAlignment(const Spreadsheet::Cell* cell)
{
    Spreadsheet::Book* book = styles_detail::BookOf(cell);
    if (!book)
        return Spreadsheet::Alignment::Default;
    const Spreadsheet::Style* format = Style(book, cell->StyleIndex());
    std::uint32_t word = format ? format->align : Spreadsheet::Alignment::Default;
    // An explicit horizontal code wins over the general bit it keeps beside it.
    if (!(word & Spreadsheet::Alignment::General) || (word & Spreadsheet::Alignment::ExplicitHorizontalMask))
        return word;
    // General alignment depends on the value: numbers go right, booleans to the centre, and
    // others, such as text, left. The General bit stays set beside the added one.
    const _st_variant& value = cell->Value();
    if (value.IsNumber())
        word |= Spreadsheet::Alignment::Right;
    else if (value.Type() == VariantType::Boolean)
        word |= Spreadsheet::Alignment::Center;
    else
        word |= Spreadsheet::Alignment::Left;
    return word;
}

std::uint16_t NumberFormatId(const Spreadsheet::Cell* cell)
{
    Spreadsheet::Book* book = styles_detail::BookOf(cell);
    if (!book)
        return NoIndex;
    // The overlay counts only if it names a number format; compared with NoIndex, since 0 is a
    // valid id.
    if (const Spreadsheet::IncrementalStyle* partial = styles_detail::PartialFormat(book, *cell);
        partial && partial->numFmt != NoIndex)
        return partial->numFmt;
    const Spreadsheet::Style* format = Style(book, cell->StyleIndex());
    return format ? format->numFmt : NoIndex;
}

// Asks the cell's style, or the Normal style where no cell exists, then the row's and then the
// column's. The first one that decides wins, so a cell whose style is silent on locking is
// unlocked by a row style that unlocks.
bool IsLocked(Spreadsheet::Datasheet& sheet, std::int32_t row, std::int32_t column)
{
    Spreadsheet::Book* book = sheet.GetBook();
    if (!book)
        return true;
    // A style has a say only when its mask carries the locked bit; a null style has none.
    auto decides = [](const Spreadsheet::Style* format) {
        return format && (format->mask & Spreadsheet::Style::MaskLocked);
    };
    const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
    const Spreadsheet::Style* format = cell ? Style(book, cell->StyleIndex()) : NormalStyle(book);
    if (!decides(format))
        if (const Spreadsheet::Row* line = sheet.FindRow(row))
            format = Style(book, line->StyleIndex());
    if (!decides(format)) {
        // Index 0 is taken as a column without a format of its own, just like NoIndex.
        const std::uint16_t index = sheet.GetColumns().StyleIndex(column);
        format = index == 0 || index == NoIndex ? nullptr : Style(book, index);
    }
    // When no layer decides, the cell is locked, the same answer as for a sheet without a book.
    return decides(format) ? format->Locked() : true;
}

// An empty string is blank as well, since all_of holds for no characters. A tab or line break is
// not blank, nor are 0 and false.
bool IsBlankValue(const _st_variant& value)
{
    if (value.IsEmpty())
        return true;
    if (!value.IsString())
        return false;
    const std::u16string_view text = value.GetString();
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

// A cell without a value still counts as not blank when its border, patterned fill or rotation
// shows. Font, number format and alignment play no part, unlike in IsDefaultStyle.
bool IsBlankCell(const Spreadsheet::Cell* cell)
{
    if (!cell)
        return true;
    if (!IsBlankValue(cell->Value()))
        return false;
    Spreadsheet::Book* book = styles_detail::BookOf(cell);
    const Spreadsheet::Style* format = book ? Style(book, cell->StyleIndex()) : nullptr;
    if (!format)
        return true;
    // An empty border or a fill without pattern draws nothing, as the
    // normal style's own border and fill.
    const Spreadsheet::Border* border = Border(book, format->border);
    const Spreadsheet::Fill* fill = Fill(book, format->fill);
    return format->rot == 0 && (!border || border->IsEmpty()) &&
           (!fill || fill->GetPattern() == Spreadsheet::Fill::PatternNone);
}

// Locked, not hidden, general bottom alignment without wrap or indent, and
// no rotation, border, number format, font or patterned fill of its own. A
// fill without pattern draws nothing, but the font beside it still shows.
// Writers name in their plain format the General format, an empty border
// and the default font: those are no look of its own either.
bool IsDefaultStyle(Spreadsheet::Book* book, std::uint16_t index)
{
    const Spreadsheet::Style* format = Style(book, index);
    if (!format)
        return true;
    const Spreadsheet::Border* border = Border(book, format->border);
    if (!format->Locked() || format->Hidden() || format->rot != 0 || (border && !border->IsEmpty()) ||
        (format->numFmt != NoIndex && format->numFmt != 0))
        return false;
    // Alignment draws nothing on a blank cell, but the text typed into it
    // later takes it, and a cell with a value always shows it.
    if (format->wrap || format->indent != 0 || format->EffectiveAlignment() != Spreadsheet::Alignment::Default)
        return false;
    // Font 0 is the book's default font, the one its Normal style shows;
    // asked per blank cell of a file, so no search of the cell styles.
    if (format->font != NoIndex && format->font != 0)
        return false;
    if (format->fill == NoIndex)
        return true;
    const Spreadsheet::Fill* fill = Fill(book, format->fill);
    // An index that leads to no fill gives false here, while IsBlankCell takes a missing fill as
    // drawing nothing.
    return fill && fill->GetPattern() == Spreadsheet::Fill::PatternNone;
}

// The row's format hides the column's: with format 5 on the row and 7 on the column, only 5 is
// tested. The column is asked when the row is missing or has no format.
bool ShowsDefaultWithoutCell(Spreadsheet::Datasheet& sheet, std::int32_t row, std::int32_t column)
{
    const Spreadsheet::Row* line = sheet.FindRow(row);
    const std::uint16_t rowFormat = line ? line->StyleIndex() : NoIndex;
    const std::uint16_t shown = rowFormat != NoIndex ? rowFormat : sheet.GetColumns().StyleIndex(column);
    return shown == NoIndex || IsDefaultStyle(sheet.GetBook(), shown);
}

// The flags only add up, so a source cannot switch bold off. An automatic colour, an empty name
// and size 0 mean "not set": a bold target of size 11 merged with an italic source of size 0
// becomes bold italic at 11.
void MergeFont(Spreadsheet::Font& target, const Spreadsheet::Font* source)
{
    if (!source)
        return;
    target.b = target.b || source->b;
    target.i = target.i || source->i;
    target.s = target.s || source->s;
    target.u = target.u || source->u;
    // The underline kind is meaningful only with the flag; copied without it, it would overwrite
    // the target's own.
    if (source->u)
        target.us = source->us;
    if (source->clr.Type != Spreadsheet::Color::Automatic)
        target.clr = source->clr;
    if (!source->name.empty())
        target.name = source->name;
    if (source->size != 0)
        target.size = source->size;
}

// The target wins on each side and the source fills the gaps: a target with a top line, merged
// with a source that has top and left, keeps its top and gains the left.
void MergeBorder(Spreadsheet::Border& target, const Spreadsheet::Border* source)
{
    if (!source)
        return;
    if (!target.Bottom() && source->Bottom())
        target.SetBottom(source->Bottom());
    if (!target.Left() && source->Left())
        target.SetLeft(source->Left());
    if (!target.Right() && source->Right())
        target.SetRight(source->Right());
    if (!target.Top() && source->Top())
        target.SetTop(source->Top());
    if (!target.DiagonalUp() && source->DiagonalUp())
        target.SetDiagonalUp(source->DiagonalUp());
    if (!target.DiagonalDown() && source->DiagonalDown())
        target.SetDiagonalDown(source->DiagonalDown());
}

// Copies just the parts whose bit is set in the other style's mask; the rest of the format stays
// as it was.
void OverlayStyle(Spreadsheet::Style& format, const Spreadsheet::Style& other)
{
    using S = Spreadsheet::Style;
    const std::uint32_t mask = other.mask;
    if (mask & S::MaskBorder)
        format.SetBorder(other.border);
    if (mask & S::MaskFill)
        format.SetFill(other.fill);
    if (mask & S::MaskFont)
        format.SetFont(other.font);
    if (mask & S::MaskHidden) {
        // Hidden and locked share one byte, so one bit is replaced and the other kept. A field
        // written directly needs its mask bit set beside it, or readers that test the mask, such
        // as IsLocked, would pass over it.
        format.protection = static_cast<std::uint8_t>((format.protection & ~S::ProtectHidden) |
                                                      (other.protection & S::ProtectHidden));
        format.mask |= S::MaskHidden;
    }
    if (mask & S::MaskLocked) {
        format.protection = static_cast<std::uint8_t>((format.protection & ~S::ProtectLocked) |
                                                      (other.protection & S::ProtectLocked));
        format.mask |= S::MaskLocked;
    }
    if (mask & S::MaskNumFmt)
        format.SetNumberFormat(other.numFmt);
    if (mask & S::MaskAlign) {
        format.align = other.align;
        format.mask |= S::MaskAlign;
    }
    if (mask & S::MaskRotation) {
        format.rot = other.rot;
        format.mask |= S::MaskRotation;
    }
    if (mask & S::MaskWrap) {
        format.wrap = other.wrap;
        format.mask |= S::MaskWrap;
    }
    if (mask & MaskParentStyle)
        format.xfId = other.xfId;
}

void OverlayPartialFormat(Spreadsheet::IncrementalStyle& target, const Spreadsheet::IncrementalStyle& source)
{
    namespace A = Spreadsheet::Alignment;
    // Copied rather than shared, so that a later change to the target does not reach the source.
    if (source.fill)
        target.fill = Spreadsheet::MakeShared<Spreadsheet::Fill>(*source.fill);
    if (source.font) {
        // Merging writes into the target's font, which is why the branch below makes a copy
        // instead of taking over the source's pointer.
        if (target.font)
            MergeFont(*target.font, source.font.Get());
        else
            target.font = Spreadsheet::MakeShared<Spreadsheet::Font>(*source.font);
    }
    if (source.border) {
        if (target.border)
            MergeBorder(*target.border, source.border.Get());
        else
            target.border = Spreadsheet::MakeShared<Spreadsheet::Border>(*source.border);
    }
    if (source.numFmt != NoIndex)
        target.numFmt = source.numFmt;
    const auto sourceWord = static_cast<std::uint32_t>(source.align);
    auto targetWord = static_cast<std::uint32_t>(target.align);
    // General horizontally and Bottom vertically mean "not set", so each half of the word is
    // replaced on its own: a centred source at the bottom, laid over a right-aligned target at the
    // top, gives centred at the top. A source therefore cannot bring back General.
    if ((sourceWord & A::HorizontalMask) != A::General)
        targetWord = (targetWord & ~A::HorizontalMask) | (sourceWord & A::HorizontalMask);
    if ((sourceWord & A::VerticalMask) != A::Bottom)
        targetWord = (targetWord & ~A::VerticalMask) | (sourceWord & A::VerticalMask);
    target.align = static_cast<std::int32_t>(targetWord);
    if (source.flags != 0)
        target.flags = source.flags;
}

// Takes the first style found in the order cell, row, column. A stored cell with a style settles
// it, even when the row or column is formatted differently.
Spreadsheet::Style* CellStyleAt(Spreadsheet::Book* book, const _st_address& address)
{
    Utils::Assert(book != nullptr, u"Book: Invalid book pointer");
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(address.sheet));
    if (!sheet)
        return nullptr;
    if (const Spreadsheet::Cell* cell = sheet->FindCell(address.point.row, address.point.column))
        if (Spreadsheet::Style* own = Style(book, cell->StyleIndex()))
            return own;
    if (const Spreadsheet::Row* row = sheet->FindRow(address.point.row))
        if (Spreadsheet::Style* format = Style(book, row->StyleIndex()))
            return format;
    return Style(book, sheet->GetColumns().StyleIndex(address.point.column));
}

// A range that runs to the sheet's last row or column stands for "to the end
// of the data".
_st_range ClipToData(const _st_range& range, const _st_ref& used)
{
    _st_range clipped = range;
    const bool toLastRow = range.last.row >= _st_range::LastRow;
    const bool toLastColumn = range.last.column >= _st_range::LastColumn;
    // A range that reaches neither last line is kept whole, even where it runs past the data.
    if (!toLastRow && !toLastColumn)
        return clipped;
    // Without data there is no end to run to; ChangeCells does nothing with the invalid range
    // returned here.
    if (!used.IsArea() || !used.range.IsValid())
        return _st_range();
    // Each side is cut only if it ran to the end: rows 5 to the last over columns 1 to 3, with
    // data down to row 20, become rows 5 to 20 over the same columns.
    if (toLastRow)
        clipped.last.row = std::min(range.last.row, used.range.last.row);
    if (toLastColumn)
        clipped.last.column = std::min(range.last.column, used.range.last.column);
    return clipped;
}

namespace styles_detail {

void ChangeCells(Spreadsheet::Book& book, Spreadsheet::Datasheet& sheet, const _st_range& range,
                 const CFormatChange& change)
{
    if (!range.IsValid())
        return;
    Spreadsheet::Rows& rows = sheet.GetRows();
    Spreadsheet::Columns& columns = sheet.GetColumns();
    // Hidden rows and columns keep their formats unless the change asks to reach them.
    const bool hiddenToo = change.ReachesHidden();
    for (std::int32_t r = range.first.row; r <= range.last.row; ++r) {
        if (!hiddenToo && rows.IsHidden(r))
            continue;
        for (std::int32_t c = range.first.column; c <= range.last.column; ++c) {
            if (!hiddenToo && columns.IsHidden(c))
                continue;
            Spreadsheet::Cell* cell = sheet.GetCell(r, c, true);
            if (!cell)
                continue;
            Spreadsheet::Style changed;
            // False means that the cell already shows the change: it keeps its index and the style
            // table does not grow.
            if (change.ChangeCell(book, *cell, changed))
                cell->SetStyle(FindOrAdd(book.Styles(), changed), true);
        }
    }
}

// The used part of the range, where the cells of changed rows or columns are.
_st_range UsedPart(const _st_range& range, const _st_ref& used)
{
    // Cuts on all four sides, unlike ClipToData. Cells beyond the data need no change of their
    // own, as the row or column format covers them.
    if (!used.IsArea() || !used.range.IsValid())
        return _st_range();
    return range.Intersection(used.range);
}

// The rows step; false when the first row already shows the change.
bool ChangeRows(Spreadsheet::Book& book, Spreadsheet::Datasheet& sheet, const _st_range& range,
                const CFormatChange& change)
{
    Spreadsheet::Style changed;
    // Each row is changed from its own format here. The one object serves them all, so ChangeLine
    // has to assign it completely, as With does.
    if (change.ChangesEachLine()) {
        for (std::int32_t r = range.first.row; r <= range.last.row; ++r) {
            Spreadsheet::Row* row = sheet.GetRow(r, true);
            if (row && change.ChangeLine(book, Style(&book, row->StyleIndex()), changed))
                row->SetStyleIndex(FindOrAdd(book.Styles(), changed));
        }
        // Returned even if no row needed the change, because the cells in them may still need it.
        return true;
    }
    const Spreadsheet::Row* first = sheet.FindRow(range.first.row);
    // The first row speaks for the whole range: its new format goes to every row, and if it needs
    // no change, neither the rows nor their cells are touched.
    if (!change.ChangeLine(book, first ? Style(&book, first->StyleIndex()) : nullptr, changed))
        return false;
    const std::uint16_t index = FindOrAdd(book.Styles(), changed);
    for (std::int32_t r = range.first.row; r <= range.last.row; ++r)
        if (Spreadsheet::Row* row = sheet.GetRow(r, true))
            row->SetStyleIndex(index);
    return true;
}

bool ChangeColumns(Spreadsheet::Book& book, Spreadsheet::Datasheet& sheet, const _st_range& range,
                   const CFormatChange& change)
{
    Spreadsheet::Columns& columns = sheet.GetColumns();
    Spreadsheet::Style changed;
    if (change.ChangesEachLine()) {
        // Runs of columns with one format change together.
        std::int32_t c = range.first.column;
        while (c <= range.last.column) {
            const std::uint16_t current = columns.StyleIndex(c);
            std::int32_t end = c;
            // Compares the next column before stepping, so the run never leaves the range: indexes
            // 7, 7, 7, 9 on columns 2 to 5 give the runs 2 to 4 and 5 to 5.
            while (end < range.last.column && columns.StyleIndex(end + 1) == current)
                ++end;
            if (change.ChangeLine(book, Style(&book, current), changed))
                columns.SetStyleIndex(c, end, FindOrAdd(book.Styles(), changed));
            c = end + 1;
        }
        return true;
    }
    // As with rows, the first column's format decides and is then given to the whole range,
    // replacing formats that differed.
    if (!change.ChangeLine(book, Style(&book, columns.StyleIndex(range.first.column)), changed))
        return false;
    columns.SetStyleIndex(range.first.column, range.last.column, FindOrAdd(book.Styles(), changed));
    return true;
}

// The number format of a style without the mask bit is not its own, so the fallback is returned
// instead.
std::uint16_t ShownNumberFormat(const Spreadsheet::Style* format, std::uint16_t fallback)
{
    return format && (format->mask & Spreadsheet::Style::MaskNumFmt) ? format->numFmt : fallback;
}

// A format change that sets one number format and leaves the other attributes alone. Lines and
// cells differ only in what they are taken to show when their style names no number format.
class CNumberFormatChange final : public CFormatChange {
public:
    CNumberFormatChange(Spreadsheet::Book& book, std::uint16_t id)
        : m_id(id)
        , m_normal(ShownNumberFormat(NormalStyle(&book), NoIndex))
    {
    }

    bool ChangeLine(Spreadsheet::Book&, const Spreadsheet::Style* format, Spreadsheet::Style& changed) const override
    {
        // A line without a number format of its own shows NoIndex, so it is given the id
        // explicitly even when the Normal style has the same one.
        return With(format, ShownNumberFormat(format, NoIndex), changed);
    }
    bool ChangeCell(Spreadsheet::Book& book, const Spreadsheet::Cell& cell, Spreadsheet::Style& changed) const override
    {
        const Spreadsheet::Style* format = Style(&book, cell.StyleIndex());
        // A cell falls back to the Normal style's format: if that is 0 and 0 is wanted, a cell
        // without its own stays untouched.
        return With(format, ShownNumberFormat(format, m_normal), changed);
    }

private:
    bool With(const Spreadsheet::Style* format, std::uint16_t shown, Spreadsheet::Style& changed) const
    {
        if (shown == m_id)
            return false;
        // Starts from a copy so that font, fill and the rest survive; without a style, a default
        // one is the base.
        changed = format ? *format : Spreadsheet::Style();
        changed.SetNumberFormat(m_id);
        return true;
    }

    std::uint16_t m_id;
    // Looked up once in the constructor, as NormalStyle searches the cell styles and would
    // otherwise do so for each cell.
    std::uint16_t m_normal;
};

} // namespace styles_detail

void ApplyFormatChange(const _st_range& range, Spreadsheet::Datasheet& sheet, const CFormatChange& change)
{
    Spreadsheet::Book* book = sheet.GetBook();
    Utils::Assert(book != nullptr, u"Impl::SetFont: Workbook object is NULL");
    // Tested before the object below exists, so an invalid range starts no calculation.
    if (!range.IsValid())
        return;
    // CELL("format") and its kin read the format, which no value dependency
    // follows: they are calculated at every calculation, and in automatic
    // mode a format change calculates the book as a value change would.
    struct CCalculateAfterwards {
        // Runs on every way out of the function, even when nothing changed. Being declared before
        // the screen lock, this object is destroyed after it, so the calculation starts once the
        // lock is released.
        ~CCalculateAfterwards()
        {
            if (book.GetCalculationProperties().Calculation() == Spreadsheet::CalculationProperties::Automatic)
                book.Calculate(false, Spreadsheet::Book::NoSheet);
        }
        Spreadsheet::Book& book;
    } calculate{*book};
    CScreenUpdatingLock screen;
    const _st_ref& used = sheet.UsedRange();
    const bool rows = range.IsEntireRow();
    const bool columns = range.IsEntireColumn();
    // For the whole sheet no row or column format is written; only cells in the used range change.
    if (rows && columns) {
        styles_detail::ChangeCells(*book, sheet, styles_detail::UsedPart(range, used), change);
        return;
    }
    if (rows || columns) {
        const bool changed = rows ? styles_detail::ChangeRows(*book, sheet, range, change)
                                  : styles_detail::ChangeColumns(*book, sheet, range, change);
        // Cells with a style of their own would go on showing it over the new row or column
        // format, so the used ones are changed as well.
        if (changed)
            styles_detail::ChangeCells(*book, sheet, styles_detail::UsedPart(range, used), change);
        return;
    }
    styles_detail::ChangeCells(*book, sheet, ClipToData(range, used), change);
}

void ApplyNumberFormat(const _st_range& range, Spreadsheet::Datasheet& sheet, std::uint16_t numberFormat)
{
    Spreadsheet::Book* book = sheet.GetBook();
    Utils::Assert(book != nullptr, u"Impl::SetFont: Workbook object is NULL");
    ApplyFormatChange(range, sheet, styles_detail::CNumberFormatChange(*book, numberFormat));
}

void ApplyCellStyle(const _st_range& range, Spreadsheet::Datasheet& sheet, std::u16string_view name)
{
    Spreadsheet::Book* book = sheet.GetBook();
    Utils::Assert(book != nullptr, u"Impl::SetFont: Workbook object is NULL");
    // One pass finds both candidates: the style with the wanted name, and the built-in Normal as a
    // fallback for an unknown name. If neither leads to a format, nothing is changed.
    const Spreadsheet::CellStyle* chosen = nullptr;
    const Spreadsheet::CellStyle* builtinNormal = nullptr;
    for (const auto& style : book->CellStyles()) {
        if (!style)
            continue;
        if (!chosen && Utils::EqualsNoCase(style->name, name))
            chosen = style.Get();
        if (style->bid == 0)
            builtinNormal = style.Get();
    }
    if (!chosen)
        chosen = builtinNormal;
    const Spreadsheet::Style* styleFormat = chosen ? book->CellStyleFormats().Item(chosen->xf) : nullptr;
    if (!styleFormat)
        return;
    const std::uint16_t parent = chosen->xf;
    CScreenUpdatingLock screen;
    ForEachVisibleCell(sheet, range, [&](Spreadsheet::Cell& cell) {
        // The cell's own style is the base, so parts that the cell style does not set, such as a
        // number format, stay as they are.
        const Spreadsheet::Style* own = Style(book, cell.StyleIndex());
        Spreadsheet::Style copy = own ? *own : Spreadsheet::Style();
        OverlayStyle(copy, *styleFormat);
        // Set after the overlay, which may have copied another parent; CellStyleName finds the
        // style's name through this link.
        copy.xfId = parent;
        cell.SetStyle(styles_detail::FindOrAdd(book->Styles(), copy), true);
    });
}

} // namespace SpreadsheetExtractors
