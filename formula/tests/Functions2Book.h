/*
 * Lets a worksheet function be tested from a formula's text, without the calculation engine. A
 * test stores values in the book and hands a formula to the evaluator. The parser asks the book to
 * turn reference text into references, then reports operands, signs and calls, which the evaluator
 * works out on one value stack. Calls go through the registry with a fresh context that reads
 * cells back from the same book. A formula that parses must leave exactly one value on the stack;
 * anything else counts as a name error.
 */
#pragma once
// A small stand-in for the book in function tests: cells from a map on one
// sheet named "Data" (index 0), reference text in A1 style, and an evaluator
// that runs a formula's calls through the registry as the parser reports
// them.

#include "formula/Arguments.h"
#include "formula/FunctionRegistry.h"
#include "formula/Parser.h"
#include "formula/ParserBook.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/LookupIndex.h"
#include "formula/functions/SheetCells.h"

#include "foundation/CharCase.h"
#include "foundation/StringRef.h"
#include "foundation/Utf.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace Functions2Test {

// One object is both the parser's book and the functions' source of values, so a formula is parsed
// and calculated against the same cells. Rows and columns are zero-based here: B3 is stored under
// {2, 1}.
class CBook : public FunctionFactory::IBookValues,
              public FunctionFactory::ISheetCells,
              public FunctionFactory::ILookupStamp,
              public FormulaParser::IParserBook {
public:
    void Set(int32_t row, int32_t column, const _st_variant& value)
    {
        // Storing an empty value still makes an entry, which CellValueAt finds and UsedRange
        // counts.
        m_cells[{row, column}] = value;
        // The stamp moves with each stored value, even an equal one, so that an index kept under
        // the old stamp can be told from the present cells.
        ++m_stamp;
    }
    uint64_t LookupStamp() const override { return m_stamp; }
    void Set(std::string_view a1, const _st_variant& value)
    {
        // The sheet in the text plays no part in where the value goes: "Data!B3" and "B3" name the
        // same cell.
        const _st_ref ref = ReferenceFromText(Utils::CStringRef(a1));
        Set(ref.range.first.row, ref.range.first.column, value);
    }
    void Clear() { m_cells.clear(); }

    const _st_variant* CellValueAt(const _st_address& a) const override
    {
        if (a.sheet != 0)
            return nullptr;
        const auto it = m_cells.find({a.point.row, a.point.column});
        // The pointer leads into the map. Adding other cells leaves it valid, storing to the same
        // cell changes the value behind it, and Clear ends its life.
        return it == m_cells.end() ? nullptr : &it->second;
    }
    _st_variant NameValue(uint16_t) const override { return _st_variant(Spreadsheet::ErrorName); }
    _st_ref ResolveReference(const _st_ref&, const _st_ref&) const override { return _st_ref(); }

    _st_range UsedRange(uint16_t sheet) const override
    {
        _st_range used;
        if (sheet != 0 || m_cells.empty()) {
            used.first = {1, 1};  // invalid: nothing stored
            used.last = {0, 0};
            return used;
        }
        // Starts from a real cell so that the minimum and maximum need no sentinel values. The map
        // is ordered by row first, so columns still need the full pass: cells at {0, 5} and {3, 1}
        // give rows 0 to 3 and columns 1 to 5.
        used = _st_range(_st_point(m_cells.begin()->first.first, m_cells.begin()->first.second));
        for (const auto& entry : m_cells) {
            const auto [row, column] = entry.first;
            used.first.row = std::min(used.first.row, row), used.last.row = std::max(used.last.row, row);
            used.first.column = std::min(used.first.column, column);
            used.last.column = std::max(used.last.column, column);
        }
        return used;
    }
    bool IsRowHidden(uint16_t, int32_t) const override { return false; }
    bool IsColumnHidden(uint16_t, int32_t) const override { return false; }
    bool CallsSubtotal(const _st_address&) const override { return false; }

    _st_ref ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const override
    {
        _st_ref ref = ReferenceFromText(text);
        // A sheet written in the text wins; the default fills in only an area that names none.
        if (ref.IsArea() && ref.sheet == _st_ref::NoSheet)
            ref.sheet = defaultSheet;
        return ref;
    }
    // [Sheet!]cell[:cell], '$' allowed; the only sheet is "Data".
    _st_ref ReferenceFromText(Utils::CStringRef text) const override
    {
        std::string s(text.View());
        uint16_t sheet = _st_ref::NoSheet;
        const size_t bang = s.find('!');
        if (bang != std::string::npos) {
            // The sheet name is compared without regard to case, so "data!A1" works. Quotes are
            // not stripped, so a quoted name is refused like an unknown sheet, with a default
            // reference.
            if (Utils::ToUpper(Utils::DecodeUtf8(s.substr(0, bang))) != u"DATA")
                return {};
            sheet = 0;
            s = s.substr(bang + 1);
        }
        _st_point first, last;
        const size_t colon = s.find(':');
        // Without a colon the position is npos and substr yields the whole text, so a single cell
        // takes the same path and becomes an area whose two corners are equal.
        if (!Cell(s.substr(0, colon), first))
            return {};
        last = first;
        if (colon != std::string::npos && !Cell(s.substr(colon + 1), last))
            return {};
        _st_ref ref(sheet, _st_range(first, last));
        ref.sheet = sheet;
        return ref;
    }
    Spreadsheet::Console* GetConsole() const override { return nullptr; }

private:
    // Reads one cell such as "$B$3" into {2, 1}; p is written only on success.
    static bool Cell(const std::string& text, _st_point& p)
    {
        size_t i = 0;
        int32_t column = 0, row = 0;
        if (i < text.size() && text[i] == '$')
            ++i;
        const size_t letters = i;
        // Letters count in base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, stored as column 27.
        // The loop accepts a fourth letter so that the check below can refuse it.
        while (i < text.size() && i - letters < 4 && std::isalpha(static_cast<unsigned char>(text[i])))
            column = column * 26 + (std::toupper(static_cast<unsigned char>(text[i++])) - 'A' + 1);
        if (i == letters || i - letters > 3)
            return false;
        if (i < text.size() && text[i] == '$')
            ++i;
        const size_t digits = i;
        // Stopping after eight digits keeps the row within int32_t. A ninth digit stays unread and
        // fails the end-of-text check, as does any other trailing character.
        while (i < text.size() && i - digits < 8 && std::isdigit(static_cast<unsigned char>(text[i])))
            row = row * 10 + (text[i++] - '0');
        if (i != text.size() || i == digits || row < 1)
            return false;
        p = {row - 1, column - 1};
        return true;
    }

    std::map<std::pair<int32_t, int32_t>, _st_variant> m_cells;
    uint64_t m_stamp = 1;
};

// A call context over the test book.
class CContext : public FunctionFactory::CCallContext {
public:
    explicit CContext(const CBook& book) : CCallContext(&book) {}
    _st_variant CellValueAt(const _st_address& address) override
    {
        // A cell that was never stored reads as an empty value.
        const _st_variant* v = book->CellValueAt(address);
        return v ? *v : _st_variant();
    }
};

// Evaluates a formula: constants, references and array constants are
// pushed, calls and signs work on the stack.
class CEvaluator : private FormulaParser::CParser {
public:
    // The evaluator keeps a reference to the book, which must outlive it. Cells may change between
    // evaluations.
    explicit CEvaluator(CBook& book) : CParser(&book), m_book(book) {
        FunctionFactory::BindWorksheetFunctions(m_registry);
    }

    FunctionFactory::CRegistry& Registry() { return m_registry; }

    // The formula's value as a cell would show it: a reference read at the
    // home cell (row, column of sheet 0).
    _st_variant Evaluate(const std::string& formula, int32_t row = 200, int32_t column = 26, bool arrayMode = false)
    {
        m_stack.clear();
        // The default home, row 200 and column 26, is AA201, away from the top left cells.
        m_home = _st_ref(0, row, column);
        m_arrayMode = arrayMode;
        if (!ProcessFormula(Utils::CStringRef(formula), _st_origin(0, row, column)) || m_stack.size() != 1)
            return _st_variant(Spreadsheet::ErrorName);
        _st_variant value = m_stack.back();
        if (value.GetRef() != nullptr) {
            CContext c(m_book);
            _st_variant result;
            c.result = &result;
            c.home = m_home;
            value = FunctionFactory::DereferenceReference(value, c, false);
            // The read can report failure through the context's result instead of its return
            // value, so an error there takes precedence.
            if (result.IsError())
                value = result;
        }
        return value;
    }

    // The raw result, a reference left as it is.
    _st_variant EvaluateRaw(const std::string& formula)
    {
        m_stack.clear();
        m_home = _st_ref(0, 200, 26);
        if (!ProcessFormula(Utils::CStringRef(formula), _st_origin(0, 200, 26)) || m_stack.size() != 1)
            return _st_variant(Spreadsheet::ErrorName);
        return m_stack.back();
    }

private:
    void Constant(const FormulaParser::CLexem&, const _st_variant& value) override { m_stack.push_back(value); }
    // References are pushed unread, so a function receives the area itself and not its values.
    void Reference(const FormulaParser::CLexem&, const _st_ref& ref) override { m_stack.push_back(_st_variant(ref)); }
    void ArrayConstant(std::string_view, const _st_variant& value) override { m_stack.push_back(value); }
    // An omitted argument still takes a stack entry, so the argument count given to Function
    // matches the stack.
    void EmptyArgument() override { m_stack.emplace_back(); }
    void Name(const FormulaParser::CLexem&) override { m_stack.emplace_back(Spreadsheet::ErrorName); }
    void UnaryOperator(const FormulaParser::CLexem& op) override
    {
        if (m_stack.empty())
            return;
        _st_variant& v = m_stack.back();
        // The operand is replaced in place, leaving the stack's depth as it was; 50% becomes 0.5.
        // A sign other than these two leaves the value alone.
        if (op.Is('-'))
            v = -v.ToDouble();
        else if (op.Is('%'))
            v = v.ToDouble() / 100;
    }
    void BinaryOperator(const FormulaParser::CLexem& op, uint16_t count) override
    {
        // The operands stay beneath the pushed error, so after a ':' with two operands three
        // values remain and the formula as a whole ends as a name error.
        if (op.Is(':') || m_stack.size() < count) {
            m_stack.emplace_back(Spreadsheet::ErrorName);
            return;
        }
        double value = m_stack[m_stack.size() - count].ToDouble();
        // Folds the operands from left to right: 10, 3 and 2 under '-' give 7, then 5. They are
        // dropped from the stack only after all have been read.
        for (size_t i = m_stack.size() - count + 1; i < m_stack.size(); ++i) {
            const double x = m_stack[i].ToDouble();
            value = op.Is('+') ? value + x : op.Is('-') ? value - x : op.Is('*') ? value * x : value / x;
        }
        m_stack.resize(m_stack.size() - count);
        m_stack.emplace_back(value);
    }
    void Function(const FormulaParser::CLexem& name, uint16_t count) override
    {
        uint16_t id = m_registry.FindFunctionID(name.text);
        // 0xFFFF means the name was not found; it is then tried with the prefix under which some
        // functions are registered.
        if (id == 0xFFFF)
            id = m_registry.FindFunctionID("_xlfn." + std::string(name.text));
        // The last count entries are the arguments in written order. They are copied out before
        // the stack shrinks, and the context holds pointers to these copies, so args must not grow
        // or go away before the call returns.
        std::vector<_st_variant> args(m_stack.end() - count, m_stack.end());
        m_stack.resize(m_stack.size() - count);
        CContext c(m_book);
        _st_variant result;
        c.result = &result;
        c.home = m_home;
        c.arrayMode = m_arrayMode;
        for (_st_variant& a : args)
            c.arguments.push_back(&a);
        if (m_registry.HasHandler(id))
            m_registry.CallById(id, c);
        else
            result = Spreadsheet::ErrorName;
        // Each call, known or not, replaces its arguments with one value, which an enclosing call
        // then takes as its own argument.
        m_stack.push_back(result);
    }

    CBook& m_book;
    FunctionFactory::CRegistry m_registry;
    std::vector<_st_variant> m_stack;
    _st_ref m_home;
    bool m_arrayMode = false;
};

} // namespace Functions2Test
