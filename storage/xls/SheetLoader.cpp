#include "storage/xls/SheetLoader.h"

#include "storage/xls/BiffString.h"
#include "storage/xls/BookRecords.h"
#include "storage/xls/CalcModeRecord.h"
#include "storage/xls/FormulaText.h"
#include "storage/xls/SheetPageRecords.h"
#include "storage/xls/SheetProtectionRecords.h"
#include "storage/xls/SstRecords.h"
#include "storage/xls/WorksheetGrammar.h"
#include "storage/xls/WorksheetRecords.h"

#include "foundation/Assert.h"
#include "foundation/SerializationError.h"
#include "foundation/Units.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Columns.h"
#include "model/DataView.h"
#include "model/Exception.h"
#include "model/Factory.h"
#include "model/Datasheet.h"
#include "model/PaneLayout.h"
#include "model/PrintSettings.h"
#include "model/RichText.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/Window.h"
#include "model/Windows.h"
#include "workbook/BookImpl.h"
#include "workbook/Cell.h"
#include "workbook/FormulaOwners.h"
#include "workbook/extractors/Styles.h"
#include "workbook/LoadNotes.h"
#include "workbook/ReferenceParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace Xls::Load {

namespace {

using namespace Records::Ids;

// The model's last column and row; BIFF8 marks whole rows and columns with
// its own last ones.
constexpr std::uint16_t LastBiffColumn = 0xFF;
constexpr std::uint16_t LastBiffRow = 0xFFFF;
constexpr std::int32_t LastModelColumn = 0x3FFF;
constexpr std::int32_t LastModelRow = 0xFFFFF;
// Cell records past this column are not placed; the open's message counts
// them.
constexpr std::uint16_t LastLoadedColumn = 256;

void ApplyColumns(Spreadsheet::Datasheet& datasheet, const CSubstream& substream)
{
    Spreadsheet::Columns& columns = datasheet.GetColumns();
    // Every ColInfo record, also after a record of another kind between
    // them.
    for (std::uint32_t i = substream.Find(ColInfo); i < substream.Size(); i = substream.Find(ColInfo, i + 1)) {
        const auto* info = Records::Cast<Records::CColInfo>(substream.Item(i));
        if (!info)
            continue;
        const std::int32_t first = info->colFirst;
        const std::int32_t last = std::min<std::int32_t>(info->colLast, LastModelColumn);
        if (first > last)
            continue;
        if (info->flags & Records::CColInfo::Hidden)
            columns.SetHidden(first, last, true);
        if (info->ixfe != 0)
            columns.SetStyleIndex(first, last, info->ixfe);
        if ((info->flags & Records::CColInfo::UserSet) || info->coldx > 0)
            columns.SetWidth(first, last, ColumnWidth(info->coldx));
    }
}

void ApplyRow(Spreadsheet::Datasheet& datasheet, const Records::CRow& row)
{
    using R = Records::CRow;
    // A record cut short takes the fields it holds whole; one cut inside
    // its row number names no row.
    if (row.size < 2)
        return;
    // Every record is kept, also one that changes nothing: the save writes
    // it back at the row it then stands at.
    if (row.rw <= static_cast<std::uint32_t>(Spreadsheet::Rows::LastRow))
        datasheet.GetRows().FileRows().Set(static_cast<std::int32_t>(row.rw), row.Kept());
    const std::uint8_t level = row.flags & R::OutLevelMask;
    const bool ghostDirty = (row.flags & R::GhostDirty) != 0;
    // Bit 15 of the height says the row has the sheet's standard height,
    // whatever the other bits hold.
    const bool standardHeight = (row.miyRw & 0x8000) != 0;
    const bool applies = (row.flags & (R::DyZero | R::Unsynced)) || row.miyRw > 0 || level != 0 ||
                         (ghostDirty && !SpreadsheetExtractors::IsDefaultStyle(datasheet.GetBook(), row.Ixfe()));
    if (!applies)
        return;
    const std::int32_t number = static_cast<std::int32_t>(row.rw);
    Spreadsheet::Rows& rows = datasheet.GetRows();
    if (row.flags & R::DyZero)
        rows.SetHidden(number, number, true);
    if (!standardHeight && ((row.flags & R::Unsynced) || row.miyRw > 0)) {
        const std::int32_t height = TwipsToHeight(row.miyRw);
        if (height != datasheet.StandardHeight())
            rows.SetHeight(number, number, height);
    }
    // Without fGhostDirty the row's format index is undefined.
    if (ghostDirty && row.Ixfe() != 0)
        datasheet.GetRow(number, true)->SetStyle(row.Ixfe());
    if (ghostDirty || level != 0)
        datasheet.GetRow(number, true)->SetOutlineLevel(level);
}

bool IsRowOrCell(std::uint16_t id)
{
    return id == Row || Grammar::IsCellRecord(id);
}

// Walks the row blocks after Dimensions; answers the index after the table.
std::uint32_t ApplyCellTable(CCellLoader& cells, Spreadsheet::Datasheet& datasheet, const CSubstream& substream,
                             std::uint32_t index)
{
    while (index < substream.Size() && IsRowOrCell(substream.Item(index)->id)) {
        const std::uint32_t blockStart = index;
        for (; index < substream.Size(); ++index) {
            const auto* row = Records::Cast<Records::CRow>(substream.Item(index));
            if (!row)
                break;
            ApplyRow(datasheet, *row);
        }
        for (; index < substream.Size(); ++index) {
            Records::CRecord* record = substream.Item(index);
            if (record->id == DBCell || record->id == Row)
                break;
            if (!Grammar::IsCellRecord(record->id))
                break;
            record->Accept(cells);
        }
        while (index < substream.Size() && substream.Item(index)->id == DBCell)
            ++index;
        // A Row record kept untyped (the grammar took it while skipping)
        // starts no block: the table ends there rather than looping on it.
        if (index == blockStart)
            break;
    }
    return index;
}

// Row and cell records outside the cell table are read as readers read
// them. Records of embedded chart substreams (BOF ... EOF) are the charts'
// own.
void ApplyStrayCells(CCellLoader& cells, Spreadsheet::Datasheet& datasheet, const CSubstream& substream,
                     std::uint32_t tableStart, std::uint32_t tableEnd)
{
    int depth = 0;
    for (std::uint32_t i = 1; i < substream.Size(); ++i) {
        if (i == tableStart && tableEnd > i) {
            i = tableEnd - 1;
            continue;
        }
        Records::CRecord* record = substream.Item(i);
        if (record->id == Bof)
            ++depth;
        else if (record->id == Eof && depth > 0)
            --depth;
        else if (depth == 0 && record->id == Row && Records::Cast<Records::CRow>(record))
            ApplyRow(datasheet, *Records::Cast<Records::CRow>(record));
        else if (depth == 0 && Grammar::IsCellRecord(record->id))
            record->Accept(cells);
    }
}

// The cell records of the formats before BIFF8 (Blank, Integer, Number,
// Label, BoolErr of the first format) have other layouts: a sheet that holds
// them says so in the open's message rather than losing their cells unseen.
void NoteOlderCellRecords(Spreadsheet::Book& book, const Spreadsheet::Datasheet& datasheet,
                          const CSubstream& substream)
{
    constexpr std::uint16_t FirstOlderCell = 0x0001, LastOlderCell = 0x0005;
    std::uint64_t count = 0;
    int depth = 0;
    for (std::uint32_t i = 1; i < substream.Size(); ++i) {
        const std::uint16_t id = substream.Item(i)->id;
        if (id == Bof)
            ++depth;
        else if (id == Eof && depth > 0)
            --depth;
        else if (depth == 0 && id >= FirstOlderCell && id <= LastOlderCell)
            ++count;
    }
    if (count != 0)
        WbLib::NoteLoadLoss(book, u"Cell records of an older format, not read", datasheet.Name(), count);
}

// A sheet's hyperlinks, comments, validations, conditional formats,
// drawings and embedded charts: the save writes their records back, but the
// book neither shows nor applies them, and the open's message says so.
void NoteKeptObjects(Spreadsheet::Book& book, const Spreadsheet::Datasheet& datasheet, const CSubstream& substream)
{
    constexpr std::uint16_t HLinkId = 0x01B8, NoteId = 0x001C, DvId = 0x01BE, CFId = 0x01B1, CF12Id = 0x087A,
                            ObjId = 0x005D;
    std::uint64_t count = 0;
    int depth = 0;
    for (std::uint32_t i = 1; i < substream.Size(); ++i) {
        const std::uint16_t id = substream.Item(i)->id;
        if (id == Bof && depth++ == 0)
            ++count; // an embedded chart
        else if (id == Eof && depth > 0)
            --depth;
        else if (depth == 0 && (id == HLinkId || id == NoteId || id == DvId || id == CFId || id == CF12Id || id == ObjId))
            ++count;
    }
    if (count != 0)
        WbLib::NoteLoadLoss(book,
                            u"Hyperlinks, comments, validations, conditional formats, drawings and embedded charts, "
                            u"kept for the save but neither shown nor applied",
                            datasheet.Name(), count);
}

// A merge over whole columns (its first row to its last) or whole rows
// (its first column to its last) covers them whole in the model too; any
// other merge ends where the file says, also at the file's last row or
// column: widened, it would be one the format cannot hold, and the book's
// save would refuse it.
void ApplyMerges(Spreadsheet::Datasheet& datasheet, const CSubstream& substream)
{
    for (const Records::Ptr& shared : substream.All()) {
        const auto* merge = Records::Cast<Records::CMergeCells>(shared.Get());
        if (!merge)
            continue;
        for (const Records::CRef8& ref : merge->rgref) {
            const bool wholeColumns = ref.rwFirst == 0 && ref.rwLast == LastBiffRow;
            const bool wholeRows = ref.colFirst == 0 && ref.colLast == LastBiffColumn;
            _st_range range;
            range.first.row = ref.rwFirst;
            range.last.row = wholeColumns ? LastModelRow : static_cast<std::int32_t>(ref.rwLast);
            range.first.column = ref.colFirst;
            range.last.column = wholeRows ? LastModelColumn : static_cast<std::int32_t>(ref.colLast);
            if (range.IsValid() && range.last.column <= LastModelColumn && range.last.row <= LastModelRow)
                datasheet.Merge(range);
        }
    }
}

void ApplyWindow(Spreadsheet::Window& window, Spreadsheet::Datasheet& datasheet, const Records::CWindow2& record)
{
    using W = Records::CWindow2;
    Spreadsheet::View* view = window.View(&datasheet);
    if (!view)
        return;
    if (auto* data = Spreadsheet::Cast::To<Spreadsheet::DataView>(view)) {
        data->SetDisplayGridlines((record.grbit & W::DspGrid) != 0);
        data->SetDisplayHeadings((record.grbit & W::DspRwCol) != 0);
        data->zeros = (record.grbit & W::DspZeros) != 0;
    }
    const std::uint16_t zoom = record.grbit & W::SLV ? record.wScaleSLV : record.wScaleNormal;
    if (zoom >= 10 && zoom <= 400)
        view->SetZoom(zoom / 100.0);
    for (unsigned position = 0; position < Spreadsheet::View::PaneCount; ++position) {
        auto* pane = Spreadsheet::Cast::To<Spreadsheet::DatasheetPane>(
            view->Pane(static_cast<Spreadsheet::View::PanePosition>(position)).Get());
        if (!pane)
            continue;
        pane->SetTopRow(record.rwTop);
        pane->SetLeftColumn(record.colLeft);
    }
}

void ApplyWindows(Spreadsheet::Book& book, Spreadsheet::Datasheet& datasheet, const CSubstream& substream)
{
    Spreadsheet::Windows& windows = book.GetWindows();
    unsigned k = 0;
    for (std::uint32_t i = substream.Find(Window2); i < substream.Size(); ++i) {
        const Records::CRecord* record = substream.Item(i);
        if (const auto* window2 = Records::Cast<Records::CWindow2>(record)) {
            if (k < windows.Count())
                ApplyWindow(*windows.Item(k), datasheet, *window2);
            ++k;
        } else if (record->id != 0x088B && record->id != 0x00A0 && record->id != 0x0041 && record->id != 0x001D) {
            break; // past PLV, Scl, Pane and Selection
        }
    }
}

void ApplyColumnsAndHeight(Spreadsheet::Datasheet& datasheet, const CSubstream& substream)
{
    ApplyColumns(datasheet, substream);
    const std::uint32_t heightAt = substream.Find(DefaultRowHeight);
    if (const auto* height = Records::Cast<Records::CDefaultRowHeight>(substream.Item(heightAt)))
        if (!(height->flags & Records::CDefaultRowHeight::DyZero))
            datasheet.SetStandardHeight(TwipsToHeight(height->miyRw));
}

std::uint32_t FindDimensions(const CSubstream& substream)
{
    for (std::uint32_t i = 0; i < substream.Size(); ++i)
        if (Records::Cast<Records::CDimensions>(substream.Item(i)))
            return i;
    return CSubstream::None;
}

} // namespace

bool CCellTableApplier::Begin(const CSubstream& before)
{
    if (m_began)
        return true;
    ApplyColumnsAndHeight(m_datasheet, before);
    m_began = true;
    return true;
}

void CCellTableApplier::Apply(Records::CRecord& record)
{
    if (record.id != Row)
        record.Accept(m_cells);
    else if (const auto* row = Records::Cast<Records::CRow>(&record))
        ApplyRow(m_datasheet, *row);
}

namespace {

std::uint16_t FixedU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t FixedU32(const std::uint8_t* p)
{
    return FixedU16(p) | static_cast<std::uint32_t>(FixedU16(p + 2)) << 16;
}

} // namespace

// The bodies read field by field as CRecordLoader reads them; each starts
// with the row, the column and (but for Row) the format index.
inline void CCellTableApplier::ApplyFixed(std::uint16_t id, const std::uint8_t* body)
{
    const std::uint16_t rw = FixedU16(body), col = FixedU16(body + 2), ixfe = FixedU16(body + 4);
    switch (id) {
    case Number: {
        double value;
        std::memcpy(&value, body + 6, 8);
        m_cells.Number(rw, col, ixfe, value);
        break;
    }
    case RK: m_cells.Number(rw, col, ixfe, Records::DecodeRk(FixedU32(body + 6))); break;
    case LabelSst: m_cells.SharedString(rw, col, ixfe, FixedU32(body + 6)); break;
    case Blank: m_cells.Blank(rw, col, ixfe); break;
    case BoolErr: m_cells.BoolErr(rw, col, ixfe, body[6], body[7] != 0); break;
    case Row: {
        Records::CRow row;
        row.size = FixedBodySize(Row);
        row.rw = rw;
        row.colMic = col;
        row.colMac = ixfe;
        row.miyRw = FixedU16(body + 6);
        row.reserved1 = FixedU16(body + 8);
        row.unused1 = FixedU16(body + 10);
        row.flags = body[12];
        row.reserved3 = body[13];
        row.format = FixedU16(body + 14);
        ApplyRow(m_datasheet, row);
        break;
    }
    default: break;
    }
}

std::uint32_t CCellTableApplier::ApplyRun(const std::uint8_t* records, std::uint32_t bytes, std::uint16_t& lastId)
{
    const std::uint8_t* p = records;
    const std::uint8_t* const end = records + bytes;
    while (end - p >= 4) {
        const std::uint16_t id = FixedU16(p);
        const std::uint16_t size = FixedU16(p + 2);
        if (end - p - 4 < size)
            break;
        if (const std::uint16_t fixed = FixedBodySize(id); fixed != 0) {
            if (size != fixed)
                break;
            ApplyFixed(id, p + 4);
        } else if (id != MulRk && id != MulBlank && id != Formula) {
            // A formula's String, ShrFmla, Array or Table record ends the
            // run; the table's reader takes each where it stands.
            break;
        } else if (!m_cells.Body(id, p + 4, size)) {
            break; // read the ordinary way, which says what is wrong
        }
        lastId = id;
        p += 4 + size;
    }
    return static_cast<std::uint32_t>(p - records);
}

std::int32_t TwipsToHeight(std::uint32_t twips)
{
    const int dpi = Utils::GetScreenDpi(false);
    const int pixels = static_cast<int>(static_cast<std::int64_t>(dpi) * twips / 1440);
    return Utils::MulDiv(pixels, 1000, dpi);
}

std::int32_t ColumnWidth(std::uint16_t coldx)
{
    return Utils::ColumnWidthToHiEnglish(coldx / 256.0);
}

// A worksheet's calculation settings say whether the book calculates by
// itself (CALCMODE), whether it iterates its cycles (ITERATION), how often
// (CALCCOUNT) and to what change (DELTA); a body too short for its field
// leaves the setting as it was.
void ApplyCalculation(Spreadsheet::Book& book, const CSubstream& substream)
{
    constexpr std::uint16_t IterationId = 0x0011, CalcCountId = 0x000C, DeltaId = 0x0010;
    Spreadsheet::CalculationProperties& calculation = book.GetCalculationProperties();
    calculation.SetCalculation(CalcModeRecord::ModeOf(substream, calculation.Calculation()));
    const auto body = [&](std::uint16_t id, size_t size) -> const std::uint8_t* {
        const auto* record = Records::Cast<Records::CUnknown>(substream.Item(substream.Find(id)));
        return record != nullptr && record->body.size() >= size ? record->body.data() : nullptr;
    };
    if (const std::uint8_t* iterate = body(IterationId, 2))
        calculation.iterate = (iterate[0] | iterate[1]) != 0 ? 1 : 0;
    if (const std::uint8_t* count = body(CalcCountId, 2))
        calculation.iterateCount = static_cast<std::uint32_t>(count[0] | (count[1] << 8));
    if (const std::uint8_t* delta = body(DeltaId, 8)) {
        double change = 0;
        std::memcpy(&change, delta, sizeof change);
        if (std::isfinite(change) && change >= 0)
            calculation.iterateDelta = change;
    }
}

void Datasheet(CContext& context, Spreadsheet::Datasheet& datasheet, const CSubstream& substream, bool cellsApplied)
{
    ApplyCalculation(context.book, substream);
    if (!cellsApplied) {
        ApplyColumnsAndHeight(datasheet, substream);
        // Readers need no Dimensions record: without one the table starts
        // at the first Row or cell record.
        const std::uint32_t dimensions = FindDimensions(substream);
        std::uint32_t tableStart = dimensions != CSubstream::None ? dimensions + 1 : 1;
        while (tableStart < substream.Size() && Grammar::IsSettingsRecord(substream.Item(tableStart)->id))
            ++tableStart;
        if (dimensions == CSubstream::None)
            while (tableStart < substream.Size() && !IsRowOrCell(substream.Item(tableStart)->id))
                ++tableStart;
        CCellLoader cells(datasheet, context);
        const std::uint32_t tableEnd = ApplyCellTable(cells, datasheet, substream, tableStart);
        ApplyStrayCells(cells, datasheet, substream, tableStart, tableEnd);
        cells.Finish();
    } else {
        // The streamed cells took the columns of the records before the
        // cell table; some writers put ColInfo records after it. Read in
        // order once more, those already taken set nothing new, and the
        // columns are what every ColInfo says, as the save compares them.
        ApplyColumns(datasheet, substream);
    }
    NoteOlderCellRecords(context.book, datasheet, substream);
    NoteKeptObjects(context.book, datasheet, substream);
    ApplyMerges(datasheet, substream);
    PageRecords::Apply(datasheet, substream);
    ProtectionRecords::Apply(datasheet, substream);
    ApplyWindows(context.book, datasheet, substream);
}

// Where, Number and SharedString are inline: the run above calls
// them for every cell.
inline Spreadsheet::Column* CCellLoader::Where(std::uint16_t rw, std::uint32_t col)
{
    if (col > LastLoadedColumn) [[unlikely]] {
        Unplaced(rw, col);
        return nullptr;
    }
    m_context.budget.SpendItems(1);
    if (m_row && m_row->Index() == rw && col < m_columns.size())
        if (Spreadsheet::Column* column = m_columns[col])
            return column;
    return WhereInNewRowOrColumn(rw, static_cast<std::uint16_t>(col));
}

void CCellLoader::Unplaced(std::uint16_t rw, std::uint32_t col)
{
    auto& run = m_unplacedRun;
    if (run.count != 0 && run.rw == rw && run.col + run.count == col) {
        ++run.count;
        return;
    }
    NoteUnplacedRun();
    run = {rw, col, 1};
}

void CCellLoader::NoteUnplacedRun()
{
    if (m_unplacedRun.count == 0)
        return;
    WbLib::NoteLoadLoss(m_context.book, u"Cells past the sheet's last column, left out",
                        WbLib::LoadNotePlace(m_datasheet.Name(), m_unplacedRun.rw,
                                             static_cast<std::int32_t>(m_unplacedRun.col)),
                        m_unplacedRun.count);
    m_unplacedRun.count = 0;
}

Spreadsheet::Column* CCellLoader::WhereInNewRowOrColumn(std::uint16_t rw, std::uint16_t col)
{
    if (!m_row || m_row->Index() != rw)
        m_row = m_datasheet.GetRow(rw, true);
    if (col >= m_columns.size())
        m_columns.resize(col + 1u, nullptr);
    Spreadsheet::Column*& column = m_columns[col];
    if (!column)
        column = m_datasheet.GetColumn(col, true);
    if (m_row && column)
        return column;
    ++m_unplaced;
    return nullptr;
}

inline Spreadsheet::Cell* CCellLoader::Counted(Spreadsheet::Cell* cell)
{
    if (!cell) [[unlikely]]
        ++m_unplaced;
    return cell;
}

void CCellLoader::GivenAgain(Spreadsheet::Cell& cell)
{
    // Readers take a cell's last record: a formula an earlier record gave
    // the cell is not the cell's once another record gives it.
    if (cell.HasFormula() || cell.HasExtra() || !m_waitingCells.Empty())
        DropEarlierFormula(cell);
}

void CCellLoader::DropEarlierFormula(Spreadsheet::Cell& cell)
{
    // A cell waiting for its shared formula no longer takes it.
    if (!m_waitingCells.Empty())
        m_waitingCells.Remove(static_cast<std::uint16_t>(cell.RowIndex()), static_cast<std::uint16_t>(cell.ColumnIndex()));
    if (cell.HasFormula()) {
        // An array formula is the formula of all its cells: the model has
        // no member without it, and a member's record leaves it the array.
        if (!(cell.GetFlags() & Spreadsheet::Cell::ArrayMember))
            cell.SetFormula(u"");
    } else if (!cell.UnreadFormula().empty()) {
        cell.SetUnreadFormula({});
    }
}

Spreadsheet::Cell* CCellLoader::Cell(std::uint16_t rw, std::uint32_t col, std::uint16_t ixfe)
{
    // Empty: the record's cell holds no value, also where an earlier record
    // gave it one.
    Spreadsheet::Column* column = Where(rw, col);
    return column ? Counted(m_fill.Load(*m_row, *column, ixfe, _st_variant())) : nullptr;
}

inline void CCellLoader::Number(std::uint16_t rw, std::uint32_t col, std::uint16_t ixfe, double value)
{
    if (Spreadsheet::Column* column = Where(rw, col))
        Counted(m_fill.LoadNumber(*m_row, *column, ixfe, value));
}

inline void CCellLoader::SharedString(std::uint16_t rw, std::uint16_t col, std::uint16_t ixfe, std::uint32_t isst)
{
    Spreadsheet::Column* column = Where(rw, col);
    if (!column)
        return;
    CSharedTexts& texts = m_context.sharedTexts;
    if (!texts.Read()) {
        Counted(m_fill.Style(*m_row, *column, ixfe));
        throw Serialization::CException(u"CCellLoader::Cell: Invalid Shared Strings record");
    }
    if (isst >= texts.Size()) {
        Counted(m_fill.Load(*m_row, *column, ixfe, _st_variant()));
        return;
    }
    Spreadsheet::Cell* cell = Counted(m_fill.Load(*m_row, *column, ixfe, texts.Value(isst)));
    if (!cell || !texts.AnyRich())
        return;
    if (auto rich = texts.RichText(isst, m_context.book))
        cell->Extra().richText = rich;
}

void CCellLoader::BoolErr(std::uint16_t rw, std::uint16_t col, std::uint16_t ixfe, std::uint8_t value, bool error)
{
    if (Spreadsheet::Column* column = Where(rw, col))
        Counted(m_fill.Load(*m_row, *column, ixfe, error ? _st_variant::Error(value) : _st_variant(value == 1)));
}

void CCellLoader::Visit(Records::CBlank& record)
{
    Blank(record.cell.rw, record.cell.col, record.cell.ixfe);
}

void CCellLoader::Visit(Records::CMulBlank& record)
{
    CheckRunEnd(record.rw, record.colFirst, record.colLast, record.rgixfe.size());
    for (std::size_t i = 0; i < record.rgixfe.size(); ++i)
        BlankItem(record.rw, static_cast<std::uint32_t>(record.colFirst + i), record.rgixfe[i]);
}

void CCellLoader::CheckRunEnd(std::uint16_t rw, std::uint16_t colFirst, std::uint16_t colLast, std::size_t items)
{
    // A run past the format's last column has the last column a 16-bit field
    // gives it; Where leaves its items there out and names them.
    if (items != 0 && static_cast<std::uint16_t>(colFirst + items - 1) != colLast)
        WbLib::NoteLoadLoss(m_context.book,
                            u"Runs of cells whose last column is not the one their cells reach (damaged records): "
                            u"the cells they hold kept",
                            WbLib::LoadNotePlace(m_datasheet.Name(), rw, colFirst));
}

void CCellLoader::BlankItem(std::uint16_t rw, std::uint32_t col, std::uint16_t ixfe)
{
    if (ixfe == 0xFFFF)
        return;
    // An entry of a format that shows nothing makes no cell, but it is the
    // last record of a cell an earlier record made (none past the last
    // column, where it is as well left out unnamed), and under a formatted
    // row or column it is what the position shows instead of theirs.
    if (SpreadsheetExtractors::IsDefaultStyle(m_datasheet.GetBook(), ixfe) &&
        (col > LastLoadedColumn ||
         (!m_datasheet.FindCell(rw, static_cast<std::int32_t>(col)) &&
          SpreadsheetExtractors::ShowsDefaultWithoutCell(m_datasheet, rw, static_cast<std::int32_t>(col)))))
        return;
    Cell(rw, col, ixfe);
}

void CCellLoader::Visit(Records::CNumber& record)
{
    Number(record.cell.rw, record.cell.col, record.cell.ixfe, record.num);
}

void CCellLoader::Visit(Records::CRK& record)
{
    Number(record.rw, record.col, record.rkrec.ixfe, Records::DecodeRk(record.rkrec.rk));
}

void CCellLoader::Visit(Records::CMulRk& record)
{
    CheckRunEnd(record.rw, record.colFirst, record.colLast, record.rgrkrec.size());
    // Items past the last column go to Where too, which leaves them out.
    for (std::size_t i = 0; i < record.rgrkrec.size(); ++i) {
        const Records::CRkRec& item = record.rgrkrec[i];
        Number(record.rw, static_cast<std::uint32_t>(record.colFirst + i), item.ixfe, Records::DecodeRk(item.rk));
    }
}

void CCellLoader::Visit(Records::CLabelSst& record)
{
    SharedString(record.cell.rw, record.cell.col, record.cell.ixfe, record.isst);
}

void CCellLoader::Visit(Records::CLabel& record)
{
    Spreadsheet::Column* column = Where(record.cell.rw, record.cell.col);
    if (!column)
        return;
    // A cell's own text spends the text budget as a shared string does.
    m_context.budget.SpendText(record.value.HeldBytes());
    if (!Counted(m_fill.Load(*m_row, *column, record.cell.ixfe, _st_variant(record.value.Text()))))
        return;
    if (record.damaged)
        WbLib::NoteLoadLoss(m_context.book, u"Text cells damaged in the file: the readable part kept",
                            WbLib::LoadNotePlace(m_datasheet.Name(), record.cell.rw, record.cell.col));
}

void CCellLoader::Visit(Records::CBoolErr& record)
{
    BoolErr(record.cell.rw, record.cell.col, record.cell.ixfe, record.bBoolErr, record.fError != 0);
}

void CCellLoader::Visit(Records::CFormula& record)
{
    ApplyFormula(record.cell, record.value, record.grbit, m_formulaBytes.Of(record.formula, record.tail.truncated));
}

void CCellLoader::Visit(Records::CShrFmla& record)
{
    ApplySharedFormula(record.range, m_formulaBytes.Of(record.formula, record.tail.truncated));
}

void CCellLoader::Visit(Records::CArray& record)
{
    ApplyArrayFormula(record.range, m_formulaBytes.Of(record.formula, record.tail.truncated));
}

namespace {

std::uint16_t BodyU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The range at the start of an Array or ShrFmla body.
Records::CRefU BodyRange(const std::uint8_t* p)
{
    Records::CRefU range;
    range.rwFirst = BodyU16(p);
    range.rwLast = BodyU16(p + 2);
    range.colFirst = p[4];
    range.colLast = p[5];
    return range;
}

// A Formula record's value as the file keeps it.
_st_variant CachedValue(const std::uint8_t* v)
{
    if (v[6] == 0xFF && v[7] == 0xFF) {
        if (v[0] == 1)
            return _st_variant(v[2] != 0);
        if (v[0] == 2)
            return _st_variant::Error(v[2]);
        if (v[0] == 3)
            return _st_variant(std::u16string_view()); // an empty text, not nothing
        return _st_variant();
    }
    double number;
    std::memcpy(&number, v, 8);
    return _st_variant(number);
}

} // namespace

bool CCellLoader::Body(std::uint16_t id, const std::uint8_t* body, std::uint16_t size)
{
    if (id == Records::Ids::MulRk || id == Records::Ids::MulBlank)
        return Multiple(id, body, size);
    // Where the parsed formula starts: after the cell, the cached value,
    // grbit and chn; after the range, grbit and chn; after the range,
    // the reserved byte and cUse.
    const std::uint16_t at = id == Records::Ids::Formula ? 20 : id == Records::Ids::Array ? 12 : 8;
    if (id == Records::Ids::Formula && size >= 22 && CopyOfColumnShape(body, size))
        return true;
    Formulas::CFormulaBytes formula;
    if (size < at || !Formulas::ScanWithCce(body + at, body + size, formula))
        return false;
    if (id == Records::Ids::Formula)
        ApplyFormula({BodyU16(body), BodyU16(body + 2), BodyU16(body + 4)}, body + 6, BodyU16(body + 14), formula);
    else if (id == Records::Ids::Array)
        ApplyArrayFormula(BodyRange(body), formula);
    else
        ApplySharedFormula(BodyRange(body), formula);
    return true;
}

bool CCellLoader::Multiple(std::uint16_t id, const std::uint8_t* body, std::uint16_t size)
{
    // rw, colFirst, the items, colLast. A body the items do not fill
    // exactly, or holding none, is read the ordinary way, which reports
    // what is wrong.
    const std::uint16_t item = id == Records::Ids::MulRk ? 6 : 2;
    if (size < 6 || (size - 6) % item != 0)
        return false;
    const std::uint16_t rw = BodyU16(body), colFirst = BodyU16(body + 2);
    const std::uint16_t count = static_cast<std::uint16_t>((size - 6) / item);
    const std::uint16_t colLast = BodyU16(body + size - 2);
    if (NoItemHeld(colFirst, colLast, count))
        return false;
    CheckRunEnd(rw, colFirst, colLast, count);
    const std::uint8_t* items = body + 4;
    if (id == Records::Ids::MulRk) {
        for (std::uint16_t i = 0; i < count; ++i, items += 6) {
            const std::uint32_t rk = BodyU16(items + 2) | static_cast<std::uint32_t>(BodyU16(items + 4)) << 16;
            Number(rw, std::uint32_t{colFirst} + i, BodyU16(items), Records::DecodeRk(rk));
        }
        return true;
    }
    for (std::uint16_t i = 0; i < count; ++i, items += 2)
        BlankItem(rw, std::uint32_t{colFirst} + i, BodyU16(items));
    return true;
}

bool CCellLoader::CopyOfColumnShape(const std::uint8_t* body, std::uint16_t size)
{
    const Records::CCellRef at{BodyU16(body), BodyU16(body + 2), BodyU16(body + 4)};
    const std::uint16_t cce = BodyU16(body + 20);
    if (at.col >= m_columnShapes.size() || size - 22 < cce ||
        !m_columnShapes[at.col].copy.Copy(body + 22, cce, at.rw))
        return false;
    const CKnownShape shape = m_columnShapes[at.col].shape->second;
    if (!FormulaCell(at, body + 6))
        return true;
    if (AttachKnownShape(*m_lastFormulaCell, at.rw, at.col, shape))
        return true;
    // The ordinary way, for the cell placed already: the copy scans as the
    // formula it copies did (else the record is read again the way that
    // reports its fault).
    Formulas::CFormulaBytes formula;
    if (!Formulas::ScanWithCce(body + 20, body + size, formula))
        return false;
    CellFormula(at, BodyU16(body + 14), formula);
    return true;
}

bool CCellLoader::AttachKnownShape(Spreadsheet::Cell& cell, std::uint16_t rw, std::uint16_t col,
                                   const CKnownShape& shape)
{
    auto* compiled = WbLib::CCell::Of(&cell);
    if (compiled && !m_impl)
        m_impl = WbLib::CBookImpl::Of(m_datasheet.GetBook());
    return compiled && m_impl &&
           compiled->SetCompiledFormula(*m_impl, shape.identifier, shape.flags, shape.generation,
                                        _st_origin(m_datasheet.SheetIndex(), rw, col));
}

void CCellLoader::ApplyFormula(const Records::CCellRef& at, const std::uint8_t* v, std::uint16_t grbit,
                               const Formulas::CFormulaBytes& formula)
{
    if (FormulaCell(at, v))
        CellFormula(at, grbit, formula);
}

Spreadsheet::Cell* CCellLoader::FormulaCell(const Records::CCellRef& at, const std::uint8_t* v)
{
    m_lastFormulaCell = nullptr;
    Spreadsheet::Column* column = Where(at.rw, at.col);
    if (!column)
        return nullptr;
    // Stored as the value cells are, through the sheet's fill: a cell an
    // earlier record gave loses that record's formula (GivenAgain) first.
    // A number, most files' cached value, is stored as a number cell's is;
    // a new cell takes any other value made here rather than a copy of it
    // (some writers give every formula an empty text).
    if (v[6] != 0xFF || v[7] != 0xFF) {
        double number;
        std::memcpy(&number, v, 8);
        m_lastFormulaCell = Counted(m_fill.LoadNumber(*m_row, *column, at.ixfe, number));
    } else {
        m_lastFormulaCell = Counted(m_fill.Load(*m_row, *column, at.ixfe, CachedValue(v)));
    }
    return m_lastFormulaCell;
}

void CCellLoader::CellFormula(const Records::CCellRef& at, std::uint16_t grbit, const Formulas::CFormulaBytes& formula)
{
    // A cell of a what-if data table (PtgTbl) is not calculated here.
    if (formula.firstPtg == 0x02) {
        WbLib::NoteLoadLoss(m_context.book, u"What-if data tables, not calculated: their cells keep the file's values",
                            WbLib::LoadNotePlace(m_datasheet.Name(), at.rw, at.col));
        return;
    }
    // A cell of a shared or array formula holds only a pointer (PtgExp)
    // to the formula's first cell.
    if (!formula.cut && formula.count == 1 && formula.firstPtg == 0x01 && formula.tokenBytes >= 5) {
        const std::uint16_t row = BodyU16(formula.tokens + 1);
        const std::uint16_t column = BodyU16(formula.tokens + 3);
        if (const CSharedShape* shared = SharedAt(row, column, at.rw, at.col)) {
            SetCellFormula(*m_lastFormulaCell, at.rw, at.col, shared->Bytes(), false);
            return;
        }
        // The ShrFmla record comes after the first cell that points at it;
        // without the flag the pointer names an array formula's cell.
        if (grbit & Records::CFormula::ShrFmla) {
            m_waitingForShared[std::uint32_t{row} << 16 | column].push_back({at.rw, at.col});
            m_waitingCells.Add(at.rw, at.col);
        }
        return;
    }
    if (!formula.cut)
        SetCellFormula(*m_lastFormulaCell, at.rw, at.col, formula, true);
    else
        WbLib::NoteLoadLoss(m_context.book, WbLib::UncompiledFormulaNote, WbLib::LoadNotePlace(m_datasheet.Name(), at.rw, at.col));
}

void CCellLoader::SetCellFormula(Spreadsheet::Cell& cell, std::uint16_t rw, std::uint16_t col,
                                 const Formulas::CFormulaBytes& formula, bool ownTokens)
{
    auto* compiled = WbLib::CCell::Of(&cell);
    const std::size_t keyLength =
        compiled && !compiled->HasFormula() ? Formulas::ShapeKey(formula, rw, col, m_shapeKey, NamesKeyed()) : 0;
    const bool keyed = keyLength != 0;
    if (keyed) {
        if (const CKnownShapes::value_type* known = KnownShape(col, std::string_view(m_shapeKey.data(), keyLength))) {
            if (AttachKnownShape(cell, rw, col, known->second)) {
                KeepColumnCopy(col, rw, formula, ownTokens);
                return;
            }
            m_columnShapes.clear();
            m_shapes.erase(m_lookupKey.assign(m_shapeKey.data(), keyLength));
        }
    }
    const std::u16string* text = m_texts.Write(formula, _st_ref(m_datasheet.SheetIndex(), rw, col), m_context);
    // A formula whose tokens give no text keeps the file's value, and a save
    // writes its record back; the open names it as any kept formula.
    if (!text) {
        WbLib::NoteLoadLoss(m_context.book, WbLib::UncompiledFormulaNote, WbLib::LoadNotePlace(m_datasheet.Name(), rw, col));
        return;
    }
    // A formula the book would compile into another (a reference across
    // several sheets narrowed to the first, a DDE item read as names): the
    // cell keeps the file's value and the text.
    if (m_texts.Uncompiled()) {
        cell.SetUnreadFormula(*text);
        WbLib::NoteLoadLoss(m_context.book, WbLib::UncompiledFormulaNote, WbLib::LoadNotePlace(m_datasheet.Name(), rw, col));
        return;
    }
    SetFormula(cell, *text);
    if (keyed && compiled->HasFormula() && compiled->SharedFormulaIndex() == Spreadsheet::Cell::NoIndex) {
        // Bounded: a sheet of many different formulas gains nothing here.
        if (m_shapes.size() >= 4096) {
            m_columnShapes.clear();
            m_shapes.clear();
        }
        const auto made = m_shapes.emplace(std::string(m_shapeKey.data(), keyLength),
                                           CKnownShape{compiled->OwnFormulaIndex(), compiled->CompilerFlags(),
                                                       compiled->FormulaGeneration()});
        if (made.second && col < m_columnShapes.size()) {
            m_columnShapes[col].shape = &*made.first;
            KeepColumnCopy(col, rw, formula, ownTokens);
        }
    }
}

bool CCellLoader::NamesKeyed()
{
    if (!m_impl)
        m_impl = WbLib::CBookImpl::Of(m_datasheet.GetBook());
    return m_context.namesReadAlone && m_impl && !m_impl->ReferenceParser().HasCellLikeNames();
}

void CCellLoader::KeepColumnCopy(std::uint16_t col, std::uint16_t rw, const Formulas::CFormulaBytes& formula,
                                 bool ownTokens)
{
    Formulas::CColumnCopy& copy = m_columnShapes[col].copy;
    if (!ownTokens || !copy.Keep(formula, rw))
        copy.Forget();
}

const CCellLoader::CKnownShapes::value_type* CCellLoader::KnownShape(std::uint16_t col, std::string_view key)
{
    if (col >= m_columnShapes.size())
        m_columnShapes.resize(col + 1u);
    const CKnownShapes::value_type*& last = m_columnShapes[col].shape;
    if (last && last->first == key)
        return last;
    m_lookupKey.assign(key);
    const auto found = m_shapes.find(m_lookupKey);
    if (found == m_shapes.end())
        return nullptr;
    if (last != &*found)
        m_columnShapes[col].copy.Forget();
    last = &*found;
    return last;
}

Formulas::CFormulaBytes CCellLoader::CSharedShape::Bytes() const
{
    Formulas::CFormulaBytes formula;
    formula.tokens = tokens.data();
    formula.tokenBytes = static_cast<std::uint32_t>(tokens.size());
    formula.extras = extras.data();
    formula.extraBytes = static_cast<std::uint32_t>(extras.size());
    formula.count = count;
    formula.firstPtg = tokens.empty() ? 0 : tokens.front();
    return formula;
}

const CCellLoader::CSharedShape* CCellLoader::SharedAt(std::uint16_t anchorRow, std::uint16_t anchorColumn,
                                                       std::uint16_t rw, std::uint16_t col) const
{
    const auto holding = [&](std::uint32_t anchor) -> const CSharedShape* {
        const auto found = m_shared.find(anchor);
        if (found == m_shared.end())
            return nullptr;
        const Records::CRefU& r = found->second.range;
        return rw >= r.rwFirst && rw <= r.rwLast && col >= r.colFirst && col <= r.colLast ? &found->second : nullptr;
    };
    // A cell may name both the formula whose record follows its own and
    // another whose range starts there: the one that follows it is the one
    // meant, as other readers take it; the other holds the cells it leaves
    // out.
    const std::uint32_t key = std::uint32_t{anchorRow} << 16 | anchorColumn;
    if (const auto alias = m_sharedAliases.find(key); alias != m_sharedAliases.end())
        if (const CSharedShape* followed = holding(alias->second))
            return followed;
    return holding(key);
}

// A shared formula is the formula of the cells whose Formula records point
// at it, and of no other cell of its range: those keep what the file gives
// them, a number, a text or nothing.
void CCellLoader::ApplySharedFormula(const Records::CRefU& r, const Formulas::CFormulaBytes& formula)
{
    if (formula.cut)
        return;
    CSharedShape& shared = m_shared[std::uint32_t{r.rwFirst} << 16 | r.colFirst];
    shared.range = r;
    shared.tokens.assign(formula.tokens, formula.tokens + formula.tokenBytes);
    shared.extras.assign(formula.extras, formula.extras + formula.extraBytes);
    shared.count = formula.count;
    // The cell whose record this one follows, inside the range, may be
    // what the members point at instead of the first cell: they find the
    // formula by the range that holds it.
    const std::uint32_t anchor = std::uint32_t{r.rwFirst} << 16 | r.colFirst;
    std::uint32_t key = anchor;
    if (m_lastFormulaCell) {
        const auto row = static_cast<std::uint32_t>(m_lastFormulaCell->RowIndex());
        const auto column = static_cast<std::uint32_t>(m_lastFormulaCell->ColumnIndex());
        const std::uint32_t follows = row << 16 | column;
        if (follows != anchor && row >= r.rwFirst && row <= r.rwLast && column >= r.colFirst && column <= r.colLast) {
            m_sharedAliases[follows] = anchor;
            if (!m_waitingForShared.count(anchor))
                key = follows;
        }
    }
    // The cells waiting for this formula are settled once, each: those
    // its range leaves out keep the file's values and are named at the
    // end. A cell never waits on another formula's record, so many waiting
    // cells and many ShrFmla records cost no more than their sum.
    const auto waiting = m_waitingForShared.find(key);
    if (waiting == m_waitingForShared.end())
        return;
    const std::vector<CWaitingCell> cells = std::move(waiting->second);
    m_waitingForShared.erase(waiting);
    for (const CWaitingCell& cell : cells) {
        // Given another record since, or named twice.
        if (!m_waitingCells.Remove(cell.rw, cell.col))
            continue;
        if (cell.rw < r.rwFirst || cell.rw > r.rwLast || cell.col < r.colFirst || cell.col > r.colLast)
            m_outsideShared.push_back(cell);
        else if (Spreadsheet::Cell* found = m_datasheet.FindCell(cell.rw, cell.col))
            SetCellFormula(*found, cell.rw, cell.col, shared.Bytes(), false);
    }
}

void CCellLoader::CWaitingCells::Add(std::uint16_t rw, std::uint16_t col)
{
    if (col >= Words * 64)
        return;
    if (rw >= m_rows.size())
        m_rows.resize(rw + 1u);
    std::uint64_t& word = m_rows[rw][col / 64];
    const std::uint64_t bit = std::uint64_t{1} << (col % 64);
    m_count += (word & bit) == 0 ? 1 : 0;
    word |= bit;
}

bool CCellLoader::CWaitingCells::Remove(std::uint16_t rw, std::uint16_t col)
{
    if (rw >= m_rows.size() || col >= Words * 64)
        return false;
    std::uint64_t& word = m_rows[rw][col / 64];
    const std::uint64_t bit = std::uint64_t{1} << (col % 64);
    if ((word & bit) == 0)
        return false;
    word &= ~bit;
    --m_count;
    return true;
}

void CCellLoader::CWaitingCells::Clear()
{
    m_rows.clear();
    m_count = 0;
}

void CCellLoader::Finish()
{
    m_fill.Settle();
    // Cells that point at a shared formula the sheet does not hold, or
    // whose range leaves them out, keep the file's values; named in the
    // order of the sheet.
    std::vector<CWaitingCell> left = std::move(m_outsideShared);
    m_outsideShared.clear();
    for (const auto& [anchor, cells] : m_waitingForShared)
        for (const CWaitingCell& cell : cells)
            if (m_waitingCells.Remove(cell.rw, cell.col))
                left.push_back(cell);
    m_waitingForShared.clear();
    m_waitingCells.Clear();
    m_sharedAliases.clear();
    std::sort(left.begin(), left.end(), [](const CWaitingCell& a, const CWaitingCell& b) {
        return std::tie(a.rw, a.col) < std::tie(b.rw, b.col);
    });
    for (const CWaitingCell& cell : left)
        WbLib::NoteLoadLoss(m_context.book, WbLib::UncompiledFormulaNote,
                            WbLib::LoadNotePlace(m_datasheet.Name(), cell.rw, cell.col));
    NoteUnplacedRun();
    if (m_unplaced != 0)
        WbLib::NoteLoadLoss(m_context.book, u"Cells the sheet had no room for, not read", m_datasheet.Name(),
                            m_unplaced);
    m_unplaced = 0;
}

void CCellLoader::ApplyArrayFormula(const Records::CRefU& r, const Formulas::CFormulaBytes& formula)
{
    // An array formula that gives no text leaves every cell of its range
    // the file's value (each member's record gave its own); the open names
    // the range once.
    const std::u16string* text =
        formula.cut ? nullptr : m_texts.Write(formula, _st_ref(m_datasheet.SheetIndex(), r.rwFirst, r.colFirst), m_context);
    if (!text || m_texts.Uncompiled()) {
        NoteArrayLoss(WbLib::UncompiledFormulaNote, r);
        return;
    }
    // The array's cells point at its first cell, as a shared formula's do.
    if (const auto waiting = m_waitingForShared.find(std::uint32_t{r.rwFirst} << 16 | r.colFirst);
        waiting != m_waitingForShared.end()) {
        for (const CWaitingCell& cell : waiting->second)
            m_waitingCells.Remove(cell.rw, cell.col);
        m_waitingForShared.erase(waiting);
    }
    m_context.budget.SpendRange(_st_range({r.rwFirst, r.colFirst}, {r.rwLast, r.colLast}));
    // Cells of the range read before the Array record with formulas of
    // their own: the array is their formula (the range was spent above).
    Spreadsheet::ArrayFormulas& arrays = m_datasheet.GetArrayFormulas();
    for (std::int32_t row = r.rwFirst; row <= r.rwLast; ++row)
        for (std::int32_t column = r.colFirst; column <= r.colLast; ++column)
            if (Spreadsheet::Cell* cell = m_datasheet.FindCell(row, column);
                cell && cell->HasFormula() && !arrays.OfCell(*cell))
                cell->SetFormula(u"");
    try {
        arrays.CheckRoom(1);
    } catch (const Spreadsheet::Exception&) {
        NoteArrayLoss(WbLib::ArrayFormulasPastTheSheetNote, r);
        return;
    }
    try {
        auto created = Spreadsheet::SharedPtr<Spreadsheet::ArrayFormula>::Adopt(
            Spreadsheet::Factory::Current().CreateArrayFormula(
                _st_ref(m_datasheet.SheetIndex(), r.rwFirst, r.rwLast, r.colFirst, r.colLast)));
        arrays.Add(created);
        created->SetFormula(*text);
    } catch (const Spreadsheet::Exception& refused) {
        m_context.book.GetConsole().WriteLine(refused.Message());
        NoteArrayLoss(WbLib::RefusedFormulaNote, r);
    }
}

void CCellLoader::NoteArrayLoss(std::u16string_view kind, const Records::CRefU& r)
{
    const _st_range range({r.rwFirst, r.colFirst}, {std::max(r.rwFirst, r.rwLast), std::max(r.colFirst, r.colLast)});
    WbLib::NoteLoadLoss(m_context.book, kind, m_datasheet.Name() + u"!" + range.ToString());
}

void CCellLoader::NoteRefusedFormula(std::int32_t row, std::int32_t column)
{
    WbLib::NoteLoadLoss(m_context.book, WbLib::RefusedFormulaNote, WbLib::LoadNotePlace(m_datasheet.Name(), row, column));
}

// A formula the model refuses (part of an array, say) leaves the cell with
// its cached value; the console says why. A text the book cannot compile
// stays with the cell (the compiler said why).
void CCellLoader::SetFormula(Spreadsheet::Cell& cell, const std::u16string& text)
{
    try {
        cell.SetFormula(text);
        if (!cell.HasFormula() && !text.empty()) {
            cell.SetUnreadFormula(text);
            WbLib::NoteLoadLoss(m_context.book, WbLib::UncompiledFormulaNote,
                                WbLib::LoadNotePlace(m_datasheet.Name(), cell.RowIndex(), cell.ColumnIndex()));
        }
    } catch (const Spreadsheet::Exception& refused) {
        m_context.book.GetConsole().WriteLine(refused.Message());
        NoteRefusedFormula(cell.RowIndex(), cell.ColumnIndex());
    }
}

void CCellLoader::Visit(Records::CString& record)
{
    if (!m_lastFormulaCell)
        return;
    // The cached text of the formula before it: a value the cell keeps
    // with the formula's text, not one that replaces it, and the file's
    // text as it is (a text that reads as a number stays text under a
    // number format, as a text cell's does).
    m_context.budget.SpendText(record.value.HeldBytes());
    m_lastFormulaCell->Load(m_lastFormulaCell->StyleIndex(), _st_variant(record.value.Text()));
}

void CSheetLoader::Visit(Spreadsheet::Sheet& sheet)
{
    const std::uint32_t at = m_substream.Find(CodeName);
    if (const auto* codeName = Records::Cast<Records::CCodeName>(m_substream.Item(at)))
        m_context.codeNames[&sheet] = codeName->name.Text();
}

void CSheetLoader::Visit(Spreadsheet::Datasheet& sheet)
{
    Datasheet(m_context, sheet, m_substream, m_cellsApplied);
}

} // namespace Xls::Load
