#pragma once
// Applies the records of one worksheet substream to its model sheet: columns,
// the default row height, rows, cells, merged ranges and the views of the
// book's windows.

#include "storage/xls/LoadContext.h"
#include "storage/xls/RecordVisitor.h"
#include "storage/xls/Substream.h"

#include "model/SheetVisitor.h"

#include <cstdint>

namespace Spreadsheet {
class Cell;
class Datasheet;
} // namespace Spreadsheet

namespace Xls::Load {

// Fails with CAssertException "Load::Datasheet: Dimensions record is absent"
// when the list holds no Dimensions record.
void Datasheet(CContext& context, Spreadsheet::Datasheet& datasheet, const CSubstream& substream);

// Twips to thousandths of an inch through whole screen pixels.
std::int32_t TwipsToHeight(std::uint32_t twips);
// A column width in 1/256 of a character to thousandths of an inch.
std::int32_t ColumnWidth(std::uint16_t coldx);

// The cell records of one sheet's cell table.
class CCellLoader : public Visitors::CRecord {
public:
    CCellLoader(Spreadsheet::Datasheet& datasheet, CContext& context) : m_datasheet(datasheet), m_context(context) {}
    using Visitors::CRecord::Visit;

    void Visit(Records::CBlank& record) override;
    void Visit(Records::CMulBlank& record) override;
    void Visit(Records::CNumber& record) override;
    void Visit(Records::CRK& record) override;
    void Visit(Records::CMulRk& record) override;
    void Visit(Records::CLabelSst& record) override;
    void Visit(Records::CBoolErr& record) override;
    void Visit(Records::CFormula& record) override;
    void Visit(Records::CString& record) override;
    void Visit(Records::CShrFmla& record) override;
    void Visit(Records::CArray& record) override;

private:
    void SetFormula(Spreadsheet::Cell& cell, const std::u16string& text);
    // The cell at (rw, col) with its format, or null past the last column.
    Spreadsheet::Cell* Cell(std::uint16_t rw, std::uint16_t col, std::uint16_t ixfe);

    Spreadsheet::Datasheet& m_datasheet;
    CContext& m_context;
    Spreadsheet::Cell* m_lastFormulaCell = nullptr;
};

// Visits a sheet: a datasheet gets its records applied; every sheet gets
// the code name of its substream's CodeName record.
class CSheetLoader : public Spreadsheet::Visitors::Sheet {
public:
    CSheetLoader(CContext& context, const CSubstream& substream) : m_context(context), m_substream(substream) {}
    void Visit(Spreadsheet::Datasheet& sheet) override;
    void Visit(Spreadsheet::Sheet& sheet) override;

private:
    CContext& m_context;
    const CSubstream& m_substream;
};

} // namespace Xls::Load
