#include "storage/xls/WorksheetGrammar.h"

#include "storage/xls/BookRecords.h"
#include "storage/xls/Exceptions.h"
#include "storage/xls/WorksheetRecords.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace Xls::Grammar {

namespace {

using namespace Records::Ids;
using Load::CBounds;
using Load::CCellConsumer;
using Load::CPassedFormulas;
using Load::CReader;
constexpr bool Optional = true;
constexpr bool Typed = true;
constexpr CBounds AnyCount{0, CBounds::Unbounded};

// Ids of the records the grammar names without a class of its own.
namespace SheetIds {
inline constexpr std::uint16_t CalcMode = 0x000D, CalcCount = 0x000C, CalcRefMode = 0x000F, CalcIter = 0x0011,
                               CalcDelta = 0x0010, CalcSaveRecalc = 0x005F, PrintRowCol = 0x002A,
                               PrintGrid = 0x002B, GridSet = 0x0082, Guts = 0x0080, WsBool = 0x0081, Sync = 0x0097,
                               LPr = 0x0098, HorizontalPageBreaks = 0x001B, VerticalPageBreaks = 0x001A,
                               Header = 0x0014, Footer = 0x0015, HCenter = 0x0083, VCenter = 0x0084,
                               LeftMargin = 0x0026, RightMargin = 0x0027, TopMargin = 0x0028,
                               BottomMargin = 0x0029, Pls = 0x004D, Setup = 0x00A1, HeaderFooter = 0x089C,
                               BkHim = 0x00E9, BigName = 0x0418, ContinueBigName = 0x043C, Protect = 0x0012,
                               ScenarioProtect = 0x00DD, ObjProtect = 0x0063, Password = 0x0013,
                               ScenMan = 0x00AE, Scenario = 0x00AF, Sort = 0x0090, FilterMode = 0x009B,
                               DropDownObjIds = 0x0874, AutoFilterInfo = 0x009D, AutoFilter = 0x009E,
                               AutoFilter12 = 0x087E, ContinueFrt12 = 0x087F, SortData = 0x0895,
                               EntExU2 = 0x01C2, MsoDrawing = 0x00EC, TxO = 0x01B6, Obj = 0x005D,
                               MsoDrawingSelection = 0x00ED, HFPicture = 0x0866, Note = 0x001C, PLV = 0x088B,
                               Scl = 0x00A0, Pane = 0x0041, Selection = 0x001D, UserSViewBegin = 0x01AA,
                               UserSViewEnd = 0x01AB, PrintSize = 0x0033, RRSort = 0x013F, DxGCol = 0x0099,
                               LRng = 0x015F, PhoneticInfo = 0x00EF, CondFmt = 0x01B0, CF = 0x01B1,
                               CondFmt12 = 0x0879, CF12 = 0x087A, CFEx = 0x087B, HLink = 0x01B8,
                               HLinkTooltip = 0x0800, DVal = 0x01B2, Dv = 0x01BE, WebPub = 0x0801,
                               CellWatch = 0x086C, SheetExt = 0x0862, FeatHdr = 0x0867, Feat = 0x0868,
                               ContinueFrt = 0x0812, FeatHdr11 = 0x0871, Feature11 = 0x0872,
                               Feature12 = 0x0878, ContinueFrt11 = 0x0875, List12 = 0x0877,
                               // Written by some producers among the sheet's protection records.
                               SheetWinProtect = 0x0019;
} // namespace SheetIds
using namespace SheetIds;

void Continues(CReader& reader)
{
    reader.Repeat(Continue, AnyCount);
}

// A record with its run of Continue records, when it comes.
bool TakeContinued(CReader& reader, std::uint16_t id)
{
    if (!reader.Take(id, Optional))
        return false;
    Continues(reader);
    return true;
}

bool SortData12(CReader& reader)
{
    if (!reader.Take(SortData, Optional))
        return false;
    reader.Repeat(ContinueFrt12, AnyCount);
    return true;
}

bool AutoFilter12Group(CReader& reader)
{
    if (!reader.Take(AutoFilter12, Optional))
        return false;
    reader.Repeat(ContinueFrt12, AnyCount);
    return true;
}

void AutoFilterGroup(CReader& reader)
{
    if (!reader.Take(AutoFilterInfo, Optional))
        return;
    while (reader.Take(AutoFilter, Optional) || AutoFilter12Group(reader)) {
    }
    reader.Repeat([&] { return SortData12(reader); }, AnyCount);
}

// The sheet settings: the GLOBALS, PAGESETUP and PROTECTION records,
// HeaderFooter and the background picture.
bool IsSettingsId(std::uint16_t id)
{
    switch (id) {
    case CalcMode: case CalcCount: case CalcRefMode: case CalcIter: case CalcDelta: case CalcSaveRecalc:
    case PrintRowCol: case PrintGrid: case GridSet: case Guts: case DefaultRowHeight: case WsBool: case Sync:
    case LPr: case HorizontalPageBreaks: case VerticalPageBreaks: case Header: case Footer: case HCenter:
    case VCenter: case LeftMargin: case RightMargin: case TopMargin: case BottomMargin: case Pls: case Setup:
    case HeaderFooter: case BkHim: case Protect: case ScenarioProtect: case ObjProtect: case Password:
    case SheetWinProtect:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsSettingsRecord(std::uint16_t id)
{
    return IsSettingsId(id);
}

namespace {

// Whether a record of that id stands before the cell table: the sheet
// settings, the columns, the scenarios, sort and filter, and Dimensions.
bool IsBeforeTable(std::uint16_t id)
{
    switch (id) {
    case Uncalced: case Index: case BigName: case ContinueBigName: case DefColWidth: case ColInfo: case ScenMan:
    case Scenario: case Sort: case SortData: case ContinueFrt12: case FilterMode: case DropDownObjIds:
    case AutoFilterInfo: case AutoFilter: case AutoFilter12: case Dimensions: case Records::Ids::Continue:
    // Some writers put empty records of id 0 among the settings.
    case 0:
        return true;
    default:
        return IsSettingsId(id);
    }
}

// The records before the cell table, in the order the writer gave them:
// writers differ (the autofilter before the columns, the columns after the
// margins, settings after Dimensions), and each means the same wherever it
// stands here.
void BeforeCellTable(CReader& reader)
{
    for (std::uint16_t id = reader.PeekId(); IsBeforeTable(id); id = reader.PeekId()) {
        switch (id) {
        // A sheet of 256 columns may have a ColInfo record for each, as
        // writers give them: the count is not bounded.
        case Uncalced: case Index: case DefColWidth: case ColInfo: case Dimensions: case DefaultRowHeight:
            reader.TakeTyped(id);
            break;
        case Pls: case BkHim: case Scenario: TakeContinued(reader, id); break;
        case AutoFilterInfo: AutoFilterGroup(reader); break;
        case SortData: SortData12(reader); break;
        default: reader.Take(id); break;
        }
    }
}

// Some writers give a formula the record id of the formats before BIFF8;
// readers take it as a formula, whose body it is.
constexpr std::uint16_t OlderFormula2 = 0x0206, OlderFormula4 = 0x0406;

bool IsFormulaId(std::uint16_t id)
{
    return id == Formula || id == OlderFormula2 || id == OlderFormula4;
}

// A Formula record, typed, whatever its id.
void TakeFormula(CReader& reader)
{
    const std::uint16_t id = reader.PeekId();
    if (!IsFormulaId(id) || id == Formula) {
        reader.TakeTyped(Formula); // another record is refused here
        return;
    }
    Records::Ptr record(new Records::CFormula);
    record->id = id;
    Records::CRecord* taken = record.Get();
    reader.TakeInto(*taken);
    reader.Substream().Append(record);
}

bool FormulaGroup(CReader& reader)
{
    const std::uint16_t next = reader.PeekId();
    if (next != Uncalced && !IsFormulaId(next))
        return false;
    reader.TakeTyped(Uncalced, Optional);
    TakeFormula(reader);
    if (!reader.TakeTyped(Array, Optional) && !reader.Take(Table, Optional))
        reader.TakeTyped(ShrFmla, Optional);
    if (reader.TakeTyped(String, Optional))
        Continues(reader);
    return true;
}

bool Cell(CReader& reader)
{
    if (FormulaGroup(reader))
        return true;
    for (const std::uint16_t id : {Number, RK, MulRk, LabelSst, Label, RString, Blank, MulBlank, BoolErr, ShrFmla,
                                   Array, String})
        if (reader.TakeTyped(id, Optional))
            return true;
    return reader.Take(Table, Optional);
}

bool StartsCellTable(std::uint16_t id)
{
    return id == Row || id == Uncalced || IsFormulaId(id) || id == Number || id == RK || id == MulRk ||
           id == LabelSst || id == Label || id == RString || id == Blank || id == MulBlank || id == BoolErr;
}

// Everything a cell table may hold, its blocks' index records included.
bool InCellTable(std::uint16_t id)
{
    return StartsCellTable(id) || id == DBCell || id == EntExU2 || id == Array || id == ShrFmla || id == String ||
           id == Table || id == Records::Ids::Continue;
}

// One record of the table read into a record of its kind on the stack and
// handed to the consumer.
template <class Kind>
void StreamRecord(CReader& reader, CCellConsumer& cells, std::uint16_t id = 0)
{
    Kind record;
    if (id != 0)
        record.id = id;
    reader.TakeInto(record);
    cells.Apply(record);
}

// The Continue records after a text record that its text did not use.
void PassContinues(CReader& reader)
{
    while (reader.Peek(Continue)) {
        Records::CUnknown more(Continue);
        reader.TakeInto(more);
    }
}

// A formula, MulRk or MulBlank record straight from the stream's window
// when the consumer takes its body, else read into a record object.
template <class Kind>
void StreamFormulaRecord(CReader& reader, CCellConsumer& cells, std::uint16_t id, std::uint16_t kindId)
{
    const std::uint32_t at = reader.Stream().Tell();
    std::uint16_t size = 0;
    if (const std::uint8_t* body = reader.TakeBody(id, &size)) {
        if (cells.ApplyBody(kindId, body, size))
            return;
        reader.Stream().Seek(at);
    }
    StreamRecord<Kind>(reader, cells, id);
}

// The formula group of Cell() with its records streamed. Uncalced and Table
// mean nothing to the load.
bool StreamFormulaGroup(CReader& reader, CCellConsumer& cells)
{
    const std::uint16_t next = reader.PeekId();
    if (next != Uncalced && !IsFormulaId(next))
        return false;
    if (next == Uncalced) {
        Records::CUncalced uncalced;
        reader.TakeInto(uncalced);
        if (!IsFormulaId(reader.PeekId()))
            return true;
    }
    const std::uint16_t formulaId = IsFormulaId(reader.PeekId()) ? reader.PeekId() : Formula;
    StreamFormulaRecord<Records::CFormula>(reader, cells, formulaId, Formula);
    const std::uint16_t after = reader.PeekId();
    if (after == Array) {
        StreamFormulaRecord<Records::CArray>(reader, cells, Array, Array);
    } else if (after == Table) {
        Records::CUnknown table(Table);
        reader.TakeInto(table);
    } else if (after == ShrFmla) {
        StreamFormulaRecord<Records::CShrFmla>(reader, cells, ShrFmla, ShrFmla);
    }
    if (reader.Peek(String)) {
        StreamRecord<Records::CString>(reader, cells);
        PassContinues(reader);
    }
    return true;
}

bool StreamCell(CReader& reader, CCellConsumer& cells);

// The value records that make up most of a table, taken straight from the
// stream's window while they come whole: no record objects and one position
// update for the run. A record of another kind or size, or one the window
// does not hold whole, ends the run; StreamCell reads it.
bool StreamRun(CReader& reader, CCellConsumer& cells)
{
    constexpr std::uint32_t LargestFixedRecord = 4 + 16;
    // A run ends after this many bytes: between runs the stream gives back
    // the bytes read (Run), and a table read in place in one run would keep
    // them all to its end.
    constexpr std::uint32_t LongestRun = 64 * 1024;
    std::uint32_t available = 0;
    const std::uint8_t* const start = reader.Run(LargestFixedRecord, &available);
    if (!start)
        return false;
    std::uint16_t lastId = 0;
    const std::uint32_t applied = cells.ApplyRun(start, std::min(available, LongestRun), lastId);
    if (applied == 0)
        return false;
    reader.TakeRun(applied, lastId);
    // A Formula record's own record after it ends the run: taken here, not
    // by a second run that would end before it.
    if (lastId == Formula) {
        const std::uint16_t next = reader.PeekId();
        if (next == String || next == ShrFmla || next == Array || next == Table)
            StreamCell(reader, cells);
    }
    return true;
}

bool StreamCell(CReader& reader, CCellConsumer& cells)
{
    switch (reader.PeekId()) {
    case Number: StreamRecord<Records::CNumber>(reader, cells); return true;
    case RK: StreamRecord<Records::CRK>(reader, cells); return true;
    case MulRk: StreamFormulaRecord<Records::CMulRk>(reader, cells, MulRk, MulRk); return true;
    case LabelSst: StreamRecord<Records::CLabelSst>(reader, cells); return true;
    case Label: case RString:
        StreamRecord<Records::CLabel>(reader, cells, reader.PeekId());
        PassContinues(reader);
        return true;
    case Blank: StreamRecord<Records::CBlank>(reader, cells); return true;
    case MulBlank: StreamFormulaRecord<Records::CMulBlank>(reader, cells, MulBlank, MulBlank); return true;
    case BoolErr: StreamRecord<Records::CBoolErr>(reader, cells); return true;
    // A formula's own records away from its Formula record: writers put a
    // ShrFmla after the first cell's String record or before the cells that
    // point at it, an Array after cells of its range, a Table on its own. The
    // load finds each formula by its range, wherever it stands.
    case ShrFmla: StreamFormulaRecord<Records::CShrFmla>(reader, cells, ShrFmla, ShrFmla); return true;
    case Array: StreamFormulaRecord<Records::CArray>(reader, cells, Array, Array); return true;
    case Table: {
        Records::CUnknown table(Table);
        reader.TakeInto(table);
        return true;
    }
    case String:
        StreamRecord<Records::CString>(reader, cells);
        PassContinues(reader);
        return true;
    default: return StreamFormulaGroup(reader, cells);
    }
}

// The table's records applied as they come: the same blocks as below,
// nothing kept.
void StreamCellTable(CReader& reader, CCellConsumer& cells)
{
    while (StartsCellTable(reader.PeekId())) {
        // Row and cell records interleave freely in the runs: a block is
        // any of them up to its DBCell records, in the order they come.
        for (;;) {
            if (StreamRun(reader, cells))
                continue;
            if (reader.Peek(Row))
                StreamRecord<Records::CRow>(reader, cells);
            else if (!StreamCell(reader, cells))
                break;
        }
        while (reader.Peek(DBCell)) {
            Records::CDBCell index;
            reader.TakeInto(index);
        }
    }
    reader.Repeat(EntExU2, AnyCount);
}

// Passes over the next record; a Formula record's body is shown to the
// reader's watcher first.
void PassShowingFormulas(CReader& reader, CPassedFormulas& formulas)
{
    const std::uint16_t id = reader.PeekId();
    if (!IsFormulaId(id)) {
        reader.Pass();
        return;
    }
    std::uint16_t size = 0;
    if (const std::uint8_t* body = reader.TakeBody(id, &size)) {
        formulas.Passed(body, size);
        return;
    }
    CComStreamWrapper& stream = reader.Stream();
    stream.ReadU16();
    size = stream.ReadU16();
    const std::vector<std::uint8_t> body = stream.ReadBytes(size);
    formulas.Passed(body.data(), size);
}

bool InCellTableButRow(std::uint16_t id)
{
    return InCellTable(id) && id != Row;
}

bool InCellTableButFormulaOrRow(std::uint16_t id)
{
    return InCellTableButRow(id) && !IsFormulaId(id);
}

void CellTable(CReader& reader)
{
    if (reader.PassesCellTable()) {
        // Row records are kept: the save writes a row the book still shows
        // at the file's height with the file's twips.
        CPassedFormulas* formulas = reader.PassedFormulas();
        const auto passed = formulas ? InCellTableButFormulaOrRow : InCellTableButRow;
        for (reader.PassWhile(passed); InCellTable(reader.PeekId()); reader.PassWhile(passed)) {
            if (reader.Peek(Row))
                reader.TakeTyped(Row);
            else
                PassShowingFormulas(reader, *formulas);
        }
        return;
    }
    if (CCellConsumer* cells = reader.CellConsumer(); cells && cells->Begin(reader.Substream())) {
        StreamCellTable(reader, *cells);
        return;
    }
    // A block ends with DBCell records; writers that keep no index write
    // none, and the next block's Row records or the table's end close it.
    while (StartsCellTable(reader.PeekId())) {
        reader.Repeat(Row, AnyCount, Typed);
        reader.Repeat([&] { return Cell(reader); }, AnyCount);
        reader.Repeat(DBCell, AnyCount, Typed);
    }
    reader.Repeat(EntExU2, AnyCount);
}

// A Row or cell record outside the cell table (some writers put cells
// after the drawing records or among the sheet's last records): read as
// readers read it, into the cells the load makes; the save's re-read passes
// over it, since the save writes every cell from the book.
void StrayCell(CReader& reader)
{
    if (reader.PassesCellTable()) {
        const bool text = reader.Peek(String);
        if (CPassedFormulas* formulas = reader.PassedFormulas())
            PassShowingFormulas(reader, *formulas);
        else
            reader.Pass();
        while (text && reader.Peek(Records::Ids::Continue))
            reader.Pass();
        return;
    }
    CCellConsumer* cells = reader.CellConsumer();
    if (!cells || !cells->Begin(reader.Substream())) {
        reader.TakeTyped(reader.PeekId());
        return;
    }
    if (reader.Peek(Row))
        StreamRecord<Records::CRow>(reader, *cells);
    else
        StreamCell(reader, *cells);
}

bool IsRowOrCell(std::uint16_t id)
{
    return id == Row || IsCellRecord(id);
}

// The kinds of a sheet's records the load reads by their fields; records of
// the globals' kinds out of place in a sheet are kept whole.
bool IsSheetKind(std::uint16_t id)
{
    switch (id) {
    case Window2: case MergeCells: case Records::Ids::CodeName: case ColInfo: case DefColWidth:
    case DefaultRowHeight: case Dimensions: case Index:
        return true;
    default:
        return false;
    }
}

// The records after the cell table, up to the sheet's own EOF, each placed
// by its kind wherever the writer put it: writers put merged ranges,
// validations, notes and conditional formats before or after the drawing,
// and embedded charts before or after the window. A nested BOF ... EOF (an
// embedded chart) is taken whole, so its EOF never ends the sheet; Row and
// cell records are read as cells; an index block outside a table means
// nothing; every other record is kept in order for the save, typed when a
// sheet's class reads it. A sheet some writers end without EOF ends at the
// stream's end.
void AfterCellTable(CReader& reader)
{
    while (!reader.AtEnd()) {
        const std::uint16_t id = reader.PeekId();
        if (id == Records::Ids::Eof) {
            reader.Take(id);
            return;
        }
        if (id == Records::Ids::Bof)
            ChartSubstream(reader);
        else if (IsRowOrCell(id))
            StrayCell(reader);
        else if (id == DBCell)
            reader.Pass();
        else if (IsSheetKind(id))
            reader.TakeTyped(id);
        else
            reader.Take(id);
    }
}

} // namespace

bool StandsBeforeCellTable(std::uint16_t id)
{
    return IsBeforeTable(id);
}

bool IsCellRecord(std::uint16_t id)
{
    return StartsCellTable(id) || id == Array || id == Table || id == ShrFmla || id == String;
}

bool ChartSubstream(CReader& reader)
{
    if (!reader.TakeTyped(Records::Ids::Bof, Optional))
        return false;
    // Charts hold no substreams of their own; a BOF inside one is counted
    // all the same, so that only the chart's own EOF ends it.
    std::uint32_t depth = 0;
    while (!reader.AtEnd()) {
        const std::uint16_t id = reader.PeekId();
        reader.Take(id);
        if (id == Records::Ids::Bof)
            ++depth;
        else if (id == Records::Ids::Eof && depth-- == 0)
            break;
    }
    return true;
}

void Worksheet(CReader& reader)
{
    BeforeCellTable(reader);
    CellTable(reader);
    AfterCellTable(reader);
}

} // namespace Xls::Grammar

namespace Xls::Load {

void ReadWorksheet(CComStreamWrapper& stream, CSubstream& worksheet, bool passCellTable, CCellConsumer* cells,
                   CPassedFormulas* passedFormulas, WbLib::CLoadBudget* objects)
{
    CReader reader(worksheet, stream);
    reader.SetPassCellTable(passCellTable);
    reader.SetCellConsumer(cells);
    reader.SetPassedFormulas(passedFormulas);
    reader.SetObjectBudget(objects);
    reader.TakeTyped(Records::Ids::Bof);
    Grammar::Worksheet(reader);
}

void ReadWholeSubstream(CComStreamWrapper& stream, CSubstream& substream)
{
    CReader reader(substream, stream);
    reader.Take(Records::Ids::Bof);
    std::uint32_t depth = 0;
    while (!reader.AtEnd()) {
        const std::uint16_t id = reader.PeekId();
        reader.Take(id);
        if (id == Records::Ids::Bof)
            ++depth;
        else if (id == Records::Ids::Eof && depth-- == 0)
            break;
    }
}

} // namespace Xls::Load
