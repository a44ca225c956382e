// Calculation control of the book: when a calculation runs, what a changed
// cell or a hidden row triggers, and what the book tells the worksheet
// functions about its sheets.

#include "workbook/BookImpl.h"

#include "workbook/Cell.h"
#include "workbook/ConditionalFormatEngine.h"
#include "workbook/Engine.h"
#include "workbook/Guards.h"
#include "workbook/LoadNotes.h"
#include "workbook/CycleBox.h"
#include "workbook/extractors/Styles.h"
#include "workbook/formats/FormatCode.h"

#include "foundation/CollectionEvents.h"
#include "foundation/EventSender.h"
#include "foundation/ObjectEvent.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/BookEvents.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/ModelEventTypes.h"
#include "model/Rows.h"
#include "model/NumberFormats.h"
#include "model/Sheets.h"
#include "model/Style.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace WbLib {

namespace calculation_detail {

// The mode masks of a pass: everything, or what changed.
constexpr std::uint16_t FullMask = 127;
constexpr std::uint16_t ChangedMask = 63;

const Spreadsheet::Datasheet* DatasheetOf(const Spreadsheet::Book& book, std::uint16_t sheet)
{
    const Spreadsheet::Sheet* found = book.GetSheets().Item(sheet);
    return found ? static_cast<const Spreadsheet::Datasheet*>(
                       found->Cast(Spreadsheet::Cast::TypeIdOf<Spreadsheet::Datasheet>()))
                 : nullptr;
}

std::pair<std::uint32_t, std::uint32_t> IndexAndCount(const EventService::CEvent& event, bool rows)
{
    if (rows) {
        const auto& change = static_cast<const Spreadsheet::Events::CCollectionChange<Spreadsheet::Rows>&>(event);
        return {change.Index(), change.Count()};
    }
    const auto& change = static_cast<const Spreadsheet::Events::CCollectionChange<Spreadsheet::Columns>&>(event);
    return {change.Index(), change.Count()};
}

void Fire(Spreadsheet::Book& book, EventService::EventId id)
{
    static_cast<const EventService::CSender&>(book).FireEvent(Spreadsheet::Object_Event<Spreadsheet::Book>(&book, id));
}

} // namespace calculation_detail

void CBookImpl::RequestCalculation()
{
    if (m_book.GetCalculationProperties().Calculation() == Spreadsheet::CalculationProperties::Automatic)
        m_book.Calculate(false, Spreadsheet::Book::NoSheet);
    else
        m_pending = true;
}

void CBookImpl::CalculateIfPending()
{
    if (m_pending && m_book.GetCalculationProperties().Calculation() == Spreadsheet::CalculationProperties::Automatic)
        m_book.Calculate(false, Spreadsheet::Book::NoSheet);
}

void CBookImpl::CycleFound(std::u16string_view where) { m_cyclesFound.emplace_back(where); }

void CBookImpl::TellCycles()
{
    if (m_cyclesFound.empty())
        return;
    const std::vector<std::u16string> found = std::move(m_cyclesFound);
    m_cyclesFound.clear();
    if (!IsReady()) {
        for (const std::u16string& where : found)
            NoteLoadLoss(m_book, CycleNote, where);
        return;
    }
    CCycleBox::Tell(found);
}

void CBookImpl::CalculatePass(bool full, std::uint16_t sheet)
{
    namespace Types = Spreadsheet::EventTypes;
    m_pending = false;
    const SpreadsheetExtractors::CScreenUpdatingLock screen(false);
    const SpreadsheetExtractors::CEnableEventsLock events;
    ++m_edits;
    RejoinReadersOfRemovedArrays();
    // The formulas a calculation of changes gave new values: the
    // conditional formats they meet are applied again, not every one.
    std::vector<_st_ref> changedAreas;
    if (!full)
        m_engine->CollectChangedExtents(&changedAreas);
    bool changed = false;
    try {
        changed = m_engine->Calculate(full ? calculation_detail::FullMask : calculation_detail::ChangedMask, sheet);
    } catch (...) {
        m_engine->CollectChangedExtents(nullptr);
        throw;
    }
    m_engine->CollectChangedExtents(nullptr);
    TellCycles();
    if (!changed)
        return;
    // A name's new value reaches rules through the names they read, which
    // the areas do not name: those calculations apply every item again.
    const bool areasOnly = !full && std::all_of(changedAreas.begin(), changedAreas.end(), [](const _st_ref& area) {
        return area.IsArea() && area.range.IsValid() && area.sheet != _st_ref::NoSheet;
    });
    if (areasOnly)
        RefreshConditionalFormatsMeeting(changedAreas);
    else
        RefreshConditionalFormats();
    calculation_detail::Fire(m_book, Types::Book_Calculate);
    calculation_detail::Fire(m_book, Types::Book_TransactionCompleted);
}

void CBookImpl::RecalculateRange(const _st_ref& reference, bool notifyFormats)
{
    if (!m_ready)
        return;
    ++m_edits;
    {
        const SpreadsheetExtractors::CScreenUpdatingLock screen(false);
        if (m_engine->MarkReferenceChanged(reference) && !m_marking)
            RequestCalculation();
    }
    if (notifyFormats)
        RangeChanged(reference);
}

void CBookImpl::LeaveEngine(const _st_ref& area)
{
    // Removing from the engine walks every formula and drops the reader
    // lists: lines that hold no formula (a macro inserting or deleting rows
    // below its data one by one) skip it, at the cost of the cells there.
    // The sheet's first cell stays the origin of its rules' formulas.
    const Spreadsheet::Datasheet* sheet = calculation_detail::DatasheetOf(m_book, area.sheet);
    bool holdsFormula = !sheet || area.range.Contains(_st_point(0, 0));
    bool holdsCell = holdsFormula;
    if (!holdsFormula)
        sheet->ForEachCellIn(area.range, [&](const Spreadsheet::Cell& cell) {
            holdsCell = true;
            holdsFormula = holdsFormula || cell.HasFormula();
        });
    if (holdsFormula)
        m_engine->RemoveFormulas(area);
    const auto inArea = [&](const CalculationEngine::ICell& cell) {
        const _st_address address = CellAddress(cell);
        return address.sheet == area.sheet && area.range.Contains(address.point);
    };
    m_engine->ForgetChangedCells(inArea);
    // Readers in the area go with it; the others join again after. Lines
    // with no cell hold nothing read: the walk over every read is skipped.
    if (!holdsCell)
        return;
    std::vector<CFormula*> readers = m_engine->ForgetReadsOfCells(inArea, [&](const CFormula& reader) {
        const _st_origin o = reader.Origin();
        return o.IsValid() && o.sheet == area.sheet && area.range.Contains(_st_point(o.row, o.column));
    });
    m_readersOfGoneCells.insert(m_readersOfGoneCells.end(), readers.begin(), readers.end());
}

void CBookImpl::RejoinReadersOfGoneCells()
{
    std::vector<CFormula*> readers;
    readers.swap(m_readersOfGoneCells);
    std::sort(readers.begin(), readers.end());
    readers.erase(std::unique(readers.begin(), readers.end()), readers.end());
    for (CFormula* reader : readers) {
        m_engine->RemoveFormula(*reader);
        m_engine->AddFormula(*reader);
    }
}

void CBookImpl::CellChanged(const Spreadsheet::Cell& cell)
{
    const _st_address address = cell.Address();
    if (address.sheet == _st_address::NoSheet)
        return;
    if (cell.HasFormula())
        RangeChanged(_st_ref(address));
    else
        RecalculateRange(_st_ref(address), true);
}

void CBookImpl::OnSheetEvent(std::uint16_t sheet, const EventService::CEvent& event)
{
    namespace Types = Spreadsheet::EventTypes;
    const EventService::EventId id = event.GetId();
    const int32_t lastRow = _st_range::LastRow;
    const int32_t lastColumn = _st_range::LastColumn;
    auto span = [](std::uint32_t index, std::uint32_t count, int32_t last) {
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{index} + count - 1, last);
        return std::pair<int32_t, int32_t>(static_cast<int32_t>(std::min<std::uint32_t>(index, last)),
                                           static_cast<int32_t>(end));
    };
    if (id == Types::Rows_HiddenChanged) {
        // SUBTOTAL and AGGREGATE leave hidden rows out; hidden columns count.
        const auto& change = static_cast<const Spreadsheet::Events::IntervalProperty<bool>&>(event);
        const int32_t first = static_cast<int32_t>(std::min<std::uint32_t>(change.First(), lastRow));
        const int32_t last = static_cast<int32_t>(std::min<std::uint32_t>(change.Last(), lastRow));
        RecalculateRange(_st_ref(sheet, first, last, 0, lastColumn), false);
    } else if (id == Types::Rows_HiddenListChanged) {
        // One pass over the span of the listed rows, not one per row.
        const auto& change = static_cast<const Spreadsheet::Events::BulkProperty<bool>&>(event);
        const auto indexes = change.Indexes();
        if (indexes.empty())
            return;
        const auto [low, high] = std::minmax_element(indexes.begin(), indexes.end());
        const int32_t first = static_cast<int32_t>(std::min<std::uint32_t>(*low, lastRow));
        const int32_t last = static_cast<int32_t>(std::min<std::uint32_t>(*high, lastRow));
        RecalculateRange(_st_ref(sheet, first, last, 0, lastColumn), false);
    } else if (id == Types::Rows_BeforeRemove || id == Types::Columns_BeforeRemove) {
        const bool rows = id == Types::Rows_BeforeRemove;
        const auto [index, count] = calculation_detail::IndexAndCount(event, rows);
        if (count == 0)
            return;
        const auto [first, last] = span(index, count, rows ? lastRow : lastColumn);
        LeaveEngine(rows ? _st_ref(sheet, first, last, 0, lastColumn) : _st_ref(sheet, 0, lastRow, first, last));
        CReferenceChange removal;
        removal.inserted = false;
        removal.rows = rows;
        removal.sheet = sheet;
        removal.first = first;
        removal.count = last - first + 1;
        MoveValidationFirstCells(removal);
    } else if (id == Types::Rows_BeforeInsert || id == Types::Columns_BeforeInsert) {
        // The rows (columns) pushed past the end of the sheet lose their
        // cells: their formulas leave the engine in one step, not one by one.
        const bool rows = id == Types::Rows_BeforeInsert;
        const auto [index, count] = calculation_detail::IndexAndCount(event, rows);
        const int32_t last = rows ? lastRow : lastColumn;
        if (count == 0 || index > static_cast<std::uint32_t>(last))
            return;
        const std::int64_t pushed = std::max<std::int64_t>(std::int64_t{index}, std::int64_t{last} + 1 - count);
        const auto first = static_cast<int32_t>(pushed);
        LeaveEngine(rows ? _st_ref(sheet, first, last, 0, lastColumn) : _st_ref(sheet, 0, lastRow, first, last));
    } else if (id == Types::Rows_Inserted || id == Types::Rows_Removed || id == Types::Columns_Inserted ||
               id == Types::Columns_Removed) {
        const bool rows = id == Types::Rows_Inserted || id == Types::Rows_Removed;
        const auto [index, count] = calculation_detail::IndexAndCount(event, rows);
        if (count == 0)
            return;
        CReferenceChange adjustment;
        adjustment.inserted = id == Types::Rows_Inserted || id == Types::Columns_Inserted;
        adjustment.rows = rows;
        adjustment.sheet = sheet;
        adjustment.first = static_cast<std::int32_t>(std::min<std::uint32_t>(index, 0x7FFFFFFF));
        adjustment.count = static_cast<std::int32_t>(std::min<std::uint32_t>(count, 0x7FFFFFFF));
        AdjustFormulas(adjustment);
        RejoinReadersOfGoneCells();
        // Whole rows and columns keep their text through the change but not
        // what they hold: everything from the change on counts as changed.
        const int32_t from = adjustment.first;
        if (from <= (rows ? lastRow : lastColumn)) {
            const _st_ref moved =
                rows ? _st_ref(sheet, from, lastRow, 0, lastColumn) : _st_ref(sheet, 0, lastRow, from, lastColumn);
            RecalculateRange(moved, false);
            // A moved cell is judged again where it stands when it is read.
            // Refreshed are the items whose cells or reads the change line
            // meets: the line before it (an item ending there lost the
            // removed cells, a rank or an average counted them), the lines
            // inserted and the line after them. An item wholly past the
            // change moved with its cells and with what its rules read, so
            // its statistics hold: an insertion costs the items at its
            // line, not every item below it.
            const int32_t limit = rows ? lastRow : lastColumn;
            const int32_t low = std::max(from - 1, 0);
            const int32_t high = adjustment.inserted
                                     ? static_cast<int32_t>(std::min<std::int64_t>(
                                           std::int64_t{from} + adjustment.count, limit))
                                     : std::min(from, limit);
            RangeChanged(rows ? _st_ref(sheet, low, high, 0, lastColumn) : _st_ref(sheet, 0, lastRow, low, high));
        }
    }
}

// ---- What the worksheet functions ask of the sheets.

_st_range CBookImpl::UsedRange(uint16_t sheet) const
{
    const Spreadsheet::Datasheet* datasheet = calculation_detail::DatasheetOf(m_book, sheet);
    if (!datasheet || !datasheet->UsedRange().range.IsValid())
        return _st_range({1, 1}, {0, 0});
    return datasheet->UsedRange().range;
}

uint64_t CBookImpl::StoredCellsOfColumns(uint16_t sheet, const _st_range& range) const
{
    const Spreadsheet::Datasheet* datasheet = calculation_detail::DatasheetOf(m_book, sheet);
    return datasheet ? static_cast<uint64_t>(std::max<int64_t>(datasheet->StoredCellsOfColumns(range), 0)) : 0;
}

bool CBookImpl::IsRowHidden(uint16_t sheet, int32_t row) const
{
    const Spreadsheet::Datasheet* datasheet = calculation_detail::DatasheetOf(m_book, sheet);
    return datasheet && const_cast<Spreadsheet::Datasheet*>(datasheet)->GetRows().IsHidden(row);
}

bool CBookImpl::IsColumnHidden(uint16_t sheet, int32_t column) const
{
    const Spreadsheet::Datasheet* datasheet = calculation_detail::DatasheetOf(m_book, sheet);
    return datasheet && const_cast<Spreadsheet::Datasheet*>(datasheet)->GetColumns().IsHidden(column);
}

bool CBookImpl::CallsSubtotal(const _st_address& cell) const
{
    const auto* found = static_cast<const CCell*>(CellAt(cell.sheet, cell.point.row, cell.point.column));
    return found && found->HasFormula() && found->UsesSubtotal();
}

// Both counts only grow: their sum moves when either does. A cycle's
// rounds change values within a pass, so each moves the stamp too.
uint64_t CBookImpl::LookupStamp() const
{
    return ((m_edits + m_engine->IteratedCalculations()) << 16) | m_engine->Pass();
}

std::u16string CBookImpl::SourcePath() const { return m_book.FullPath(); }
bool CBookImpl::UsesDate1904() const { return m_book.UsesDate1904(); }

bool CBookImpl::CellLookAt(const _st_address& address, FunctionFactory::CCellLook& look) const
{
    auto* sheet = const_cast<Spreadsheet::Datasheet*>(calculation_detail::DatasheetOf(m_book, address.sheet));
    if (!sheet)
        return false;
    const Spreadsheet::Style* format = SpreadsheetExtractors::CellStyleAt(&m_book, address);
    const std::uint16_t id = format && format->numFmt != Spreadsheet::Style::None ? format->numFmt : 0;
    look.numberFormat = m_book.GetNumberFormats().Text(id);
    if (look.numberFormat.empty())
        look.numberFormat = FormatProcessor::BuiltInFormatCode(id);
    using Horizontal = FunctionFactory::CCellLook::Horizontal;
    const std::uint32_t alignment = format ? format->EffectiveAlignment() : Spreadsheet::Alignment::Default;
    switch (Spreadsheet::Alignment::Horizontal(alignment)) {
    case Spreadsheet::Alignment::General: look.horizontal = Horizontal::General; break;
    case Spreadsheet::Alignment::Left: look.horizontal = Horizontal::Left; break;
    case Spreadsheet::Alignment::Center: look.horizontal = Horizontal::Center; break;
    case Spreadsheet::Alignment::Right: look.horizontal = Horizontal::Right; break;
    default: look.horizontal = Horizontal::Other; break;
    }
    look.locked = SpreadsheetExtractors::IsLocked(*sheet, address.point.row, address.point.column);
    // Whole characters of the standard font's 7-pixel digits, past the
    // column's 5 pixels of margin, as the column header shows the width.
    const std::int32_t width = sheet->GetColumns().Width(address.point.column);
    look.width = width == sheet->StandardWidth() ? -1 : std::max(0, (Utils::ThousandthsToPixels(width, 96) - 5) / 7);
    return true;
}

} // namespace WbLib
