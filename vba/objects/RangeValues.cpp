// Value, Formula and Text of a range: how VBA values map onto cells.

#include "vba/objects/Range.h"
#include "vba/objects/RangeCells.h"

#include "vba/ValueReaders.h"

#include "formula/SerialDate.h"
#include "formula/TextValue.h"
#include "foundation/VariantArray.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ClipboardModel.h"
#include "workbook/BookImpl.h"
#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Editing.h"

namespace VBE {

namespace range_values_detail {

// What a cell can hold of a VBA value: an object gives its default member's
// value, a date its serial number in the book's date system (dateOffset is
// the book's Utils::DateSystemOffset); arrays and objects without a value
// give nothing.
_st_variant CellValueOf(const _st_variant& value, double dateOffset)
{
    switch (value.Type()) {
    case VariantType::Object: {
        _st_variant read = ResolveValue(&value, true);
        if (read.Type() == VariantType::Date || read.Type() == VariantType::Number)
            return CellValueOf(read, dateOffset);
        return read.Type() == VariantType::Object || read.Type() == VariantType::Array ? _st_variant() : read;
    }
    case VariantType::Date: return _st_variant(value.ToDouble() - dateOffset);
    // A negative zero (0 * -1) is a plain zero in a cell, as anything that
    // reads or shows the cell takes it.
    case VariantType::Number: return _st_variant(value.ToDouble() + 0.0);
    case VariantType::Array: return {};
    case VariantType::Reference: {
        const _st_variant read = ResolveValue(&value, false);
        return read.Type() == VariantType::Date || read.Type() == VariantType::Number ? CellValueOf(read, dateOffset)
                                                                                       : read;
    }
    default: return value;
    }
}

// A value written over the area replaces the cell's content as typing
// does: its formula goes first, and an array formula the area holds whole
// with it (a member of one reaching out of the area refuses).
void StoreValue(Spreadsheet::Datasheet& sheet, const _st_range& area, std::int32_t row, std::int32_t column,
                const _st_variant& value)
{
    Spreadsheet::Cell* cell = sheet.GetCell(row, column, true);
    if (!cell) {
        RaiseMemberError(u"[Range Object] Invalid address");
        return;
    }
    SpreadsheetExtractors::ReleaseArrayWithin(*cell, area);
    if (cell->HasFormula())
        cell->SetFormula(u"");
    cell->SetValue(value);
}

bool WithinWalkLimit(const Spreadsheet::RangeList& areas, const char16_t* member)
{
    std::uint64_t total = 0;
    for (const _st_range& area : areas.ranges)
        total += CellCountOf(area);
    if (total <= MaxWalkedCells)
        return true;
    RaiseMemberError(std::u16string(member) + u": Too many cells");
    return false;
}

// A one-dimensional VBA array (Array(...), Dim a(n)) is held as one column
// 0 To 0; it fills a row, as a list of values across.
bool IsList(const _st_variant::Array& array) { return array.firstColumn == 0 && array.lastColumn == 0; }

void ClearClipboardSource()
{
    Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
    if (clipboard.SourceBook() || !(clipboard.SourceReference() == Spreadsheet::Clipboard::EmptyReference()))
        clipboard.SetSource(nullptr, Spreadsheet::Clipboard::EmptyReference());
}

} // namespace range_values_detail

using namespace range_values_detail;

_st_variant CRange::ReadValue() const
{
    Spreadsheet::Datasheet* sheet = Sheet();
    if (IsSingleCell() || m_areas.ranges.empty()) {
        const Spreadsheet::Cell* cell =
            sheet && !m_areas.ranges.empty() ? sheet->FindCell(m_areas.ranges[0].first.row, m_areas.ranges[0].first.column)
                                             : nullptr;
        return cell ? cell->Value() : _st_variant();
    }
    const _st_range& area = m_areas.ranges.front();
    if (CellCountOf(area) > MaxWalkedCells) {
        RaiseMemberError(u"Range.Value: Too many cells");
        return {};
    }
    const auto rows = static_cast<std::uint32_t>(area.last.row - area.first.row + 1);
    const auto columns = static_cast<std::uint32_t>(area.last.column - area.first.column + 1);
    _st_variant result;
    _st_variant::Array& array = result.SetArray(rows, columns);
    // 1 To rows by 1 To columns, as VBA code loops over it.
    array.firstRow = 1;
    array.lastRow = static_cast<std::int32_t>(rows);
    array.firstColumn = 1;
    array.lastColumn = static_cast<std::int32_t>(columns);
    if (sheet)
        ForEachExistingCell(*sheet, area, [&](const Spreadsheet::Cell& cell) {
            const std::size_t i = static_cast<std::size_t>(cell.RowIndex() - area.first.row) * columns +
                                  static_cast<std::size_t>(cell.ColumnIndex() - area.first.column);
            array.elements[i] = cell.Value();
        });
    return result;
}

void CRange::WriteValue(const _st_variant& value)
{
    ClearClipboardSource();
    if (value.IsString() && value.GetString().starts_with(u"=")) {
        WriteFormula(value);
        return;
    }
    Spreadsheet::Datasheet* sheet = Sheet();
    if (!sheet || m_areas.ranges.empty())
        return;
    const double dateOffset = Utils::DateSystemOffset(sheet->GetBook() && sheet->GetBook()->UsesDate1904());
    if (const _st_variant::Array* array = value.GetArray()) {
        const _st_range& area = m_areas.ranges.front();
        const bool list = IsList(*array);
        const std::int64_t arrayRows = list ? 1 : std::int64_t(array->lastRow) - array->firstRow + 1;
        const std::int64_t arrayColumns = list ? std::int64_t(array->lastRow) - array->firstRow + 1
                                               : std::int64_t(array->lastColumn) - array->firstColumn + 1;
        const std::int64_t rows = std::min<std::int64_t>(arrayRows, area.last.row - area.first.row + 1);
        const std::int64_t columns = std::min<std::int64_t>(arrayColumns, area.last.column - area.first.column + 1);
        const _st_range written(area.first, {area.first.row + static_cast<std::int32_t>(rows) - 1,
                                             area.first.column + static_cast<std::int32_t>(columns) - 1});
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j < columns; ++j) {
                const std::size_t element = static_cast<std::size_t>(list ? j : i * arrayColumns + j);
                StoreValue(*sheet, written, area.first.row + static_cast<std::int32_t>(i),
                           area.first.column + static_cast<std::int32_t>(j), CellValueOf(array->elements[element], dateOffset));
            }
        return;
    }
    const _st_variant stored = CellValueOf(value, dateOffset);
    if (stored.IsEmpty()) {
        // Emptying touches only the cells there are.
        for (const _st_range& area : m_areas.ranges)
            ForEachExistingCell(*sheet, area, [&](Spreadsheet::Cell& cell) {
                StoreValue(*sheet, area, cell.RowIndex(), cell.ColumnIndex(), stored);
            });
        return;
    }
    if (!WithinWalkLimit(m_areas, u"Range.Value"))
        return;
    for (const _st_range& area : m_areas.ranges)
        for (std::int32_t row = area.first.row; row <= area.last.row; ++row)
            for (std::int32_t column = area.first.column; column <= area.last.column; ++column)
                StoreValue(*sheet, area, row, column, stored);
}

_st_variant CRange::ReadFormula() const
{
    Spreadsheet::Datasheet* sheet = Sheet();
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(Book());
    if (!sheet || !impl || m_areas.ranges.empty())
        return {};
    if (IsSingleCell()) {
        const Spreadsheet::Cell* cell = sheet->FindCell(m_areas.ranges[0].first.row, m_areas.ranges[0].first.column);
        return cell ? _st_variant(impl->CellEditText(*cell)) : _st_variant();
    }
    _st_variant result = ReadValue();
    _st_variant::Array* array = result.GetArray();
    if (!array)
        return result;
    const _st_range& area = m_areas.ranges.front();
    const auto columns = static_cast<std::size_t>(area.last.column - area.first.column + 1);
    for (_st_variant& element : array->elements)
        element.Clear();
    ForEachExistingCell(*sheet, area, [&](const Spreadsheet::Cell& cell) {
        const std::size_t i = static_cast<std::size_t>(cell.RowIndex() - area.first.row) * columns +
                              static_cast<std::size_t>(cell.ColumnIndex() - area.first.column);
        array->elements[i] = impl->CellEditText(cell);
    });
    return result;
}

void CRange::WriteFormula(const _st_variant& value)
{
    Spreadsheet::Datasheet* sheet = Sheet();
    if (!sheet || m_areas.ranges.empty())
        return;
    // A number or Boolean stands for its own text; the text is set as
    // written (VBA has already made its doubled quotes single).
    const double dateOffset = Utils::DateSystemOffset(sheet->GetBook() && sheet->GetBook()->UsesDate1904());
    const _st_variant stored = CellValueOf(value, dateOffset);
    const std::u16string text = stored.IsString() ? std::u16string(stored.GetString()) : stored.ToString();
    if (!text.empty() && text.front() != u'=') {
        _st_variant typed;
        std::uint16_t format = 0xFFFF;
        Utils::ParseValue(typed, text, format, dateOffset);
        if (!WithinWalkLimit(m_areas, u"Range.Formula"))
            return;
        for (const _st_range& area : m_areas.ranges)
            for (std::int32_t row = area.first.row; row <= area.last.row; ++row)
                for (std::int32_t column = area.first.column; column <= area.last.column; ++column)
                    StoreValue(*sheet, area, row, column, typed);
        return;
    }
    if (text.empty()) {
        for (const _st_range& area : m_areas.ranges)
            ForEachExistingCell(*sheet, area, [&](Spreadsheet::Cell& cell) {
                StoreValue(*sheet, area, cell.RowIndex(), cell.ColumnIndex(), _st_variant());
            });
        return;
    }
    if (!WithinWalkLimit(m_areas, u"Range.Formula"))
        return;
    // One shared formula per area: its references move from cell to cell
    // as a filled-down formula's do.
    for (const _st_range& area : m_areas.ranges) {
        if (area.IsSingleCell()) {
            if (Spreadsheet::Cell* cell = sheet->GetCell(area.first.row, area.first.column, true))
                cell->SetFormula(text);
            continue;
        }
        WbLib::SetSharedFormula(*sheet, area, text);
    }
}

} // namespace VBE
