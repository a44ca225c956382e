/*
 * Clears, deletes, copies, moves and pastes blocks of cells, and turns cells into tab-separated
 * text and back. A copy or cut without a destination only records its source in the application's
 * clipboard; the cells are read when a paste or another program asks for them. A paste prefers
 * that recorded source, moving or copying cells directly, and falls back to the system clipboard's
 * text, which is parsed into a grid and written field by field. The system clipboard in turn gets
 * an offer that renders the source on demand, and a counter plus a shared flag keep late callbacks
 * from acting on a replaced offer or a destroyed object.
 */
#include "workbook/Clipboard.h"

#include "workbook/BookImpl.h"
#include "workbook/Guards.h"
#include "workbook/extractors/Copy.h"
#include "workbook/extractors/Editing.h"
#include "workbook/extractors/Styles.h"

#include "formula/SerialDate.h"
#include "formula/TextValue.h"

#include "foundation/Assert.h"
#include "foundation/Clipboard.h"
#include "foundation/ObjectEvent.h"
#include "model/Application.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/ClipboardEvents.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/ProtectionOptions.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "platform/Clipboard.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace ClipboardLib {

namespace {

bool Protected(const Spreadsheet::Datasheet& sheet)
{
    return sheet.GetProtection().HasFlag(Spreadsheet::Protection::On);
}

Spreadsheet::Datasheet* DatasheetAt(Spreadsheet::Book& book, std::uint16_t index)
{
    // The cast gives null for a sheet of another kind, so callers test the result before they use
    // it.
    return dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(index));
}

void StoreField(CGrid& grid, std::int32_t row, std::int32_t column, const std::u16string& field, double dateOffset)
{
    // An empty field leaves no entry and does not widen the grid, so lastRow and lastColumn mark
    // the furthest filled field, not the furthest separator.
    if (field.empty())
        return;
    CCell cell;
    Utils::ParseValue(cell.value, field, cell.format, dateOffset);
    grid.rows[row][column] = std::move(cell);
    grid.lastRow = std::max(grid.lastRow, row);
    grid.lastColumn = std::max(grid.lastColumn, column);
}

// Moves the cells of the source area to the target's first cell within one
// book: the cells go as they are (hidden ones too, so that the block keeps
// its shape), formulas keep reading the cells they read, and references
// into the source follow it. False when the block would leave the grid.
bool MoveRange(Spreadsheet::Book& book, const _st_ref& source, const _st_ref& target)
{
    // Both ends must be areas on datasheets; otherwise nothing has been touched yet and the move
    // is refused.
    auto* from = DatasheetAt(book, source.sheet);
    auto* to = DatasheetAt(book, target.sheet);
    if (!from || !to || !source.IsArea() || !target.IsArea())
        return false;
    const _st_range& range = source.range;
    // The same offsets apply to every cell. Moving C3:D4 to F1 gives rows -2 and columns +3, so
    // the block lands on F1:G2. Only the target's first cell counts, not its size.
    const std::int32_t rows = target.range.first.row - range.first.row;
    const std::int32_t columns = target.range.first.column - range.first.column;
    const _st_range landing({range.first.row + rows, range.first.column + columns},
                            {range.last.row + rows, range.last.column + columns});
    // Checking the last corner is enough: the first corner of the landing is the target's own
    // first cell.
    if (landing.last.row > _st_range::LastRow || landing.last.column > _st_range::LastColumn)
        return false;
    // The locks last until the function returns, so they cover the reference rewriting as well as
    // the cells.
    SpreadsheetExtractors::CEnableEventsLock events;
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    SpreadsheetExtractors::CCalculationLock calculation(&book);
    // The cell work is a callable because MoveReferences has to run it as part of its own work on
    // the references.
    auto moveCells = [&] {
        // The cells are gathered before any is placed, so that placing does not change the area
        // while it is being walked.
        std::vector<Spreadsheet::Cell*> cells;
        from->ForEachCellOfArea(SpreadsheetExtractors::UsedPart(*from, range),
                                [&](Spreadsheet::Cell& cell) { cells.push_back(&cell); });
        // Remembers the source places to empty afterwards. On one sheet, places inside the landing
        // are left out, since they hold moved cells by then: moving A1:A3 to A2 lands on A2:A4,
        // and only A1 is emptied.
        const bool sameSheet = from == to;
        std::vector<_st_point> left;
        for (Spreadsheet::Cell* cell : cells)
            if (const _st_point at(cell->RowIndex(), cell->ColumnIndex()); !sameSheet || !landing.Contains(at))
                left.push_back(at);
        SpreadsheetExtractors::Copy::CArrayLift::CPlaced placed;
        for (Spreadsheet::Cell* cell : cells)
            placed.emplace_back(cell, _st_point(cell->RowIndex() + rows, cell->ColumnIndex() + columns));
        SpreadsheetExtractors::Copy::Place(*from, *to, std::move(placed), landing,
                                           SpreadsheetExtractors::Copy::Arrival::Move);
        // Looks each place up afresh instead of using the gathered pointers, because after the
        // move a place may hold no cell. The whole source range is passed so that an array formula
        // lying inside it counts as held whole.
        for (const _st_point& at : left)
            if (Spreadsheet::Cell* cell = from->FindCell(at.row, at.column))
                ClearCell(*from, cell, ClearAll, range);
    };
    // A book without the calculation layer has no references to adjust there, so only the cells
    // move.
    if (WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book))
        impl->MoveReferences(source, _st_ref(target.sheet, landing), moveCells);
    else
        moveCells();
    return true;
}

} // namespace

// Clears what the flags ask for from one cell. The area is the whole block being cleared and
// decides whether an array formula may go; when it is not valid, the cell alone counts as the
// area. Contents go before formats, so a refusal by an array leaves the cell's style as it was.
void ClearCell(Spreadsheet::Datasheet& sheet, Spreadsheet::Cell* cell, std::uint32_t flags, const _st_range& area)
{
    Utils::Assert(cell != nullptr, u"ClearCell: invalid cell");
    Utils::Assert(cell->ColumnIndex() >= 0, u"ClearCell: invalid cell index");
    // A locked cell on a protected sheet is passed over silently, so a clear of a larger block
    // carries on with the others.
    if (Protected(sheet) && SpreadsheetExtractors::IsLocked(sheet, cell->RowIndex(), cell->ColumnIndex()))
        return;
    // A formula kept this way keeps its formats too: the cell is left before any other flag is
    // looked at.
    if ((flags & ClearKeepFormulas) && cell->HasFormula())
        return;
    if (flags & ClearContents) {
        // An array formula the clear holds whole goes; a member of one
        // reaching out of it refuses here and keeps its value.
        if (cell->GetFlags() & Spreadsheet::Cell::ArrayMember) {
            // The array's range is read before the release, since afterwards the cell no longer
            // leads to its array. All the members are then emptied at once, and later calls for
            // them find nothing left to clear.
            const _st_point at(cell->RowIndex(), cell->ColumnIndex());
            const Spreadsheet::ArrayFormula* array = sheet.GetArrayFormulas().OfCell(*cell);
            const _st_range members = array ? array->Range() : _st_range(at, at);
            SpreadsheetExtractors::ReleaseArrayWithin(*cell, area.IsValid() ? area : _st_range(at, at));
            // The clear passes over hidden lines: members there would keep
            // the array's last values as constants.
            sheet.ForEachCellIn(members, [](Spreadsheet::Cell& member) {
                if (!member.Value().IsEmpty())
                    member.SetValue(_st_variant());
            });
        }
        // Removing a formula keeps its last value in the cell, so the value is cleared in a
        // separate step below.
        if (cell->HasFormula())
            cell->SetFormula(u"");
        // A kept formula (the file's text, not calculated) goes with its
        // value, also where the file cached none.
        if (!cell->Value().IsEmpty() || !cell->UnreadFormula().empty())
            cell->SetValue(_st_variant());
    }
    if (!(flags & (ClearFill | ClearBorder)))
        return;
    Spreadsheet::Book* book = sheet.GetBook();
    const Spreadsheet::Style* current = book ? book->Styles().Item(cell->StyleIndex()) : nullptr;
    if (!current)
        return;
    // The fill wins: the border goes only when it is asked for alone, so
    // that clearing contents and formats (every bit) keeps the borders.
    Spreadsheet::Style style = *current;
    if (flags & ClearFill)
        style.SetFill(Spreadsheet::Style::None);
    else
        style.SetBorder(Spreadsheet::Style::None);
    // An unchanged style stops here, so the book's style table is not searched and the cell is not
    // written.
    if (style == *current)
        return;
    cell->SetStyle(book->Styles().FindOrAdd(style), true);
}

// Splits text into fields at tabs and into rows at CR, LF or CR LF; quotes have no special
// meaning. "a", tab, "b", CR LF, tab, "c" gives a at (0,0), b at (0,1) and c at (1,1). A line
// break at the end adds no row, since the empty field after it is not stored.
CGrid ParseText(std::u16string_view text, double dateOffset)
{
    CGrid grid;
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::u16string field;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\t') {
            StoreField(grid, row, column, field, dateOffset);
            field.clear();
            ++column;
        } else if (c == u'\r' || c == u'\n') {
            StoreField(grid, row, column, field, dateOffset);
            field.clear();
            ++row;
            column = 0;
            // Takes CR LF as one break; counted as two, it would put a blank row after each line.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            field += c;
        }
    }
    // The last field has no separator after it, so it is stored here.
    StoreField(grid, row, column, field, dateOffset);
    return grid;
}

// Writes the visible cells as tab-separated lines, using the distance from the previously written
// cell to fill the gaps. The walk must go row by row with rising columns: a step backwards would
// become a huge count in the casts. Nothing is added after the last visited cell, neither tabs nor
// line breaks.
std::u16string RenderText(Spreadsheet::Book& book, const _st_ref& source)
{
    Spreadsheet::Datasheet* sheet = source.IsArea() ? DatasheetAt(book, source.sheet) : nullptr;
    if (!sheet)
        return {};
    const _st_range& range = source.range;
    const bool protectedSheet = Protected(*sheet);
    std::u16string text;
    _st_point previous(0, 0);
    SpreadsheetExtractors::ForEachVisibleCell(*sheet, range, [&](const Spreadsheet::Cell& cell) {
        const std::int32_t row = cell.RowIndex();
        const std::int32_t column = cell.ColumnIndex();
        const _st_point at(row - range.first.row, column - range.first.column);
        if (at.row == previous.row) {
            text.append(static_cast<std::size_t>(at.column - previous.column), u'\t');
        } else {
            // Fills up the old row, breaks the line once per row passed, then indents the new one.
            // In B2:D3 with cells only at B2 and D3, B2 is followed by two tabs, one line break
            // and two more tabs before D3. Rows skipped in between become lines without tabs.
            text.append(static_cast<std::size_t>(range.last.column - range.first.column - previous.column), u'\t');
            for (std::int32_t step = previous.row; step < at.row; ++step)
                text += u"\r\n";
            text.append(static_cast<std::size_t>(at.column), u'\t');
        }
        // The position moves on before the lock test, because the tabs up to this cell are already
        // written. A locked cell on a protected sheet thus leaves an empty field and the later
        // columns stay aligned.
        previous = at;
        if (protectedSheet && SpreadsheetExtractors::IsLocked(*sheet, row, column))
            return;
        cell.Value().AppendTo(text);
    });
    return text;
}

// The listed types write no values; any other type does. Together with WritesFormats, 6, 8, -4144
// and -4123 write neither, 11 and -4122 formats only, and -4163 values only.
bool WritesValues(std::int32_t pasteType)
{
    for (std::int32_t skipped : {6, 8, 11, -4144, -4123, -4122})
        if (pasteType == skipped)
            return false;
    return true;
}

bool WritesFormats(std::int32_t pasteType)
{
    for (std::int32_t skipped : {-4163, 6, 8, -4144, -4123})
        if (pasteType == skipped)
            return false;
    return true;
}

// Writes parsed text from the range's first cell on; the size of the range does not limit it. It
// works in three passes: check the arrays, write the fields, then empty the old cells that got no
// field.
void PasteGrid(Spreadsheet::Datasheet& target, const _st_range& range, const CGrid& grid, std::int32_t pasteType)
{
    Spreadsheet::Book* book = target.GetBook();
    SpreadsheetExtractors::CEnableEventsLock events;
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    SpreadsheetExtractors::CCalculationLock calculation(book);
    const bool values = WritesValues(pasteType);
    // Formats need the book, whose style table holds the styles the cells refer to.
    const bool formats = WritesFormats(pasteType) && book;
    const bool protectedSheet = Protected(target);
    const auto locked = [&](const _st_point& at) {
        return protectedSheet && SpreadsheetExtractors::IsLocked(target, at.row, at.column);
    };
    // The values land in the block from the first cell to the last field;
    // one over part of an array formula is refused before anything
    // changes, and an array the block holds whole goes with the first
    // value written over it.
    const bool filled = values && grid.lastRow >= 0 && grid.lastColumn >= 0;
    // A grid with lastRow 2 and lastColumn 1 pasted at C5 covers C5:D7, cut off at the sheet's
    // edge. With no values to write the extent stays unset, and both the array check and the
    // emptying pass have nothing to do.
    const _st_range extent =
        filled ? _st_range(range.first, {std::min(range.first.row + grid.lastRow, _st_range::LastRow),
                                         std::min(range.first.column + grid.lastColumn, _st_range::LastColumn)})
               : _st_range();
    // Taken before the writing pass creates cells, so that the last pass looks only at cells that
    // were there before the paste.
    const std::vector<_st_point> existing =
        filled ? SpreadsheetExtractors::ExistingCells(target, extent) : std::vector<_st_point>();
    // Locked cells are left out of the check because nothing will be written to them.
    for (const _st_point& at : existing)
        if (const Spreadsheet::Cell* cell = target.FindCell(at.row, at.column); cell && !locked(at))
            SpreadsheetExtractors::CheckArrayWithin(*cell, extent);
    for (const auto& [rowOffset, cells] : grid.rows)
        for (const auto& [columnOffset, parsed] : cells) {
            const _st_point at(range.first.row + rowOffset, range.first.column + columnOffset);
            Spreadsheet::Cell* cell = target.GetCell(at.row, at.column, true);
            if (!cell || locked(at))
                continue;
            // A format of 0xFFFF means the field brought none, and the cell keeps its number
            // format. Otherwise only the number format changes, on a copy of the cell's current
            // style.
            if (formats && parsed.format != 0xFFFF) {
                Spreadsheet::Style style;
                if (const Spreadsheet::Style* current = book->Styles().Item(cell->StyleIndex()))
                    style = *current;
                style.SetNumberFormat(parsed.format);
                cell->SetStyle(book->Styles().FindOrAdd(style), false);
            }
            if (values && !parsed.value.IsEmpty()) {
                SpreadsheetExtractors::ReleaseArrayWithin(*cell, extent);
                cell->SetValue(parsed.value);
            }
        }
    // An empty field between the filled ones empties its cell, as an empty
    // source cell does.
    for (const _st_point& at : existing) {
        // Places with a field were handled above. For "a", two tabs, "b" pasted at A1, an existing
        // B1 is emptied here, while a missing B1 is not created.
        const auto row = grid.rows.find(at.row - range.first.row);
        if (row != grid.rows.end() && row->second.count(at.column - range.first.column))
            continue;
        if (locked(at))
            continue;
        if (Spreadsheet::Cell* cell = target.FindCell(at.row, at.column))
            ClearCell(target, cell, ClearContents, extent);
    }
}

void ClearRange(Spreadsheet::Datasheet& sheet, const _st_range& range, std::uint32_t flags)
{
    // A single cell is cleared directly, without the locks and even on a hidden line; the walk for
    // larger ranges visits visible cells only.
    if (range.IsSingleCell()) {
        if (Spreadsheet::Cell* cell = sheet.FindCell(range.first.row, range.first.column))
            ClearCell(sheet, cell, flags, range);
        return;
    }
    SpreadsheetExtractors::CEnableEventsLock events;
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    SpreadsheetExtractors::CCalculationLock calculation(sheet.GetBook());
    // A member of an array reaching out of the range stops the walk; what
    // was cleared before it stays so.
    SpreadsheetExtractors::ForEachVisibleCell(sheet, range,
                                              [&](Spreadsheet::Cell& cell) { ClearCell(sheet, &cell, flags, range); });
}

// Takes visible cells back to having no style of their own. Values stay as they are, so no
// calculation lock is taken.
void ClearFormats(Spreadsheet::Datasheet& sheet, const _st_range& range)
{
    SpreadsheetExtractors::CEnableEventsLock events;
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    const bool protectedSheet = Protected(sheet);
    SpreadsheetExtractors::ForEachVisibleCell(sheet, range, [&](Spreadsheet::Cell& cell) {
        if (protectedSheet && SpreadsheetExtractors::IsLocked(sheet, cell.RowIndex(), cell.ColumnIndex()))
            return;
        if (cell.StyleIndex() != Spreadsheet::Cell::NoIndex)
            cell.SetStyle(Spreadsheet::Cell::NoIndex, true);
    });
}

// Removes whole rows or columns. A single cell, an invalid range or a block spanning neither is
// left alone.
void DeleteRange(Spreadsheet::Datasheet& sheet, const _st_range& range)
{
    if (range.IsSingleCell() || !range.IsValid())
        return;
    SpreadsheetExtractors::CScreenUpdatingLock screen;
    // Must be tested first: the whole sheet also passes each of the two tests below. Its cells are
    // cleared instead of its lines being removed.
    if (range.IsEntireRow() && range.IsEntireColumn()) {
        ClearRange(sheet, range, ClearAll);
    } else if (range.IsEntireRow()) {
        // RemoveRange takes a first index and a count: row indexes 2 to 4 give 2 and 3.
        sheet.GetRows().RemoveRange(static_cast<unsigned>(range.first.row),
                                    static_cast<unsigned>(range.last.row - range.first.row + 1));
    } else if (range.IsEntireColumn()) {
        sheet.GetColumns().RemoveRange(static_cast<unsigned>(range.first.column),
                                       static_cast<unsigned>(range.last.column - range.first.column + 1));
    }
}

// With a destination the cells are copied or moved at once; without one, the clipboard only
// records the source and whether it is a cut. The result is false only when a cut could not be
// moved.
bool CopyRange(Spreadsheet::Datasheet& sheet, const _st_range& range, const _st_ref& destination, bool cut)
{
    Spreadsheet::Book* book = sheet.GetBook();
    if (!book)
        return true;
    const _st_ref source(sheet.SheetIndex(), range);
    if (!destination.IsArea()) {
        Spreadsheet::Clipboard& clipboard = Spreadsheet::Application::Instance().GetClipboard();
        clipboard.SetCut(cut);
        clipboard.SetSource(book, source);
        return true;
    }
    // A cut within the book moves its cells or nothing: a copy cut short at
    // the sheet's edge, then the source cleared, would lose the cells that
    // did not fit and, over itself, those that landed.
    if (cut)
        return MoveRange(*book, source, destination);
    SpreadsheetExtractors::Copy::Range(destination, *book, *book, source);
    return true;
}

void PasteRange(Spreadsheet::Datasheet& sheet, const _st_range& range, std::int32_t pasteType)
{
    Spreadsheet::Application::Instance().GetClipboard().Paste(sheet, range, static_cast<std::uint32_t>(pasteType));
}

// ---- The application's clipboard.

CClipboard<Spreadsheet::Clipboard>::CClipboard() : m_alive(std::make_shared<bool>(true)) {}

// Setting the shared flag to false makes render and loss callbacks that the system clipboard may
// still hold do nothing, instead of reaching into a destroyed object.
CClipboard<Spreadsheet::Clipboard>::~CClipboard()
{
    if (HasSource())
        Clear();
    *m_alive = false;
    // The offer cannot be rendered any more.
    if (Platform::Clipboard().IsOwner())
        Platform::Clipboard().Clear();
}

bool CClipboard<Spreadsheet::Clipboard>::IsSystemOwner() const { return Platform::Clipboard().IsOwner(); }

// A recorded book alone is not enough; the reference must also be a valid area, which the paste
// and render paths rely on.
bool CClipboard<Spreadsheet::Clipboard>::HasSource() const
{
    return SourceBook() != nullptr && SourceReference().IsArea() && SourceReference().range.IsValid();
}

bool CClipboard<Spreadsheet::Clipboard>::CanPaste() const { return HasSource() || Utils::IsClipboardTextAvailable(); }

void CClipboard<Spreadsheet::Clipboard>::Paste(Spreadsheet::Datasheet& target, const _st_range& range, std::uint32_t options)
{
    // The paste type comes back to its signed form here: -4163 passed on as 4294963133 becomes
    // -4163 again, as WritesValues and WritesFormats expect.
    if (Spreadsheet::Book* book = target.GetBook())
        Paste(*book, _st_ref(target.SheetIndex(), range), static_cast<std::int32_t>(options));
}

void CClipboard<Spreadsheet::Clipboard>::Paste(Spreadsheet::Book& target, const _st_ref& reference, std::int32_t pasteType)
{
    if (HasSource()) {
        Spreadsheet::Book& source = *SourceBook();
        const _st_ref from = SourceReference();
        // Within one book a cut moves the cells, or nothing when the block
        // would leave the sheet there; into another book it can only copy
        // them and clear the source.
        if (IsCut() && &source == &target) {
            // The source is dropped only after a move that succeeded, so a refused cut can still
            // be pasted elsewhere.
            if (MoveRange(target, from, reference))
                Clear();
            return;
        }
        SpreadsheetExtractors::Copy::Range(reference, target, source, from);
        // The source is cleared only after its cells were copied, and then forgotten, so a cut is
        // pasted once.
        if (IsCut()) {
            if (Spreadsheet::Datasheet* sheet = DatasheetAt(source, from.sheet))
                ClearRange(*sheet, from.range, ClearAll);
            Clear();
        }
        return;
    }
    std::u16string text;
    if (!Utils::IsClipboardTextAvailable() || !Utils::GetClipboardText(text))
        return;
    // The date offset is the target book's, so that dates read from the text become serial numbers
    // of its own date system.
    if (Spreadsheet::Datasheet* sheet = DatasheetAt(target, reference.sheet))
        PasteGrid(*sheet, reference.range, ParseText(text, Utils::DateSystemOffset(target.UsesDate1904())), pasteType);
}

std::u16string CClipboard<Spreadsheet::Clipboard>::RenderedText() const
{
    Spreadsheet::Book* book = const_cast<CClipboard*>(this)->SourceBook();
    // The book is dereferenced only once HasSource has confirmed it is not null.
    return HasSource() ? RenderText(*book, SourceReference()) : std::u16string();
}

// Offers the current source as text to the system clipboard, or withdraws our offer when there is
// no source. The text is made when it is asked for, so it shows the cells as they are then.
void CClipboard<Spreadsheet::Clipboard>::Publish()
{
    Platform::IClipboard& system = Platform::Clipboard();
    // The number grows even when nothing is offered, so a notice for any earlier offer counts as
    // out of date: once offer 2 replaces offer 1, a late notice carrying 1 is ignored.
    const std::uint64_t offer = ++m_offer;
    if (!HasSource()) {
        if (system.IsOwner())
            system.Clear();
        return;
    }
    // The callbacks hold the flag weakly and test it before using this object; an expired or false
    // flag means the object is gone or going.
    std::weak_ptr<bool> alive = m_alive;
    system.OfferText([this, alive] { return alive.lock() && *alive.lock() ? RenderedText() : std::u16string(); },
                     [this, alive, offer] {
                         if (auto flag = alive.lock(); flag && *flag)
                             OnSystemClipboardTaken(offer);
                     });
}

void CClipboard<Spreadsheet::Clipboard>::OnSystemClipboardTaken(std::uint64_t offer)
{
    // A notice for an offer we replaced ourselves changes nothing.
    if (offer != m_offer)
        return;
    // Once another program owns the system clipboard, the recorded source is dropped, so the next
    // paste reads that program's text. With no source to drop, listeners are still told, since
    // CanPaste also depends on the system's text.
    if (HasSource())
        Clear();
    else
        FireEvent(Spreadsheet::Object_Event<Spreadsheet::Clipboard>(this, Spreadsheet::EventTypes::Clipboard_Changed));
}

} // namespace ClipboardLib
