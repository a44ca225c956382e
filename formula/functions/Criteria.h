#pragma once
// The criteria of the conditional functions (SUMIF, SUMIFS, COUNTIF, ...):
// a comparison prefix and an operand, read once per call and matched
// against many cells. Text operands may hold the wildcards '*' and '?',
// with '~' taking the next character literally.

#include "foundation/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace FunctionFactory {

class CCriteria {
public:
    enum EOperator : uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

    // From the text of a criteria argument or cell. A date in it, and in
    // text cells it is matched against, counts in the book's date system
    // (dateOffset as CCallContext::DateOffset gives it).
    static CCriteria FromText(std::u16string_view text, double dateOffset);
    // From a criteria argument that is not text: equality with the value.
    static CCriteria FromValue(const _st_variant& value, double dateOffset);

    // Whether a cell value meets the criteria; errors never do.
    bool Matches(const _st_variant& value) const;

    // Equality with a number, text without wildcards, a Boolean or an
    // error: the values that meet it are found by their own value, so an
    // index of an area's values can answer it.
    bool IsPlainEquality() const;
    // "<>" with such an operand: it meets every value but an error (unless
    // the operand is one) and those the equality with the operand meets.
    bool IsPlainInequality() const;
    // The equality with the same operand.
    CCriteria Equality() const
    {
        CCriteria equality = *this;
        equality.m_operator = Equal;
        return equality;
    }
    // "=" or "<>" with a text holding wildcards: only texts can meet the
    // pattern, so that an area's distinct texts, each tested once, answer it.
    bool IsWildcardComparison() const
    {
        return (m_operator == Equal || m_operator == NotEqual) && m_operand.IsString() && m_wildcards;
    }
    // "<", "<=", ">" or ">=" with a number or a text: the values that meet
    // it are the numbers (or the texts, in their case-blind order) on one
    // side of the operand, so that an area's values in order can answer it.
    bool IsOrderedComparison() const
    {
        return m_operator != Equal && m_operator != NotEqual && (m_operand.IsNumber() || m_operand.IsString());
    }
    EOperator Operator() const { return m_operator; }
    // The text a text operand is ordered against, in lower case.
    std::u16string OrderedText() const;
    const _st_variant& Operand() const { return m_operand; }
    // The text operand in lower case.
    const std::u16string& Pattern() const { return m_pattern; }

private:
    bool Equals(const _st_variant& value) const;
    bool Orders(const _st_variant& value, bool& less, bool& equal) const;

    EOperator m_operator = Equal;
    _st_variant m_operand;  // empty, number, Boolean, text or error
    std::u16string m_pattern;  // the operand text in lower case
    bool m_wildcards = false;
    bool m_blankOnly = false;  // "=": blanks, not the empty text
    double m_dateOffset = 0;
};

class CCallContext;

// The criteria of an argument's value as the conditional functions read it:
// text by the criteria syntax; an empty cell matches as the number 0; other
// values by equality. False when the reading failed: an error value is then
// the result.
bool CriteriaOfValue(CCallContext& c, const _st_variant& value, CCriteria& criteria);

// Whether text matches a pattern of '*' (any run), '?' (any one unit) and
// '~' escapes, ignoring letter case. Both are given in lower case.
bool WildcardMatch(std::u16string_view text, std::u16string_view pattern);
// The first position at or after start where the pattern matches a part of
// the text (lower case, as above), or npos.
size_t WildcardFind(std::u16string_view text, std::u16string_view pattern, size_t start);

// The value comparisons of the lookup functions: an error in either operand
// is not equal, less or greater; texts ignore case; numbers within 1e-7 are
// equal; 0 equals FALSE; the empty value equals every blank value; numbers
// rank below texts.
bool ValuesEqual(const _st_variant& a, const _st_variant& b);
bool ValueLess(const _st_variant& a, const _st_variant& b);
bool ValueGreater(const _st_variant& a, const _st_variant& b);

} // namespace FunctionFactory
