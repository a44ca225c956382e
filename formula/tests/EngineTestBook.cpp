/*
 * Backs the compiler and calculation engine with an in-memory workbook. Text entered for a cell or
 * name is compiled to packed bytes, wrapped in a formula whose slot points at the value it stores
 * into, and handed to the engine, which reads cells and names back through the lookup overrides.
 * Formulas and the engine hold plain pointers into this object, so cells stay at fixed addresses.
 * Cell changes made while loading is set are not reported, so the engine must be rebuilt and fully
 * calculated before results are read.
 */
#include "formula/tests/EngineTestBook.h"

#include "formula/Arguments.h"
#include "formula/TruthRule.h"

#include "foundation/Utf.h"

#include <chrono>
#include <cctype>

namespace EngineTest {

namespace {

// Scans the text only to learn its shape and '$' marks, then lets the range reader work out the
// position. "$B12" sets columnAbsolute and leaves rowAbsolute false. The flags may already be
// written when this returns false; cell is set only on success.
bool ReadCell(std::string_view text, _st_point& cell, bool& columnAbsolute, bool& rowAbsolute)
{
    size_t i = 0;
    columnAbsolute = i < text.size() && text[i] == '$';
    if (columnAbsolute)
        ++i;
    const size_t letters = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        ++i;
    // One to three column letters are accepted, so "ABCD1" and "12" both stop here.
    if (i == letters || i - letters > 3)
        return false;
    rowAbsolute = i < text.size() && text[i] == '$';
    if (rowAbsolute)
        ++i;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digits || i != text.size())
        return false;
    // The range reader takes the '$' marks itself.
    const _st_range range = _st_range::FromText(text);
    if (!range.IsValid())
        return false;
    cell = range.first;
    return true;
}

} // namespace

CTestBook::CTestBook()
{
    compiler = std::make_unique<FormulaCompiler::CCompiler>(*this);
    compiler->SetRegistry(&registry);
    engine = std::make_unique<CCalculationEngine>(*this);
    engine->SetRegistry(&registry);
}

CTestBook::~CTestBook()
{
    // Members are destroyed in reverse order of declaration, which would free the names, cells and
    // formulas before the engine. Resetting it here ends the engine while everything it points at
    // still exists.
    engine.reset();
}

// Gives the place of a cell pointer in the dense grid, growing the grid as needed, or null for a
// position that belongs in the map. The address holds only until the next growth.
CTestCell** CTestBook::DenseSlot(uint16_t sheet, int32_t row, int32_t column) const
{
    if (sheet > 1 || row < 0 || row >= DenseRows || column < 0 || column >= DenseColumns)
        return nullptr;
    if (m_dense.size() <= sheet)
        m_dense.resize(sheet + 1u);
    std::vector<CTestCell*>& cells = m_dense[sheet];
    // Row by row: row 2, column 3 lands at 2 * 8 + 3 = 19.
    const size_t at = size_t(row) * DenseColumns + size_t(column);
    if (cells.size() <= at)
        cells.resize(std::max(at + 1, cells.size() * 2), nullptr);
    return &cells[at];
}

CTestCell& CTestBook::CellFor(uint16_t sheet, int32_t row, int32_t column)
{
    CTestCell** slot = DenseSlot(sheet, row, column);
    // Either branch yields a reference to a stored pointer, null for a new position, so the
    // assignment below fills the grid or the map alike. The cell itself lives in the deque, where
    // appending moves no element, so formula slots into it stay valid.
    CTestCell*& cell = slot != nullptr ? *slot : m_cells[Key(sheet, row, column)];
    if (cell == nullptr) {
        cell = &m_storage.emplace_back();
        cell->address = {sheet, {row, column}};
        ++m_cellCount;
    }
    return *cell;
}

void CTestBook::Open()
{
    loading = false;
    engine->Rebuild();
    engine->Calculate(CCalculationEngine::OptionFullRecalculation);
    engine->Calculate();
}

void CTestBook::SetValue(uint16_t sheet, int32_t row, int32_t column, const _st_variant& value)
{
    CTestCell& cell = CellFor(sheet, row, column);
    if (cell.formula != nullptr) {
        // The formula leaves the engine before the constant is written. The object itself stays
        // owned by m_formulas.
        engine->RemoveFormula(*cell.formula);
        cell.formula = nullptr;
    }
    cell.value = value;
    if (!loading)
        engine->MarkReferenceChanged(_st_ref(sheet, row, column));
}

std::unique_ptr<CTestFormula> CTestBook::Compile(const _st_origin& origin, const std::string& text, bool makeRelative)
{
    FormulaCompiler::CCompiled out;
    compiler->Compile(origin, Utils::CStringRef(text), out, makeRelative);
    if (out.length == 0)
        return nullptr;
    auto formula = std::make_unique<CTestFormula>();
    // The bytes are copied, so the formula does not depend on the compiler's output after this
    // returns.
    formula->bytes.assign(out.data, out.data + out.length);
    formula->origin = origin;
    formula->state = static_cast<uint16_t>(formula->state | (out.flags & CFormula::CompilerFlags));
    return formula;
}

bool CTestBook::SetFormula(uint16_t sheet, int32_t row, int32_t column, const std::string& text)
{
    // "{=...}" is a one-cell array formula.
    const bool array = text.size() > 3 && text.front() == '{' && text.back() == '}';
    // Compiling comes before the cell is touched, so text that fails leaves the old formula and
    // value in place.
    auto formula = Compile({sheet, row, column}, array ? text.substr(1, text.size() - 2) : text, true);
    if (!formula)
        return false;
    formula->array = array;
    CTestCell& cell = CellFor(sheet, row, column);
    if (cell.formula != nullptr)
        engine->RemoveFormula(*cell.formula);
    // Must be set before the engine gets the formula, since CurrentValue and Store dereference it.
    formula->slot = &cell.value;
    cell.formula = formula.get();
    m_formulas.push_back(std::move(formula));
    engine->AddFormula(*cell.formula);
    if (!loading)
        engine->MarkReferenceChanged(_st_ref(sheet, row, column));
    return true;
}

bool CTestBook::SetNameFormula(const std::u16string& name, const std::string& text)
{
    // The name is defined before its text compiles, so a failure still leaves a new name behind,
    // valued #NAME?.
    const uint16_t index = DefineUnknownName(name);
    _st_origin origin;
    // A name's formula has no cell, so its origin carries the name index in the column.
    origin.column = index;
    auto formula = Compile(origin, text, false);
    if (!formula)
        return false;
    formula->slot = &names[index].value;
    // Unlike a cell's formula, the old one is destroyed by the assignment below, so the engine
    // must let go of it first.
    if (names[index].formula)
        engine->RemoveFormula(*names[index].formula);
    names[index].formula = std::move(formula);
    engine->AddFormula(*names[index].formula);
    return true;
}

_st_variant CTestBook::Value(uint16_t sheet, int32_t row, int32_t column) const
{
    const _st_variant* value = CellValueAt({sheet, {row, column}});
    return value != nullptr ? *value : _st_variant();
}

CTestFormula* CTestBook::FormulaAt(uint16_t sheet, int32_t row, int32_t column) const
{
    const CalculationEngine::ICell* cell = CellAt(sheet, row, column);
    return cell == nullptr ? nullptr : static_cast<CTestFormula*>(CellFormula(*cell));
}

// Empty both when the cell has no formula and when its text cannot be written.
std::u16string CTestBook::FormulaText(uint16_t sheet, int32_t row, int32_t column) const
{
    std::u16string text;
    const CTestFormula* formula = FormulaAt(sheet, row, column);
    if (formula == nullptr || !FormulaCompiler::GetFormulaText(registry, *this, *formula, text))
        return {};
    return u"=" + text;
}

// Names are tried first, so one spelled like a cell wins over the cell. "Sheet2!$B$1:C3" gives
// sheet 1 with the first corner absolute and the last relative; text that is neither name nor
// cells gives an empty reference.
_st_ref CTestBook::ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const
{
    std::string_view s = text.View();
    for (uint16_t i = 0; i < names.size(); ++i)
        if (Utils::DecodeUtf8(s).size() == names[i].text.size() && text.EqualsNoCase(Utils::ToUtf8(names[i].text).c_str()))
            return _st_ref::MakeName(i);
    uint16_t sheet = defaultSheet;
    if (s.substr(0, 7) == "Sheet2!") {
        sheet = 1;
        s.remove_prefix(7);
    } else if (s.substr(0, 7) == "Sheet1!") {
        sheet = 0;
        s.remove_prefix(7);
    }
    const size_t colon = s.find(':');
    _st_point first;
    _st_point last;
    bool firstColumn = false;
    bool firstRow = false;
    bool lastColumn = false;
    bool lastRow = false;
    // Without a colon, substr takes the whole text, and the single cell then serves as both
    // corners.
    if (!ReadCell(s.substr(0, colon), first, firstColumn, firstRow))
        return {};
    if (colon == std::string_view::npos) {
        last = first;
        lastColumn = firstColumn;
        lastRow = firstRow;
    } else if (!ReadCell(s.substr(colon + 1), last, lastColumn, lastRow)) {
        return {};
    }
    _st_ref ref(sheet, _st_range(first, last));
    ref.flags = _st_ref::KindArea;
    ref.SetFirstColumnAbsolute(firstColumn);
    ref.SetFirstRowAbsolute(firstRow);
    ref.SetLastColumnAbsolute(lastColumn);
    ref.SetLastRowAbsolute(lastRow);
    return ref;
}

_st_ref CTestBook::ReferenceFromText(Utils::CStringRef text) const
{
    return ReferenceFromText(text, _st_ref::NoSheet);
}

// Null means no cell was ever created there; otherwise the pointer is to the cell's live value.
const _st_variant* CTestBook::CellValueAt(const _st_address& address) const
{
    const CalculationEngine::ICell* cell = CellAt(address.sheet, address.point.row, address.point.column);
    return cell == nullptr ? nullptr : &CellValue(*cell);
}

_st_variant CTestBook::NameValue(uint16_t nameIndex) const
{
    return nameIndex < names.size() ? names[nameIndex].value : _st_variant(Spreadsheet::ErrorName);
}

_st_ref CTestBook::ResolveReference(const _st_ref& ref, const _st_ref&) const
{
    if (ref.IsName()) {
        // For a name, the sheet field holds the name index. Only a value that is itself a
        // reference resolves, and only one step is followed.
        const _st_variant value = NameValue(ref.sheet);
        return value.GetRef() != nullptr ? *value.GetRef() : _st_ref();
    }
    return ref.IsArea() ? ref : _st_ref();
}

CalculationEngine::ICell* CTestBook::CellAt(uint16_t sheet, int32_t row, int32_t column) const
{
    // These bounds must match DenseSlot's, or cells would be stored in one place and sought in the
    // other. Reading does not grow the grid.
    if (sheet <= 1 && row >= 0 && row < DenseRows && column >= 0 && column < DenseColumns) {
        const size_t at = size_t(row) * DenseColumns + size_t(column);
        return sheet < m_dense.size() && at < m_dense[sheet].size() ? m_dense[sheet][at] : nullptr;
    }
    const auto found = m_cells.find(Key(sheet, row, column));
    return found == m_cells.end() ? nullptr : found->second;
}

void CTestBook::ForEachCellIn(const _st_ref& area, const std::function<void(CalculationEngine::ICell&)>& visit) const
{
    const _st_range& r = area.range;
    const uint64_t cells = uint64_t(r.last.row - r.first.row + 1) * uint64_t(r.last.column - r.first.column + 1);
    // Takes the shorter walk: a whole column such as G1:G1048576 has far more positions than a
    // small book has cells, so the cells are scanned instead. The first walk goes row by row, the
    // second in order of creation.
    if (cells <= m_cellCount) {
        for (int32_t row = r.first.row; row <= r.last.row; ++row)
            for (int32_t column = r.first.column; column <= r.last.column; ++column)
                if (CalculationEngine::ICell* cell = CellAt(area.sheet, row, column))
                    visit(*cell);
        return;
    }
    // The visitor must not create cells here, because appending to the deque invalidates the
    // loop's iterators.
    for (CTestCell& cell : const_cast<std::deque<CTestCell>&>(m_storage))
        if (cell.address.sheet == area.sheet && r.Contains(cell.address.point))
            visit(cell);
}

void CTestBook::ForEachNameFormula(const std::function<void(CFormula&)>& visit) const
{
    for (const Name& name : names)
        if (name.formula)
            visit(*name.formula);
}

CFormula* CTestBook::NameFormula(uint16_t nameIndex) const
{
    return nameIndex < names.size() ? names[nameIndex].formula.get() : nullptr;
}

// Returns the existing index for a known text. New names go at the end, so indexes already given
// out stay valid.
uint16_t CTestBook::DefineUnknownName(std::u16string_view text)
{
    for (uint16_t i = 0; i < names.size(); ++i)
        if (Utils::ToUtf8(names[i].text) == Utils::ToUtf8(text))
            return i;
    names.push_back({std::u16string(text), _st_variant(Spreadsheet::ErrorName), nullptr});
    return static_cast<uint16_t>(names.size() - 1);
}

std::u16string CTestBook::ReferenceText(const _st_ref& reference, int mode) const
{
    if (reference.IsName())
        return reference.sheet < names.size() ? names[reference.sheet].text : u"#NAME?";
    const std::u16string text = reference.ToString();
    // Mode 1 puts the sheet in front of an area: sheet 1 writes "Sheet2!", any other "Sheet1!".
    if (mode == 1 && reference.IsArea())
        return (reference.sheet == 1 ? u"Sheet2!" : u"Sheet1!") + text;
    return text;
}

// The same name gets the same index each time, and FunctionName turns it back into text.
uint16_t CTestBook::RegisterFunctionName(std::string_view name)
{
    for (uint16_t i = 0; i < functionNames.size(); ++i)
        if (functionNames[i] == name)
            return i;
    functionNames.emplace_back(name);
    return static_cast<uint16_t>(functionNames.size() - 1);
}

std::string CTestBook::FunctionName(uint16_t index) const
{
    return index < functionNames.size() ? functionNames[index] : std::string();
}

} // namespace EngineTest
