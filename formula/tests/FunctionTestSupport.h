#pragma once
// A small book of cells from a map and an evaluator that runs formula text
// through the parser and calls the registered handlers on a value stack, so
// that the worksheet functions are tested without the calculation engine.

#include "formula/CallContext.h"
#include "formula/FunctionRegistry.h"
#include "formula/ParserBook.h"
#include "formula/functions/SheetCells.h"

#include "foundation/Console.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace FunctionTest {

class CTestBook : public FunctionFactory::IBookValues,
                  public FunctionFactory::ISheetCells,
                  public FormulaParser::IParserBook {
public:
    CTestBook();
    ~CTestBook() override;

    // "B3" on sheet 0.
    void Set(std::string_view cell, const _st_variant& value, bool callsSubtotal = false);
    void HideRow(int32_t row) { m_hiddenRows.insert(row); }

    const _st_variant* CellValueAt(const _st_address& address) const override;
    _st_variant NameValue(uint16_t) const override { return {}; }
    _st_ref ResolveReference(const _st_ref&, const _st_ref&) const override { return {}; }

    _st_range UsedRange(uint16_t sheet) const override;
    bool IsRowHidden(uint16_t, int32_t row) const override { return m_hiddenRows.count(row) != 0; }
    bool IsColumnHidden(uint16_t, int32_t) const override { return false; }
    bool CallsSubtotal(const _st_address& cell) const override;

    _st_ref ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const override;
    _st_ref ReferenceFromText(Utils::CStringRef text) const override;
    Spreadsheet::Console* GetConsole() const override { return &m_console; }

private:
    using Key = std::pair<int32_t, int32_t>;  // row, column
    std::map<Key, _st_variant> m_cells;
    std::set<Key> m_subtotalCells;
    std::set<int32_t> m_hiddenRows;
    mutable Spreadsheet::Console m_console;
};

// Evaluates "=..." on the book, as if entered in the home cell; in array
// mode every call works element by element. Unknown functions and syntax
// errors give the text "<no handler: NAME>" or "<syntax error>".
_st_variant Evaluate(const CTestBook& book, std::string_view formula, bool arrayMode,
                     std::string_view home = "Z500");

// The registry every test shares, with the worksheet functions bound.
const FunctionFactory::CRegistry& Registry();

// "n:3", "s:abc", "b:TRUE", "e:#N/A", "z:" and arrays as "a2x1:n:1|n:2".
std::string Describe(const _st_variant& value);

} // namespace FunctionTest
