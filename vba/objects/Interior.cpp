/*
 * Reads and changes the fill colour of a range for VBA. Reading looks only at the first cell of
 * the first area. SetProperty turns a number into a Color and hands it to ApplyColor, which walks
 * the areas and skips hidden rows and columns. A CFillWriter made for that one call picks the
 * format each cell gets, so that cells outside the range keep the fill of a format they share.
 * Formats and fills live in the book and are referred to by index.
 */
#include "vba/objects/Interior.h"

#include "vba/objects/Range.h"
#include "vba/objects/RangeCells.h"

#include "foundation/Assert.h"
#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Fill.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Style.h"

namespace VBE {

namespace interior_detail {

bool IsInteriorName(const std::u16string& name, std::u16string_view expected) { return Utils::EqualsNoCase(name, expected); }

// Gives formats a fill by copy on write: a format used by one holder alone
// changes in place, a shared one is copied, and every holder without a
// format shares one new format made on first need.
class CFillWriter {
public:
    CFillWriter(Spreadsheet::Book& book, std::uint16_t fill) : m_book(book), m_fill(fill) {}

    std::uint16_t Restyled(std::uint16_t index)
    {
        Spreadsheet::DynamicArray<Spreadsheet::Style>& styles = m_book.Styles();
        Spreadsheet::Style* style = styles.Item(index);
        if (!style) {
            // Created only when a holder without a format turns up, so a call that meets none adds
            // no format.
            if (m_plain == Spreadsheet::Style::None) {
                m_plain = styles.Add();
                styles.Item(m_plain)->SetFill(m_fill);
            }
            return m_plain;
        }
        // With a single holder nobody else can see the change, so the index stays the same.
        if (style->usage.Count() <= 1) {
            style->SetFill(m_fill);
            return index;
        }
        // If format 7 was copied to 12 for an earlier cell, the next cell still sharing 7 gets 12
        // as well. Without the map each such cell would add a format of its own.
        if (const auto copy = m_copies.find(index); copy != m_copies.end())
            return copy->second;
        const std::uint16_t created = styles.Add();
        Spreadsheet::Style* fresh = styles.Item(created);
        *fresh = *styles.Item(index);
        fresh->SetFill(m_fill);
        m_copies.emplace(index, created);
        return created;
    }

    void Apply(Spreadsheet::Cell& cell) { cell.SetStyle(Restyled(cell.StyleIndex()), false); }

private:
    Spreadsheet::Book& m_book;
    std::uint16_t m_fill;
    std::uint16_t m_plain = Spreadsheet::Style::None;
    // Shared formats already copied in this application: the cells that
    // shared one share its copy.
    std::map<std::uint16_t, std::uint16_t> m_copies;
};

} // namespace interior_detail

using namespace interior_detail;

CInterior::CInterior(Spreadsheet::Book* book, Spreadsheet::RangeList areas) : m_book(book), m_areas(std::move(areas)) {}

const void* CInterior::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CInterior::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

// Callers test the result for null before they use m_book.
Spreadsheet::Datasheet* CInterior::Sheet() const
{
    // Through a range, which knows whether the book is still open.
    CRange probe(m_book.Get(), m_areas);
    return probe.Sheet();
}

Spreadsheet::Color CInterior::CurrentColor() const
{
    Spreadsheet::Datasheet* sheet = Sheet();
    if (!sheet || m_areas.ranges.empty())
        return {};
    const Spreadsheet::Cell* cell = sheet->FindCell(m_areas.ranges[0].first.row, m_areas.ranges[0].first.column);
    // An open sheet's book lives.
    Spreadsheet::Book& book = *m_book.Get();
    // A missing cell, format or fill gives the default Color, the same one SetProperty passes to
    // take a fill away.
    const Spreadsheet::Style* style = cell ? book.Styles().Item(cell->StyleIndex()) : nullptr;
    if (!style || style->fill == Spreadsheet::Style::None)
        return {};
    const Spreadsheet::Fill* fill = book.Fills().Item(style->fill);
    // A format that names a fill must find it in the book; the pointer is used right after.
    Utils::Assert(fill != nullptr, u"FgColor: No Fill object");
    return fill->Foreground();
}

void CInterior::ApplyColor(const Spreadsheet::Color& color)
{
    Spreadsheet::Datasheet* sheet = Sheet();
    if (!sheet || color == CurrentColor())
        return;
    // The automatic colour is no fill at all.
    const Spreadsheet::Fill fill =
        color.Type == Spreadsheet::Color::Automatic
            ? Spreadsheet::Fill(Spreadsheet::Fill::PatternNone, color, color)
            : Spreadsheet::Fill(Spreadsheet::Fill::PatternSolid, Spreadsheet::Color(), color);
    Spreadsheet::Book& book = *m_book.Get();
    // One writer serves all areas, so cells in different areas that shared a format also share its
    // copy.
    CFillWriter writer(book, book.Fills().FindOrAdd(fill));
    Spreadsheet::Rows& rows = sheet->GetRows();
    Spreadsheet::Columns& columns = sheet->GetColumns();
    for (const _st_range& area : m_areas.ranges) {
        if (area.IsEntireRow() || area.IsEntireColumn()) {
            // Whole rows keep the fill in their own format, for the cells
            // still to come; the cells there are take it too.
            if (area.IsEntireRow() && !area.IsEntireColumn())
                for (std::int32_t row = area.first.row; row <= area.last.row; ++row)
                    if (!rows.IsHidden(row))
                        if (Spreadsheet::Row* line = sheet->GetRow(row, true))
                            line->SetStyle(writer.Restyled(line->StyleIndex()));
            // Visits only cells that exist, which keeps a whole row or column from being filled
            // with new ones.
            ForEachExistingCell(*sheet, area, [&](Spreadsheet::Cell& cell) {
                if (!rows.IsHidden(cell.RowIndex()) && !columns.IsHidden(cell.ColumnIndex()))
                    writer.Apply(cell);
            });
            continue;
        }
        // Tested before the walk, because the loop below asks for a cell at every visible place,
        // including places that have none yet.
        if (CellCountOf(area) > MaxWalkedCells) {
            RaiseMemberError(u"Interior: Too many cells");
            return;
        }
        for (std::int32_t row = area.first.row; row <= area.last.row; ++row) {
            if (rows.IsHidden(row))
                continue;
            for (std::int32_t column = area.first.column; column <= area.last.column; ++column)
                if (!columns.IsHidden(column))
                    if (Spreadsheet::Cell* cell = sheet->GetCell(row, column, true))
                        writer.Apply(*cell);
        }
    }
    // The sheet is looked up afresh and may be null by now.
    if (Spreadsheet::Datasheet* changed = Sheet())
        changed->MarkModified(true);
}

bool CInterior::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (IsInteriorName(name, u"Color")) {
        const Spreadsheet::Color color = CurrentColor();
        // Only an RGB colour is reported. For other kinds the result stays as it was, though the
        // name counts as handled.
        if (color.Type == Spreadsheet::Color::Rgb)
            result = static_cast<double>(color.Clr);
        return true;
    }
    if (IsInteriorName(name, u"ColorIndex")) {
        const Spreadsheet::Color color = CurrentColor();
        // Stored indexes count from 0 and VBA's from 1, so a stored 2 reads as 3. Colours of other
        // kinds read as -4105.
        result = color.Type == Spreadsheet::Color::Indexed ? static_cast<double>(color.Val) + 1 : -4105.0;
        return true;
    }
    if (IsInteriorName(name, u"ThemeColor") || IsInteriorName(name, u"TintAndShade")) {
        const Spreadsheet::Color color = CurrentColor();
        if (color.Type == Spreadsheet::Color::ThemeColor)
            result = IsInteriorName(name, u"ThemeColor") ? static_cast<double>(color.Val) + 1 : color.Tint;
        return true;
    }
    // These names are accepted without giving a value, which keeps them from reaching the base
    // class.
    for (const char16_t* known : {u"Gradient", u"InvertIfNegative", u"Pattern", u"PatternColor", u"PatternColorIndex",
                                  u"PatternThemeColor", u"PatternTintAndShade"})
        if (IsInteriorName(name, known))
            return true;
    return CVbObject::GetProperty(name, result);
}

bool CInterior::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (!value.IsNumber())
        return true;
    const double number = value.ToDouble();
    // Admits the signed and unsigned 32-bit ranges and turns NaN away, so the cast below is well
    // defined.
    if (!(number > -2147483649.0 && number < 4294967296.0))
        return true;
    const auto whole = static_cast<std::int64_t>(number);
    if (IsInteriorName(name, u"Color")) {
        // Only the low 24 bits count, so -1 becomes 0xFFFFFF.
        ApplyColor(Spreadsheet::Color::FromRgb(static_cast<std::uint32_t>(whole) & 0xFFFFFFu));
    } else if (IsInteriorName(name, u"ColorIndex")) {
        // Both constants remove the fill. Numbers 1 to 56 become stored indexes 0 to 55, and
        // others change nothing.
        if (whole == -4105 || whole == -4142)
            ApplyColor(Spreadsheet::Color());
        else if (whole >= 1 && whole <= 56)
            ApplyColor(Spreadsheet::Color(Spreadsheet::Color::Indexed, static_cast<std::uint32_t>(whole - 1)));
    } else if (IsInteriorName(name, u"ThemeColor")) {
        // The tint starts again at 0, so TintAndShade has to be set after ThemeColor to last.
        if (whole >= 1 && whole <= 12)
            ApplyColor(Spreadsheet::Color::FromTheme(static_cast<std::uint32_t>(whole - 1), 0));
    } else if (IsInteriorName(name, u"TintAndShade")) {
        Spreadsheet::Color color = CurrentColor();
        // Works only when the first cell has a theme colour, which is then applied with the new
        // tint to the whole range. It uses number, not whole, since 0.4 would be cut to 0.
        if (color.Type == Spreadsheet::Color::ThemeColor && color.Tint != number && number >= -1 && number <= 1) {
            color.Tint = number;
            ApplyColor(color);
        }
    }
    return true;
}

} // namespace VBE
