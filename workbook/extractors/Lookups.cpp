/*
 * Turns names, identifiers, indexes and references into the model's objects, and reduces reference
 * operands to plain areas. Book searches walk the application's open books, while the other
 * lookups start from a given book and go through its sheets. A reference's sheet field has several
 * meanings here: a sheet index for an area, an identifier for a name or a table. ResolveReference
 * and NameValue follow names through helpers that carry a depth, which ends circular definitions.
 * Most lookups only read; cells are created only on request, and AddSheet adds a sheet.
 */
#include "workbook/extractors/Lookups.h"

#include "workbook/extractors/Styles.h"
#include "workbook/BookImpl.h"
#include "workbook/ReferenceParser.h"

#include "foundation/CharCase.h"
#include "foundation/FilePaths.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Table.h"

#include <string>

namespace SpreadsheetExtractors {

namespace lookups_detail {

// Names that name names are followed this deep at most, so that a circle of
// names ends.
constexpr int MaxNameDepth = 64;

// Null when no application exists; asking for the books does not start one.
Spreadsheet::Books* OpenBooks()
{
    Spreadsheet::Application* app = Spreadsheet::Application::Existing();
    return app ? &app->GetBooks() : nullptr;
}

// The cast also gives null for a sheet that is not a datasheet.
Spreadsheet::Datasheet* DatasheetAt(Spreadsheet::Book* book, std::uint16_t sheetIndex)
{
    return book ? dynamic_cast<Spreadsheet::Datasheet*>(book->GetSheets().Item(sheetIndex)) : nullptr;
}

// Each step reads one definition and goes on only while that definition is itself a name. A name
// that refers to itself is read at depths 0 to 64 and gives the empty value at 65.
_st_variant NameValueAt(Spreadsheet::Book* book, std::uint16_t identifier, int depth)
{
    const Spreadsheet::DefinedName* name = Name(book, identifier);
    if (!name || depth > MaxNameDepth)
        return {};
    const _st_ref* target = name->Value().GetRef();
    // For a name reference the sheet field holds the identifier of the next name, not a sheet
    // index.
    if (target && target->IsName())
        return NameValueAt(book, target->sheet, depth + 1);
    return name->Value();
}

// Code names count as taken too, so a new sheet's name cannot equal another sheet's code name.
bool SheetNameTaken(const Spreadsheet::Sheets& sheets, std::u16string_view name)
{
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        const Spreadsheet::Sheet* sheet = sheets.Item(i);
        if (sheet && (Utils::EqualsNoCase(sheet->Name(), name) || Utils::EqualsNoCase(sheet->CodeName(), name)))
            return true;
    }
    return false;
}

_st_ref ResolveAt(Spreadsheet::Book* book, const _st_ref& operand, const _st_ref& origin, int depth);

// Unpacks a table reference: the sheet field is the table identifier, the first row field the
// column offset within the table, and the last row field the item bits. The result lies on the
// table's own sheet, whatever sheet the origin is on.
_st_ref ResolveTable(Spreadsheet::Book* book, const _st_ref& operand, const _st_ref& origin)
{
    // Item bits of a table reference, in the byte after its first corner.
    constexpr std::uint8_t ItemAll = 0x01;
    constexpr std::uint8_t ItemColumn = 0x02;
    constexpr std::uint8_t ItemData = 0x04;
    constexpr std::uint8_t ItemHeaders = 0x08;
    constexpr std::uint8_t ItemThisRow = 0x10;
    constexpr std::uint8_t ItemTotals = 0x20;

    const Spreadsheet::Tables::Table* table = TableById(book, operand.sheet);
    const Spreadsheet::Datasheet* sheet = table ? table->Owner() : nullptr;
    if (!sheet)
        return {};
    const _st_range whole = table->Area();
    if (!whole.IsValid())
        return {};
    const auto bits = static_cast<std::uint8_t>(operand.range.last.row);
    // For a table in rows 3 to 10 with one header and one totals row, headerLast is 3 and
    // totalsFirst is 10, which leaves 4 to 9 as data. Without a header row headerLast is 2, and
    // without totals totalsFirst is 11, so those spans come out empty.
    const std::int32_t headerLast = whole.first.row + std::max(table->headerRowCount, 0) - 1;
    const std::int32_t totalsFirst = whole.last.row - std::max(table->totalsRowCount, 0) + 1;
    _st_range area = whole;
    // The offset counts from the table's first column: offset 2 in a table starting at column 3
    // selects column 5. An offset outside the table gives the invalid reference, not a
    // neighbouring cell.
    if (bits & ItemColumn) {
        area.first.column = area.last.column = whole.first.column + operand.range.first.row;
        if (operand.range.first.row < 0 || area.first.column > whole.last.column)
            return {};
    }
    // The whole-table bit keeps all rows and overrides every other row item; a column choice made
    // above still holds.
    if (!(bits & ItemAll)) {
        // Several row items select the rows of each, together: [#Headers],
        // [#Data] is the table without its totals.
        std::int32_t first = INT32_MAX;
        // Stays -1 until a span is taken, which is how an empty selection is recognised below.
        std::int32_t last = -1;
        // Widens the selection to include the span; reversed bounds mean the table has no such
        // rows and are ignored. In the table of rows 3 to 10, headers and data together take 3 to
        // 3 and 4 to 9, giving 3 to 9.
        auto take = [&](std::int32_t from, std::int32_t to) {
            if (from > to)
                return;
            first = std::min(first, from);
            last = std::max(last, to);
        };
        // The column bit is not counted, so a reference with only a column falls back to the data
        // rows.
        const bool anyRowItem = bits & (ItemHeaders | ItemData | ItemTotals);
        // This-row takes precedence over the other row items. A formula above or below the table
        // selects nothing and gets the invalid reference.
        if (bits & ItemThisRow) {
            if (origin.range.first.row >= whole.first.row && origin.range.first.row <= whole.last.row)
                take(origin.range.first.row, origin.range.first.row);
        } else {
            if (bits & ItemHeaders)
                take(whole.first.row, headerLast);
            if ((bits & ItemData) || !anyRowItem)
                take(headerLast + 1, totalsFirst - 1);
            if (bits & ItemTotals)
                take(totalsFirst, whole.last.row);
        }
        // Reached, for example, when totals are asked of a table that has none.
        if (last < 0)
            return {};
        area.first.row = first;
        area.last.row = last;
    }
    return _st_ref(sheet->SheetIndex(), area);
}

// Areas pass through unchanged and end the recursion. Kinds of reference other than area, name and
// table give the invalid reference.
_st_ref ResolveAt(Spreadsheet::Book* book, const _st_ref& operand, const _st_ref& origin, int depth)
{
    if (operand.IsArea())
        return operand;
    if (operand.IsName()) {
        if (depth > MaxNameDepth)
            return {};
        // The value is held in a local because target points into it during the recursive call.
        // NameValue has already followed names that name names, so that call receives no further
        // name.
        const _st_variant value = NameValue(book, operand.sheet);
        const _st_ref* target = value.GetRef();
        return target ? ResolveAt(book, *target, origin, depth + 1) : _st_ref();
    }
    if (operand.IsTable())
        return ResolveTable(book, operand, origin);
    return {};
}

} // namespace lookups_detail

// Tries two strengths of match in one walk. The name itself, or file title plus extension, returns
// at once; a book that only shares the title is remembered and used if the walk finds nothing
// better.
Spreadsheet::Book* FindBook(std::u16string_view name)
{
    Spreadsheet::Books* books = lookups_detail::OpenBooks();
    if (!books)
        return nullptr;
    // Left empty for a name without a dot, which switches off both the file comparison and the
    // title fallback.
    const std::u16string title =
        name.find(u'.') != std::u16string_view::npos ? Utils::GetFileTitle(name) : std::u16string();
    // A name with an extension is first the file's: of "Data.xls" and
    // "Data.xlsx" open together (both named "Data"), "Data.xlsx" is the
    // second, whichever was opened first.
    const auto fileNamed = [&](const Spreadsheet::Book& book) {
        const std::u16string& path = book.FullPath();
        return !title.empty() && Utils::EqualsNoCase(Utils::GetFileTitle(path), title) &&
               Utils::EqualsNoCase(Utils::GetFileExtension(path), Utils::GetFileExtension(name));
    };
    Spreadsheet::Book* byTitle = nullptr;
    for (unsigned i = 0; i < books->Count(); ++i) {
        Spreadsheet::Book* book = books->Item(i).Get();
        if (!book)
            continue;
        if (Utils::EqualsNoCase(book->Name(), name) || fileNamed(*book))
            return book;
        // Keeps the first book with the title but goes on searching, since a later one may match
        // the extension as well.
        if (!byTitle && !title.empty() && Utils::EqualsNoCase(book->Name(), title))
            byTitle = book;
    }
    return byTitle;
}

Spreadsheet::Book* FindBookByPath(std::u16string_view path)
{
    Spreadsheet::Books* books = lookups_detail::OpenBooks();
    // An empty path is refused so that it does not match a book whose own full path is empty.
    if (!books || path.empty())
        return nullptr;
    for (unsigned i = 0; i < books->Count(); ++i) {
        Spreadsheet::Book* book = books->Item(i).Get();
        if (book && book->FullPath() == path)
            return book;
    }
    return nullptr;
}

// Compares addresses only and never reads through the given pointer. The result shares ownership
// with the entry in the books collection; a book no longer listed gives null.
Spreadsheet::SharedPtr<Spreadsheet::Book> LockBook(Spreadsheet::Book* book)
{
    Spreadsheet::Books* books = lookups_detail::OpenBooks();
    if (!books || !book)
        return nullptr;
    for (unsigned i = 0; i < books->Count(); ++i)
        if (books->Item(i).Get() == book)
            return books->Item(i);
    return nullptr;
}

// With create false, a position without a cell gives null and the sheet is left unchanged.
Spreadsheet::Cell* Cell(Spreadsheet::Book* book, std::uint16_t sheetIndex, std::int32_t row, std::int32_t column,
                        bool create)
{
    Spreadsheet::Datasheet* sheet = lookups_detail::DatasheetAt(book, sheetIndex);
    if (!sheet)
        return nullptr;
    return create ? sheet->GetCell(row, column, true) : sheet->FindCell(row, column);
}

Spreadsheet::Cell* CellByRef(Spreadsheet::Book* book, const _st_address& address)
{
    return Cell(book, address.sheet, address.point.row, address.point.column, false);
}

// Names and table references give null here; they have to be resolved to an area first.
Spreadsheet::Cell* CellByRef(Spreadsheet::Book* book, const _st_ref& reference)
{
    return reference.IsArea() ? CellByRef(book, reference.GetFirstCell()) : nullptr;
}

// Falls back to the given cell when the merged area has no cell at its top-left corner, so the
// result is null only for a null argument.
Spreadsheet::Cell* MergeAnchor(Spreadsheet::Cell* cell)
{
    if (!cell || !cell->IsMerged())
        return cell;
    const _st_ref area = cell->MergeArea();
    Spreadsheet::Datasheet* sheet = cell->GetDatasheet();
    Spreadsheet::Cell* anchor = sheet && area.IsArea() ? sheet->FindCell(area.range.first.row, area.range.first.column)
                                                       : nullptr;
    return anchor ? anchor : cell;
}

Spreadsheet::Sheet* SheetByValue(Spreadsheet::Book* book, const _st_variant& value)
{
    if (!book)
        return nullptr;
    Spreadsheet::Sheets& sheets = book->GetSheets();
    if (value.IsString())
        return sheets.Item(value.GetString());
    if (value.IsNumber()) {
        const double n = value.ToDouble();
        // The range is checked before the conversion, which then drops any fraction: 2.9 gives the
        // second sheet, at index 1, and 0.5 gives null.
        if (n < 1 || n > static_cast<double>(sheets.Count()))
            return nullptr;
        return sheets.Item(static_cast<std::uint32_t>(n) - 1);
    }
    return nullptr;
}

// Sheets are searched in index order after the book's own names, so a book-level name hides a
// sheet-level one with the same identifier.
Spreadsheet::DefinedName* Name(Spreadsheet::Book* book, std::uint16_t identifier)
{
    if (!book)
        return nullptr;
    if (Spreadsheet::DefinedName* name = book->GetNames().ItemById(identifier))
        return name;
    Spreadsheet::Sheets& sheets = book->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (Spreadsheet::Sheet* sheet = sheets.Item(i))
            if (Spreadsheet::DefinedName* name = sheet->GetNames().ItemById(identifier))
                return name;
    return nullptr;
}

_st_variant NameValue(Spreadsheet::Book* book, std::uint16_t identifier)
{
    return lookups_detail::NameValueAt(book, identifier, 0);
}

// Reads a single value and never creates a cell. An area of several cells contributes only its
// first one.
_st_variant OperandValue(Spreadsheet::Book* book, const _st_variant& value)
{
    const _st_ref* reference = value.GetRef();
    if (!reference)
        return value;
    if (reference->IsName())
        return NameValue(book, reference->sheet);
    if (reference->IsArea() && reference->range.IsValid()) {
        const Spreadsheet::Cell* cell = CellByRef(book, *reference);
        return cell ? cell->Value() : _st_variant();
    }
    // Table references and areas with an invalid range are handed back as references, so the
    // caller may still receive one.
    return value;
}

// Uses the parser's index when the book has an implementation object, and walks the tables of
// every datasheet otherwise. A miss in the index is final; the walk is not tried after it.
Spreadsheet::Tables::Table* TableById(Spreadsheet::Book* book, std::uint16_t identifier)
{
    if (!book)
        return nullptr;
    // The book's reference parser follows its tables: a formula's table
    // is found without a walk of every sheet's tables at each evaluation.
    if (const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book))
        return impl->ReferenceParser().TableById(identifier);
    Spreadsheet::Sheets& sheets = book->GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i)
        if (const auto* datasheet = dynamic_cast<const Spreadsheet::Datasheet*>(sheets.Item(i)))
            for (const auto& table : datasheet->GetTables())
                if (table && table->id == identifier)
                    return table.Get();
    return nullptr;
}

// Looks only within the used range, and a sheet without one counts as blank. Missing rows are
// skipped, and the loop ends at the first cell that is not blank.
bool IsColumnBlank(const Spreadsheet::Datasheet& sheet, std::int32_t column)
{
    bool blank = true;
    const _st_ref& used = sheet.UsedRange();
    if (!used.IsArea() || !used.range.IsValid())
        return true;
    for (std::int32_t r = used.range.first.row; blank && r <= used.range.last.row; ++r)
        if (const Spreadsheet::Row* row = sheet.FindRow(r))
            blank = IsBlankCell(sheet.FindCell(row, column));
    return blank;
}

// The sheet gets its name before it joins the book, so the name check does not meet the new sheet
// itself.
Spreadsheet::Datasheet* AddSheet(Spreadsheet::Book& book)
{
    Spreadsheet::Sheets& sheets = book.GetSheets();
    const std::uint16_t index = sheets.NextFreeIndex();
    // Adopt takes over the newly created object, so it is released if a later step throws.
    auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        Spreadsheet::Application::Instance().GetFactory().CreateDatasheet(&book, index));
    // With free index 3 and a sheet already called "Sheet3", the next try is "Sheet4". The number
    // in the name can therefore differ from the sheet's index.
    for (std::uint32_t n = index; n < 100000; ++n) {
        const std::u16string name = u"Sheet" + Utils::DecodeUtf8(std::to_string(n));
        if (!lookups_detail::SheetNameTaken(sheets, name)) {
            sheet->SetName(name);
            break;
        }
    }
    sheets.Add(sheet.Get());
    // The local owner ends here, so the returned pointer lives by the collection's hold on the
    // sheet.
    return sheet.Get();
}

_st_ref ResolveReference(Spreadsheet::Book* book, const _st_ref& operand, const _st_ref& origin)
{
    return lookups_detail::ResolveAt(book, operand, origin, 0);
}

} // namespace SpreadsheetExtractors
