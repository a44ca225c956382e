#pragma once
// The range-level children of a worksheet (shared formulas, array formulas,
// merged areas) and its cells. The document check has already refused
// coordinates outside the grid, unknown error codes and oversized areas.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class Cell;
class Datasheet;
} // namespace Spreadsheet

namespace XmlStorage::Load {

// Cells: one c element per cell.
class CCellsReader : public CObject {
public:
    CCellsReader(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
        : CObject(parser), m_context(context), m_sheet(sheet)
    {
    }
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
};

// MergedCells: one Area per merged range.
class CMergedCellsReader : public CObject {
public:
    CMergedCellsReader(Parser& parser, Spreadsheet::Datasheet& sheet) : CObject(parser), m_sheet(sheet) {}
    void OnChild(Utils::CStringRef name) override;

private:
    Spreadsheet::Datasheet& m_sheet;
};

// ArrayFormulas and SharedFormulas: one Formula per formula, in list order.
class CRangeFormulasReader : public CObject {
public:
    CRangeFormulasReader(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet, bool array)
        : CObject(parser), m_context(context), m_sheet(sheet), m_array(array)
    {
    }
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
    bool m_array;
    std::uint32_t m_sharedFormulas = 0;  // read so far: the next one's place
};

} // namespace XmlStorage::Load
