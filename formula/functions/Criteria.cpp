#include "formula/functions/Criteria.h"

#include "formula/Arguments.h"
#include "formula/NumberReader.h"
#include "formula/TextValue.h"

#include "foundation/CharCase.h"
#include "foundation/Numbers.h"

#include <cmath>
#include <vector>

namespace FunctionFactory {

namespace {

bool HasWildcards(std::u16string_view text)
{
    return text.find_first_of(u"*?~") != std::u16string_view::npos;
}

// The pattern with its escapes removed, for patterns that only escape.
std::u16string Unescape(std::u16string_view pattern)
{
    std::u16string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'~' && i + 1 < pattern.size())
            ++i;
        out += pattern[i];
    }
    return out;
}

// A wildcard pattern is cut at its stars into pieces: runs of literal
// characters, '?' (any one character) and escapes ('~' before a character
// takes it literally). Matching places the pieces left to right at their
// first fit, which takes time linear in the text for each piece, never a
// retry per star. Pieces are views of the pattern: nothing is allocated.
struct CWildcardPiece {
    std::u16string_view raw;
    size_t length = 0;  // the text units it covers
};

// The piece starting at p; p moves past the star that ends it, or to the
// end (more set to false) when no star does.
CWildcardPiece NextWildcardPiece(std::u16string_view pattern, size_t& p, bool& more)
{
    const size_t from = p;
    CWildcardPiece piece;
    more = false;
    while (p < pattern.size()) {
        if (pattern[p] == u'*') {
            piece.raw = pattern.substr(from, p - from);
            ++p;
            more = true;
            return piece;
        }
        p += pattern[p] == u'~' && p + 1 < pattern.size() ? 2 : 1;
        ++piece.length;
    }
    piece.raw = pattern.substr(from);
    return piece;
}

bool PieceFitsAt(std::u16string_view text, size_t at, const CWildcardPiece& piece)
{
    if (at > text.size() || text.size() - at < piece.length)
        return false;
    const std::u16string_view raw = piece.raw;
    for (size_t p = 0; p < raw.size(); ++p, ++at) {
        if (raw[p] == u'~' && p + 1 < raw.size()) {
            if (text[at] != raw[++p])
                return false;
        } else if (raw[p] != u'?' && text[at] != raw[p]) {
            return false;
        }
    }
    return true;
}

// The first position at or after from where the piece fits; npos when none.
size_t FindWildcardPiece(std::u16string_view text, size_t from, const CWildcardPiece& piece)
{
    for (size_t at = from; at <= text.size() && text.size() - at >= piece.length; ++at)
        if (PieceFitsAt(text, at, piece))
            return at;
    return std::u16string_view::npos;
}


} // namespace

bool WildcardMatch(std::u16string_view text, std::u16string_view pattern)
{
    size_t p = 0;
    bool more = false;
    const CWildcardPiece head = NextWildcardPiece(pattern, p, more);
    if (!more)
        return text.size() == head.length && PieceFitsAt(text, 0, head);
    // The first piece starts the text, the last ends it, the others fit
    // between at their first places.
    size_t at = head.length;
    if (!PieceFitsAt(text, 0, head))
        return false;
    for (;;) {
        const CWildcardPiece piece = NextWildcardPiece(pattern, p, more);
        if (!more)
            return text.size() - at >= piece.length && PieceFitsAt(text, text.size() - piece.length, piece);
        const size_t found = FindWildcardPiece(text, at, piece);
        if (found == std::u16string_view::npos)
            return false;
        at = found + piece.length;
    }
}

size_t WildcardFind(std::u16string_view text, std::u16string_view pattern, size_t start)
{
    // The match may end anywhere. If the pieces after the first fit behind
    // its first place, that place is the answer; if they do not, they fit
    // behind no later place either.
    size_t p = 0;
    bool more = false;
    const CWildcardPiece head = NextWildcardPiece(pattern, p, more);
    const size_t first = FindWildcardPiece(text, start, head);
    if (first == std::u16string_view::npos)
        return first;
    size_t at = first + head.length;
    while (more) {
        const CWildcardPiece piece = NextWildcardPiece(pattern, p, more);
        const size_t found = FindWildcardPiece(text, at, piece);
        if (found == std::u16string_view::npos)
            return found;
        at = found + piece.length;
    }
    return first;
}

CCriteria CCriteria::FromText(std::u16string_view text, double dateOffset)
{
    CCriteria criteria;
    criteria.m_dateOffset = dateOffset;
    static const struct {
        std::u16string_view prefix;
        EOperator op;
    } kPrefixes[] = {{u"<>", NotEqual}, {u"<=", LessEqual}, {u">=", GreaterEqual},
                     {u"=", Equal},     {u"<", Less},       {u">", Greater}};
    std::u16string_view rest = text;
    for (const auto& entry : kPrefixes) {
        if (rest.substr(0, entry.prefix.size()) == entry.prefix) {
            criteria.m_operator = entry.op;
            rest.remove_prefix(entry.prefix.size());
            break;
        }
    }
    if (!rest.empty()) {
        // The operand reads as a number as text operands do everywhere
        // ("> 3", ">2024-01-01"); otherwise as a typed value.
        double number = 0;
        uint16_t format = 0xFFFF;
        if (Utils::ReadNumberText(rest, number, dateOffset))
            criteria.m_operand = number;
        else
            Utils::ParseValue(criteria.m_operand, rest, format, dateOffset);
        if (criteria.m_operand.IsString() && rest.front() == u'#') {
            const std::string narrow(rest.begin(), rest.end());
            const uint32_t error = Spreadsheet::ParseErrorLiteral(narrow);
            if (error != Spreadsheet::ErrorValue || Utils::EqualsNoCase(rest, u"#VALUE!"))
                criteria.m_operand = _st_variant::Error(error);
        }
    }
    // "=" alone meets blank cells only; the empty criteria text meets the
    // empty text as well.
    criteria.m_blankOnly = rest.empty() && criteria.m_operator == Equal && !text.empty();
    if (criteria.m_operand.IsString()) {
        criteria.m_pattern = Utils::ToLower(criteria.m_operand.GetString());
        criteria.m_wildcards = HasWildcards(criteria.m_pattern);
    }
    return criteria;
}

bool CriteriaOfValue(CCallContext& c, const _st_variant& value, CCriteria& criteria)
{
    // An error given as the criteria is the answer: the call, or the
    // element of a criteria array, gives that error.
    if (value.IsError()) {
        *c.result = value;
        return false;
    }
    if (c.ResultIsError())
        return false;
    if (value.IsString())
        criteria = CCriteria::FromText(value.GetString(), c.DateOffset());
    else
        criteria = CCriteria::FromValue(value.IsEmpty() ? _st_variant(0.0) : value, c.DateOffset());
    return true;
}

CCriteria CCriteria::FromValue(const _st_variant& value, double dateOffset)
{
    if (value.IsString())
        return FromText(value.GetString(), dateOffset);
    CCriteria criteria;
    criteria.m_dateOffset = dateOffset;
    if (value.IsNumber() || value.Type() == VariantType::Boolean || value.IsError())
        criteria.m_operand = value;
    return criteria;
}

bool CCriteria::Equals(const _st_variant& value) const
{
    switch (m_operand.Type()) {
    case VariantType::Empty: return value.IsEmpty() || (!m_blankOnly && value.IsString() && value.GetString().empty());
    case VariantType::Number:
    case VariantType::Date: {
        double number = 0;
        if (value.IsNumber())
            return Utils::AreEqual(value.ToDouble(), m_operand.ToDouble());
        // A text cell that reads as a number matches a numeric operand by equality.
        return m_operator == Equal && value.IsString() && Utils::ReadNumberText(value.GetString(), number, m_dateOffset) &&
               Utils::AreEqual(number, m_operand.ToDouble());
    }
    case VariantType::Boolean: return value.Type() == VariantType::Boolean && value.ToBool() == m_operand.ToBool();
    case VariantType::Error: return value.IsError() && value.GetError() == m_operand.GetError();
    case VariantType::String: {
        if (!value.IsString())
            return false;
        if (m_wildcards)
            return WildcardMatch(Utils::ToLower(value.GetString()), m_pattern);
        return Utils::CompareNoCase(value.GetString(), m_pattern) == 0;
    }
    default: return false;
    }
}

bool CCriteria::Orders(const _st_variant& value, bool& less, bool& equal) const
{
    switch (m_operand.Type()) {
    case VariantType::Number:
    case VariantType::Date: {
        if (!value.IsNumber())
            return false;
        const double a = value.ToDouble(), b = m_operand.ToDouble();
        equal = Utils::AreEqual(a, b);
        less = !equal && a < b;
        return true;
    }
    case VariantType::Boolean:
        if (value.Type() != VariantType::Boolean)
            return false;
        equal = value.ToBool() == m_operand.ToBool();
        less = !value.ToBool() && m_operand.ToBool();
        return true;
    case VariantType::String: {
        if (!value.IsString())
            return false;
        const int order = Utils::CompareNoCase(value.GetString(), Unescape(m_pattern));
        equal = order == 0;
        less = order < 0;
        return true;
    }
    default: return false;
    }
}

bool CCriteria::IsPlainInequality() const
{
    return m_operator == NotEqual && !m_operand.IsEmpty() && Equality().IsPlainEquality();
}

bool CCriteria::IsPlainEquality() const
{
    if (m_operator != Equal)
        return false;
    switch (m_operand.Type()) {
    case VariantType::Number:
    case VariantType::Date:
    case VariantType::Boolean:
    case VariantType::Error: return true;
    case VariantType::String: return !m_wildcards;
    default: return false;
    }
}

std::u16string CCriteria::OrderedText() const { return Unescape(m_pattern); }

bool CCriteria::Matches(const _st_variant& value) const
{
    if (value.IsError() && !m_operand.IsError())
        return false;
    switch (m_operator) {
    case Equal: return Equals(value);
    case NotEqual:
        if (m_operand.IsEmpty())
            return !value.IsEmpty();  // "<>": any value, the empty text included
        return !Equals(value);
    default: break;
    }
    bool less = false, equal = false;
    if (!Orders(value, less, equal))
        return false;
    switch (m_operator) {
    case Less: return less;
    case LessEqual: return less || equal;
    case Greater: return !less && !equal;
    case GreaterEqual: return !less;
    default: return false;
    }
}

bool ValuesEqual(const _st_variant& a, const _st_variant& b)
{
    if (a.IsError() || b.IsError())
        return false;
    if (a == b)
        return true;
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsBlank() && b.IsBlank();
    if (a.IsNumber() && b.IsNumber())
        return std::fabs(a.ToDouble() - b.ToDouble()) < Utils::kTolerance;
    const bool aFalse = a.Type() == VariantType::Boolean && !a.ToBool();
    const bool bFalse = b.Type() == VariantType::Boolean && !b.ToBool();
    return (aFalse && b.IsNumber() && b.ToDouble() == 0) || (bFalse && a.IsNumber() && a.ToDouble() == 0);
}

namespace {

double NumberLike(const _st_variant& v) { return v.Type() == VariantType::Boolean ? (v.ToBool() ? 1 : 0) : v.ToDouble(); }

// -1 less, 1 greater, 0 equal or not ordered.
int Order(const _st_variant& a, const _st_variant& b)
{
    if (a.IsError() || b.IsError())
        return 0;
    if (a.IsString() && b.IsString())
        return Utils::CompareNoCase(a.GetString(), b.GetString());
    if (IsNumberLike(a) && IsNumberLike(b)) {
        const double x = NumberLike(a), y = NumberLike(b);
        if (std::fabs(x - y) < Utils::kTolerance)
            return 0;
        return x < y ? -1 : 1;
    }
    if (b.IsString() && (a.IsEmpty() || a.IsNumber()))
        return -1;
    if (a.IsString() && (b.IsEmpty() || b.IsNumber()))
        return 1;
    return 0;
}

} // namespace

bool ValueLess(const _st_variant& a, const _st_variant& b) { return Order(a, b) < 0; }

bool ValueGreater(const _st_variant& a, const _st_variant& b) { return Order(a, b) > 0; }

} // namespace FunctionFactory
