#include "storage/xls/CellTableSave.h"

#include "storage/xls/FormulaCompiler.h"
#include "storage/xls/GlobalsRewrite.h"
#include "storage/xls/KeptFormulas.h"
#include "storage/xls/SheetLoader.h"
#include "storage/xls/WorksheetRecords.h"

#include "foundation/Assert.h"
#include "foundation/Console.h"
#include "foundation/Units.h"
#include "model/ArrayFormulas.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Column.h"
#include "model/Datasheet.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/SharedFormulas.h"
#include "workbook/BookImpl.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace Xls::Save {

namespace {

constexpr std::uint16_t NoFormat = 0xFFFF;

std::uint16_t Ixfe(std::uint16_t style)
{
    return style == NoFormat ? 0 : style;
}

// Whether the cell is written as its value alone: not a formula of the
// book's, nor one the book keeps as the file's text or record. The runs of
// values and the single cell records take their cells through this one gate.
bool IsPlainValue(const CContext& context, const Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell,
                  std::int32_t row, std::int32_t column)
{
    if (cell.HasFormula() || !cell.UnreadFormula().empty())
        return false;
    const CKeptFormulas* kept = context.keptFormulas;
    return !kept || !kept->KeepsUnreadable() ||
           !kept->Find(static_cast<std::uint16_t>(sheet.SheetIndex()), static_cast<std::uint16_t>(row),
                       static_cast<std::uint16_t>(column));
}

bool IsRkNumber(const Spreadsheet::Cell& cell, std::uint32_t& rk)
{
    return cell.Value().IsNumber() && RkEncode(cell.Value().ToDouble(), rk);
}

// An empty cell that a record keeps: one with a format (an unformatted
// empty cell, such as the covered cells of a merge, writes nothing).
bool IsBlank(const Spreadsheet::Cell& cell)
{
    return cell.Value().IsEmpty() && cell.StyleIndex() != NoFormat;
}

std::u16string CellName(std::int32_t row, std::int32_t column)
{
    return _st_ref(0, row, column).ToString();
}

// One plain cell record assembled in its file form and put whole. The
// longest is a MulRk over all 256 columns.
class CCellRecordBytes {
public:
    explicit CCellRecordBytes(std::uint16_t id)
    {
        U16(id);
        U16(0);
    }
    void U8(std::uint8_t value) { m_bytes[m_size++] = value; }
    void U16(std::uint16_t value)
    {
        m_bytes[m_size++] = static_cast<std::uint8_t>(value);
        m_bytes[m_size++] = static_cast<std::uint8_t>(value >> 8);
    }
    void U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void Cell(std::uint16_t row, std::uint16_t column, std::uint16_t ixfe)
    {
        U16(row);
        U16(column);
        U16(ixfe);
    }
    void Double(double value)
    {
        std::memcpy(m_bytes + m_size, &value, 8);
        m_size += 8;
    }
    void Put(CRecordSink& out)
    {
        const std::uint32_t body = m_size - 4;
        m_bytes[2] = static_cast<std::uint8_t>(body);
        m_bytes[3] = static_cast<std::uint8_t>(body >> 8);
        out.PutBytes(m_bytes, m_size);
    }

private:
    std::uint8_t m_bytes[4 + 6 + 6 * 256];
    std::uint32_t m_size = 0;
};

// The cached result of a formula cell (FormulaValue).
Structures::Ptg::Ptr ExpToken(std::int32_t row, std::int32_t column)
{
    auto* exp = new Structures::Ptg::Exp(0x01);
    exp->row = static_cast<std::uint16_t>(row);
    exp->column = static_cast<std::uint16_t>(column);
    return Structures::Ptg::Ptr(exp);
}

Records::CRefU RefU(const _st_range& range)
{
    return {static_cast<std::uint16_t>(range.first.row), static_cast<std::uint16_t>(range.last.row),
            static_cast<std::uint8_t>(range.first.column), static_cast<std::uint8_t>(range.last.column)};
}

// A member cell holds its array formula's number in the sheet's collection:
// the formula is found by it, not by a search of every array formula for
// each member (a sheet of many array formulas would cost their count
// squared). The range is checked all the same, and a cell whose number does
// not name its formula is looked up by place.
const Spreadsheet::ArrayFormula* ArrayOf(Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell)
{
    Spreadsheet::ArrayFormulas& arrays = sheet.GetArrayFormulas();
    const _st_range point(_st_point(cell.RowIndex(), cell.ColumnIndex()));
    if (const Spreadsheet::ArrayFormula* array = arrays.OfCell(cell);
        array && array->Range().Contains(point))
        return array;
    for (std::uint32_t i = 0; i < arrays.Count(); ++i)
        if (const Spreadsheet::ArrayFormula* array = arrays.Item(i); array && array->Range().Contains(point))
            return array;
    return nullptr;
}

// A shared formula's index is its place in the sheet's collection; the
// search is for a collection that does not keep to that.
const Spreadsheet::SharedFormula* SharedOf(Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell)
{
    const std::uint16_t index = cell.SharedFormulaIndex();
    Spreadsheet::SharedFormulas& shared = sheet.GetSharedFormulas();
    if (const Spreadsheet::SharedFormula* formula = shared.Item(index); formula && formula->Index() == index)
        return formula;
    for (std::uint32_t i = 0; i < shared.Count(); ++i)
        if (const Spreadsheet::SharedFormula* formula = shared.Item(i); formula && formula->Index() == index)
            return formula;
    return nullptr;
}

// The cell's shared formula when the file can point at it: its record
// follows the formula of the range's first cell, so that cell must still be
// a member, and covers the range, so that the cell must lie in it. A member
// of a formula whose first cell was given a formula or value of its own, or
// was cleared or moved away, and a member a sort moved out of the range,
// have no record to point at and are written with formulas of their own.
const Spreadsheet::SharedFormula* AnchoredSharedOf(Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell)
{
    if (cell.SharedFormulaIndex() == Spreadsheet::Cell::NoIndex)
        return nullptr;
    const Spreadsheet::SharedFormula* shared = SharedOf(sheet, cell);
    if (!shared || !shared->Range().Contains(_st_range(_st_point(cell.RowIndex(), cell.ColumnIndex()))))
        return nullptr;
    const _st_point& first = shared->Range().first;
    const Spreadsheet::Cell* anchor = sheet.FindCell(first.row, first.column);
    return anchor && anchor->SharedFormulaIndex() == shared->Index() ? shared : nullptr;
}

// The cells of the range that use the shared formula, row by row up to each
// row's last used column.
std::uint8_t SharedUses(Spreadsheet::Datasheet& sheet, const Spreadsheet::SharedFormula& formula)
{
    unsigned count = 0;
    const _st_range& range = formula.Range();
    for (std::int32_t r = range.first.row; r <= range.last.row; ++r)
        for (std::int32_t c = range.first.column; c <= range.last.column; ++c)
            if (const Spreadsheet::Cell* cell = sheet.FindCell(r, c); cell && cell->SharedFormulaIndex() == formula.Index())
                ++count;
    return static_cast<std::uint8_t>(count);
}

// The formula's value as the one constant token of a formula: what a cell
// whose formula this format cannot hold is saved as. A text result longer
// than a constant holds comes whole with the String record after it.
Structures::Rgce::Rgce ValueTokens(const _st_variant& value)
{
    namespace Tok = Structures::Ptg;
    Structures::Rgce::Rgce tokens;
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Date: {
        auto* number = new Tok::Num(0x1F);
        number->value = value.ToDouble();
        tokens.emplace_back(number);
        break;
    }
    case VariantType::Boolean: {
        auto* boolean = new Tok::Bool(0x1D);
        boolean->value = value.ToBool() ? 1 : 0;
        tokens.emplace_back(boolean);
        break;
    }
    case VariantType::Error: {
        auto* error = new Tok::Err(0x1C);
        error->value = static_cast<std::uint8_t>(value.GetError());
        tokens.emplace_back(error);
        break;
    }
    default: {
        auto* text = new Tok::Str(0x17);
        const std::u16string_view string = value.IsString() ? value.GetString() : std::u16string_view();
        text->value = CXlString::FromText(string.substr(0, 255), 255);
        tokens.emplace_back(text);
        break;
    }
    }
    return tokens;
}

// The text a formula cell caches follows its Formula record (and the
// formula's own record) in a String record.
void PutCachedText(const Spreadsheet::Cell& cell, CRecordSink& out)
{
    if (!cell.Value().IsString())
        return;
    Records::CString text;
    text.value = CXlString::FromText(cell.Value().GetString(), 0xFFFF);
    out.Put(text);
}

// An array or shared formula's own record holds its range, which must lie
// in the file's grid; its member cells point at it.
void CheckGroupRange(const _st_range& range)
{
    Utils::Assert(range.last.row <= 0xFFFF && range.last.column <= 0xFF,
                  u"Its cells reach past row 65536 or column IV.");
}

void AppendFormula(CContext& context, Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell, CRecordSink& out)
{
    const std::int32_t row = cell.RowIndex(), column = cell.ColumnIndex();
    const auto* book = static_cast<const WbLib::CBookImpl*>(sheet.GetBook()->Cast(WbLib::CBookImpl::TypeId()));
    Records::CFormula held;
    Records::CFormula* formula = &held;
    formula->cell = {static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), Ixfe(cell.StyleIndex())};
    CachedValue(cell.Value(), formula->value);
    const _st_origin origin(static_cast<std::uint16_t>(sheet.SheetIndex()), row, column);
    const std::uint16_t sheetIndex = static_cast<std::uint16_t>(sheet.SheetIndex());
    // The array or shared formula the cell belongs to (its first cell), if
    // any: the first cell is written first, and when that formula cannot be
    // written each of its cells goes as its value.
    std::optional<_st_range> group;
    const auto writtenAsValues = [&] {
        return group && context.formulasAsValues.count({sheetIndex, group->first.row, group->first.column}) != 0;
    };
    Records::Ptr anchor;
    try {
        if (cell.GetFlags() & Spreadsheet::Cell::ArrayMember) {
            const Spreadsheet::ArrayFormula* array = ArrayOf(sheet, cell);
            Utils::Assert(array != nullptr, u"the cell's array formula is missing");
            group = array->Range();
            const _st_range& range = *group;
            if (range.first.row == row && range.first.column == column) {
                CheckGroupRange(range);
                auto* record = new Records::CArray;
                anchor = Records::Ptr(record);
                record->range = RefU(range);
                CompileFormula(book ? book->ArrayFormulaTextOf(*array, true) : std::u16string(), context, origin,
                               record->formula, false, false);
            }
            if (!writtenAsValues())
                formula->formula.rgce.push_back(ExpToken(range.first.row, range.first.column));
        } else if (const Spreadsheet::SharedFormula* shared = AnchoredSharedOf(sheet, cell)) {
            group = shared->Range();
            const _st_range& range = *group;
            if (range.first.row == row && range.first.column == column) {
                CheckGroupRange(range);
                auto* record = new Records::CShrFmla;
                anchor = Records::Ptr(record);
                record->range = RefU(range);
                record->cUse = SharedUses(sheet, *shared);
                CompileFormula(book ? book->CellFormulaTextOf(cell, true) : cell.FormulaText(), context, origin, record->formula, true, false);
            }
            if (!writtenAsValues()) {
                formula->grbit |= Records::CFormula::ShrFmla;
                formula->formula.rgce.push_back(ExpToken(range.first.row, range.first.column));
            }
        } else {
            CompileFormula(book ? book->CellFormulaTextOf(cell, true) : cell.FormulaText(), context, origin, formula->formula, false, false);
        }
    } catch (const CAssertException& failed) {
        // A formula the format cannot hold (one reading a cell past column
        // IV) is saved as its value, and the console says so: an array or
        // shared formula's cells all go so, told once at its first cell.
        anchor = Records::Ptr();
        if (group) {
            context.formulasAsValues.insert({sheetIndex, group->first.row, group->first.column});
            if (context.book)
                context.book->GetConsole().WriteLine(u"The formula of cells " + _st_range(*group).ToString() +
                                                     u" cannot be written in this format and each is saved as its "
                                                     u"value: " + failed.Message());
        } else {
            if (context.book)
                context.book->GetConsole().WriteLine(u"The formula of cell " + CellName(row, column) +
                                                     u" cannot be written in this format and is saved as its value: " +
                                                     failed.Message());
            formula->formula.rgce = ValueTokens(cell.Value());
            formula->formula.rgcb.clear();
        }
    }
    if (writtenAsValues()) {
        formula->formula.rgce = ValueTokens(cell.Value());
        formula->formula.rgcb.clear();
    }
    out.Put(held);
    if (anchor)
        out.Put(*anchor);
    PutCachedText(cell, out);
}

// A formula the book could not compile, written back with the tokens the
// source file gave it and the cell's value; false when the file's record
// is not at hand or its tokens name what the new file does not hold.
bool AppendKeptFormula(CContext& context, Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell,
                       std::uint16_t row, std::uint16_t column, CRecordSink& out)
{
    const std::vector<std::uint8_t>* kept =
        context.keptFormulas
            ? context.keptFormulas->Find(static_cast<std::uint16_t>(sheet.SheetIndex()), row, column)
            : nullptr;
    if (!kept)
        return false;
    Records::CUnknown record(Records::Ids::Formula);
    record.body = *kept;
    if (!context.keptFormulas->Rewrite(record.body, context))
        return false;
    const std::uint16_t ixfe = Ixfe(cell.StyleIndex());
    record.body[4] = static_cast<std::uint8_t>(ixfe);
    record.body[5] = static_cast<std::uint8_t>(ixfe >> 8);
    std::uint8_t value[8];
    CachedValue(cell.Value(), value);
    std::memcpy(record.body.data() + 6, value, 8);
    out.Put(record);
    PutCachedText(cell, out);
    return true;
}

// A kept formula whose file record is not at hand (the book came from
// another format) or names what the new file does not hold: its text
// compiled for this format, with the cell's value. False when the text does
// not compile.
bool AppendKeptFormulaText(CContext& context, Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell,
                           std::uint16_t row, std::uint16_t column, CRecordSink& out)
{
    Records::CFormula record;
    record.cell = {row, column, Ixfe(cell.StyleIndex())};
    CachedValue(cell.Value(), record.value);
    try {
        CompileFormula(u"=" + std::u16string(cell.UnreadFormula()), context,
                       _st_origin(static_cast<std::uint16_t>(sheet.SheetIndex()), row, column), record.formula, false,
                       false);
    } catch (const CAssertException&) {
        return false;
    }
    if (record.formula.rgce.empty())
        return false;
    out.Put(record);
    PutCachedText(cell, out);
    return true;
}

// The caller knows where the cell is: asking the cell costs a walk to its
// row and column objects for each of a million cells.
void AppendSingle(CContext& context, Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell, std::uint16_t row,
                  std::uint16_t column, CRecordSink& out)
{
    const Records::CCellRef at{row, column, Ixfe(cell.StyleIndex())};
    if (cell.HasFormula()) {
        AppendFormula(context, sheet, cell, out);
        return;
    }
    // A formula text the book could not read is written back with the
    // file's tokens; without them the cell keeps the value the file gave
    // it, and the console says so.
    const std::u16string_view unread = cell.UnreadFormula();
    if (!unread.empty() && context.book) {
        if (AppendKeptFormula(context, sheet, cell, row, column, out) ||
            AppendKeptFormulaText(context, sheet, cell, row, column, out))
            return;
        context.book->GetConsole().WriteLine(u"The formula of cell " + CellName(row, column) +
                                             u" could not be read and is saved as its value: =" +
                                             std::u16string(unread));
    } else if (unread.empty() && context.keptFormulas && context.keptFormulas->KeepsUnreadable() &&
               AppendKeptFormula(context, sheet, cell, row, column, out)) {
        // A formula the load could not read (its tokens or their extra
        // data run past its record) left the cell its value: the file's
        // record goes back with it.
        return;
    }
    const _st_variant& value = cell.Value();
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Date: {
        std::uint32_t rk = 0;
        if (RkEncode(value.ToDouble(), rk)) {
            CCellRecordBytes record(Records::Ids::RK);
            record.Cell(row, column, at.ixfe);
            record.U32(rk);
            record.Put(out);
        } else {
            CCellRecordBytes record(Records::Ids::Number);
            record.Cell(row, column, at.ixfe);
            record.Double(value.ToDouble());
            record.Put(out);
        }
        break;
    }
    case VariantType::Boolean:
    case VariantType::Error: {
        CCellRecordBytes record(Records::Ids::BoolErr);
        record.Cell(row, column, at.ixfe);
        record.U8(value.IsError() ? static_cast<std::uint8_t>(value.GetError()) : (value.ToBool() ? 1 : 0));
        record.U8(value.IsError() ? 1 : 0);
        record.Put(out);
        break;
    }
    case VariantType::String: {
        const std::uint32_t index = context.strings.Index(cell);
        if (index == CStringTable::NoIndex)
            throw CAssertException(u"The text of cell " + CellName(row, column) +
                                   u" was not collected.");
        CCellRecordBytes record(Records::Ids::LabelSst);
        record.Cell(row, column, at.ixfe);
        record.U32(index);
        record.Put(out);
        break;
    }
    case VariantType::Empty:
        if (cell.StyleIndex() != NoFormat) {
            CCellRecordBytes record(Records::Ids::Blank);
            record.Cell(row, column, at.ixfe);
            record.Put(out);
        }
        break;
    default: break;
    }
}

} // namespace

void CachedValue(const _st_variant& value, std::uint8_t (&out)[8])
{
    std::memset(out, 0, sizeof out);
    auto special = [&out](std::uint8_t kind, std::uint8_t data) {
        out[0] = kind;
        out[2] = data;
        out[6] = 0xFF;
        out[7] = 0xFF;
    };
    switch (value.Type()) {
    case VariantType::Boolean: special(1, value.ToBool() ? 1 : 0); break;
    case VariantType::Error: special(2, static_cast<std::uint8_t>(value.GetError())); break;
    case VariantType::String: special(value.GetString().empty() ? 3 : 0, 0); break;
    case VariantType::Empty: special(3, 0); break;
    case VariantType::Number:
    case VariantType::Date: {
        const double number = value.ToDouble();
        std::memcpy(out, &number, 8);
        break;
    }
    default: break;
    }
}

bool RkEncode(double x, std::uint32_t& rk)
{
    auto attempt = [&rk](double value, std::uint32_t x100) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        const auto high = static_cast<std::uint32_t>(bits >> 32);
        if (static_cast<std::uint32_t>(bits) == 0 && (high & 3) == 0) {
            rk = high | x100;
            return true;
        }
        if (std::floor(value) == value && value >= -536870912.0 && value <= 536870911.0) {
            rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) << 2) | 2 | x100;
            return true;
        }
        return false;
    };
    if (!std::isfinite(x))
        return false;
    // An encoding counts only when readers decode it to x itself: x * 100
    // may round, or overflow to an infinity whose bits pass the test above.
    return (attempt(x, 0) || attempt(x * 100, 1)) && Records::DecodeRk(rk) == x;
}

std::uint16_t HeightToTwips(std::int32_t height)
{
    const int dpi = Utils::GetScreenDpi(false);
    const int pixels = Utils::MulDiv(height, dpi, 1000);
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(pixels) * 1440 / dpi);
}

CRowCells::CRowCells(Spreadsheet::Datasheet& sheet) : m_sheet(sheet)
{
    const _st_ref& used = sheet.UsedRange();
    if (!used.IsValid())
        return;
    m_first = std::max(used.range.first.column, 0);
    m_last = used.range.last.column;
    for (std::int32_t c = m_first; c <= m_last; ++c) {
        const Spreadsheet::Column* column = sheet.FindColumn(c);
        m_columnSlots.push_back(column ? column->StorageIndex() : -1);
    }
}

const Spreadsheet::Cell* CRowCells::Find(const Spreadsheet::Row& row, std::int32_t column) const
{
    const std::int32_t slot = m_columnSlots[static_cast<std::size_t>(column - m_first)];
    return slot < 0 ? nullptr : m_sheet.Grid().Find(row.StorageIndex(), slot);
}

bool AppendRow(const CRowCells& cells, std::int32_t row, const Records::CRow* fileRow, bool blockHasRow,
               bool lastOfBlock, CRecordSink& out)
{
    Spreadsheet::Datasheet& sheet = cells.Sheet();
    const Spreadsheet::Row* object = sheet.FindRow(row);
    Spreadsheet::Rows& rows = sheet.GetRows();
    const bool hidden = rows.IsHidden(row);
    const std::int32_t height = rows.Height(row);
    const bool formatted = object && object->StyleIndex() != NoFormat;
    // The file's own Row record stays, as the file wrote it, while the book
    // shows the row at its height.
    const bool keepsFileTwips =
        fileRow && !(fileRow->miyRw & 0x8000) && Load::TwipsToHeight(fileRow->miyRw) == height;
    if (!formatted && !hidden && !keepsFileTwips && height == sheet.StandardHeight() && (blockHasRow || !lastOfBlock))
        return false;
    Records::CRow held;
    Records::CRow* record = &held;
    record->rw = static_cast<std::uint32_t>(row);
    if (object) {
        record->flags = static_cast<std::uint8_t>(object->OutlineLevel() & Records::CRow::OutLevelMask);
        if (formatted) {
            record->flags |= Records::CRow::GhostDirty;
            record->format = static_cast<std::uint16_t>(object->StyleIndex() & 0x0FFF);
        }
        std::int32_t first = -1, last = -1;
        for (std::int32_t c = cells.FirstColumn(); c <= std::min(cells.LastColumn(), 0xFF); ++c)
            if (cells.Find(*object, c)) {
                if (first < 0)
                    first = c;
                last = c;
            }
        if (first >= 0) {
            record->colMic = static_cast<std::uint16_t>(first);
            record->colMac = static_cast<std::uint16_t>(last + 1);
        }
    }
    if (keepsFileTwips) {
        record->miyRw = fileRow->miyRw;
        record->flags |= fileRow->flags & Records::CRow::Unsynced;
    } else {
        record->miyRw = HeightToTwips(height);
        record->flags |= Records::CRow::Unsynced;
    }
    if (hidden)
        record->flags |= Records::CRow::DyZero;
    record->reserved3 = 1;
    out.Put(held);
    return true;
}

void AppendCells(CContext& context, const CRowCells& cells, std::int32_t row, CRecordSink& out)
{
    Spreadsheet::Datasheet& sheet = cells.Sheet();
    const Spreadsheet::Row* object = sheet.FindRow(row);
    if (!object)
        return;
    const std::int32_t lastColumn = cells.LastColumn();
    for (std::int32_t c = cells.FirstColumn(); c <= lastColumn; ++c) {
        const Spreadsheet::Cell* cell = cells.Find(*object, c);
        if (!cell)
            continue;
        // Past the file's grid: left out, the worksheet's save tells which.
        if (c > 0xFF || row > 0xFFFF)
            break;
        // Runs of blank cells and of RK numbers in adjacent columns, each
        // member's field taken as the run is found.
        std::uint32_t rk = 0;
        const bool plain = IsPlainValue(context, sheet, *cell, row, c);
        const bool blank = plain && IsBlank(*cell);
        const bool number = plain && !blank && IsRkNumber(*cell, rk);
        if (blank || number) {
            const auto at = static_cast<std::uint16_t>(c);
            CCellRecordBytes record(blank ? Records::Ids::MulBlank : Records::Ids::MulRk);
            record.U16(static_cast<std::uint16_t>(row));
            record.U16(at);
            const auto addMember = [&](const Spreadsheet::Cell& member, std::uint32_t memberRk) {
                record.U16(Ixfe(member.StyleIndex()));
                if (!blank)
                    record.U32(memberRk);
            };
            addMember(*cell, rk);
            std::int32_t end = c;
            while (end + 1 <= std::min(lastColumn, 0xFF)) {
                const Spreadsheet::Cell* next = cells.Find(*object, end + 1);
                std::uint32_t nextRk = 0;
                if (!next || !IsPlainValue(context, sheet, *next, row, end + 1) ||
                    (blank ? !IsBlank(*next) : !IsRkNumber(*next, nextRk)))
                    break;
                addMember(*next, nextRk);
                ++end;
            }
            if (end > c) {
                record.U16(static_cast<std::uint16_t>(end));
                record.Put(out);
                c = end;
                continue;
            }
        }
        AppendSingle(context, sheet, *cell, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(c), out);
    }
}

} // namespace Xls::Save
