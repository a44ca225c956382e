/*
 * Runs formula text for the tests with the real parser and the real handlers, but without the
 * engine. The parser reports operands and operators in postfix order, the evaluator keeps them on
 * a value stack, and each operator or function takes its arguments from the stack and pushes its
 * result. The test book answers for cell values, the used range, hidden rows and cells marked as
 * subtotals. A registry built on first use supplies the handlers. Results are turned into short
 * tagged texts that tests can compare.
 */
#include "FunctionTestSupport.h"

#include "formula/Arguments.h"
#include "formula/Parser.h"
#include "formula/functions/FunctionTable.h"

#include "foundation/CellRange.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace FunctionTest {

namespace {

// A single cell is read as a range, and its first corner is the point.
_st_point PointOf(std::string_view cell)
{
    const _st_range range = _st_range::FromText(cell);
    return range.first;
}

// Collects the parser's hooks as a postfix program and runs it.
class CEvaluator : public FormulaParser::CParser {
public:
    // The evaluator keeps a reference to the book, so the book must outlive it. Run does not clear
    // the stack or the failure, so each formula needs a new evaluator, as Evaluate makes one.
    CEvaluator(const CTestBook& book, bool arrayMode) : CParser(&book), m_book(book), m_arrayMode(arrayMode) {}

    _st_variant Run(std::string_view formula, _st_point home)
    {
        m_home = _st_ref(0, home.row, home.column);
        _st_origin origin;
        origin.sheet = 0, origin.row = home.row, origin.column = home.column;
        // A well-formed formula leaves exactly one value on the stack. A recorded failure gives
        // its own text, and any other trouble becomes "<syntax error>".
        if (!ProcessFormula(Utils::CStringRef(formula), origin) || m_failed || m_stack.size() != 1)
            return m_failure.empty() ? _st_variant(u"<syntax error>") : _st_variant(m_failure);
        _st_variant value = m_stack.back().value;
        // A formula such as "=A1" ends with a bare reference that no handler has read, so it is
        // resolved here as a cell would show it.
        if (value.GetRef() != nullptr) {
            FunctionFactory::CCallContext c(&m_book);
            c.arrayMode = m_arrayMode;
            c.home = m_home;
            _st_variant result;
            c.result = &result;
            // In array mode a reference to several cells comes back unresolved, and the caller
            // sees the reference itself.
            if (m_arrayMode && FunctionFactory::IsMultiCell(c, value))
                return value;
            const _st_variant plain = FunctionFactory::Dereference(value, c, true);
            // Dereference can report an error through the context's result slot, and that error
            // takes precedence over the value it returned.
            return result.IsError() ? result : plain;
        }
        return value;
    }

protected:
    void Constant(const FormulaParser::CLexem&, const _st_variant& value) override { Push(value); }
    void ArrayConstant(std::string_view, const _st_variant& value) override { Push(value); }
    void Reference(const FormulaParser::CLexem&, const _st_ref& ref) override { Push(_st_variant(ref)); }
    // The slot is marked missing, so a left-out argument can be told from an empty value.
    void EmptyArgument() override { m_stack.push_back({{}, true}); }
    void BinaryOperator(const FormulaParser::CLexem& op, uint16_t count) override { Call(op.text, count); }
    void UnaryOperator(const FormulaParser::CLexem& op) override
    {
        if (op.Is('%')) {
            Call("*", 1);
            m_stack.back().value = m_stack.back().value.ToDouble() * 0.01;
            return;
        }
        Call(op.text, 1);
    }
    // A formula that reaches this hook ends with the text "<comparison>", unless an earlier
    // failure was recorded.
    void Comparison(const FormulaParser::CLexem&) override { Fail(u"<comparison>"); }
    void Function(const FormulaParser::CLexem& name, uint16_t count) override { Call(name.text, count); }

private:
    struct CSlot {
        _st_variant value;
        bool missing = false;
    };

    void Push(const _st_variant& value) { m_stack.push_back({value, false}); }
    // Only the first reason is kept, since later failures usually follow from it.
    void Fail(std::u16string why)
    {
        m_failed = true;
        if (m_failure.empty())
            m_failure = std::move(why);
    }

    void Call(std::string_view name, uint16_t count)
    {
        // After a failure, further calls stop here. "<stack>" then does not replace the earlier
        // reason.
        if (m_failed || m_stack.size() < count)
            return Fail(u"<stack>");
        const uint16_t id = Registry().FindFunctionID(name);
        if (id == 0xFFFF || !Registry().HasHandler(id))
            return Fail(u"<no handler: " + Utils::DecodeUtf8(name) + u">");
        // The arguments are copied out before the stack shrinks. The context points into this
        // vector, which lives until the handler has returned.
        std::vector<CSlot> arguments(m_stack.end() - count, m_stack.end());
        m_stack.resize(m_stack.size() - count);
        FunctionFactory::CCallContext c(&m_book);
        // Function 240 runs in array mode even in an ordinary formula. Its arguments were
        // calculated before this point, so calls nested in them keep the formula's own mode.
        c.arrayMode = m_arrayMode || id == 240;
        c.home = m_home;
        // A missing argument is passed as a null pointer. When it is the sole argument the loop
        // below drops it and the handler sees none, while in a call such as F(1,) it stays as a
        // second, null argument.
        for (CSlot& slot : arguments)
            c.arguments.push_back(slot.missing ? nullptr : &slot.value);
        // A missing argument at the end is no argument.
        while (!c.arguments.empty() && c.arguments.back() == nullptr && count > 0 && arguments.back().missing &&
               c.arguments.size() == 1)
            c.arguments.pop_back();
        _st_variant result;
        c.result = &result;
        Registry().CallById(id, c);
        Push(result);
    }

    const CTestBook& m_book;
    bool m_arrayMode;
    _st_ref m_home;
    std::deque<CSlot> m_stack;
    bool m_failed = false;
    std::u16string m_failure;
};

// Numbers print with fifteen significant digits, so 0.1+0.2 reads "n:0.3". Dates print as their
// serial numbers, and kinds without a tag of their own, such as references, get "?:".
std::string Element(const _st_variant& value)
{
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Date: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.15g", value.ToDouble());
        return std::string("n:") + buffer;
    }
    case VariantType::String: return "s:" + Utils::ToUtf8(value.GetString());
    case VariantType::Boolean: return value.ToBool() ? "b:TRUE" : "b:FALSE";
    case VariantType::Error: return "e:" + Utils::ToUtf8(Spreadsheet::ErrorText(value.GetError()));
    case VariantType::Empty: return "z:";
    default: return "?:" + Utils::ToUtf8(value.ToString());
    }
}

} // namespace

CTestBook::CTestBook() = default;

CTestBook::~CTestBook() = default;

// Setting a cell again replaces its value, but a subtotal mark once given stays.
void CTestBook::Set(std::string_view cell, const _st_variant& value, bool callsSubtotal)
{
    const _st_point p = PointOf(cell);
    m_cells[{p.row, p.column}] = value;
    if (callsSubtotal)
        m_subtotalCells.insert({p.row, p.column});
}

// The sheet of the address is ignored, so the book acts as a single sheet. A cell that was never
// set gives null, not an empty value.
const _st_variant* CTestBook::CellValueAt(const _st_address& address) const
{
    auto found = m_cells.find({address.point.row, address.point.column});
    return found == m_cells.end() ? nullptr : &found->second;
}

_st_range CTestBook::UsedRange(uint16_t) const
{
    if (m_cells.empty())
        return {};
    // The range starts at the first stored cell and grows from there. Keys sort by row first, so
    // the columns have to be compared over all the cells.
    _st_range used{{m_cells.begin()->first.first, m_cells.begin()->first.second},
                   {m_cells.begin()->first.first, m_cells.begin()->first.second}};
    for (const auto& [key, value] : m_cells) {
        used.first.row = std::min(used.first.row, key.first), used.last.row = std::max(used.last.row, key.first);
        used.first.column = std::min(used.first.column, key.second);
        used.last.column = std::max(used.last.column, key.second);
    }
    return used;
}

bool CTestBook::CallsSubtotal(const _st_address& cell) const
{
    return m_subtotalCells.count({cell.point.row, cell.point.column}) != 0;
}

// Text that is no range gives a default reference rather than an error.
_st_ref CTestBook::ReferenceFromText(Utils::CStringRef text, uint16_t defaultSheet) const
{
    const _st_range range = _st_range::FromText(text.View());
    if (!range.IsValid())
        return {};
    return _st_ref(defaultSheet, range);
}

_st_ref CTestBook::ReferenceFromText(Utils::CStringRef text) const { return ReferenceFromText(text, 0); }

_st_variant Evaluate(const CTestBook& book, std::string_view formula, bool arrayMode, std::string_view home)
{
    CEvaluator evaluator(book, arrayMode);
    return evaluator.Run(formula, PointOf(home));
}

// Built on the first call and then shared. It is handed out as const, so one test cannot change
// the functions another test sees.
const FunctionFactory::CRegistry& Registry()
{
    static const auto registry = [] {
        auto r = std::make_unique<FunctionFactory::CRegistry>();
        FunctionFactory::BindWorksheetFunctions(*r);
        return r;
    }();
    return *registry;
}

// Array elements are listed in stored order, row by row, after the size: "a1x2:s:1x|s:2x" is one
// row of two texts.
std::string Describe(const _st_variant& value)
{
    const _st_variant::Array* array = value.GetArray();
    if (array == nullptr)
        return Element(value);
    std::string out = "a" + std::to_string(array->Rows()) + "x" + std::to_string(array->Columns()) + ":";
    for (size_t i = 0; i < array->elements.size(); ++i)
        out += (i ? "|" : "") + Element(array->elements[i]);
    return out;
}

} // namespace FunctionTest
