// The built-in shortcuts to the open workbook: the active cell, sheet,
// window and book, ranges, rows, columns, the selection and the sheets. The
// range and collection objects come from the host, which builds the VBA
// object model.

#include "vba/Builtins.h"

#include "vba/BuiltinArguments.h"
#include "vba/BuiltinFunctions.h"
#include "vba/Engine.h"
#include "vba/ValueReaders.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "workbook/BookImpl.h"
#include "workbook/extractors/Selection.h"

#include <cmath>

namespace VBE {

namespace builtins_workbook_detail {

using namespace BuiltinArguments;
using RangeKind = CHost::RangeKind;

// App and Host look the singletons up on every call and nothing here caches them, so each builtin
// works with the window, book and sheet that are active when it runs.
Spreadsheet::Application& App() { return Spreadsheet::Application::Instance(); }
CHost& Host() { return CEngine::Instance().Host(); }

// A null object leaves the result untouched, so callers may pass a pointer that may be null, such
// as the active window, without a test of their own.
void SetObjectResult(_st_variant& result, Spreadsheet::Object* object)
{
    if (object)
        result.SetObject(object, true);
}

void MakeRange(_st_variant& result, RangeKind kind, CHost::Areas areas)
{
    // The holder the host returns is a temporary that lives until the end of this statement, so
    // the raw pointer from Get stays good while SetObjectResult runs.
    SetObjectResult(result, Host().MakeRange(kind, areas).Get());
}

// The active window's active sheet when it is a worksheet.
Spreadsheet::Datasheet* ActiveWorksheet()
{
    // Null comes back for three cases alike: no window, a window without a sheet, or a sheet of
    // another kind. RangeBuiltin and LinesBuiltin turn that null into their own failure message.
    Spreadsheet::Window* window = App().ActiveWindow();
    Spreadsheet::Sheet* sheet = window ? window->ActiveSheet() : nullptr;
    return sheet ? Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet) : nullptr;
}

// The areas a reference text names on a sheet of the book; none when any
// part is no valid area.
CHost::Areas ParseAreas(Spreadsheet::Book& book, std::uint16_t sheet, std::u16string_view text)
{
    CHost::Areas areas;
    // The passed sheet is the default for text that names no sheet; the loop below may replace it.
    areas.book = &book;
    areas.sheet = sheet;
    std::vector<_st_ref> references;
    // Only a CBookImpl can split the text into a list of references. Any other book reads the
    // whole text as one reference, which takes UTF-8 rather than UTF-16.
    if (const auto* logic = Spreadsheet::Cast::To<WbLib::CBookImpl>(&book))
        logic->ParseReferenceList(text, references, sheet);
    else
        references.push_back(book.ReferenceFromText(Utils::CStringRef(Utils::ToUtf8(text)), sheet));
    for (const _st_ref& reference : references) {
        // The result is all or nothing: one reference that is not an area, points to another book
        // or has an invalid range empties the list. Callers therefore need to test only whether
        // ranges is empty.
        if ((reference.flags & _st_ref::KindMask) != _st_ref::KindArea || reference.book != _st_ref::ThisBook ||
            !reference.range.IsValid()) {
            areas.ranges.clear();
            return areas;
        }
        // The ranges still being empty marks the first reference, and that one decides the sheet.
        // NoSheet means the text gave none, so the caller's sheet stands.
        if (areas.ranges.empty())
            areas.sheet = reference.sheet == _st_ref::NoSheet ? sheet : reference.sheet;
        areas.ranges.push_back(reference.range);
    }
    return areas;
}

// The one-based position a number argument names, 0 when it is none.
std::int64_t WholeNumber(const _st_variant& value)
{
    // Text is not converted, so "3" gives 0 here and the caller handles it as text.
    if (value.Type() != VariantType::Number)
        return 0;
    // The fraction is cut off, not rounded: 2.9 gives 2, and 0.5 gives 0, which means no position.
    // The upper limit keeps the result within 32 bits for the narrowing casts in the callers, and
    // a NaN fails both comparisons and gives 0.
    const double number = std::trunc(value.ToDouble());
    return number >= 1 && number <= 2147483647.0 ? static_cast<std::int64_t>(number) : 0;
}

// ---- Active objects ----

void ActiveCellBuiltin(const CArguments&, _st_variant& result)
{
    Spreadsheet::Window* window = App().ActiveWindow();
    if (!window)
        return;
    // A window whose active sheet is no worksheet is caught by the assertion, while having no
    // window at all just leaves the result unset.
    auto* sheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(window->ActiveSheet());
    Utils::Assert(sheet != nullptr, u"fnActiveCell: Invalid Datasheet object");
    const _st_ref cell = SpreadsheetExtractors::ActiveCell();
    if (!cell.range.IsValid())
        return;
    MakeRange(result, RangeKind::Cells, {App().ActiveBook(), sheet->SheetIndex(), {cell.range}});
}

void ActiveChartBuiltin(const CArguments&, _st_variant& result)
{
    Spreadsheet::Window* window = App().ActiveWindow();
    // The selected object counts only if it is a chart area; with any other selection the result
    // stays unset.
    Spreadsheet::Object* selected = window ? Host().SelectedObject(*window) : nullptr;
    if (selected && Spreadsheet::Cast::To<Spreadsheet::Charts::Area>(selected))
        SetObjectResult(result, selected);
}

void ActiveShapeBuiltin(const CArguments&, _st_variant& result)
{
    // Unlike ActiveChartBuiltin this does not filter by type, so whatever object the host reports
    // as selected is returned.
    if (Spreadsheet::Window* window = App().ActiveWindow())
        SetObjectResult(result, Host().SelectedObject(*window));
}

void ActiveSheetBuiltin(const CArguments&, _st_variant& result)
{
    Spreadsheet::Window* window = App().ActiveWindow();
    if (!window)
        return;
    Spreadsheet::Sheet* sheet = window->ActiveSheet();
    Utils::Assert(sheet != nullptr, u"fnActiveSheet: Window doesn't have active sheet");
    SetObjectResult(result, sheet);
}

void ActiveWindowBuiltin(const CArguments&, _st_variant& result) { SetObjectResult(result, App().ActiveWindow()); }

void ActiveWorkbookBuiltin(const CArguments&, _st_variant& result) { SetObjectResult(result, App().ActiveBook()); }

// ---- Ranges ----

void CellsBuiltin(const CArguments& arguments, _st_variant& result)
{
    // The slots follow the order of the names: 0 is the row, 1 the column. Both are needed, and if
    // either is absent the result stays unset with no failure.
    const auto slots = Map(arguments, {u"rowindex", u"columnindex"});
    if (!slots[0] || !slots[1])
        return;
    // A marker for an argument that cannot be read as a number. It can never be mistaken for a
    // usable index, because rows and columns start at 1.
    constexpr std::int32_t unreadable = INT32_MIN;
    const std::int32_t row = ArgumentAs<std::int32_t>(slots[0], unreadable, VariantType::Number);
    const std::int32_t column = ArgumentAs<std::int32_t>(slots[1], unreadable, VariantType::Number);
    if (row == unreadable || column == unreadable)
        return;
    Spreadsheet::Window* window = App().ActiveWindow();
    if (!window)
        return;
    auto* sheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(window->ActiveSheet());
    Utils::Assert(sheet != nullptr, u"fnCells: Invalid Datasheet object");
    // A cell outside the sheet would make a range no member can use.
    if (row < 1 || column < 1 || row > _st_range::LastRow + 1 || column > _st_range::LastColumn + 1)
        return Fail(u"Cells: Invalid index");
    // Script indexes count from 1 and points from 0, so row 2 and column 3 become the point (1,
    // 2), cell C2. This is also why the check above allows LastRow + 1 and LastColumn + 1.
    MakeRange(result, RangeKind::Cells,
              {App().ActiveBook(), sheet->SheetIndex(), {_st_range(_st_point(row - 1, column - 1))}});
}

// The areas of one Range argument: a range object's, or those its text
// names on the active worksheet.
CHost::Areas AreasOfArgument(const _st_variant* value, Spreadsheet::Book& book, std::uint16_t sheet)
{
    CHost::Areas areas;
    // The host is asked first, so a range object keeps its own areas and the passed book and sheet
    // serve only for text. A value that is neither gives empty areas, which RangeBuiltin reports
    // as an invalid address.
    if (value && Host().AreasOf(*value, areas))
        return areas;
    const _st_variant& plain = ResolveValue(value, true);
    if (!plain.IsString())
        return {};
    return ParseAreas(book, sheet, plain.GetString());
}

// One argument gives all of its areas; two give the single block between them. An active worksheet
// is required even when the arguments are range objects, since the check comes before they are
// read.
void RangeBuiltin(const CArguments& arguments, _st_variant& result)
{
    Spreadsheet::Book* book = App().ActiveBook();
    Utils::Assert(book != nullptr, u"Range: no active workbook");
    Spreadsheet::Datasheet* sheet = ActiveWorksheet();
    if (!sheet)
        return Fail(u"Range: No active worksheet");
    if (arguments.Count() == 0 || !arguments.Value(0))
        return Fail(u"Range: Address was not passed");
    CHost::Areas first = AreasOfArgument(arguments.Value(0), *book, sheet->SheetIndex());
    if (first.ranges.empty())
        return Fail(u"Range: Invalid address");
    if (arguments.Count() >= 2 && arguments.Value(1)) {
        const CHost::Areas second = AreasOfArgument(arguments.Value(1), *book, sheet->SheetIndex());
        if (second.ranges.empty())
            return Fail(u"Range: Invalid address");
        // The block runs from the first corner of the first argument to the last corner of the
        // second, using only the front area of each: "A1:B2" with "D4:E5" gives A1:E5.
        const _st_range span(first.ranges.front().first, second.ranges.front().last);
        if (!span.IsValid())
            return Fail(u"Range: Invalid address");
        // Only the ranges are replaced; the book and sheet stay those of the first argument.
        first.ranges = {span};
    }
    MakeRange(result, RangeKind::Cells, first);
}

// Rows and Columns: a number is that row or column, other values are read
// as reference text on the active worksheet.
void LinesBuiltin(const CArguments& arguments, _st_variant& result, bool rows)
{
    const std::u16string name = rows ? u"Rows" : u"Columns";
    // Rows may be called without an argument and then means every row of the sheet, but Columns
    // needs one. So the empty call further down is reached by Rows alone.
    if (!rows && arguments.Count() == 0)
        return Fail(u"Columns: Wrong number of arguments");
    Spreadsheet::Book* book = App().ActiveBook();
    if (rows && !book)
        return Fail(u"Rows: No active workbook");
    Utils::Assert(book != nullptr, u"Columns: no active workbook");
    Spreadsheet::Datasheet* sheet = ActiveWorksheet();
    if (!sheet)
        return Fail(name + u": No active worksheet");
    if (rows && arguments.Count() > 1)
        return Fail(u"Rows: Wrong number of arguments");
    const RangeKind kind = rows ? RangeKind::Rows : RangeKind::Columns;
    if (arguments.Count() == 0)
        return MakeRange(result, kind, {book, sheet->SheetIndex(), {_st_range::EntireRows(0, _st_range::LastRow)}});
    Utils::Assert(arguments.Value(0) != nullptr, name + u": Invalid argument");
    const _st_variant& value = ResolveValue(arguments.Value(0), true);
    CHost::Areas areas;
    // Rows(3) takes this branch with index 2, while Rows("3") is text and goes to the parser. A
    // number below 1 gives 0 and goes to the parser too, as its text.
    if (const std::int64_t line = WholeNumber(value)) {
        const std::int64_t last = rows ? _st_range::LastRow : _st_range::LastColumn;
        // The comparison is made in 64 bits against the zero-based last line, before the index is
        // narrowed.
        if (line - 1 > last)
            return Fail(name + u": Invalid address");
        const auto index = static_cast<std::int32_t>(line - 1);
        areas = {book, sheet->SheetIndex(), {rows ? _st_range::EntireRows(index) : _st_range::EntireColumns(index)}};
    } else {
        areas = ParseAreas(*book, sheet->SheetIndex(), value.ToString());
        // The lines the text spans, whole: "D" and "3" are read as one cell
        // of the line (D1, A3), which a move or a deletion must not take
        // for the column or row.
        for (_st_range& range : areas.ranges)
            range = rows ? _st_range::EntireRows(range.first.row, range.last.row)
                         : _st_range::EntireColumns(range.first.column, range.last.column);
    }
    // Catches text the parser refused; the numeric branch always supplies one range.
    if (areas.ranges.empty())
        return Fail(name + u": Invalid address");
    MakeRange(result, kind, areas);
}

// The table's handlers take only the arguments and the result, so these two wrappers supply the
// flag that tells LinesBuiltin which direction to use.
void RowsBuiltin(const CArguments& arguments, _st_variant& result) { LinesBuiltin(arguments, result, true); }
void ColumnsBuiltin(const CArguments& arguments, _st_variant& result) { LinesBuiltin(arguments, result, false); }

void SelectionBuiltin(const CArguments&, _st_variant& result)
{
    const _st_ref selected = SpreadsheetExtractors::ActiveCell();
    if (!selected.range.IsValid())
        return;
    Spreadsheet::Book* book = App().ActiveBook();
    Utils::Assert(book != nullptr, u"Selection: no active workbook");
    // The sheet is looked up by the index in the reference, not through the active window, so the
    // range and its sheet come from the same source.
    Spreadsheet::Sheet* sheet = book->GetSheets().Item(selected.sheet);
    if (!sheet || !Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet))
        return Fail(u"Selection: No active worksheet");
    const _st_range& range = selected.range;
    // The row test comes first, so a range that passes both tests is built as rows.
    const RangeKind kind = range.IsEntireRow()      ? RangeKind::Rows
                           : range.IsEntireColumn() ? RangeKind::Columns
                                                    : RangeKind::Cells;
    MakeRange(result, kind, {book, selected.sheet, {range}});
}

// ---- Sheets ----

Spreadsheet::Sheet* SheetNamedBy(const Spreadsheet::Sheets& sheets, const _st_variant& value)
{
    // Text always goes to the lookup by text, even if it holds digits: "2" is not taken as the
    // second sheet.
    if (value.IsString())
        return sheets.Item(value.GetString());
    // Positions count from 1 and Item from 0, so 1 fetches Item(0). Zero, negative numbers and
    // positions past the count end in null, which SheetsBuiltin reports as an invalid index.
    if (const std::int64_t position = WholeNumber(value); position >= 1 && position <= sheets.Count())
        return sheets.Item(static_cast<std::uint32_t>(position - 1));
    return nullptr;
}

// The argument decides the kind of result: none gives a collection of all sheets, text or a number
// gives the sheet itself, and an array gives a collection of the sheets it lists.
void SheetsBuiltin(const CArguments& arguments, _st_variant& result)
{
    Spreadsheet::Book* book = App().ActiveBook();
    if (!book)
        return Fail(u"Sheets: No active workbook");
    const Spreadsheet::Sheets& sheets = book->GetSheets();
    std::vector<Spreadsheet::Sheet*> chosen;
    if (arguments.Count() == 0) {
        for (std::uint32_t i = 0; i < sheets.Count(); ++i)
            chosen.push_back(sheets.Item(i));
        SetObjectResult(result, Host().MakeSheets(*book, chosen).Get());
        return;
    }
    const _st_variant& value = ResolveValue(arguments.Value(0), true);
    if (value.IsString() || value.Type() == VariantType::Number) {
        Spreadsheet::Sheet* sheet = SheetNamedBy(sheets, value);
        if (!sheet)
            return Fail(u"Sheets: Invalid index");
        SetObjectResult(result, sheet);
        return;
    }
    const _st_variant::Array* array = value.GetArray();
    if (!array)
        return Fail(u"Sheets: Invalid type");
    // The array's own bounds are used, both ends included, and it is read row by row, which sets
    // the order of the collection. A sheet listed twice is added twice.
    for (std::int32_t r = array->firstRow; r <= array->lastRow; ++r) {
        for (std::int32_t c = array->firstColumn; c <= array->lastColumn; ++c) {
            const _st_variant& element = array->At(r, c);
            // Elements that are neither text nor number are skipped, but a text or number that
            // matches no sheet fails the whole call.
            if (!element.IsString() && element.Type() != VariantType::Number)
                continue;
            Spreadsheet::Sheet* sheet = SheetNamedBy(sheets, element);
            if (!sheet)
                return Fail(u"Sheets: Invalid index");
            chosen.push_back(sheet);
        }
    }
    SetObjectResult(result, Host().MakeSheets(*book, chosen).Get());
}

void UnionBuiltin(const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 2)
        return Fail(u"Union: wrong number of arguments. Expected 2.");
    CHost::Areas first;
    CHost::Areas second;
    // Both arguments must be ones the host can read areas from; unlike Range, there is no fallback
    // to parsing text.
    if (!arguments.Value(0) || !Host().AreasOf(*arguments.Value(0), first) || !arguments.Value(1) ||
        !Host().AreasOf(*arguments.Value(1), second))
        return Fail(u"Union: Range expected");
    // The areas are appended, not merged, so overlapping ranges remain separate entries, those of
    // the first argument leading.
    first.ranges.insert(first.ranges.end(), second.ranges.begin(), second.ranges.end());
    // The host may fill in areas without a book; the active one then stands in.
    if (!first.book)
        first.book = App().ActiveBook();
    MakeRange(result, RangeKind::Cells, first);
}

} // namespace builtins_workbook_detail

// Binds each builtin name, written in capitals, to its handler. A handler added above has no
// effect from here until it gets a line of its own.
void ImplementWorkbookBuiltins(CBuiltinFunctions& table)
{
    using namespace builtins_workbook_detail;
    table.Implement(u"ACTIVECELL", ActiveCellBuiltin);
    table.Implement(u"ACTIVECHART", ActiveChartBuiltin);
    table.Implement(u"ACTIVESHAPE", ActiveShapeBuiltin);
    table.Implement(u"ACTIVESHEET", ActiveSheetBuiltin);
    table.Implement(u"ACTIVEWINDOW", ActiveWindowBuiltin);
    table.Implement(u"ACTIVEWORKBOOK", ActiveWorkbookBuiltin);
    table.Implement(u"CELLS", CellsBuiltin);
    table.Implement(u"RANGE", RangeBuiltin);
    table.Implement(u"ROWS", RowsBuiltin);
    table.Implement(u"COLUMNS", ColumnsBuiltin);
    table.Implement(u"SELECTION", SelectionBuiltin);
    table.Implement(u"SHEETS", SheetsBuiltin);
    table.Implement(u"UNION", UnionBuiltin);
}

} // namespace VBE
