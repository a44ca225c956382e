#pragma once
// A stand-in for the workbook logic layer in the engine tests and
// benchmarks: a sparse grid of cells on a few sheets, defined names, the
// table of unknown function names, a console, and one compiler, registry and
// engine. The registry is the real one, with every worksheet function.

#include "formula/BookLogic.h"
#include "formula/CalculationEngine.h"
#include "formula/Compiler.h"
#include "formula/Formula.h"
#include "formula/FunctionRegistry.h"

#include "foundation/Console.h"
#include "foundation/Variant.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace EngineTest {

class CTestBook;

class CTestCell final : public CalculationEngine::ICell {
public:
    _st_variant value;
    CFormula* formula = nullptr;
    _st_address address;
};

class CTestFormula : public CFormula {
public:
    Packed::CArray PackedItems() const override
    {
        return {bytes.data(), static_cast<uint32_t>(bytes.size())};
    }
    bool IsArray() const override { return array; }
    _st_origin Origin() const override { return origin; }
    _st_variant CurrentValue() const override { return *slot; }
    bool Store(const _st_variant& value) override
    {
        ++evaluations;
        if (slot->Type() == value.Type() && slot->IsExactlyEqual(value))
            return false;
        *slot = value;
        return true;
    }

    std::vector<uint8_t> bytes;
    _st_origin origin;
    _st_variant* slot = nullptr;
    uint32_t evaluations = 0;
    bool array = false;  // entered as "{=...}"
};

class CTestBook : public CalculationEngine::IBookLogic {
public:
    CTestBook();
    ~CTestBook() override;
    CTestBook(const CTestBook&) = delete;
    CTestBook& operator=(const CTestBook&) = delete;

    // Cell positions are 0-based; sheets are 0 ("Sheet1") and 1 ("Sheet2").
    void SetValue(uint16_t sheet, int32_t row, int32_t column, const _st_variant& value);
    // False when the text does not compile. "{=...}" enters a one-cell array formula.
    bool SetFormula(uint16_t sheet, int32_t row, int32_t column, const std::string& text);
    // A formula for a defined name ("=..."), created when new.
    bool SetNameFormula(const std::u16string& name, const std::string& text);
    _st_variant Value(uint16_t sheet, int32_t row, int32_t column) const;
    CTestFormula* FormulaAt(uint16_t sheet, int32_t row, int32_t column) const;
    // The formula text written back, with its "=".
    std::u16string FormulaText(uint16_t sheet, int32_t row, int32_t column) const;

    // While building a book before its first ordering, changes are not marked.
    bool loading = false;
    // Ends loading as a book opens: the order, a full calculation, and the
    // calculation after it that lists every cell's readers.
    void Open();
    CalculationEngine::CIterationSettings iteration;
    mutable Spreadsheet::Console console;
    FunctionFactory::CRegistry registry;
    std::unique_ptr<FormulaCompiler::CCompiler> compiler;
    std::unique_ptr<CCalculationEngine> engine;

    // IBookLogic
    _st_ref ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const override;
    _st_ref ReferenceFromText(Utils::CStringRef text) const override;
    Spreadsheet::Console* GetConsole() const override { return &console; }
    const _st_variant* CellValueAt(const _st_address& address) const override;
    _st_variant NameValue(uint16_t nameIndex) const override;
    _st_ref ResolveReference(const _st_ref& ref, const _st_ref& home) const override;
    const _st_variant& CellValue(const CalculationEngine::ICell& cell) const override
    {
        return static_cast<const CTestCell&>(cell).value;
    }
    CFormula* CellFormula(const CalculationEngine::ICell& cell) const override
    {
        return static_cast<const CTestCell&>(cell).formula;
    }
    _st_address CellAddress(const CalculationEngine::ICell& cell) const override
    {
        return static_cast<const CTestCell&>(cell).address;
    }
    CalculationEngine::ICell* CellAt(uint16_t sheet, int32_t row, int32_t column) const override;
    void ForEachCellIn(const _st_ref& area, const std::function<void(CalculationEngine::ICell&)>& visit) const override;
    void ForEachNameFormula(const std::function<void(CFormula&)>& visit) const override;
    CFormula* NameFormula(uint16_t nameIndex) const override;
    uint16_t NameSheet(uint16_t) const override { return _st_ref::NoSheet; }
    uint16_t DefineUnknownName(std::u16string_view text) override;
    std::u16string ReferenceText(const _st_ref& reference, int mode) const override;
    uint16_t RegisterFunctionName(std::string_view name) override;
    std::string FunctionName(uint16_t index) const override;
    CalculationEngine::CIterationSettings Iteration() const override { return iteration; }

    struct Name {
        std::u16string text;
        _st_variant value;
        std::unique_ptr<CTestFormula> formula;
    };
    // A deque: each name's formula stores into its own value, which stays
    // where it is as names are added.
    std::deque<Name> names;
    std::vector<std::string> functionNames;

private:
    static uint64_t Key(uint16_t sheet, int32_t row, int32_t column)
    {
        return (uint64_t(sheet) << 48) | (uint64_t(uint32_t(row)) << 16) | uint64_t(uint32_t(column) & 0xFFFF);
    }
    CTestCell& CellFor(uint16_t sheet, int32_t row, int32_t column);
    std::unique_ptr<CTestFormula> Compile(const _st_origin& origin, const std::string& text, bool makeRelative);

    // The first columns of the first rows are held densely, as a grid would;
    // other positions in a map.
    static constexpr int32_t DenseColumns = 8;
    static constexpr int32_t DenseRows = 1 << 18;
    CTestCell** DenseSlot(uint16_t sheet, int32_t row, int32_t column) const;

    std::deque<CTestCell> m_storage;
    mutable std::vector<std::vector<CTestCell*>> m_dense;  // per sheet
    std::unordered_map<uint64_t, CTestCell*> m_cells;
    size_t m_cellCount = 0;
    std::vector<std::unique_ptr<CTestFormula>> m_formulas;
};

} // namespace EngineTest
