/*
 * Turns a function argument, be it a single value, an array or a reference, into a stream of
 * values handed to a callback, and compares such values for lookups and criteria. Visit picks the
 * route: a reference is first resolved by AreaOf, then WalkArea reads its cells through the call
 * context. The collecting functions and VisitValues share that route and differ in how they treat
 * errors. CCriteria splits a condition into operator and operand, then decides each candidate with
 * ValuesEqual and ValueLess.
 */
#include "formula/functions/NumberList.h"

#include "formula/TextValue.h"

#include "foundation/VariantArray.h"

#include <cmath>

namespace FunctionFactory::Interim {

namespace {

// Names may refer to names, even in a circle; the limit ends such a chain with false.
constexpr int kMaxNameHops = 16;

// Walks an area row by row; false when the filter stopped the walk.
bool WalkArea(const _st_ref& area, CCallContext& c, const std::function<bool(const _st_variant&)>& filter)
{
    const _st_range& r = area.range;
    for (int32_t row = r.first.row; row <= r.last.row; ++row) {
        for (int32_t column = r.first.column; column <= r.last.column; ++column) {
            const _st_variant value = c.CellValueAt({area.sheet, {row, column}});
            if (value.IsEmpty())
                continue;
            if (!filter(value))
                return false;
        }
        // Tested once a row, so the rest of a row is still read and offered after a stop is
        // requested.
        if (!c.CanContinue())
            return false;
    }
    return true;
}

// Visits without the error rule: arrays element by element, references
// cell by cell, anything else as itself.
bool Visit(const _st_variant& argument, CCallContext& c, bool directErrorsStop,
           const std::function<bool(const _st_variant&)>& filter)
{
    _st_ref area;
    if (argument.GetRef() != nullptr) {
        // In the lenient mode an unresolved reference counts as holding no values, and the visit
        // still succeeds.
        if (!AreaOf(argument, c, area)) {
            if (directErrorsStop)
                c.SetError(Spreadsheet::ErrorRef);
            return !directErrorsStop;
        }
        return WalkArea(area, c, filter);
    }
    // Unlike empty cells, empty elements do reach the filter.
    if (const _st_variant::Array* array = argument.GetArray()) {
        for (const _st_variant& element : array->elements)
            if (!filter(element))
                return false;
        return true;
    }
    // Only an error that is the argument itself stops here; errors in cells or array elements go
    // to the filter.
    if (argument.IsError() && directErrorsStop) {
        *c.result = argument;
        return false;
    }
    return filter(argument);
}

} // namespace

bool AreaOf(const _st_variant& value, CCallContext& c, _st_ref& area)
{
    _st_variant current = value;
    for (int hop = 0; hop < kMaxNameHops; ++hop) {
        const _st_ref* ref = current.GetRef();
        if (ref == nullptr)
            return false;
        if (ref->IsArea()) {
            // The output is written before validity is known, so callers may use it only when the
            // result is true.
            area = *ref;
            return ref->IsValid();
        }
        if (ref->IsTable()) {
            area = c.book != nullptr ? c.book->ResolveReference(*ref, c.home) : _st_ref();
            return area.IsArea() && area.IsValid();
        }
        if (!ref->IsName())
            return false;
        current = c.ReferenceValue(*ref);
    }
    return false;
}

bool ValuesEqual(const _st_variant& a, const _st_variant& b)
{
    if (a == b)
        return true;
    if (!a.IsEmpty() && !b.IsEmpty()) {
        // The tolerance makes equality non-transitive: 0 equals 6e-8 and 6e-8 equals 1.2e-7, but 0
        // does not equal 1.2e-7.
        if (a.IsNumber() && b.IsNumber())
            return std::fabs(a.ToDouble() - b.ToDouble()) < 1e-7;
        auto zeroAndFalse = [](const _st_variant& x, const _st_variant& y) {
            return x.IsNumber() && x.ToDouble() == 0 && y.Type() == VariantType::Boolean && !y.ToBool();
        };
        return zeroAndFalse(a, b) || zeroAndFalse(b, a);
    }
    auto blank = [](const _st_variant& x) {
        return x.IsEmpty() || (x.IsString() && x.GetString().empty()) || (x.IsNumber() && x.ToDouble() == 0);
    };
    // At least one side is empty here: an empty value matches 0 or empty text, while 0 against
    // empty text was already settled above.
    return blank(a) && blank(b);
}

bool ValueLess(const _st_variant& a, const _st_variant& b)
{
    auto numberLike = [](const _st_variant& x) { return x.IsNumber() || x.IsEmpty() || x.Type() == VariantType::Boolean; };
    if (a.IsString() && b.IsString())
        return a < b;
    // The same tolerance as in ValuesEqual, so two numbers are never both equal and less.
    if (a.IsNumber() && b.IsNumber())
        return a.ToDouble() < b.ToDouble() && std::fabs(a.ToDouble() - b.ToDouble()) >= 1e-7;
    if (a.Type() == VariantType::Boolean && b.Type() == VariantType::Boolean)
        return !a.ToBool() && b.ToBool();
    if (numberLike(a) && numberLike(b))
        return a.ToDouble() < b.ToDouble();
    // A Boolean and a text have no order: the result is false both ways round.
    return (a.IsEmpty() || a.IsNumber()) && b.IsString();
}

CCriteria::CCriteria(std::u16string_view text)
{
    struct CPrefix {
        std::u16string_view text;
        Op op;
    };
    // Two-character prefixes must come first: with "<" ahead, "<=5" would become Less with the
    // operand "=5".
    static constexpr CPrefix kPrefixes[] = {{u"<>", NotEqual}, {u"<=", LessEqual}, {u">=", GreaterEqual},
                                            {u"=", Equal},     {u"<", Less},       {u">", Greater}};
    for (const CPrefix& prefix : kPrefixes) {
        if (text.substr(0, prefix.text.size()) == prefix.text) {
            m_op = prefix.op;
            text.remove_prefix(prefix.text.size());
            break;
        }
    }
    uint16_t format = 0;
    Utils::ParseValue(m_operand, text, format);
}

// No prefix is split off, so a text value such as ">5" is compared as that very text.
CCriteria::CCriteria(const _st_variant& value) : m_operand(value) {}

bool CCriteria::Matches(const _st_variant& candidate) const
{
    // Must precede the switch, or <> would accept an error that differs from the operand.
    if (candidate.IsError())
        return false;
    const bool equal = ValuesEqual(candidate, m_operand);
    switch (m_op) {
    case Equal: return equal;
    case NotEqual: return !equal;
    // An empty value both equals empty text and sorts before it, so equality has to be ruled out
    // separately.
    case Less: return !equal && ValueLess(candidate, m_operand);
    case LessEqual: return equal || ValueLess(candidate, m_operand);
    case Greater: return !equal && ValueLess(m_operand, candidate);
    case GreaterEqual: return equal || ValueLess(m_operand, candidate);
    }
    return false;
}

bool CollectNumbers(const _st_variant& argument, CCallContext& c, std::vector<double>& out)
{
    // Numbers are appended without clearing the list, so several arguments can be gathered into
    // one.
    Visit(argument, c, false, [&](const _st_variant& v) {
        if (v.IsNumber())
            out.push_back(v.ToDouble());
        return true;
    });
    return c.CanContinue();
}

bool CollectValues(const _st_variant& argument, CCallContext& c, std::vector<_st_variant>& out)
{
    Visit(argument, c, false, [&](const _st_variant& v) {
        out.push_back(v);
        return true;
    });
    return c.CanContinue();
}

bool VisitValues(const _st_variant& argument, CCallContext& c, const std::function<bool(const _st_variant&)>& filter)
{
    // False may mean a filter that had enough, an error or a halted calculation; the caller has to
    // tell them apart.
    return Visit(argument, c, true, filter);
}

} // namespace FunctionFactory::Interim
