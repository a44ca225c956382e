#include "storage/xls/WorksheetSave.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/CalcModeRecord.h"
#include "storage/xls/CellTableSave.h"
#include "storage/xls/ColumnRecords.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/RecordSaver.h"
#include "storage/xls/SheetPageRecords.h"
#include "storage/xls/SheetProtectionRecords.h"
#include "storage/xls/StreamWrapper.h"
#include "storage/xls/WindowRecords.h"
#include "storage/xls/WorksheetGrammar.h"
#include "storage/xls/WorksheetRecords.h"

#include "foundation/Assert.h"
#include "foundation/Console.h"
#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Rows.h"
#include "model/Sheets.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Xls::Save {

namespace {

namespace Ids = Records::Ids;

constexpr std::uint16_t BofId = 0x0809;
constexpr std::uint16_t EofId = 0x000A;
constexpr std::uint16_t ContinueId = 0x003C;
constexpr std::uint16_t MaxMergesPerRecord = 1026;

// The old cell table and Dimensions, dropped and written new.
bool IsCellTableRecord(std::uint16_t id)
{
    switch (id) {
    case Ids::Dimensions: case Ids::Row: case Ids::Uncalced: case Ids::Formula: case Ids::Array: case Ids::Table:
    case Ids::ShrFmla: case Ids::String: case ContinueId: case Ids::Blank: case Ids::MulBlank: case Ids::RK:
    case Ids::MulRk: case Ids::BoolErr: case Ids::Number: case Ids::LabelSst: case Ids::Label: case Ids::RString:
    case Ids::DBCell: case Ids::EntExU2:
        return true;
    default:
        return false;
    }
}

// Records of the window, custom view and sort sections, after which the
// merged ranges stand.
bool IsWindowSectionRecord(std::uint16_t id)
{
    switch (id) {
    case Ids::Window2: case 0x088B: case 0x00A0: case 0x0041: case 0x001D: case 0x01AB: case 0x013F: case 0x0099:
        return true;
    default:
        return false;
    }
}

// Records that follow the code name.
bool FollowsCodeName(std::uint16_t id)
{
    switch (id) {
    case 0x0801: case 0x086C: case 0x0862: case 0x0867: case 0x0871: case 0x089C: case EofId:
        return true;
    default:
        return false;
    }
}

bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// The console's line for what of a sheet the file's grid cannot hold: how
// many and the first few.
void TellLeftOut(CContext& context, const Spreadsheet::Datasheet& sheet, std::u16string_view what,
                 const std::vector<std::u16string>& places, std::size_t count)
{
    if (count == 0 || !context.book)
        return;
    std::u16string line = u"The sheet '" + sheet.Name() + u"' holds " + std::u16string(what) +
                          u" past row 65536 or column IV, which this format cannot hold; " +
                          Utils::DecodeUtf8(std::to_string(count)) + u" not saved: ";
    for (std::size_t i = 0; i < places.size(); ++i)
        line += (i ? u", " : u"") + places[i];
    if (count > places.size())
        line += u", ...";
    context.book->GetConsole().WriteLine(line);
}

constexpr std::size_t LeftOutPlacesNamed = 5;
constexpr std::int32_t LastFileColumn = 0xFF;
constexpr std::int32_t LastFileRow = 0xFFFF;

// The range of the sheet's cells the file's grid holds (invalid when none);
// the cells past it are told on the console.
_st_range CellsTheFileHolds(CContext& context, Spreadsheet::Datasheet& sheet)
{
    const _st_ref& used = sheet.UsedRange();
    if (!used.IsValid())
        return {};
    const _st_range& r = used.range;
    if (r.last.row <= LastFileRow && r.last.column <= LastFileColumn)
        return r;
    _st_range held;
    bool any = false;
    std::vector<std::u16string> places;
    std::size_t count = 0;
    sheet.ForEachCell([&](const Spreadsheet::Cell& cell) {
        const std::int32_t row = cell.RowIndex(), column = cell.ColumnIndex();
        if (row > LastFileRow || column > LastFileColumn) {
            if (places.size() < LeftOutPlacesNamed)
                places.push_back(_st_range({row, column}, {row, column}).ToString());
            ++count;
            return;
        }
        if (!any) {
            held.first.row = held.last.row = row;
            held.first.column = held.last.column = column;
            any = true;
        }
        held.first.row = std::min(held.first.row, row);
        held.last.row = std::max(held.last.row, row);
        held.first.column = std::min(held.first.column, column);
        held.last.column = std::max(held.last.column, column);
    });
    TellLeftOut(context, sheet, u"cells", places, count);
    return any ? held : _st_range{};
}

std::vector<Records::Ptr> MergeRecords(CContext& context, const Spreadsheet::Datasheet& sheet)
{
    std::vector<Records::Ptr> records;
    Records::CMergeCells* current = nullptr;
    std::vector<std::u16string> places;
    std::size_t count = 0;
    for (const auto& [slot, range] : sheet.MergedRanges()) {
        if (!range.IsValid())
            continue;
        const bool rowsFit = range.IsEntireColumn() || range.last.row <= LastFileRow;
        const bool columnsFit = range.IsEntireRow() || range.last.column <= LastFileColumn;
        if (!rowsFit || !columnsFit) {
            if (places.size() < LeftOutPlacesNamed)
                places.push_back(range.ToString());
            ++count;
            continue;
        }
        if (!current || current->rgref.size() == MaxMergesPerRecord) {
            current = new Records::CMergeCells;
            records.emplace_back(current);
        }
        const auto lastRow = static_cast<std::uint16_t>(range.IsEntireColumn() ? 0xFFFF : range.last.row);
        const auto lastColumn = static_cast<std::uint16_t>(range.IsEntireRow() ? 0xFF : range.last.column);
        current->rgref.push_back({static_cast<std::uint16_t>(range.first.row), lastRow,
                                  static_cast<std::uint16_t>(range.first.column), lastColumn});
    }
    TellLeftOut(context, sheet, u"merged ranges", places, count);
    return records;
}

constexpr std::size_t CellTableBlockRows = 32;

// Writes each record of a block as it comes, noting where the block's first
// Row record and each row's first cell record start.
class CBlockWriter : public CRecordSink {
public:
    explicit CBlockWriter(CComStreamWrapper& stream) : m_stream(stream) {}
    void Put(const Records::CRecord& record) override
    {
        Note(record.id);
        WriteRecord(m_stream, record);
    }
    void PutBytes(const std::uint8_t* record, std::uint32_t size) override
    {
        Note(static_cast<std::uint16_t>(record[0] | record[1] << 8));
        m_stream.Write(record, size);
    }
    // The next cell record put is the first of its row.
    void StartRow() { m_rowStarts = true; }
    // The block's DBCell: the offset back to its first Row record and the
    // steps from one row's first cell to the next.
    void EndBlock(std::vector<std::uint32_t>& dbCells)
    {
        m_rowStarts = false;
        const std::uint32_t position = m_stream.Tell();
        dbCells.push_back(position);
        Records::CDBCell dbCell;
        dbCell.dbRtrw = position - m_firstRowAt;
        for (std::size_t k = 0; k < m_firstCells.size(); ++k)
            dbCell.rgdb.push_back(static_cast<std::uint16_t>(
                k == 0 ? m_firstCells[0] - (m_firstRowAt + 20) : m_firstCells[k] - m_firstCells[k - 1]));
        WriteRecord(m_stream, dbCell);
        m_firstRowAt = 0;
        m_firstCells.clear();
    }

private:
    void Note(std::uint16_t id)
    {
        const std::uint32_t position = m_stream.Tell();
        if (id == Ids::Row) {
            if (m_firstRowAt == 0)
                m_firstRowAt = position;
        } else if (m_rowStarts) {
            m_firstCells.push_back(static_cast<std::uint16_t>(position));
            m_rowStarts = false;
        }
    }

    CComStreamWrapper& m_stream;
    std::uint32_t m_firstRowAt = 0;
    std::vector<std::uint16_t> m_firstCells;
    bool m_rowStarts = false;
};

void WriteCellTable(CContext& context, const CCellTablePlan& table, std::vector<std::uint32_t>& dbCells)
{
    Spreadsheet::Datasheet& sheet = *table.sheet;
    const std::vector<std::int32_t>& rows = table.rows;
    CBlockWriter writer(*context.stream);
    const CRowCells cells(sheet);
    for (std::size_t first = 0; first < rows.size(); first += CellTableBlockRows) {
        const std::size_t last = std::min(rows.size(), first + CellTableBlockRows);
        bool blockHasRow = false;
        for (std::size_t k = first; k < last; ++k) {
            const std::int32_t kept = sheet.GetRows().FileRows().Get(rows[k]);
            const Records::CRow fileRow = Records::CRow::FromKept(kept);
            const bool hasFileRow = kept != Spreadsheet::Rows::NoFileRow;
            blockHasRow = AppendRow(cells, rows[k], hasFileRow ? &fileRow : nullptr, blockHasRow, k + 1 == last,
                                    writer) ||
                          blockHasRow;
        }
        for (std::size_t k = first; k < last; ++k) {
            writer.StartRow();
            AppendCells(context, cells, rows[k], writer);
        }
        writer.EndBlock(dbCells);
    }
}

// The rows the file can hold that need a Row record: those with a row
// object, those hidden or of another height than the standard one, and
// those the file gave a Row record (an empty row whose height rounds to the
// standard one keeps its own, where the row stands now). The row objects
// and the runs of heights, hidden flags and file records are walked, not
// every row the file can hold: a book of many sheets pays for what they have.
std::vector<std::int32_t> RowsToWrite(Spreadsheet::Datasheet& sheet)
{
    Spreadsheet::Rows& rows = sheet.GetRows();
    std::vector<std::int32_t> numbers;
    unsigned number = 0;
    for (unsigned cursor = 0; rows.FindNext(cursor, number) && number <= static_cast<unsigned>(LastFileRow);
         cursor = number + 1)
        numbers.push_back(static_cast<std::int32_t>(number));
    const std::size_t objects = numbers.size();
    const auto addRun = [&numbers](std::int32_t first, std::int32_t last) {
        for (std::int32_t row = std::max(first, 0); row <= std::min(last, LastFileRow); ++row)
            numbers.push_back(row);
    };
    for (const auto& [interval, height] : rows.Heights().GetRuns())
        if (height != sheet.StandardHeight())
            addRun(interval.first, interval.last);
    for (const auto& [interval, hidden] : rows.Hidden().GetRuns())
        if (hidden)
            addRun(interval.first, interval.last);
    for (const auto& [interval, kept] : rows.FileRows().GetRuns())
        if (kept != Spreadsheet::Rows::NoFileRow)
            addRun(interval.first, interval.last);
    if (numbers.size() != objects) {
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    }
    return numbers;
}

} // namespace

CCellTablePlan BuildWorksheet(CContext& context, CSubstream& out, const CSubstream& in, std::uint16_t sheetIndex)
{
    CCellTablePlan table;
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(context.book->GetSheets().Item(sheetIndex));
    Utils::Assert(sheet != nullptr, u"Worksheet: Invalid sheet");
    table.sheet = sheet;

    // Everything before Dimensions goes over unchanged. A sheet without one
    // (readers need none) gets it after the records that stand before the
    // cell table.
    std::uint32_t cursor = 0;
    std::uint32_t dimensionsAt = in.Find(Ids::Dimensions);
    const bool hadDimensions = dimensionsAt < in.Size();
    if (!hadDimensions)
        for (dimensionsAt = 1; dimensionsAt < in.Size() && Grammar::StandsBeforeCellTable(in.Item(dimensionsAt)->id);)
            ++dimensionsAt;
    for (; cursor < dimensionsAt; ++cursor)
        out.Append(in.Shared(cursor));

    // A sheet without Index (some producers write none) gets one after BOF.
    auto* index = Records::Cast<Records::CIndex>(out.Item(out.Find(Ids::Index)));
    Records::Ptr indexHeld;
    if (!index) {
        index = new Records::CIndex;
        indexHeld = Records::Ptr(index);
        CSubstream rebuilt(out.Name());
        for (std::uint32_t i = 0; i < out.Size(); ++i) {
            rebuilt.Append(out.Shared(i));
            if (i == 0)
                rebuilt.Append(indexHeld);
        }
        out = std::move(rebuilt);
    }

    // Cells past the file's grid (a file may hold a cell at column 256, and
    // a book may grow) are left out, the rest saved and the console told.
    const _st_range inFile = CellsTheFileHolds(context, *sheet);
    const bool hasCells = inFile.IsValid();
    auto* dimensions = new Records::CDimensions;
    const Records::Ptr dimensionsHeld(dimensions);
    if (hasCells) {
        const _st_range& r = inFile;
        dimensions->rwMic = static_cast<std::uint32_t>(r.first.row);
        dimensions->rwMac = static_cast<std::uint32_t>(r.last.row + 1);
        dimensions->colMic = static_cast<std::uint16_t>(r.first.column);
        dimensions->colMac = static_cast<std::uint16_t>(r.last.column + 1);
        index->rwMic = dimensions->rwMic;
        index->rwMac = dimensions->rwMac;
    } else {
        index->rwMic = index->rwMac = 0;
    }
    out.Append(dimensionsHeld);

    // The old cell table is dropped; sheet settings that some producers put
    // between Dimensions and their cells stay before the new table.
    for (cursor += hadDimensions ? 1 : 0; cursor < in.Size(); ++cursor) {
        const std::uint16_t id = in.Item(cursor)->id;
        if (Grammar::IsSettingsRecord(id))
            out.Append(in.Shared(cursor));
        else if (!IsCellTableRecord(id))
            break;
    }

    // The page setup a user or a macro changed goes into the sheet's own
    // records; the Index found above is kept as the same object.
    PageRecords::Update(out, *sheet);
    ColumnRecords::Update(out, in, *sheet);
    const bool protectionChanged = ProtectionRecords::Update(out, *sheet);
    CalcModeRecord::Update(out, *context.book);

    // The cell table in blocks of up to 32 rows that need something,
    // written when the writer comes here.
    // Rows beyond the cells keep their height, format and hidden flag:
    // every row the file can hold that has any, not only those of the cells.
    table.at = out.Size();
    table.rows = RowsToWrite(*sheet);
    if (!table.rows.empty()) {
        index->rwMic = std::min(index->rwMic, static_cast<std::uint32_t>(table.rows.front()));
        index->rwMac = std::max(index->rwMac, static_cast<std::uint32_t>(table.rows.back() + 1));
        if (!hasCells)
            index->rwMic = static_cast<std::uint32_t>(table.rows.front());
    }
    const auto blocks = static_cast<std::uint32_t>((table.rows.size() + CellTableBlockRows - 1) / CellTableBlockRows);

    // The rest in order; old MergeCells and CodeName dropped, new ones
    // placed after the window section and before the sheet's last records.
    std::vector<Records::Ptr> rest;
    for (; cursor < in.Size(); ++cursor) {
        const std::uint16_t id = in.Item(cursor)->id;
        if (id != Ids::MergeCells && id != Records::Ids::CodeName)
            rest.push_back(in.Shared(cursor));
    }
    std::size_t mergesAt = 0;
    int depth = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::uint16_t id = rest[i]->id;
        if (id == BofId)
            ++depth;
        else if (id == EofId && depth > 0) {
            --depth;
            continue;
        }
        if (depth == 0 && IsWindowSectionRecord(id)) {
            mergesAt = i + 1;
            while (mergesAt < rest.size() && rest[mergesAt]->id == ContinueId)
                ++mergesAt;
        }
    }
    if (mergesAt == 0)
        mergesAt = rest.empty() ? 0 : rest.size() - 1;
    std::size_t codeNameAt = rest.size();
    for (std::size_t i = mergesAt; i < rest.size(); ++i)
        if (FollowsCodeName(rest[i]->id)) {
            codeNameAt = i;
            break;
        }
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == mergesAt)
            for (const Records::Ptr& merge : MergeRecords(context, *sheet))
                out.Append(merge);
        if (i == codeNameAt && !sheet->CodeName().empty() && !SameNoCase(sheet->CodeName(), sheet->Name())) {
            auto* codeName = new Records::CCodeName;
            codeName->name = CXlString::FromText(sheet->CodeName(), 0xFFFF);
            out.Append(Records::Ptr(codeName));
        }
        if (i < rest.size())
            out.Append(rest[i]);
    }
    // After the cell table's place, so that place stays where it is.
    WindowRecords::Update(out, *sheet);
    ProtectionRecords::UpdateAllowed(out, *sheet, table.at, protectionChanged);
    index->rgibRw.assign(blocks, 0);
    return table;
}

void WriteWorksheet(CContext& context, const CSubstream& records, const CCellTablePlan& table)
{
    CComStreamWrapper& stream = *context.stream;
    auto* index = const_cast<Records::CIndex*>(Records::Cast<Records::CIndex>(records.Item(records.Find(Ids::Index))));
    std::uint32_t indexAt = 0;
    std::vector<std::uint32_t> dbCells;
    std::uint32_t defColWidthAt = 0;
    int depth = 0;
    for (std::uint32_t i = 0; i <= records.Size(); ++i) {
        if (i == table.at && table.sheet)
            WriteCellTable(context, table, dbCells);
        if (i == records.Size())
            break;
        Records::CRecord* record = records.Item(i);
        const std::uint32_t position = stream.Tell();
        if (record->id == BofId && i > 0)
            ++depth;
        else if (record->id == EofId && depth > 0)
            --depth;
        if (depth == 0) {
            if (record == index)
                indexAt = position;
            else if (record->id == Ids::DefColWidth)
                defColWidthAt = position;
        }
        WriteRecord(stream, *record);
    }
    if (index) {
        index->ibXF = defColWidthAt;
        index->rgibRw = dbCells;
        const std::uint32_t end = stream.Tell();
        stream.Seek(indexAt);
        WriteRecord(stream, *index);
        stream.Seek(end);
    }
}

void Worksheet(CContext& context, CSubstream& out, const CSubstream& in, std::uint16_t sheetIndex)
{
    const CCellTablePlan table = BuildWorksheet(context, out, in, sheetIndex);
    WriteWorksheet(context, out, table);
}

} // namespace Xls::Save
