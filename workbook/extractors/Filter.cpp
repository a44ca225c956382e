/*
 * Filters a list by a criteria range and sorts whole rows by key columns, both working directly on
 * the cells and rows of a datasheet. The filter maps criteria headers to list columns, tests each
 * list row with ValuesMatch, then hides, shows or copies that row. The sort runs in two phases: it
 * first collects rows, orders them and checks array formulas without changing the sheet, then
 * moves the rows. During the move, formulas must be out of the calculation engine, so removal,
 * reordering, range updates and re-adding follow a fixed order. CValueLess serves both halves, as
 * the key order of the header map and as the comparison of sort keys.
 */
#include "workbook/extractors/Filter.h"

#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/Engine.h"
#include "workbook/Guards.h"
#include "workbook/extractors/Copy.h"
#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Navigation.h"

#include "formula/TextValue.h"

#include "foundation/Assert.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Exception.h"
#include "model/Rows.h"
#include "model/Sheets.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace SpreadsheetExtractors {

namespace {

// Ordered as values order; equal texts differ only in letter case.
struct CValueLess {
    // The type decides first, by its enumeration value, so operator< only ever compares two values
    // of one type. This keeps the order consistent for columns that mix numbers and texts, which
    // both std::map and std::stable_sort need.
    bool operator()(const _st_variant& a, const _st_variant& b) const
    {
        if (a.Type() != b.Type())
            return static_cast<int>(a.Type()) < static_cast<int>(b.Type());
        return a < b;
    }
};

// Trims plain spaces only, at both ends, before parsing; tabs and other blanks reach the parser.
// On false the caller must not use number.
bool NumberText(std::u16string_view text, double& number)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return Utils::ParseTypedNumber(text, number);
}

// Folds case for ASCII letters only; any character from 0x80 up must match exactly. The limit also
// keeps the argument of std::tolower within the range it accepts.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view start)
{
    if (text.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        char16_t a = text[i];
        char16_t b = start[i];
        if (a < 0x80)
            a = static_cast<char16_t>(std::tolower(a));
        if (b < 0x80)
            b = static_cast<char16_t>(std::tolower(b));
        if (a != b)
            return false;
    }
    return true;
}

// Gives null for a reference that is not an area and for a sheet that is not a datasheet, so
// callers test one pointer for both.
Spreadsheet::Datasheet* ListSheetOf(Spreadsheet::Book& book, const _st_ref& reference)
{
    return reference.IsArea() ? dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(reference.sheet)) : nullptr;
}

// Looks cells up with FindCell rather than creating them, so clearing a large region adds no cells
// to the sheet.
void ClearRegion(Spreadsheet::Datasheet& sheet, const _st_range& range)
{
    for (std::int32_t row = range.first.row; row <= range.last.row; ++row)
        for (std::int32_t column = range.first.column; column <= range.last.column; ++column)
            if (Spreadsheet::Cell* cell = sheet.FindCell(row, column))
                ClearBlock(*cell, 1, 1);
}

// The visit has no early end; the flag is simply set again for each further cell.
bool HoldsCells(const Spreadsheet::Datasheet& sheet, const Spreadsheet::Row& row)
{
    bool any = false;
    sheet.Grid().ForEachInRow(row.StorageIndex(), [&](Spreadsheet::Cell*, std::int32_t) { any = true; });
    return any;
}

} // namespace

// The tests run from strict to loose. Two texts are settled by the prefix test, so criterion "Ap"
// selects "apple" but criterion "apple" does not select "Ap". Mixed pairs compare as numbers:
// criterion " 12 " is trimmed, parsed to 12 and selects the number 12, while a text that does not
// parse selects no number.
bool ValuesMatch(const _st_variant& criterion, const _st_variant& value)
{
    if (criterion == value)
        return true;
    if (criterion.IsString() && value.IsString())
        return StartsWithNoCase(value.GetString(), criterion.GetString());
    double number = 0;
    if (criterion.IsString() && value.IsNumber())
        return NumberText(criterion.GetString(), number) && number == value.ToDouble();
    if (criterion.IsNumber() && value.IsString())
        return NumberText(value.GetString(), number) && number == criterion.ToDouble();
    return false;
}

// Works in the order clear target, index list headers, gather criteria, then walk the rows once.
// The list and the criteria are read only after the target region is cleared, so cells of theirs
// inside that region are read as cleared.
void AdvancedFilter(const _st_ref& list, Spreadsheet::Book& book, std::int32_t action, const _st_ref& criteria,
                    const _st_ref& copyTo)
{
    // Both guards last until the function returns, so clearing, copying and hiding all happen
    // under them.
    CScreenUpdatingLock screen;
    CCalculationLock calculation(&book);
    Spreadsheet::Datasheet* sheet = ListSheetOf(book, list);
    Spreadsheet::Datasheet* target = ListSheetOf(book, copyTo);
    // This comes before the list is checked: a copy with an unusable list still clears the region
    // and then returns without copying.
    if (action == FilterCopy) {
        Utils::Assert(target != nullptr, u"AdvancedFilter: Invalid worksheet");
        const _st_ref region = CurrentRegion(*target, copyTo.range);
        if (region.IsArea() && region.range.IsValid())
            ClearRegion(*target, region.range);
    }
    if (!sheet || !list.range.IsValid())
        return;
    const _st_range& area = list.range;

    // Maps a header value to its list column. When two list columns carry equal headers, the later
    // assignment wins and criteria apply to the rightmost one.
    std::map<_st_variant, std::int32_t, CValueLess> headers;
    for (std::int32_t column = area.first.column; column <= area.last.column; ++column)
        if (const Spreadsheet::Cell* cell = sheet->GetCell(area.first.row, column, true))
            headers[cell->Value()] = column;
    if (headers.empty())
        return;

    // Keyed by list column, with pointers to the values inside the criteria cells instead of
    // copies. Those cells must therefore stay in place until the row loop ends.
    std::map<std::int32_t, std::vector<const _st_variant*>> columns;
    if (Spreadsheet::Datasheet* source = ListSheetOf(book, criteria); source && criteria.range.IsValid()) {
        const _st_range& c = criteria.range;
        for (std::int32_t column = c.first.column; column <= c.last.column; ++column) {
            const Spreadsheet::Cell* header = source->GetCell(c.first.row, column, true);
            // A criteria column whose header is not in the list is skipped and puts no condition
            // on the rows.
            const auto found = header ? headers.find(header->Value()) : headers.end();
            if (found == headers.end())
                continue;
            std::vector<const _st_variant*>& values = columns[found->second];
            // When a header occurs twice in the criteria range, the values of its last column
            // replace those gathered earlier.
            values.clear();
            for (std::int32_t row = c.first.row + 1; row <= c.last.row; ++row)
                if (const Spreadsheet::Cell* cell = source->FindCell(row, column))
                    values.push_back(&cell->Value());
        }
    }

    // Counts the rows written. The header takes 0 and the first passing row 1, and failing rows do
    // not advance it, so the copied rows get consecutive numbers.
    std::int32_t copied = 0;
    if (action == FilterCopy)
        CopyRow(area, *sheet, area.first.row, *target, copyTo.range, copied++);
    Spreadsheet::Rows& rows = sheet->GetRows();
    for (std::int32_t row = area.first.row + 1; row <= area.last.row; ++row) {
        sheet->GetRow(row, true);
        bool passes = true;
        // One failing column ends the test. With "North" and "South" under one header and 2020
        // under another, a row holding South and 2020 passes both columns, while South and 2019
        // fails at the second.
        for (const auto& [column, values] : columns) {
            const Spreadsheet::Cell* cell = sheet->GetCell(row, column, true);
            const _st_variant& value = cell ? cell->Value() : _st_variant::Empty();
            passes = std::any_of(values.begin(), values.end(), [&](const _st_variant* c) { return ValuesMatch(*c, value); });
            if (!passes)
                break;
        }
        if (action == FilterCopy) {
            if (passes)
                CopyRow(area, *sheet, row, *target, copyTo.range, copied++);
        } else if (action == FilterInPlace) {
            // Sets the state both ways, so a passing row hidden by an earlier filter is shown
            // again.
            rows.SetHidden(row, row, !passes);
        } else if (passes) {
            // Any other action only shows passing rows; failing rows keep the state they had.
            rows.SetHidden(row, row, false);
        }
    }
}

namespace Sort {

namespace sort_rows_detail {

// An array formula together with the range it will cover after the sort, worked out before any row
// moves.
struct CArrayMove {
    Spreadsheet::ArrayFormula* array;
    _st_range range;
};

// An array formula's cells stay one block: an array whose rows all land one
// below another in their order moves with them; one the sort would part is
// refused, as an edit of part of an array is, before anything moves.
// landsAt gives the row a row's cells land in.
template <class LandsAt>
std::vector<CArrayMove> ArraysMovedBySort(Spreadsheet::Datasheet& sheet, std::int32_t firstMoved,
                                          std::int32_t lastMoved, const LandsAt& landsAt)
{
    std::vector<CArrayMove> moves;
    Spreadsheet::ArrayFormulas& arrays = sheet.GetArrayFormulas();
    for (std::uint32_t i = 0; i < arrays.Count(); ++i) {
        Spreadsheet::ArrayFormula* array = arrays.Item(i);
        // Arrays wholly above or below the moved rows cannot be parted by the sort and are
        // skipped.
        if (!array || !array->Range().IsValid() || array->Range().last.row < firstMoved ||
            array->Range().first.row > lastMoved)
            continue;
        const _st_range& range = array->Range();
        const std::int32_t top = landsAt(range.first.row);
        // With an array in rows 4 to 6 whose top lands in 7, rows 5 and 6 must land in 8 and 9. A
        // row that does not take part in the sort lands in itself, so an array reaching outside
        // the sorted rows is accepted only if all its rows stay put.
        for (std::int32_t row = range.first.row + 1; row <= range.last.row; ++row)
            if (landsAt(row) != top + (row - range.first.row)) {
                const Spreadsheet::Book* book = sheet.GetBook();
                const _st_ref reference(sheet.SheetIndex(), range);
                throw Spreadsheet::Exception(u"Can't change part of the array " +
                                             (book ? book->ReferenceText(reference, 0) : range.ToString()));
            }
        // An array whose top stays has, after the loop above, not moved at all and needs no new
        // range.
        if (top != range.first.row)
            moves.push_back({array, _st_range({top, range.first.column}, {top + (range.last.row - range.first.row),
                                                                          range.last.column})});
    }
    return moves;
}

} // namespace sort_rows_detail

// Keys are column indexes, the most significant first. Everything up to the array check only reads
// the sheet, so a refused sort leaves it as it was.
void SortRange(const std::vector<std::int32_t>& keys, Spreadsheet::Datasheet& sheet, const CSortRange& range,
               const std::vector<bool>& descendingKeys)
{
    // One row taking part in the sort. The values point into its cells, or to the shared empty
    // value, and are read only while sorting, before any cell is changed.
    struct CEntry {
        Spreadsheet::Row* row;
        std::vector<const _st_variant*> values;
        // Its place in numbers before the sort.
        std::size_t from = 0;
    };
    Spreadsheet::Rows& rows = sheet.GetRows();
    const unsigned last = range.lastRow < 0 ? Spreadsheet::Rows::LastIndex : static_cast<unsigned>(range.lastRow);
    std::vector<unsigned> numbers;
    std::vector<CEntry> entries;
    unsigned number = 0;
    // Steps from one found row to the next instead of counting through every index, which matters
    // when there is no upper bound.
    for (unsigned cursor = static_cast<unsigned>(std::max(range.firstRow, 0)); rows.FindNext(cursor, number) && number <= last;
         cursor = number + 1) {
        Spreadsheet::Row* row = rows.Item(number);
        // Hidden rows and rows without cells stay where they are; the others are sorted around
        // them, into the places listed in numbers.
        if (!rows.IsHidden(static_cast<std::int32_t>(number)) && HoldsCells(sheet, *row)) {
            CEntry entry{row, {}, entries.size()};
            for (std::int32_t key : keys) {
                const Spreadsheet::Cell* cell = sheet.FindCell(row, key);
                entry.values.push_back(cell ? &cell->Value() : &_st_variant::Empty());
            }
            numbers.push_back(number);
            entries.push_back(std::move(entry));
        }
        // Stops before number + 1 would carry the cursor past the last row index.
        if (number == Spreadsheet::Rows::LastIndex)
            break;
    }
    // A single row has nowhere to go, and the code below relies on numbers not being empty.
    if (entries.size() < 2)
        return;
    std::stable_sort(entries.begin(), entries.end(), [&](const CEntry& a, const CEntry& b) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const _st_variant& x = *a.values[k];
            const _st_variant& y = *b.values[k];
            // The flag reverses range.ascending rather than meaning descending outright: with
            // range.ascending false and the flag set, this key sorts ascending.
            const bool ascending =
                range.ascending != (k < descendingKeys.size() && descendingKeys[k]);
            if (CValueLess()(x, y))
                return ascending;
            if (CValueLess()(y, x))
                return !ascending;
        }
        // Rows equal in all keys compare as neither less, which lets stable_sort keep their order.
        return false;
    });

    // numbers holds the moved rows in ascending order; the entry sorted to
    // place i lands in numbers[i].
    std::vector<std::int32_t> landing(numbers.size());
    // Inverts the sorted order. With numbers 2, 5, 9 and sorted entries from places 2, 0, 1,
    // landing becomes 5, 9, 2: old row 2 goes to 5, row 5 to 9 and row 9 to 2.
    for (std::size_t i = 0; i < entries.size(); ++i)
        landing[entries[i].from] = static_cast<std::int32_t>(numbers[i]);
    // The binary search depends on numbers being ascending. A row that is not in numbers is
    // reported as landing in itself.
    const auto landsAt = [&](std::int32_t row) {
        const auto at = std::lower_bound(numbers.begin(), numbers.end(), static_cast<unsigned>(row));
        return at != numbers.end() && *at == static_cast<unsigned>(row) ? landing[static_cast<std::size_t>(at - numbers.begin())]
                                                                        : row;
    };
    // Must stay ahead of the first change below, since it throws when an array would be parted.
    const std::vector<sort_rows_detail::CArrayMove> arrayMoves = sort_rows_detail::ArraysMovedBySort(
        sheet, static_cast<std::int32_t>(numbers.front()), static_cast<std::int32_t>(numbers.back()), landsAt);

    Spreadsheet::Book* book = sheet.GetBook();
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(book);
    {
        // The guards end with this block, before the change notice and the calculation that follow
        // it.
        CScreenUpdatingLock screen;
        CCalculationLock calculation(book);
        CEnableEventsLock events;
        // Formulas leave the engine at their old places and join it again at
        // their new ones, so that they read their own rows and are read by
        // their dependents there.
        std::vector<CFormula*> formulas;
        // Runs parallel to numbers: the row in order[i] is to stand at numbers[i].
        std::vector<Spreadsheet::Row*> order;
        // Kept formulas (the file's texts, not calculated) read their own
        // rows after the sort as the compiled ones do: (cell, old row, new
        // row).
        std::vector<std::tuple<Spreadsheet::Cell*, std::int32_t, std::int32_t>> kept;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const CEntry& entry = entries[i];
            // A shared formula's members stay in its range: one that moves
            // keeps the formula as its own.
            const bool moves = numbers[i] != numbers[entry.from];
            order.push_back(entry.row);
            sheet.Grid().ForEachInRow(entry.row->StorageIndex(), [&](Spreadsheet::Cell* cell, std::int32_t) {
                auto* own = WbLib::CCell::Of(cell);
                // Array members are left out here because their array formula is moved as a whole
                // further down.
                if (!own || (cell->GetFlags() & Spreadsheet::Cell::ArrayMember))
                    return;
                if (moves && own->SharedFormulaIndex() != Spreadsheet::Cell::NoIndex)
                    own->SetSharedFormula(Spreadsheet::Cell::NoIndex);
                // Compiled formulas are collected even from rows that stay, while kept texts
                // matter only when their row number changes.
                if (CFormula* formula = own->Formula())
                    formulas.push_back(formula);
                else if (moves && !cell->UnreadFormula().empty())
                    kept.emplace_back(cell, static_cast<std::int32_t>(numbers[entry.from]),
                                      static_cast<std::int32_t>(numbers[i]));
            });
        }
        // Only arrays that change place are added, so they too are out of the engine while their
        // range is replaced.
        for (const sort_rows_detail::CArrayMove& move : arrayMoves)
            if (auto* formula = dynamic_cast<CFormula*>(move.array))
                formulas.push_back(formula);
        if (impl)
            for (CFormula* formula : formulas)
                impl->Engine().RemoveFormula(*formula);
        rows.Reorder(numbers, order);
        // Runs after Reorder with cell pointers gathered before it, so it relies on rows moving
        // without their cells being recreated. A text going from row 9 to row 2 is rewritten from
        // origin row 9 to origin row 2, in the same column.
        if (impl)
            for (const auto& [cell, from, to] : kept) {
                const std::uint16_t at = sheet.SheetIndex();
                std::u16string text = impl->KeptFormulaTextAt(cell->UnreadFormula(), _st_origin(at, from, cell->ColumnIndex()),
                                                              _st_origin(at, to, cell->ColumnIndex()));
                cell->SetUnreadFormula(std::move(text));
            }
        // The new ranges must be set before the formulas are added again, so that array formulas
        // join the engine with the area they now cover.
        for (const sort_rows_detail::CArrayMove& move : arrayMoves)
            sheet.GetArrayFormulas().MoveWithCells(*move.array, move.range);
        if (impl) {
            for (CFormula* formula : formulas)
                impl->Engine().AddFormula(*formula);
            // Readers outside the sorted rows name positions, not the cells
            // that moved away from them: their precedents are found again.
            impl->Engine().Rebuild();
        }
    }
    // The cells moved with their rows: conditional formats judge them again
    // where they stand, whether or not the book calculates now.
    if (impl)
        impl->RangeChanged(_st_ref(sheet.SheetIndex(), static_cast<std::int32_t>(numbers.front()),
                                   static_cast<std::int32_t>(numbers.back()), 0, _st_range::LastColumn));
    // In any other calculation mode the sort returns without calculating.
    if (impl && book->GetCalculationProperties().Calculation() == Spreadsheet::CalculationProperties::Automatic)
        book->Calculate(true, Spreadsheet::Book::NoSheet);
}

} // namespace Sort

} // namespace SpreadsheetExtractors
