#include "workbook/extractors/Copy.h"

#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/Guards.h"
#include "workbook/extractors/Editing.h"

#include "foundation/Assert.h"
#include "foundation/DynamicArray.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Border.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/NumberFormats.h"
#include "model/Sheets.h"
#include "model/Style.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace SpreadsheetExtractors {

namespace {

Spreadsheet::ArrayFormula* ArrayOfCell(const Spreadsheet::Cell& cell)
{
    Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    return sheet ? sheet->GetArrayFormulas().OfCell(cell) : nullptr;
}

// The item's index in the target table: an equal item, or a new one.
template <class T>
std::uint16_t StyleItem(Spreadsheet::DynamicArray<T>& source, Spreadsheet::DynamicArray<T>& target, std::uint16_t index)
{
    const T* item = source.Item(index);
    Utils::Assert(item != nullptr, u"Copy::StyleItem: Invalid Object");
    return target.FindOrAdd(*item);
}

} // namespace

namespace Copy {

CArrayLift::CArrayLift(Spreadsheet::Datasheet& from, Spreadsheet::Datasheet& to, CPlaced& placed, const _st_range& landing,
                       bool cut)
    : m_from(from), m_to(to)
{
    // Everything is read before anything is removed.
    std::unordered_set<Spreadsheet::ArrayFormula*> lifted;
    std::vector<std::pair<Spreadsheet::Datasheet*, Spreadsheet::ArrayFormula*>> doomed;
    auto doom = [&doomed](Spreadsheet::Datasheet& sheet, Spreadsheet::ArrayFormula* array) {
        if (std::find(doomed.begin(), doomed.end(), std::make_pair(&sheet, array)) == doomed.end())
            doomed.emplace_back(&sheet, array);
    };
    std::unordered_set<const Spreadsheet::Cell*> placedCells;
    for (const auto& [cell, at] : placed)
        placedCells.insert(cell);
    for (const auto& [cell, at] : placed) {
        Spreadsheet::ArrayFormula* array = ArrayOfCell(*cell);
        if (!array)
            continue;
        m_taken.insert(cell);
        // Whole when every member of it is pasted, which also places it in
        // the target's shape (hidden rows or columns would have closed up).
        const _st_range& range = array->Range();
        bool whole = true;
        for (std::int32_t row = range.first.row; whole && row <= range.last.row; ++row)
            for (std::int32_t column = range.first.column; whole && column <= range.last.column; ++column) {
                const Spreadsheet::Cell* member = from.FindCell(row, column);
                whole = member && placedCells.count(member);
            }
        const _st_point offset(at.row - cell->RowIndex(), at.column - cell->ColumnIndex());
        whole = whole && range.last.row + offset.row <= _st_range::LastRow &&
                range.last.column + offset.column <= _st_range::LastColumn;
        m_members.push_back({at, cell->Value(), cell->StyleIndex(), !whole});
        if (whole && lifted.insert(array).second) {
            m_arrays.push_back({array->FormulaText(),
                                _st_range({range.first.row + offset.row, range.first.column + offset.column},
                                          {range.last.row + offset.row, range.last.column + offset.column})});
            if (cut)
                doom(from, array);
        }
    }
    std::erase_if(placed, [this](const auto& one) { return Took(one.first); });
    for (const _st_point& at : ExistingCells(to, landing))
        if (const Spreadsheet::Cell* cell = to.FindCell(at.row, at.column))
            if (Spreadsheet::ArrayFormula* array = ArrayOfCell(*cell))
                doom(to, array);
    // A target array reaching out of the landing goes whole, as writing one
    // of its cells would take it.
    // The arrays laid later must find room, else nothing changes: the
    // arrays removed here leave theirs.
    const auto freed = std::count_if(doomed.begin(), doomed.end(), [&](const auto& one) { return one.first == &to; });
    to.GetArrayFormulas().CheckRoom(static_cast<std::uint32_t>(m_arrays.size()), static_cast<std::uint32_t>(freed));
    for (const auto& [sheet, array] : doomed) {
        const _st_range range = array->Range();
        sheet->GetArrayFormulas().Remove(array);
        for (std::int32_t row = range.first.row; row <= range.last.row; ++row)
            for (std::int32_t column = range.first.column; column <= range.last.column; ++column)
                if (Spreadsheet::Cell* member = sheet->FindCell(row, column))
                    member->SetValue(_st_variant());
    }
}

void CArrayLift::Lay(std::unordered_set<std::uint64_t>& written)
{
    Spreadsheet::Book* fromBook = m_from.GetBook();
    Spreadsheet::Book* toBook = m_to.GetBook();
    for (const CMember& member : m_members) {
        Spreadsheet::Cell* cell = m_to.GetCell(member.at.row, member.at.column, true);
        Empty(*cell);
        if (member.plain)
            cell->SetValue(member.value);
        if (member.style != Spreadsheet::Cell::NoIndex && fromBook && toBook)
            cell->SetStyle(Style(*fromBook, *toBook, member.style), true);
        written.insert(PointKey(member.at));
    }
    Spreadsheet::ArrayFormulas& arrays = m_to.GetArrayFormulas();
    for (const CArray& array : m_arrays)
        arrays.Item(arrays.Add(array.at))->SetFormula(array.formula);
}

void Empty(Spreadsheet::Cell& target)
{
    // A member of an array empties the array's own cells, counted from its
    // first one: counted from the member they would reach past it.
    const Spreadsheet::ArrayFormula* array = ArrayOfCell(target);
    Spreadsheet::Datasheet* sheet = target.GetDatasheet();
    Spreadsheet::Cell* first = array && sheet ? sheet->GetCell(array->Range().first.row, array->Range().first.column, true)
                                              : nullptr;
    if (!first) {
        ClearBlock(target, 1, 1);
        return;
    }
    const _st_range range = array->Range();
    ClearBlock(*first, range.last.row - range.first.row + 1, range.last.column - range.first.column + 1);
}

void Cell(Spreadsheet::Cell* target, Spreadsheet::Cell* source)
{
    Utils::Assert(target != nullptr, u"Cell: Missed target cell");
    Utils::Assert(source != nullptr, u"Cell: Missed source cell");
    if (target == source)
        return;
    // An array arriving must find room before the target is emptied; the
    // target's own array, which emptying removes, leaves its room.
    if (Spreadsheet::Datasheet* sheet = target->GetDatasheet(); sheet && (source->GetFlags() & Spreadsheet::Cell::ArrayMember))
        sheet->GetArrayFormulas().CheckRoom(1, ArrayOfCell(*target) ? 1 : 0);
    Empty(*target);

    if (source->GetFlags() & Spreadsheet::Cell::ArrayMember) {
        const Spreadsheet::ArrayFormula* array = ArrayOfCell(*source);
        Utils::Assert(array != nullptr, u"Copy::Cell: Source Array is NULL");
        Spreadsheet::Datasheet* sheet = target->GetDatasheet();
        Utils::Assert(sheet != nullptr, u"Cell: Missed target cell");
        _st_ref reference = array->Reference();
        const _st_range& from = array->Range();
        const _st_point first(target->RowIndex(), target->ColumnIndex());
        reference.SetRange(_st_range(first, _st_point(first.row + from.last.row - from.first.row,
                                                      first.column + from.last.column - from.first.column)));
        reference.sheet = sheet->SheetIndex();
        auto copy = Spreadsheet::SharedPtr<Spreadsheet::ArrayFormula>::Adopt(
            Spreadsheet::Factory::Current().CreateArrayFormula(reference));
        Spreadsheet::ArrayFormulas& arrays = sheet->GetArrayFormulas();
        arrays.Item(arrays.Add(copy))->SetFormula(array->FormulaText());
    } else if (source->HasFormula()) {
        auto* from = WbLib::CCell::Of(source);
        auto* to = WbLib::CCell::Of(target);
        if (from && to) {
            to->SetFormulaFlags(from->FormulaFlags());
            const Packed::CArray packed = from->PackedFormula();
            to->SetPackedFormula(packed.data, packed.length);
            // Setting the packed form is also how a book is loaded, which
            // is no change; a copy is one, and the data file must keep it.
            to->SetModified(true);
        } else if (const Spreadsheet::Book* book = source->GetBook()) {
            target->SetFormula(book->CellFormulaText(*source));
        }
    } else {
        if (target->HasFormula())
            target->SetFormula(u"");
        target->SetValue(source->Value());
        // The runs go with their text within the book (shared, as the cells
        // of one loaded string share them); a cut that moves a cell must
        // not leave its looks behind.
        const Spreadsheet::Cell::ExtraData* extra = source->ExtraIfAny();
        if (extra && extra->richText && source->GetBook() == target->GetBook() && target->Value().IsString() &&
            source->Value().IsString() && target->Value().GetString() == source->Value().GetString())
            target->Extra().richText = extra->richText;
    }

    if (source->StyleIndex() != Spreadsheet::Cell::NoIndex) {
        Spreadsheet::Book* from = source->GetBook();
        Spreadsheet::Book* to = target->GetBook();
        if (from && to)
            target->SetStyle(Style(*from, *to, source->StyleIndex()), true);
    }
}

std::uint16_t Style(Spreadsheet::Book& source, Spreadsheet::Book& target, std::uint16_t index)
{
    const Spreadsheet::Style* original = source.Styles().Item(index);
    Utils::Assert(original != nullptr, u"Copy::Style: Invalid Style");
    Spreadsheet::Style copy(*original);
    if (copy.border != Spreadsheet::Style::None)
        copy.border = StyleItem(source.Borders(), target.Borders(), copy.border);
    copy.mask |= Spreadsheet::Style::MaskBorder;
    if (copy.fill != Spreadsheet::Style::None)
        copy.fill = StyleItem(source.Fills(), target.Fills(), copy.fill);
    copy.mask |= Spreadsheet::Style::MaskFill;
    if (copy.font != Spreadsheet::Style::None)
        copy.font = StyleItem(source.Fonts(), target.Fonts(), copy.font);
    copy.mask |= Spreadsheet::Style::MaskFont;
    // A custom code is known by its text in the other book, not by its id.
    if (&source != &target && copy.numFmt != Spreadsheet::Style::None &&
        copy.numFmt >= Spreadsheet::NumberFormats::FirstCustomId) {
        const std::u16string& code = source.GetNumberFormats().Text(copy.numFmt);
        if (!code.empty())
            copy.numFmt = target.GetNumberFormats().Add(code);
    }
    return target.Styles().FindOrAdd(copy);
}

void Range(const _st_ref& target, Spreadsheet::Book& targetBook, Spreadsheet::Book& sourceBook, const _st_ref& source)
{
    auto* to = dynamic_cast<Spreadsheet::Datasheet*>(targetBook.GetSheets().Item(target.sheet));
    auto* from = dynamic_cast<Spreadsheet::Datasheet*>(sourceBook.GetSheets().Item(source.sheet));
    if (!to || !from || !source.IsArea() || !target.IsArea())
        return;
    CEnableEventsLock events;
    CScreenUpdatingLock screen;
    CCalculationLock calculation(&targetBook);
    Spreadsheet::Rows& rows = from->GetRows();
    Spreadsheet::Columns& columns = from->GetColumns();
    const _st_range& area = source.range;
    // Where each visible source column lands: hidden ones close up.
    std::vector<std::int32_t> targetColumns(static_cast<std::size_t>(area.last.column - area.first.column + 1), -1);
    std::int32_t width = 0;
    for (std::int32_t column = area.first.column; column <= area.last.column; ++column)
        if (!columns.IsHidden(column))
            targetColumns[static_cast<std::size_t>(column - area.first.column)] = target.range.first.column + width++;
    // Rows close up the same way: a row lands below the visible rows above
    // it in the area, the hidden ones counted run by run as the walk, row by
    // row, comes to them.
    const Spreadsheet::IntervalValues<bool>& hidden = rows.Hidden();
    std::int32_t counted = area.first.row;
    std::int32_t hiddenAbove = 0;
    auto hiddenBefore = [&](std::int32_t row) {
        while (counted < row) {
            const std::int32_t end = std::min(hidden.RunLast(counted), row - 1);
            if (hidden.Get(counted))
                hiddenAbove += end - counted + 1;
            counted = end + 1;
        }
        return hiddenAbove;
    };
    CArrayLift::CPlaced placed;
    from->ForEachCellOfArea(UsedPart(*from, area), [&](Spreadsheet::Cell& cell) {
        const std::int32_t row = cell.RowIndex();
        if (rows.IsHidden(row))
            return;
        const std::int32_t targetColumn = targetColumns[static_cast<std::size_t>(cell.ColumnIndex() - area.first.column)];
        const std::int32_t targetRow = target.range.first.row + (row - area.first.row) - hiddenBefore(row);
        if (targetColumn < 0 || targetRow > _st_range::LastRow || targetColumn > _st_range::LastColumn)
            return;
        placed.emplace_back(&cell, _st_point(targetRow, targetColumn));
    });
    const std::int32_t height = area.last.row - area.first.row + 1 - hiddenBefore(area.last.row + 1);
    if (width == 0 || height == 0)
        return;
    const _st_range landing(target.range.first,
                            {std::min(target.range.first.row + height - 1, _st_range::LastRow),
                             std::min(target.range.first.column + width - 1, _st_range::LastColumn)});
    Place(*from, *to, std::move(placed), landing, Arrival::Copy);
}

// The placed cells of a block laid over itself on its sheet, ordered so that
// each is read before another is written over it: a cell goes after the
// cell standing where it lands. Hidden lines closing up make the cells of
// one block move by different steps (some up, some down), so no single
// direction of the walk serves.
namespace {

CArrayLift::CPlaced ReadBeforeWritten(CArrayLift::CPlaced placed)
{
    std::unordered_map<std::uint64_t, std::size_t> standing;
    for (std::size_t i = 0; i < placed.size(); ++i)
        standing.emplace(PointKey(_st_point(placed[i].first->RowIndex(), placed[i].first->ColumnIndex())), i);
    CArrayLift::CPlaced ordered;
    ordered.reserve(placed.size());
    std::vector<bool> taken(placed.size(), false);
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // The chain of cells each standing where the one before lands, up to
        // a landing no unordered cell stands on; laid from its far end.
        chain.clear();
        for (std::size_t next = i; !taken[next];) {
            taken[next] = true;
            chain.push_back(next);
            const auto under = standing.find(PointKey(placed[next].second));
            if (under == standing.end())
                break;
            next = under->second;
        }
        for (auto one = chain.rbegin(); one != chain.rend(); ++one)
            ordered.push_back(placed[*one]);
    }
    return ordered;
}

} // namespace

void Place(Spreadsheet::Datasheet& from, Spreadsheet::Datasheet& to, CArrayLift::CPlaced placed, const _st_range& landing,
           Arrival arrival)
{
    CArrayLift arrays(from, to, placed, landing, arrival == Arrival::Move);
    if (&from == &to)
        placed = ReadBeforeWritten(std::move(placed));
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(from.GetBook());
    std::unordered_set<std::uint64_t> written;
    for (const auto& [cell, at] : placed) {
        // A kept formula has no compiled form to copy: its text goes with
        // its value, read from where it lands.
        std::u16string kept;
        if (!cell->HasFormula() && !cell->UnreadFormula().empty()) {
            kept = cell->UnreadFormula();
            const _st_origin origin(from.SheetIndex(), cell->RowIndex(), cell->ColumnIndex());
            if (impl && arrival == Arrival::Copy)
                kept = impl->KeptFormulaTextAt(kept, origin, _st_origin(from.SheetIndex(), at.row, at.column));
            else if (impl && &from != &to)
                kept = impl->MovedKeptFormulaText(kept, origin, _st_origin(to.SheetIndex(), at.row, at.column));
        }
        Spreadsheet::Cell* placedCell = to.GetCell(at.row, at.column, true);
        Cell(placedCell, cell);
        if (!kept.empty() && placedCell && !placedCell->HasFormula())
            placedCell->SetUnreadFormula(std::move(kept));
        written.insert(PointKey(at));
    }
    arrays.Lay(written);
    for (const _st_point& at : ExistingCells(to, landing))
        if (!written.count(PointKey(at)))
            if (Spreadsheet::Cell* cell = to.FindCell(at.row, at.column))
                Empty(*cell);
}

} // namespace Copy

void CopyRow(const _st_range& list, Spreadsheet::Datasheet& source, std::int32_t sourceRow, Spreadsheet::Datasheet& target,
             const _st_range& targetRange, std::int32_t rowOffset)
{
    const Spreadsheet::Row* from = source.FindRow(sourceRow);
    if (!from)
        return;
    const std::int32_t row = targetRange.first.row + rowOffset;
    Utils::Assert(target.GetRow(row, true) != nullptr, u"CopyRow: Row was not allocated");
    for (std::int32_t column = list.first.column; column <= list.last.column; ++column) {
        Spreadsheet::Cell* cell = source.FindCell(from, column);
        if (!cell)
            continue;
        Spreadsheet::Cell* to = target.GetCell(row, targetRange.first.column + column - list.first.column, true);
        Utils::Assert(to != nullptr, u"CopyRow: Cell was not allocated");
        Copy::Cell(to, cell);
    }
}

} // namespace SpreadsheetExtractors
