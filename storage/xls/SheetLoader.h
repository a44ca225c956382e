#pragma once
// Applies the records of one worksheet substream to its model sheet: columns,
// the default row height, rows, cells, merged ranges and the views of the
// book's windows.

#include "storage/xls/FormulaText.h"
#include "storage/xls/LoadContext.h"
#include "storage/xls/Reader.h"
#include "storage/xls/RecordVisitor.h"
#include "storage/xls/WorksheetRecords.h"
#include "storage/xls/Substream.h"

#include "workbook/PackedFormulaTable.h"

#include "model/CellFill.h"
#include "model/SheetVisitor.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Spreadsheet {
class Cell;
class Column;
class Datasheet;
class Row;
} // namespace Spreadsheet

namespace WbLib {
class CBookImpl;
}

namespace Xls::Load {

// Fails with CAssertException "Load::Datasheet: Dimensions record is absent"
// when the list holds no Dimensions record. cellsApplied: the columns, the
// default row height and the cell table came through a CCellTableApplier
// while the substream was read.
void Datasheet(CContext& context, Spreadsheet::Datasheet& datasheet, const CSubstream& substream,
               bool cellsApplied = false);

// Twips to thousandths of an inch through whole screen pixels.
std::int32_t TwipsToHeight(std::uint32_t twips);
// A column width in 1/256 of a character to thousandths of an inch.
std::int32_t ColumnWidth(std::uint16_t coldx);

// The cell records of one sheet's cell table.
class CCellLoader : public Visitors::CRecord, private Spreadsheet::CellFill::Again {
public:
    CCellLoader(Spreadsheet::Datasheet& datasheet, CContext& context)
        : m_datasheet(datasheet), m_context(context), m_fill(datasheet, this)
    {
    }
    using Visitors::CRecord::Visit;

    void Visit(Records::CBlank& record) override;
    void Visit(Records::CMulBlank& record) override;
    void Visit(Records::CNumber& record) override;
    void Visit(Records::CRK& record) override;
    void Visit(Records::CMulRk& record) override;
    void Visit(Records::CLabelSst& record) override;
    void Visit(Records::CLabel& record) override;
    void Visit(Records::CBoolErr& record) override;
    void Visit(Records::CFormula& record) override;
    void Visit(Records::CString& record) override;
    void Visit(Records::CShrFmla& record) override;
    void Visit(Records::CArray& record) override;
    // A Formula, Array, ShrFmla, MulRk or MulBlank record's body; false,
    // with nothing applied, when it is not one read here without a fault.
    bool Body(std::uint16_t id, const std::uint8_t* body, std::uint16_t size);
    // The value cells, whether from a record or straight from its body.
    // Number and SharedString run once a cell in the record run: forced
    // inline, as the run's other callees (Formula records in the run make
    // it too long for the compiler to inline them on its own).
    void Blank(std::uint16_t rw, std::uint16_t col, std::uint16_t ixfe) { Cell(rw, col, ixfe); }
    [[gnu::always_inline]] void Number(std::uint16_t rw, std::uint32_t col, std::uint16_t ixfe, double value);
    [[gnu::always_inline]] void SharedString(std::uint16_t rw, std::uint16_t col, std::uint16_t ixfe,
                                             std::uint32_t isst);
    void BoolErr(std::uint16_t rw, std::uint16_t col, std::uint16_t ixfe, std::uint8_t value, bool error);
    // After the sheet's last cell record: notes the cells whose shared
    // formula never came.
    void Finish();

private:
    // A MulRk or MulBlank body: its cells as the records give them.
    bool Multiple(std::uint16_t id, const std::uint8_t* body, std::uint16_t size);
    void ApplyFormula(const Records::CCellRef& cell, const std::uint8_t* value, std::uint16_t grbit,
                 const Formulas::CFormulaBytes& formula);
    // A Formula record's cell with its format and the file's value; null
    // when it has no place.
    Spreadsheet::Cell* FormulaCell(const Records::CCellRef& cell, const std::uint8_t* value);
    // The formula of the Formula record's cell just placed.
    void CellFormula(const Records::CCellRef& cell, std::uint16_t grbit, const Formulas::CFormulaBytes& formula);
    // A Formula record body that copies the last formula of its column
    // applied without reading its tokens; false, with nothing applied, for
    // any other.
    bool CopyOfColumnShape(const std::uint8_t* body, std::uint16_t size);
    void ApplySharedFormula(const Records::CRefU& range, const Formulas::CFormulaBytes& formula);
    struct CKnownShape;
    // The compiled formula of a shape met before, attached to the cell at
    // (rw, col) of this sheet, which has no formula yet; false when the
    // cell has one or the shape's entry went.
    bool AttachKnownShape(Spreadsheet::Cell& cell, std::uint16_t rw, std::uint16_t col, const CKnownShape& shape);
    // The formula of the cell at (rw, col), compiled once a shape.
    // ownTokens: the bytes are the cell's record's, not a shared formula's.
    void SetCellFormula(Spreadsheet::Cell& cell, std::uint16_t rw, std::uint16_t col,
                        const Formulas::CFormulaBytes& formula, bool ownTokens);
    // Whether formulas naming defined names may share a compiled shape:
    // a name's text reads as that name at every cell of the sheet, unless
    // the book has a name that reads as a cell (an .xls book's "TAX1") or
    // as more than a name ("C1+D1"), whose text may compile as cells,
    // relative to where it stands.
    bool NamesKeyed();
    void ApplyArrayFormula(const Records::CRefU& range, const Formulas::CFormulaBytes& formula);
    void SetFormula(Spreadsheet::Cell& cell, const std::u16string& text);
    // The book refused a formula: the load's notes say where.
    void NoteRefusedFormula(std::int32_t row, std::int32_t column);
    void NoteArrayLoss(std::u16string_view kind, const Records::CRefU& range);
    // The column object of (rw, col), with m_row its row object; null past
    // the last column, where the cell is left out and named (Unplaced). The
    // one check of a cell's place: the column comes as far as the record
    // reaches, also past the format's last (a MulRk's items run on), never
    // cut back to a column of the sheet.
    Spreadsheet::Column* Where(std::uint16_t rw, std::uint32_t col);
    // A cell left out at (rw, col): the cells left out next to each other
    // along a row (a MulRk's items, records side by side) are named once, by
    // the first, with their count.
    [[gnu::noinline]] void Unplaced(std::uint16_t rw, std::uint32_t col);
    void NoteUnplacedRun();
    // Where's way when the row or the column is not at hand: kept apart so
    // that the common way stays short.
    [[gnu::noinline]] Spreadsheet::Column* WhereInNewRowOrColumn(std::uint16_t rw, std::uint16_t col);
    // A cell the grid had no place for is counted as not placed.
    Spreadsheet::Cell* Counted(Spreadsheet::Cell* cell);
    // A cell the file gives again loses the formula an earlier record
    // gave it; new cells, most of a load, never come here.
    void GivenAgain(Spreadsheet::Cell& cell) override;
    // Takes the formula (compiled, kept as text, or awaited as a shared
    // formula) from the cell, out of the calculation too.
    [[gnu::noinline]] void DropEarlierFormula(Spreadsheet::Cell& cell);
    // A MulBlank entry.
    void BlankItem(std::uint16_t rw, std::uint32_t col, std::uint16_t ixfe);
    // A MulRk or MulBlank whose last column is not the one its items reach
    // (a record cut by whole items reads an item's bytes as its last
    // column): its items are kept at their columns and the open names it.
    void CheckRunEnd(std::uint16_t rw, std::uint16_t colFirst, std::uint16_t colLast, std::size_t items);
    // The cell at (rw, col) with its format and no value, or null past the
    // last column.
    Spreadsheet::Cell* Cell(std::uint16_t rw, std::uint32_t col, std::uint16_t ixfe);

    Spreadsheet::Datasheet& m_datasheet;
    CContext& m_context;
    // The book's layer, looked up by the first copy down a column.
    WbLib::CBookImpl* m_impl = nullptr;
    // Every value cell is filled through it; the formula cells are placed
    // through it too.
    Spreadsheet::CellFill m_fill;
    Spreadsheet::Cell* m_lastFormulaCell = nullptr;
    // Cells the grid had no place for, counted by Finish.
    std::uint64_t m_unplaced = 0;
    // The cells left out past the last column not named yet: from
    // (rw, col) on, count of them.
    struct {
        std::uint16_t rw = 0;
        std::uint32_t col = 0;
        std::uint32_t count = 0;
    } m_unplacedRun;
    // The row and column objects of the cells placed so far: a table comes
    // row by row, so nearly every cell finds both here rather than by number.
    // Nothing removes rows or columns while the table is applied.
    Spreadsheet::Row* m_row = nullptr;
    std::vector<Spreadsheet::Column*> m_columns;
    // Kept from one formula to the next.
    Formulas::CTextWriter m_texts;
    Formulas::CFormulaBuffer m_formulaBytes;
    // The compiled formula of each formula shape met on the sheet: a column
    // of copies is compiled once, not once a cell. The entry is not held
    // here (it may be freed and its identifier reused): the generation
    // tells whether the identifier still names it.
    struct CKnownShape {
        std::uint32_t identifier = WbLib::CPackedFormulaTable::NoFormula;
        std::uint16_t flags = 0;
        std::uint32_t generation = 0;
    };
    using CKnownShapes = std::unordered_map<std::string, CKnownShape>;
    CKnownShapes m_shapes;
    // The key is written at the start of m_shapeKey, which only grows.
    std::string m_shapeKey;
    std::string m_lookupKey;
    // The shape a column's last formula took, looked at before the hash:
    // a column of copies finds its shape by one comparison of the keys,
    // or by the record's bytes against the formula's (copy) before any key.
    // Each points into m_shapes and is dropped with any entry taken out.
    struct CColumnShape {
        const CKnownShapes::value_type* shape = nullptr;
        Formulas::CColumnCopy copy;
    };
    std::vector<CColumnShape> m_columnShapes;
    const CKnownShapes::value_type* KnownShape(std::uint16_t col, std::string_view key);
    void KeepColumnCopy(std::uint16_t col, std::uint16_t rw, const Formulas::CFormulaBytes& formula, bool ownTokens);
    // The shared formulas read so far, by their first cell (row << 16 |
    // column), and the cells that point at one that has not come yet.
    struct CSharedShape {
        Records::CRefU range;
        std::vector<std::uint8_t> tokens;
        std::vector<std::uint8_t> extras;
        std::uint32_t count = 0;
        Formulas::CFormulaBytes Bytes() const;
    };
    struct CWaitingCell {
        std::uint16_t rw = 0, col = 0;
    };
    // The shared formula a cell's pointer at that cell names when its range
    // holds (rw, col): the one whose record follows that cell's, else the
    // one whose range starts there.
    const CSharedShape* SharedAt(std::uint16_t anchorRow, std::uint16_t anchorColumn, std::uint16_t rw,
                                 std::uint16_t col) const;
    std::unordered_map<std::uint32_t, CSharedShape> m_shared;
    // Keyed as m_shared is.
    std::unordered_map<std::uint32_t, std::vector<CWaitingCell>> m_waitingForShared;
    // The cells still waiting, a bit a cell (a waiting cell was placed, so
    // its column is at most LastLoadedColumn): a later record of a cell
    // takes it out, and the lists above may name it after that.
    class CWaitingCells {
    public:
        bool Empty() const { return m_count == 0; }
        void Add(std::uint16_t rw, std::uint16_t col);
        // Whether the cell was waiting.
        bool Remove(std::uint16_t rw, std::uint16_t col);
        void Clear();

    private:
        static constexpr std::size_t Words = 5;
        std::vector<std::array<std::uint64_t, Words>> m_rows;
        std::size_t m_count = 0;
    };
    CWaitingCells m_waitingCells;
    // Waiting cells the range of their shared formula left out.
    std::vector<CWaitingCell> m_outsideShared;
    // Some writers point the cells of a shared formula at the cell whose
    // record the ShrFmla record follows, not at its range's first cell:
    // that cell (row << 16 | column) names the formula's first cell.
    std::unordered_map<std::uint32_t, std::uint32_t> m_sharedAliases;
};

// Applies a datasheet's cell table while the grammar reads it, once the
// columns and the default row height before it are applied (rows compare
// their height with the default). Row and cell records outside the table
// come to it too: it begins once, at the first of them.
class CCellTableApplier : public CCellConsumer {
public:
    CCellTableApplier(CContext& context, Spreadsheet::Datasheet& datasheet)
        : m_datasheet(datasheet), m_cells(datasheet, context)
    {
    }
    bool Begin(const CSubstream& before) override;
    void Apply(Records::CRecord& record) override;
    bool ApplyBody(std::uint16_t id, const std::uint8_t* body, std::uint16_t size) override
    {
        return m_cells.Body(id, body, size);
    }
    std::uint32_t ApplyRun(const std::uint8_t* records, std::uint32_t bytes, std::uint16_t& lastId) override;
    bool Began() const { return m_began; }
    void Finish() { m_cells.Finish(); }

private:
    // Inline into ApplyRun: it runs once a record.
    [[gnu::always_inline]] void ApplyFixed(std::uint16_t id, const std::uint8_t* body);

    Spreadsheet::Datasheet& m_datasheet;
    CCellLoader m_cells;
    bool m_began = false;
};

// Visits a sheet: a datasheet gets its records applied; every sheet gets
// the code name of its substream's CodeName record.
class CSheetLoader : public Spreadsheet::Visitors::Sheet {
public:
    CSheetLoader(CContext& context, const CSubstream& substream, bool cellsApplied = false)
        : m_context(context), m_substream(substream), m_cellsApplied(cellsApplied)
    {
    }
    void Visit(Spreadsheet::Datasheet& sheet) override;
    void Visit(Spreadsheet::Sheet& sheet) override;

private:
    CContext& m_context;
    const CSubstream& m_substream;
    bool m_cellsApplied;
};

} // namespace Xls::Load
