// The property table of a range: what GetProperty reads and SetProperty
// writes by name.

#include "vba/objects/Interior.h"
#include "vba/objects/Names.h"
#include "vba/objects/Range.h"
#include "vba/objects/RangeCells.h"

#include "foundation/CharCase.h"
#include "foundation/VariantArray.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/Rows.h"
#include "model/Style.h"
#include "workbook/extractors/Styles.h"

namespace VBE {

namespace range_properties_detail {

bool IsProperty(const std::u16string& name, std::u16string_view expected) { return Utils::EqualsNoCase(name, expected); }

// The locked bit of an existing cell's format; none without a format.
bool LockedBit(Spreadsheet::Book* book, const Spreadsheet::Cell* cell, bool& locked)
{
    const Spreadsheet::Style* style =
        cell && cell->StyleIndex() != Spreadsheet::Style::None ? SpreadsheetExtractors::Style(book, cell->StyleIndex())
                                                               : nullptr;
    // On false, locked is left untouched, so the value the caller set beforehand stands.
    if (!style)
        return false;
    locked = style->Locked();
    return true;
}

} // namespace range_properties_detail

using namespace range_properties_detail;

// Compares the name without regard to case and returns true once it is recognised, even where
// there is nothing to report and result stays as it came in, as for Hyperlinks without a sheet.
// False means the name is not in this table.
bool CRange::GetMember(const std::u16string& name, _st_variant& result)
{
    if (IsProperty(name, u"Hyperlinks")) {
        if (Spreadsheet::Datasheet* sheet = Sheet())
            result.SetObject(new CHyperlinks(*sheet, &m_areas), false);
        return true;
    }
    if (IsProperty(name, u"Value") || IsProperty(name, u"Value2")) {
        // One cell gives its plain value; a larger range gives a 1-based array of its first area
        // only.
        result = ReadValue();
        return true;
    }
    if (IsProperty(name, u"Count")) {
        result = static_cast<double>(Count());
        return true;
    }
    if (IsProperty(name, u"Address")) {
        result = Spreadsheet::RangesToText(m_areas.ranges, 0);
        return true;
    }
    if (IsProperty(name, u"Row")) {
        // Model rows count from 0 and VBA rows from 1, so row index 4 reads as 5.
        if (!m_areas.ranges.empty())
            result = m_areas.ranges[0].first.row + 1;
        return true;
    }
    if (IsProperty(name, u"Column")) {
        result = m_areas.ranges.empty() ? 1 : m_areas.ranges[0].first.column + 1;
        return true;
    }
    if (IsProperty(name, u"Rows") || IsProperty(name, u"Columns")) {
        if (!m_areas.ranges.empty()) {
            const _st_ref span = FirstArea();
            // Both branches are cast to the common base because the conditional operator cannot
            // reconcile two sibling pointer types. Only the first area is spanned.
            CRange* lines = IsProperty(name, u"Rows") ? static_cast<CRange*>(new CRangeRows(m_book.Get(), span))
                                               : static_cast<CRange*>(new CRangeColumns(m_book.Get(), span));
            result.SetObject(lines, false);
        }
        return true;
    }
    if (IsProperty(name, u"Formula")) {
        result = ReadFormula();
        return true;
    }
    if (IsProperty(name, u"Text")) {
        result = ReadValue().ToString();
        return true;
    }
    if (IsProperty(name, u"Interior")) {
        result.SetObject(new CInterior(Book(), m_areas), false);
        return true;
    }
    if (IsProperty(name, u"Style")) {
        Spreadsheet::Datasheet* sheet = Sheet();
        // The first cell of the first area speaks for the whole range; a null cell is passed on
        // when there is no sheet, area or stored cell.
        const Spreadsheet::Cell* cell =
            sheet && !m_areas.ranges.empty() ? sheet->FindCell(m_areas.ranges[0].first.row, m_areas.ranges[0].first.column)
                                             : nullptr;
        result = SpreadsheetExtractors::CellStyleName(cell);
        return true;
    }
    if (IsProperty(name, u"Locked")) {
        Spreadsheet::Datasheet* sheet = Sheet();
        if (IsSingleCell() || m_areas.ranges.empty()) {
            // A cell that does not exist or has no format of its own counts as locked, so true is
            // the starting value.
            bool locked = true;
            if (sheet && !m_areas.ranges.empty())
                LockedBit(Book(), sheet->FindCell(m_areas.ranges[0].first.row, m_areas.ranges[0].first.column), locked);
            result = locked;
            return true;
        }
        // Called for the shape of its array: the 1-based bounds and the cell limit then match
        // those of Value.
        result = ReadValue();
        _st_variant::Array* array = result.GetArray();
        // There is no array when the area exceeds the cell limit; ReadValue has already raised the
        // error.
        if (!array)
            return true;
        const _st_range& area = m_areas.ranges.front();
        const auto columns = static_cast<std::size_t>(area.last.column - area.first.column + 1);
        // Wipes the cell values just read, so that they cannot pass for lock states; elements of
        // cells without a format stay empty.
        for (_st_variant& element : array->elements)
            element.Clear();
        if (sheet)
            ForEachExistingCell(*sheet, area, [&](const Spreadsheet::Cell& cell) {
                bool locked = true;
                // Elements lie row by row. In B2:D4 (first row 1, first column 1, three columns),
                // C3 has row 2 and column 2 and lands at (2 - 1) * 3 + (2 - 1) = 4.
                if (LockedBit(Book(), &cell, locked))
                    array->elements[static_cast<std::size_t>(cell.RowIndex() - area.first.row) * columns +
                                    static_cast<std::size_t>(cell.ColumnIndex() - area.first.column)] = locked;
            });
        return true;
    }
    return false;
}

// True means the name was recognised, not that something was written: refused values raise an
// error and still return true.
bool CRange::SetMember(const std::u16string& name, const _st_variant& value)
{
    if (IsProperty(name, u"Value") || IsProperty(name, u"Value2") || IsProperty(name, u"Text")) {
        // Text beginning with "=" is handed on to WriteFormula, an array fills the first area from
        // its top left cell, and any other value goes to every area.
        WriteValue(value);
        return true;
    }
    if (IsProperty(name, u"Formula")) {
        WriteFormula(value);
        return true;
    }
    if (IsProperty(name, u"FormulaR1C1")) {
        RaiseMemberError(u"FormulaR1C1: property is not supported");
        return true;
    }
    if (IsProperty(name, u"Hidden")) {
        // Nothing is converted here: a number such as 1 or the text "True" is refused.
        if (value.Type() != VariantType::Boolean) {
            RaiseMemberError(u"Range::Hidden: Invalid type.");
            return true;
        }
        Spreadsheet::Datasheet* sheet = Sheet();
        if (!sheet || m_areas.ranges.empty())
            return true;
        const _st_range& area = m_areas.ranges.front();
        // Only the first area counts, and only when it spans entire rows or columns; a block such
        // as A1:B2 changes nothing and raises no error.
        if (area.IsEntireRow())
            sheet->GetRows().SetHidden(area.first.row, area.last.row, value.ToBool());
        else if (area.IsEntireColumn())
            sheet->GetColumns().SetHidden(area.first.column, area.last.column, value.ToBool());
        return true;
    }
    if (IsProperty(name, u"Style")) {
        if (!value.IsString()) {
            RaiseMemberError(u"Range::Style: Invalid type");
            return true;
        }
        // Unlike Hidden, this reaches every area of the range.
        if (Spreadsheet::Datasheet* sheet = Sheet())
            for (const _st_range& area : m_areas.ranges)
                SpreadsheetExtractors::ApplyCellStyle(area, *sheet, value.GetString());
        return true;
    }
    return false;
}

} // namespace VBE
