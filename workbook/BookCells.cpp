#include "workbook/BookImpl.h"

#include "model/Book.h"
#include "model/Names.h"
#include "model/Sheets.h"

namespace WbLib {

const _st_variant* CBookImpl::CellValueAt(const _st_address&) const { return nullptr; }
_st_variant CBookImpl::NameValue(uint16_t) const { return {}; }
_st_ref CBookImpl::ResolveReference(const _st_ref&, const _st_ref&) const { return {}; }
CalculationEngine::ICell* CBookImpl::CellAt(uint16_t, int32_t, int32_t) const { return nullptr; }
void CBookImpl::ForEachCellIn(const _st_ref&, const std::function<void(CalculationEngine::ICell&)>&) const {}
void CBookImpl::ForEachNameFormula(const std::function<void(CFormula&)>&) const {}
CFormula* CBookImpl::NameFormula(uint16_t) const { return nullptr; }
uint16_t CBookImpl::NameSheet(uint16_t) const { return _st_ref::NoSheet; }
uint16_t CBookImpl::DefineUnknownName(std::u16string_view) { return 0; }
Spreadsheet::DefinedName* CBookImpl::NameById(std::uint16_t) const { return nullptr; }
std::u16string CBookImpl::CellEditText(const Spreadsheet::Cell&) const { return {}; }
std::u16string CBookImpl::NameFormulaText(const Spreadsheet::DefinedName&) const { return {}; }
std::u16string CBookImpl::CellFormulaTextOf(const Spreadsheet::Cell&) const { return {}; }
std::u16string CBookImpl::ArrayFormulaTextOf(const Spreadsheet::ArrayFormula&) const { return {}; }

} // namespace WbLib
