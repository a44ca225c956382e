/*
 * Turns typed text into cell content and searches, replaces and clears the cells of a datasheet.
 * Typed text goes through SetCellText, which guards array formulas, parses the text, writes it and
 * then asks the validation rule, undoing the write when the rule refuses. The array functions
 * share one discipline: whatever can refuse runs before anything is removed, so a thrown exception
 * leaves the arrays as they were. Searching and replacing walk only cells the sheet already holds,
 * cut down by UsedPart, and skip hidden rows and columns.
 */
#include "workbook/extractors/Editing.h"

#include "workbook/BookImpl.h"
#include "workbook/Guards.h"
#include "workbook/Validation.h"
#include "workbook/extractors/Styles.h"

#include "formula/SerialDate.h"
#include "formula/TextValue.h"

#include "foundation/Like.h"
#include "foundation/Strings.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Exception.h"
#include "model/ProtectionOptions.h"
#include "model/NumberFormats.h"
#include "model/Sheets.h"
#include "model/Style.h"

namespace SpreadsheetExtractors {

namespace {

// The format kind under which TypedValue keeps typed text as it is, without parsing.
constexpr std::uint8_t TextKind = 7;
// Texts this long are not searched for replacement.
constexpr std::size_t ReplaceLimit = 4096;

// Null when the sheet at the index is not a datasheet, so callers test the result before use.
Spreadsheet::Datasheet* DatasheetOf(Spreadsheet::Book& book, std::uint16_t sheet)
{
    return dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(sheet));
}

// Counted in UTF-16 units; SetCellText applies it to plain text only, not to formulas.
constexpr std::size_t MaxTypedText = 32767;

Spreadsheet::ArrayFormula* ArrayOf(const Spreadsheet::Cell& cell)
{
    Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    // A cell without a sheet counts as being in no array.
    return sheet ? sheet->GetArrayFormulas().OfCell(cell) : nullptr;
}

[[noreturn]] void ThrowArrayPart(const Spreadsheet::ArrayFormula& array, const Spreadsheet::Cell& cell)
{
    // The message names the array's whole range, not the refused cell; without a book it ends
    // after the colon.
    std::u16string message = u"Can't change part of the array: ";
    if (const Spreadsheet::Book* book = cell.GetBook())
        message += book->ReferenceText(array.Reference(), 0);
    throw Spreadsheet::Exception(message);
}

// The cell loses its array formula or its own formula.
void DropFormula(Spreadsheet::Cell& cell)
{
    // Removing the array takes the formula from all its members, also those outside the area a
    // caller is working on. SetCellText and SetArrayFormula therefore run their refusals before
    // they come here.
    if (Spreadsheet::ArrayFormula* array = ArrayOf(cell))
        cell.GetDatasheet()->GetArrayFormulas().Remove(array);
    else if (cell.HasFormula())
        cell.SetFormula(u"");
}

// The value typed text stands for; implied is the number format the text
// implied (a date's, a percentage's), 0xFFFF when none.
_st_variant TypedValue(const Spreadsheet::Cell& cell, Spreadsheet::Book& book, const std::u16string& text,
                       std::uint16_t& implied)
{
    implied = 0xFFFF;
    // In a cell of the text format, "007" stays the text "007" and implied stays 0xFFFF, so
    // TakeImpliedFormat then changes nothing.
    const std::uint16_t format = NumberFormatId(&cell);
    if (format != Spreadsheet::NumberFormats::None && book.GetNumberFormats().FormatKind(format) == TextKind)
        return _st_variant(text);
    _st_variant value;
    Utils::ParseValue(value, text, implied, Utils::DateSystemOffset(book.UsesDate1904()));
    return value;
}

// A cell of the general format takes the format typed text implied, as
// pasted text does: 3/15/2020 shows and edits as a date.
void TakeImpliedFormat(Spreadsheet::Cell& cell, Spreadsheet::Book& book, std::uint16_t implied)
{
    // Only a cell with no number format or with format 0 takes the implied one; a format already
    // chosen for the cell wins over the typed text.
    const std::uint16_t format = NumberFormatId(&cell);
    if (implied == 0xFFFF || (format != Spreadsheet::NumberFormats::None && format != 0))
        return;
    // Cells refer to styles by index, so the current style is copied, changed and then found or
    // added. Editing the book's entry in place would change every cell that uses the index.
    Spreadsheet::Style style;
    if (const Spreadsheet::Style* current = book.Styles().Item(cell.StyleIndex()))
        style = *current;
    style.SetNumberFormat(implied);
    cell.SetStyle(book.Styles().FindOrAdd(style), false);
}

std::u16string Lower(std::u16string_view text)
{
    // Only ASCII letters are lowered, in step with LowerAscii, which ContainsLowered applies to
    // the other side of the comparison.
    std::u16string out(text);
    for (char16_t& c : out)
        if (c < 0x80)
            c = static_cast<char16_t>(std::tolower(c));
    return out;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Whether the text holds the search text (already lower case), comparing
// ASCII letters without case, without copying the text.
bool ContainsLowered(std::u16string_view text, std::u16string_view search)
{
    if (search.size() > text.size())
        return false;
    // An empty search matches at the first position, even in an empty text. For "ab" in "xAB",
    // position 0 fails on "x" and position 1 matches both letters.
    for (std::size_t at = 0; at + search.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < search.size() && LowerAscii(text[at + i]) == search[i])
            ++i;
        if (i == search.size())
            return true;
    }
    return false;
}

// A search of plain ASCII without pattern characters matches as a Like
// pattern only where it is also found as a substring, so the pattern test
// can be left out: finding over a large sheet reads each cell once.
bool NeedsPatternTest(std::u16string_view search)
{
    // Characters from 0x80 up also need the pattern test, because the substring search ignores
    // case for ASCII letters only.
    for (char16_t c : search)
        if (c == u'*' || c == u'?' || c == u'#' || c == u'[' || c >= 0x80)
            return true;
    return false;
}

bool Matches(const Spreadsheet::Cell& cell, const std::u16string& search)
{
    const _st_variant& value = cell.Value();
    // Declared outside the condition because the view below may point into it; a string value is
    // viewed directly and not copied.
    std::u16string converted;
    if (!value.IsString())
        converted = value.ToString();
    const std::u16string_view text = value.IsString() ? value.GetString() : std::u16string_view(converted);
    if (NeedsPatternTest(search)) {
        // Leading spaces are skipped for the pattern only, so "a*" also matches "  apple". When
        // the pattern fails, the substring search still runs on the full text and finds a literal
        // "5*" inside "2 5* 3".
        std::size_t start = 0;
        while (start < text.size() && text[start] == u' ')
            ++start;
        if (Utils::Like(text.substr(start), search, true))
            return true;
    }
    return ContainsLowered(text, search);
}

// The row's format, else the column's, for a cell that has none.
void TakeLineFormat(Spreadsheet::Datasheet& sheet, Spreadsheet::Cell& cell)
{
    constexpr std::uint16_t none = 0xFFFF;
    if (cell.StyleIndex() != none)
        return;
    // The row's style is asked first and the column's only when the row has none; when neither has
    // one, the cell stays without a style.
    std::uint16_t index = none;
    if (const Spreadsheet::Row* row = sheet.FindRow(cell.RowIndex()))
        index = row->StyleIndex();
    if (index == none)
        index = sheet.GetColumns().StyleIndex(cell.ColumnIndex());
    if (index != none)
        cell.SetStyle(index, false);
}

} // namespace

std::vector<_st_point> ExistingCells(Spreadsheet::Datasheet& sheet, const _st_range& range)
{
    std::vector<_st_point> found;
    // Points are collected rather than cell pointers, so the list does not depend on the cells
    // staying in place.
    sheet.ForEachCellOfArea(UsedPart(sheet, range),
                            [&](Spreadsheet::Cell& cell) { found.emplace_back(cell.RowIndex(), cell.ColumnIndex()); });
    return found;
}

_st_range UsedPart(const Spreadsheet::Datasheet& sheet, const _st_range& range)
{
    // An unused sheet, an invalid range and a range beside the used part all give the default
    // range. With A1:D10 in use, C5:C2000 is cut to C5:C10, which keeps walks over entire columns
    // short.
    if (!sheet.UsedRange().IsArea() || !range.IsValid())
        return {};
    const _st_range part = range.Intersection(sheet.UsedRange().range);
    return part.IsValid() ? part : _st_range();
}

bool SetCellText(const _st_address& address, Spreadsheet::Book& book, const std::u16string& text)
{
    Spreadsheet::Datasheet* sheet = DatasheetOf(book, address.sheet);
    // Must be asked before GetCell, which creates the cell; afterwards a new cell could not be
    // told from an old one.
    const bool existed = sheet && sheet->FindCell(address.point.row, address.point.column);
    Spreadsheet::Cell* cell = sheet ? sheet->GetCell(address.point.row, address.point.column, true) : nullptr;
    if (!cell)
        return true;
    // A new cell in a formatted row or column shows that format, as the
    // empty cell did.
    if (!existed)
        TakeLineFormat(*sheet, *cell);
    // A cell holds no longer text than functions can give.
    if (text.size() > MaxTypedText && text.front() != u'=')
        throw Spreadsheet::Exception(u"A cell can hold at most 32,767 characters.");
    // The area is this one cell, so an array of one cell is removed and a larger one throws before
    // the content is touched.
    ReleaseArrayWithin(*cell, _st_range(address.point, address.point));
    if (text.empty()) {
        // Clearing keeps the cell's style and does not ask the validation rule.
        DropFormula(*cell);
        cell->SetValue(_st_variant());
        return true;
    }
    if (text.front() == u'=') {
        // A formula is stored without asking the validation rule, which is reached by typed values
        // only.
        cell->SetFormula(text);
        return true;
    }
    // Formula, value and style are noted before DropFormula and SetValue overwrite them; the undo
    // after a refusal works from these copies.
    const bool hadFormula = cell->HasFormula();
    const std::u16string oldFormula = hadFormula ? book.CellFormulaText(*cell) : std::u16string();
    const _st_variant oldValue = cell->Value();
    const std::uint16_t oldStyle = cell->StyleIndex();
    DropFormula(*cell);
    std::uint16_t implied = 0xFFFF;
    const _st_variant typed = TypedValue(*cell, book, text, implied);
    TakeImpliedFormat(*cell, book, implied);
    cell->SetValue(typed);

    // The rule judges the value after parsing, already stored in the cell, so a refusal has to be
    // undone rather than merely not written.
    WbLib::Validation::IRuleCheck* rule = WbLib::Validation::RuleAt(*sheet, address);
    if (!rule)
        return true;
    const int answer = rule->Check(address, cell->Value());
    if (answer == WbLib::Validation::Accept)
        return true;
    // TakeImpliedFormat may have changed the style, so it is put back along with the content.
    if (cell->StyleIndex() != oldStyle)
        cell->SetStyle(oldStyle, false);
    if (hadFormula)
        cell->SetFormula(oldFormula);
    else
        cell->SetValue(oldValue);
    // Only Retry gives false, and this stops SetRangeText; after another refusal the remaining
    // cells are still tried.
    return answer != WbLib::Validation::Retry;
}

bool SetRangeText(const _st_ref& range, Spreadsheet::Book& book, const std::u16string& text)
{
    if (!range.IsArea() || !range.range.IsValid())
        return true;
    // Visits every position, not just existing cells, and SetCellText creates the missing ones.
    // Cells written before a false answer or an exception keep their new content.
    for (std::int32_t row = range.range.first.row; row <= range.range.last.row; ++row)
        for (std::int32_t column = range.range.first.column; column <= range.range.last.column; ++column)
            if (!SetCellText(_st_address(range.sheet, _st_point(row, column)), book, text))
                return false;
    return true;
}

void CheckArrayWithin(const Spreadsheet::Cell& cell, const _st_range& area)
{
    // For an array over A1:A3, the area A1:A5 passes and A1:A2 throws.
    if (const Spreadsheet::ArrayFormula* array = ArrayOf(cell); array && !area.Contains(array->Range()))
        ThrowArrayPart(*array, cell);
}

void ReleaseArrayWithin(Spreadsheet::Cell& cell, const _st_range& area)
{
    // Comes first, so a refused cell still has its array.
    CheckArrayWithin(cell, area);
    Spreadsheet::ArrayFormula* array = ArrayOf(cell);
    if (!array)
        return;
    // On a protected sheet the array's locked cells would lose its formula
    // through an unlocked one: the array stays whole, as a locked cell does.
    Spreadsheet::Datasheet& sheet = *cell.GetDatasheet();
    // Every position of the array is tested, not only the given cell, since Remove takes the
    // formula from all of them. The first locked one throws while the array is still whole.
    if (sheet.GetProtection().HasFlag(Spreadsheet::Protection::On)) {
        const _st_range range = array->Range();
        for (std::int32_t row = range.first.row; row <= range.last.row; ++row)
            for (std::int32_t column = range.first.column; column <= range.last.column; ++column)
                if (IsLocked(sheet, row, column)) {
                    std::u16string message = u"Can't change an array with locked cells on a protected sheet: ";
                    if (const Spreadsheet::Book* book = cell.GetBook())
                        message += book->ReferenceText(array->Reference(), 0);
                    throw Spreadsheet::Exception(message);
                }
    }
    sheet.GetArrayFormulas().Remove(array);
}

void CheckArrayEdge(const _st_ref& target, const Spreadsheet::Cell& cell)
{
    // Stricter than CheckArrayWithin: the ranges must be equal, so an array over A1:A2 throws for
    // the target A1:A3 although it lies inside.
    if (const Spreadsheet::ArrayFormula* array = ArrayOf(cell); array && array->Range() != target.range)
        ThrowArrayPart(*array, cell);
}

namespace {

bool HoldsArrayMember(const Spreadsheet::Datasheet& sheet, const _st_range& area)
{
    // FindCell creates nothing, and the search ends at the first member found.
    for (std::int32_t row = area.first.row; row <= area.last.row; ++row)
        for (std::int32_t column = area.first.column; column <= area.last.column; ++column)
            if (const Spreadsheet::Cell* cell = sheet.FindCell(row, column);
                cell && (cell->GetFlags() & Spreadsheet::Cell::ArrayMember))
                return true;
    return false;
}

} // namespace

void SetArrayFormula(const _st_ref& range, Spreadsheet::Book& book, const std::u16string& text)
{
    if (text.empty() || text.front() != u'=') {
        SetRangeText(range, book, text);
        return;
    }
    Spreadsheet::Datasheet* sheet = DatasheetOf(book, range.sheet);
    const _st_range& area = range.range;
    if (!sheet || !range.IsArea() || !area.IsValid())
        return;
    // An array over exactly this range only gets the new formula; nothing is cleared or added.
    if (const Spreadsheet::Cell* first = sheet->FindCell(area.first.row, area.first.column))
        if (Spreadsheet::ArrayFormula* array = ArrayOf(*first); array && array->Range() == area) {
            array->SetFormula(text);
            return;
        }
    // A range that is not contained in the area also differs from it, so CheckArrayEdge throws
    // whenever it is reached here.
    auto check = [&](std::int32_t row, std::int32_t column) {
        if (const Spreadsheet::Cell* cell = sheet->FindCell(row, column)) {
            // An array wholly inside the range is replaced, not cut.
            if (const Spreadsheet::ArrayFormula* array = ArrayOf(*cell); array && !area.Contains(array->Range()))
                CheckArrayEdge(range, *cell);
        }
    };
    // Walking the border is enough: arrays are rectangles, so one that lies partly inside the area
    // and partly outside must cover a border cell. With area B2:D4, an array over C3:C6 is met at
    // C4.
    for (std::int32_t row = area.first.row; row <= area.last.row; ++row) {
        check(row, area.first.column);
        check(row, area.last.column);
    }
    for (std::int32_t column = area.first.column; column <= area.last.column; ++column) {
        check(area.first.row, column);
        check(area.last.row, column);
    }
    // Refused before the area is cleared: an array wholly inside it, which
    // the clearing removes, leaves room for the new one.
    Spreadsheet::ArrayFormulas& arrays = sheet->GetArrayFormulas();
    // One array is to be added, so knowing that at least one leaves is enough and the members need
    // not be counted by array.
    arrays.CheckRoom(1, HoldsArrayMember(*sheet, area) ? 1 : 0);
    for (std::int32_t row = area.first.row; row <= area.last.row; ++row)
        for (std::int32_t column = area.first.column; column <= area.last.column; ++column)
            if (Spreadsheet::Cell* cell = sheet->FindCell(row, column)) {
                // The first member met removes its whole array; the later members then only lose
                // their values. Styles stay.
                DropFormula(*cell);
                cell->SetValue(_st_variant());
            }
    arrays.Item(arrays.Add(area))->SetFormula(text);
}

void ClearBlock(Spreadsheet::Cell& cell, std::int32_t rows, std::int32_t columns)
{
    Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    if (!sheet)
        return;
    const std::int32_t top = cell.RowIndex();
    const std::int32_t left = cell.ColumnIndex();
    // Three rows from row 4 cover rows 4 to 6; a count of zero or less clears nothing.
    for (std::int32_t row = top; row < top + rows; ++row)
        for (std::int32_t column = left; column < left + columns; ++column)
            if (Spreadsheet::Cell* member = sheet->FindCell(row, column)) {
                // No refusal is run here: an array that reaches out of the block goes whole, so a
                // caller that must keep such arrays checks with CheckArrayWithin first.
                DropFormula(*member);
                member->SetStyle(Spreadsheet::Cell::NoIndex, true);
                member->SetValue(_st_variant());
            }
}

_st_ref FindNext(Spreadsheet::Datasheet& sheet, const _st_ref& start, std::u16string_view text)
{
    if (!sheet.UsedRange().IsArea() || !sheet.UsedRange().range.IsValid())
        return {};
    const std::u16string search = Lower(text);
    const _st_range& used = sheet.UsedRange().range;
    // Of a start range only the first cell counts. Without a start, the first used cell stands in
    // and is therefore looked at last.
    const _st_point from = start.IsArea() ? start.range.first : used.first;
    const Spreadsheet::Rows& rows = sheet.GetRows();
    const Spreadsheet::Columns& columns = sheet.GetColumns();
    _st_ref found;
    // Whether a visible cell of the part matches: the first one is found.
    auto look = [&](const _st_range& part) {
        // The callback answers true to go on and false to stop, and the walk passes on whether it
        // ran to its end; hence the negation.
        return !sheet.ForEachCellOfArea(UsedPart(sheet, part), [&](Spreadsheet::Cell& cell) {
            if (rows.IsHidden(cell.RowIndex()) || columns.IsHidden(cell.ColumnIndex()) || !Matches(cell, search))
                return true;
            found = _st_ref(sheet.SheetIndex(), cell.RowIndex(), cell.ColumnIndex());
            return false;
        });
    };
    // The rest of the start's row and the rows below it, then from the top
    // round to the start itself.
    const std::int32_t lastColumn = _st_range::LastColumn;
    const std::int32_t lastRow = _st_range::LastRow;
    // From B3 the parts are C3 to the row's end, row 4 to the bottom, rows 1 to 2, then A3:B3. The
    // start comes last, so it is returned when it is the only match. A start in the first row
    // makes the third part end at row -1, which counts on UsedPart to drop it as invalid.
    if (look(_st_range({from.row, from.column + 1}, {from.row, lastColumn})) ||
        look(_st_range({from.row + 1, 0}, {lastRow, lastColumn})) || look(_st_range({0, 0}, {from.row - 1, lastColumn})) ||
        look(_st_range({from.row, 0}, {from.row, from.column})))
        return found;
    return {};
}

bool ReplaceInCell(std::u16string_view search, Spreadsheet::Cell& cell, std::u16string_view replacement, bool matchCase,
                   bool skipFormulas)
{
    if (cell.GetFlags() & Spreadsheet::Cell::ArrayMember)
        return false;
    Spreadsheet::Book* book = cell.GetBook();
    if (cell.HasFormula()) {
        if (skipFormulas || !book)
            return false;
        std::u16string text = book->CellFormulaText(cell);
        // ReplaceText answers how many replacements it made; at zero the formula is not set again
        // and the cell counts as unchanged.
        if (text.size() >= ReplaceLimit || Utils::ReplaceText(text, search, replacement, !matchCase) == 0)
            return false;
        cell.SetFormula(text);
        return true;
    }
    const _st_variant& value = cell.Value();
    if (value.IsEmpty())
        return false;
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book);
    // A value that is not a string is searched in the text CellEditText gives for it, or in
    // ToString when there is no book implementation.
    std::u16string text = value.IsString() ? std::u16string(value.GetString())
                          : impl         ? impl->CellEditText(cell)
                                         : value.ToString();
    if (text.size() >= ReplaceLimit || Utils::ReplaceText(text, search, replacement, !matchCase) == 0)
        return false;
    // A text stays a text: "007" must not turn into the number 8.
    if (value.IsString() || !book) {
        cell.SetValue(_st_variant(text));
    } else {
        // The new text is parsed again, so 1250 with "5" replaced by "7" becomes the number 1270.
        // The implied format is not applied: the cell keeps its own.
        _st_variant typed;
        std::uint16_t implied = 0xFFFF;
        Utils::ParseValue(typed, text, implied, Utils::DateSystemOffset(book->UsesDate1904()));
        cell.SetValue(typed);
    }
    return true;
}

std::int32_t ReplaceInRange(const _st_range& range, Spreadsheet::Datasheet& sheet, std::u16string_view search,
                            std::u16string_view replacement, bool matchCase, bool skipFormulas)
{
    // The three locks last for the whole walk and are released in reverse order on return, also
    // when a replacement throws.
    CEnableEventsLock events;
    CScreenUpdatingLock screen;
    CCalculationLock calculation(sheet.GetBook());
    std::int32_t changed = 0;
    ForEachVisibleCell(sheet, range, [&](Spreadsheet::Cell& cell) {
        // Counts cells, not occurrences: replacing "a" in "banana" adds 1.
        changed += ReplaceInCell(search, cell, replacement, matchCase, skipFormulas) ? 1 : 0;
    });
    return changed;
}

} // namespace SpreadsheetExtractors
